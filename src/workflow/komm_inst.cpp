/*
 * Carries the settings of a communication dialog between its view, the settings file and the
 * globals object. Open builds the system list and a cache of each system's values from numbered
 * file sections; Activate then sets the stored choice and the selected section's values over that,
 * so it needs Open to have run. User actions change the view and partly the cache, while Ok
 * validates the active page and then stores both pages. Item 0 of the system list is a fixed entry
 * without a cache entry, so list item n belongs to section n and cache entry n - 1.
 */
#include "workflow/komm_inst.h"

#include "foundation/globals.h"
#include "foundation/utils.h"
#include "platform/data_protection.h"
#include "platform/ini_file.h"
#include "workflow/preflight_check.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString kMainSection = u"Managementsystem"_s;
const QString kConnected = u"Anslutet till TRVX"_s;

// Item 3 gives "Managementsystem3". With nothing selected the name is "Managementsystem-1", a
// section this class does not write, so reads from it normally return their defaults.
QString SystemSection(int item)
{
    return kMainSection + QString::number(item);
}

// The controls that a management system (item 1 or later) shows and "Anslutet till TRVX" hides.
constexpr TKommControl kSystemControls[] = {
    TKommControl::SystemNo, TKommControl::Method,        TKommControl::ExtendedFunctionality,
    TKommControl::AppPath,  TKommControl::ShowExecution, TKommControl::AppParams,
    TKommControl::OutFile,  TKommControl::InFile,
};

} // namespace

TKommInst::TKommInst(TGlobals& globals, TKommInstView& view)
    : m_globals(globals)
    , m_view(view)
{}

// --- Letter case, limits, keys --------------------------------------------------------------------

int TKommInst::MaxLength(TKommControl control)
{
    switch (control) {
    case TKommControl::AppPath:
    case TKommControl::AppParams:
    case TKommControl::OutFile:
    case TKommControl::InFile: return 254;
    case TKommControl::FetchFunction:
    case TKommControl::SendFunction: return 5;
    case TKommControl::UserId: return 8;
    case TKommControl::Password: return 20;
    default: return 0;
    }
}

TKommInst::TCharCase TKommInst::CharCase(TKommControl control)
{
    switch (control) {
    case TKommControl::UrlDorvoservice:
    case TKommControl::BaseUriTestMilking: return TCharCase::Lower;
    case TKommControl::FetchFunction:
    case TKommControl::SendFunction: return TCharCase::Upper;
    default: return TCharCase::Normal;
    }
}

QString TKommInst::ApplyCharCase(TKommControl control, const QString& text)
{
    switch (CharCase(control)) {
    case TCharCase::Lower: return text.toLower();
    case TCharCase::Upper: return text.toUpper();
    case TCharCase::Normal: break;
    }
    return text;
}

bool TKommInst::AcceptFunctionChar(QChar c)
{
    // Control characters pass so that keys such as Backspace keep working. The explicit range is
    // narrower than QChar::isDigit, which also accepts the digits of other scripts.
    if ((c >= u'0' && c <= u'9') || !c.isPrint())
        return true;
    TUserPort::Current().Beep();
    return false;
}

bool TKommInst::FunctionNumber(const QString& text, int* number)
{
    // Nine digits at most keep the value inside a 32-bit int: 999999999 fits, while ten digits
    // could pass 2147483647. " 017 " gives 17. On false *number is left untouched, and
    // StoreServiceSettings relies on that to keep the old value.
    const QString digits = TrimSpaces(text);
    if (digits.isEmpty() || digits.size() > 9
        || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return false;
    *number = digits.toInt();
    return true;
}

int TKommInst::SystemNumberCount(int manSysItem)
{
    // Item 0, no selection (-1) and items above 6 offer no numbers, which leaves the system-number
    // list empty.
    if (manSysItem >= 1 && manSysItem <= 4)
        return 3;
    if (manSysItem == 5)
        return 2;
    return manSysItem == 6 ? 1 : 0;
}

// --- Opening and activation ----------------------------------------------------------------------

void TKommInst::Open()
{
    // The index is what gets stored, and the code tests for index 1 as the path choice, so the
    // order of these two texts must not change.
    m_view.SetItems(TKommControl::Method, {u"Via kommunikationsprogram"_s, u"Ange sökväg (filnamn)"_s});
    m_view.SetItems(TKommControl::FetchMethod, {u"SOAP"_s, u".NET"_s});
    m_view.SetItems(TKommControl::SendMethod, {u"SOAP"_s, u".NET"_s});
    // The method list must be filled first: BuildList ends in ManSysChanged, which selects a
    // method in it.
    BuildList();

    SetText(TKommControl::UrlDorvoservice, m_globals.URL);
    SetText(TKommControl::FetchFunction, QString::number(m_globals.FetchFunction));
    SetText(TKommControl::SendFunction, QString::number(m_globals.SendFunction));
    Select(TKommControl::FetchMethod, m_globals.FetchMethod, 2);
    Select(TKommControl::SendMethod, m_globals.SendMethod, 2);
    SetText(TKommControl::BaseUriTestMilking, m_globals.BaseURI);
    // Must come before the two lines that copy the user id and password into the fields. A problem
    // with the stored credentials is told later, in Activate.
    m_globals.LoadCredentials();
    SetText(TKommControl::UserId, m_globals.UserId);
    SetText(TKommControl::Password, m_globals.Password);
}

void TKommInst::BuildList()
{
    const TIniFile ini(m_globals.SettingsFileName());
    // Default calls this method again, so the old cache goes and edits held only there are
    // replaced by the file's values.
    m_cache.clear();
    QStringList items{kConnected};
    const int id = ini.ReadInteger(kMainSection, u"Id"_s, -1);
    for (int n = 1;; ++n) {
        const QString section = SystemSection(n);
        // The first section without a name ends the list. With names in sections 1, 2 and 4, only
        // systems 1 and 2 are listed.
        const QString name = ini.ReadString(section, u"Name"_s, QString());
        if (name.isEmpty())
            break;
        items << name;
        TSystemEntry e;
        e.method = ini.ReadInteger(section, u"Method"_s, 0);
        e.path = ini.ReadString(section, u"Path"_s, QString());
        e.params = ini.ReadString(section, u"Params"_s, QString());
        e.outFile = ini.ReadString(section, u"OutFile"_s, QString());
        e.inFile = ini.ReadString(section, u"InFile"_s, QString());
        e.showExecution = ini.ReadBool(section, u"ShowExecution"_s, true);
        e.filterOnHerdId = ini.ReadBool(section, u"FilterOnHerdId"_s, false);
        m_cache << e;
    }
    m_view.SetItems(TKommControl::ManSys, items);
    // A missing Id, or one below 1, selects the fixed first item. An Id past the end selects
    // nothing: with 5 items, 7 becomes -1.
    Select(TKommControl::ManSys, id < 1 ? 0 : id, static_cast<int>(items.size()));
    ManSysChanged();
}

void TKommInst::Activate()
{
    const TIniFile ini(m_globals.SettingsFileName());
    // The count is one more than the cache because of the fixed first item. Unlike in BuildList, a
    // stored -1 stays "nothing selected" here.
    Select(TKommControl::ManSys, ini.ReadInteger(kMainSection, u"Id"_s, 0), static_cast<int>(m_cache.size()) + 1);
    // The count was last set by SystemNumbers, which BuildList reaches after selecting by the same
    // stored Id. It is not worked out again here.
    Select(TKommControl::SystemNo, ini.ReadInteger(kMainSection, u"SystemNo"_s, 0), m_systemNoCount);
    // This is the method from the main section, which replaces the one ManSysChanged took from the
    // system's own section. MethodChanged must follow, so that the enabled state of the fields
    // fits it.
    Select(TKommControl::Method, ini.ReadInteger(kMainSection, u"Method"_s, 0), 2);
    MethodChanged();

    const QString section = SystemSection(m_view.ItemIndex(TKommControl::ManSys));
    SetText(TKommControl::AppPath, ini.ReadString(section, u"Path"_s, QString()));
    SetText(TKommControl::AppParams, ini.ReadString(section, u"Params"_s, QString()));
    m_view.SetChecked(TKommControl::ShowExecution, ini.ReadBool(section, u"ShowExecution"_s, true));
    SetText(TKommControl::OutFile, ini.ReadString(section, u"OutFile"_s, QString()));
    SetText(TKommControl::InFile, ini.ReadString(section, u"InFile"_s, QString()));
    m_herdFilter = ini.ReadBool(section, u"FilterOnHerdId"_s, false);
    // Stored credentials that cannot be read (a damaged or missing key) are told, never just
    // shown as empty fields.
    if (!m_globals.CredentialsProblem().isEmpty())
        ShowMessageDialog(m_globals.CredentialsProblem(), TMsgDlgType::Warning, TMsgDlgBtn::OK);
}

// Any index outside 0 to count - 1 becomes -1, so a damaged or outdated stored value leaves the
// list unselected: 2 in a list of two items selects nothing.
void TKommInst::Select(TKommControl control, int index, int count)
{
    m_view.SetItemIndex(control, index >= 0 && index < count ? index : -1);
}

// The letter case is applied on the way to the view. As Ok stores what the view holds, an address
// stored with capitals is written back in lower case.
void TKommInst::SetText(TKommControl control, const QString& text)
{
    m_view.SetText(control, ApplyCharCase(control, text));
}

// Null for the fixed item 0 and for no selection. The pointer goes into m_cache and does not
// outlast a rebuild of the list, so callers fetch it anew for each action.
TKommInst::TSystemEntry* TKommInst::SelectedEntry()
{
    const int item = m_view.ItemIndex(TKommControl::ManSys);
    return item >= 1 && item <= m_cache.size() ? &m_cache[item - 1] : nullptr;
}

// --- The user's actions --------------------------------------------------------------------------

void TKommInst::ManSysChanged()
{
    const TSystemEntry* entry = SelectedEntry();
    // For item 0 the fields are only hidden and keep the previous system's text. StoreManSysChoice
    // returns before writing them for that item.
    for (TKommControl control : kSystemControls)
        m_view.SetShown(control, entry != nullptr);
    if (entry) {
        Select(TKommControl::Method, entry->method, 2);
        SetText(TKommControl::AppPath, entry->path);
        SetText(TKommControl::AppParams, entry->params);
        m_view.SetChecked(TKommControl::ShowExecution, entry->showExecution);
        SetText(TKommControl::OutFile, entry->outFile);
        SetText(TKommControl::InFile, entry->inFile);
        m_herdFilter = entry->filterOnHerdId;
        m_view.SetEnabled(TKommControl::SystemNo, true);
    }
    // SystemNumbers reads the selected system and MethodChanged the selected method back from the
    // view, so both come after the fields are filled.
    SystemNumbers();
    MethodChanged();
}

void TKommInst::SystemNumbers()
{
    // Read before SetItems replaces the list, which may lose the selection. Going from a system
    // with three numbers to one with two, index 1 is kept but index 2 falls back to 0. With no
    // numbers at all, Select turns that 0 into -1.
    const int remembered = m_view.ItemIndex(TKommControl::SystemNo);
    m_systemNoCount = SystemNumberCount(m_view.ItemIndex(TKommControl::ManSys));
    QStringList numbers;
    for (int n = 1; n <= m_systemNoCount; ++n)
        numbers << QString::number(n);
    m_view.SetItems(TKommControl::SystemNo, numbers);
    Select(TKommControl::SystemNo, remembered >= 0 && remembered < m_systemNoCount ? remembered : 0, m_systemNoCount);
}

void TKommInst::MethodChanged()
{
    // "Ange sökväg (filnamn)": the link program is not used.
    const bool linkProgram = m_view.ItemIndex(TKommControl::Method) != 1;
    // No selection (-1) counts as the link program, since only index 1 is excluded. The fields are
    // disabled but keep their text, and ValidatePage uses the enabled state of the path to decide
    // whether to check it.
    for (TKommControl control : {TKommControl::AppPath, TKommControl::AppParams, TKommControl::ShowExecution})
        m_view.SetEnabled(control, linkProgram);
}

void TKommInst::ShowExecutionClicked()
{
    // Goes to the cache only, so the choice survives a visit to another system. Ok writes the
    // section of the system selected at that moment, from the view.
    if (TSystemEntry* entry = SelectedEntry())
        entry->showExecution = m_view.Checked(TKommControl::ShowExecution);
}

void TKommInst::InFileChanged()
{
    if (TSystemEntry* entry = SelectedEntry())
        entry->inFile = m_view.Text(TKommControl::InFile);
}

void TKommInst::ExtendedFunctionality()
{
    // The box works on a copy, so cancelling it leaves the current filter as it was.
    bool filter = m_herdFilter;
    if (!m_view.EditHerdFilter(&filter))
        return;
    m_herdFilter = filter;
    if (TSystemEntry* entry = SelectedEntry())
        entry->filterOnHerdId = filter;
}

// --- Validation ----------------------------------------------------------------------------------

bool TKommInst::ValidatePage(TKommPage page)
{
    if (page == TKommPage::ManSys) {
        // Item 0 and no selection have no fields to check.
        if (m_view.ItemIndex(TKommControl::ManSys) < 1)
            return true;
        if (m_view.ItemIndex(TKommControl::Method) != 1 && !ParamsAccepted())
            return false;
        // MethodChanged disables the path for method 1, and the folder test is then skipped. The
        // two file names below are required with either method.
        if (m_view.IsEnabled(TKommControl::AppPath)
            && !CheckField(TKommControl::AppPath, u"Katalognamn måste anges!"_s, true))
            return false;
        return CheckField(TKommControl::OutFile, u"Filnamn måste anges!"_s, false)
            && CheckField(TKommControl::InFile, u"Filnamn måste anges!"_s, false);
    }
    // The checks stop at the first failure, so the user gets one message and the focus lands on
    // that field.
    return CheckField(TKommControl::UrlDorvoservice, u"Adress måste anges!"_s, false)
        && CheckFunctionField(TKommControl::FetchFunction) && CheckFunctionField(TKommControl::SendFunction)
        && CheckField(TKommControl::UserId, u"Användaridentitet måste anges!"_s, false)
        && CheckField(TKommControl::Password, u"Lösenord måste anges!"_s, false)
        && CheckField(TKommControl::BaseUriTestMilking, u"Adress måste anges!"_s, false);
}

bool TKommInst::ParamsAccepted()
{
    // A missing placeholder only raises a question, and the user's yes lets the text stand. The
    // search is case-sensitive, so "%infile%" also leads to the question.
    const QString params = m_view.Text(TKommControl::AppParams);
    if (params.contains(u"%INFILE%"_s) && params.contains(u"%OUTFILE%"_s))
        return true;
    if (ShowMessageDialog(u"Parameterinställningarna verkar felaktiga, är du säker på att de är korrekta?"_s,
                          TMsgDlgType::Information, TMsgDlgBtn::Yes | TMsgDlgBtn::No)
        == TMsgDlgBtn::Yes)
        return true;
    m_view.FocusAndSelect(TKommControl::AppParams);
    return false;
}

bool TKommInst::CheckField(TKommControl control, const QString& message, bool folderTest)
{
    if (IsBlank(m_view.Text(control)))
        return Fail(control, message, TMsgDlgType::Error);
    return !folderTest || FolderExists(control);
}

// A function number must be a whole number to be stored: pasted text that is not one is refused
// with the same message as a blank field.
bool TKommInst::CheckFunctionField(TKommControl control)
{
    int number = 0;
    if (!FunctionNumber(m_view.Text(control), &number))
        return Fail(control, u"Funktionsnummer måste anges!"_s, TMsgDlgType::Error);
    return true;
}

// The folder of the program path, after its macro is expanded, must exist.
bool TKommInst::FolderExists(TKommControl control)
{
    QString error;
    // Only the expanded path is tested; the field keeps its macro, and that text is what gets
    // stored.
    const QString path = ExpandPathMacro(m_view.Text(control), &error);
    if (!error.isEmpty())
        return Fail(control, error, TMsgDlgType::Information);
    // Either kind of separator ends the folder part, which keeps its last separator:
    // "C:\prog\link.exe" gives "C:\prog\". A bare file name has no separator, so cut is -1, the
    // folder is empty and the check fails.
    const qsizetype cut = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
    const QString folder = path.left(cut + 1);
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return true;
    return Fail(control, u"Katalogen: "_s + folder + u" finns ej!"_s, TMsgDlgType::Information);
}

// Returns false in every case, so a check can return its result directly. The focus is set after
// the message box has closed, so the user comes back to the field at fault.
bool TKommInst::Fail(TKommControl control, const QString& message, TMsgDlgType kind)
{
    ShowMessageDialog(message, kind, TMsgDlgBtn::OK);
    m_view.FocusAndSelect(control);
    return false;
}

// --- Closing -------------------------------------------------------------------------------------

bool TKommInst::Ok(TKommPage activePage)
{
    // Only the active page is checked here; the other one is expected to have passed ValidatePage
    // when it was left.
    if (!ValidatePage(activePage))
        return false;
    StoreManSysChoice();
    StoreServiceSettings();
    const QString userId = m_view.Text(TKommControl::UserId);
    const QString password = m_view.Text(TKommControl::Password);
    // If either field is blank, both stored credentials stay as they are. This can happen when the
    // system page is active, as the credentials are then not validated.
    if (!IsBlank(userId) && !IsBlank(password)) {
        m_globals.UserId = userId;
        m_globals.Password = password;
        // The system choice and the service settings are already written at this point. A failure
        // keeps the dialog open with only the credentials unsaved, and another OK stores
        // everything again.
        if (!m_globals.SaveCredentials()) {
            return Fail(
                TKommControl::Password,
                u"Inloggningsuppgifterna kunde inte sparas: nyckelfilen \"%1\" kan inte skapas eller läsas."_s.arg(
                    QDir::toNativeSeparators(TDataProtection::KeyFileName())),
                TMsgDlgType::Error);
        }
    }
    return true;
}

void TKommInst::StoreManSysChoice()
{
    TIniFile ini(m_globals.SettingsFileName());
    const int item = m_view.ItemIndex(TKommControl::ManSys);
    const int method = m_view.ItemIndex(TKommControl::Method);
    ini.WriteInteger(kMainSection, u"Id"_s, item);
    // An empty system-number list ("Anslutet till TRVX", or a system without numbers) stores the
    // first number: the send file's management-system code adds the stored index, and -1 would
    // give the code of another system.
    ini.WriteInteger(kMainSection, u"SystemNo"_s, std::max(m_view.ItemIndex(TKommControl::SystemNo), 0));
    // The method is kept in two places: Activate reads it from the main section, BuildList from
    // the system's own section below.
    ini.WriteInteger(kMainSection, u"Method"_s, method);
    // With no item selected there is no system section to write to.
    if (item < 0)
        return;
    const QString section = SystemSection(item);
    ini.WriteInteger(section, u"Method"_s, method);
    // Item 0 has no program or file settings, so its section gets the method alone.
    if (item < 1)
        return;
    ini.WriteString(section, u"Path"_s, m_view.Text(TKommControl::AppPath));
    ini.WriteString(section, u"Params"_s, m_view.Text(TKommControl::AppParams));
    ini.WriteBool(section, u"ShowExecution"_s, m_view.Checked(TKommControl::ShowExecution));
    ini.WriteString(section, u"OutFile"_s, m_view.Text(TKommControl::OutFile));
    ini.WriteString(section, u"InFile"_s, m_view.Text(TKommControl::InFile));
    ini.WriteBool(section, u"FilterOnHerdId"_s, m_herdFilter);
}

void TKommInst::StoreServiceSettings()
{
    m_globals.URL = m_view.Text(TKommControl::UrlDorvoservice);
    // Only a whole number is stored; the page's validation refuses anything else.
    FunctionNumber(m_view.Text(TKommControl::FetchFunction), &m_globals.FetchFunction);
    FunctionNumber(m_view.Text(TKommControl::SendFunction), &m_globals.SendFunction);
    // A method list with nothing selected (an unknown stored value) keeps the stored value.
    if (const int fetch = m_view.ItemIndex(TKommControl::FetchMethod); fetch >= 0)
        m_globals.FetchMethod = fetch;
    if (const int send = m_view.ItemIndex(TKommControl::SendMethod); send >= 0)
        m_globals.SendMethod = send;
    m_globals.BaseURI = m_view.Text(TKommControl::BaseUriTestMilking);
    // One save after all the fields are set; the credentials have their own save in Ok.
    m_globals.Save(false);
}

// --- Default settings ----------------------------------------------------------------------------

void TKommInst::Default(TKommPage activePage)
{
    if (ShowMessageDialog(u"Vill du återgå till standardinställning?"_s, TMsgDlgType::Information,
                          TMsgDlgBtn::Yes | TMsgDlgBtn::No)
        != TMsgDlgBtn::Yes)
        return;
    if (activePage == TKommPage::ManSys) {
        // These writes reach the settings file at once, even when the dialog is cancelled later.
        StoreManSysChoice();
        // Runs after the store so that the view's values cannot overwrite the defaults. The Id
        // just stored also lets BuildList select the same system again.
        m_globals.WriteManagementSystemDefaults(m_view.ItemIndex(TKommControl::ManSys));
        BuildList();
        return;
    }
    // On this page only the fields change, and nothing is stored until OK. The user id and
    // password are left alone, as they have no default.
    SetText(TKommControl::UrlDorvoservice, TGlobals::DefaultServiceUrl());
    SetText(TKommControl::FetchFunction, u"17"_s);
    Select(TKommControl::FetchMethod, 0, 2);
    SetText(TKommControl::SendFunction, u"730"_s);
    Select(TKommControl::SendMethod, 0, 2);
    SetText(TKommControl::BaseUriTestMilking, TGlobals::DefaultWebApiUrl());
}

void TKommInst::CheckInstallation()
{
    // Declared outside the block so that the busy cursor ends with the check, before the list
    // window opens.
    QList<TPreflightLine> lines;
    {
        const TBusyCursor busy;
        lines = TPreflightCheck(m_globals).Run();
    }
    const int failures = TPreflightCheck::Failures(lines);
    TListWindowContent content;
    content.caption = u"Kontrollera installationen"_s;
    content.lines = TPreflightCheck::Formatted(lines);
    // The total counts the checks themselves, not the formatted lines: 2 failures among 14 checks
    // give "2 av 14 kontroller misslyckades."
    content.lines << QString()
                  << (failures == 0 ? u"Alla kontroller godkända."_s
                                    : u"%1 av %2 kontroller misslyckades."_s.arg(failures).arg(lines.size()))
                  << u"Kontrollen gäller de sparade inställningarna; ändringar i fönstret gäller först efter OK."_s;
    content.width = 760;
    content.height = 420;
    TUserPort::Current().ShowListWindow(content);
}
