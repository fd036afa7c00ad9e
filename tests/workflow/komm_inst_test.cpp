/*
 * Drives the logic of a settings dialog for a management system and a web service without a real
 * window, and checks what it shows, validates and stores. TKommInst reads and writes controls
 * through a fake view, asks its questions through a scripted port and keeps its settings in a test
 * environment. A test first prepares the settings, registry text or credentials, then opens the
 * dialog, edits the fake controls, and calls the change handlers itself because the fake view
 * notifies nobody. Message boxes have to be announced before the call that shows them. Results are
 * read from the view, from the settings file or through a second TGlobals.
 */
#include "foundation/globals.h"
#include "platform/ini_file.h"
#include "support/qt_print.h"
#include "support/scripted_user_port.h"
#include "support/test_env.h"
#include "workflow/komm_inst.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The fake view's arrays are sized by this, so Password has to stay the enumerator with the
// highest value. A control added after it would index past the end of the arrays.
constexpr int kControls = static_cast<int>(TKommControl::Password) + 1;

// The same number is printed in failure messages and held by TManSysCase::focused, so a reported 0
// means the first enumerator.
int At(TKommControl c)
{
    return static_cast<int>(c);
}

// The window as the logic sees it: plain values per control. Selecting an item the list does not
// hold fails the test, as it would leave a real list in an undefined state.
class TFakeView final : public TKommInstView
{
public:
    TFakeView()
    {
        // Value initialisation alone would give index 0, a selected first item, and controls that
        // are hidden and disabled. Starting from nothing selected, shown and enabled means that a
        // test expecting a hidden or disabled control proves that the logic changed it.
        index.fill(-1);
        shown.fill(true);
        enabled.fill(true);
    }

    QString Text(TKommControl c) const override { return texts[At(c)]; }
    // The setters only store the value. A test that imitates typing or clicking has to call the
    // matching handler, such as InFileChanged(), afterwards.
    void SetText(TKommControl c, const QString& text) override { texts[At(c)] = text; }
    bool Checked(TKommControl c) const override { return checked[At(c)]; }
    void SetChecked(TKommControl c, bool value) override { checked[At(c)] = value; }
    void SetItems(TKommControl c, const QStringList& list) override
    {
        // A new list drops the selection, even when the entries are the same. Logic that wants to
        // keep a choice has to read the index before it replaces the items and select it again
        // afterwards.
        items[At(c)] = list;
        index[At(c)] = -1;
    }
    int ItemIndex(TKommControl c) const override { return index[At(c)]; }
    void SetItemIndex(TKommControl c, int i) override
    {
        // -1 clears the selection and is allowed even for an empty list; with five items, -1 to 4
        // pass and 5 fails. The failure is not fatal and the index is stored anyway, so the test
        // runs on with the value it was given.
        if (i < -1 || i >= items[At(c)].size())
            ADD_FAILURE() << "item " << i << " of a list of " << items[At(c)].size();
        index[At(c)] = i;
    }
    void SetShown(TKommControl c, bool value) override { shown[At(c)] = value; }
    void SetEnabled(TKommControl c, bool value) override { enabled[At(c)] = value; }
    bool IsEnabled(TKommControl c) const override { return enabled[At(c)]; }
    // Calls are appended in order and not merged. The tests compare the whole vector, so focusing
    // a second control, or the same one twice, fails them.
    void FocusAndSelect(TKommControl c) override { focused.push_back(c); }
    bool EditHerdFilter(bool* filter) override
    {
        // The value passed in is recorded before the answer can overwrite it, so a test can check
        // what the dialog started from. A negative answer returns false and leaves the caller's
        // value untouched; 0 and 1 return true and write false and true.
        offeredFilter = *filter;
        ++herdFilterDialogs;
        if (herdFilterAnswer < 0)
            return false;
        *filter = herdFilterAnswer == 1;
        return true;
    }

    std::array<QString, kControls> texts;
    std::array<bool, kControls> checked{};
    std::array<QStringList, kControls> items;
    std::array<int, kControls> index{};
    std::array<bool, kControls> shown{};
    std::array<bool, kControls> enabled{};
    std::vector<TKommControl> focused;
    int herdFilterAnswer = -1; // -1 cancel, 0 / 1 OK with the box cleared / ticked
    // Holds the value from the latest call only; herdFilterDialogs tells whether there was a call
    // at all.
    bool offeredFilter = false;
    int herdFilterDialogs = 0;
};

// A fresh data folder with the four presets, the dialog's logic on a fake window.
struct TKommFixture
{
    // Members are constructed in this order and destroyed in reverse. The environment comes first
    // so that it is in place before the settings object exists and outlives it, and the logic
    // comes last because it is handed references to globals and view.
    TTestEnvironment env;
    TScriptedUserPort port;
    TGlobals globals;
    TFakeView view;
    TKommInst logic{globals, view};

    TKommFixture() { globals.Create(); }

    // Builds a new object for each call, so a check made after Ok() or Default() does not reuse
    // one opened earlier in the test.
    TIniFile Ini() const { return TIniFile(globals.SettingsFileName()); }
    // The default "-" tells a missing key from one stored with an empty value; a test that expects
    // "-" asserts that the key was not written.
    QString Read(const QString& section, const QString& key) const { return Ini().ReadString(section, key, u"-"_s); }
    // The tests call this before OpenDialog(), so that the values are in the file when the dialog
    // fills its controls.
    void Write(const QString& section, const QString& key, const QString& value)
    {
        TIniFile ini = Ini();
        ini.WriteString(section, key, value);
    }
    void OpenDialog()
    {
        // Both calls belong to opening the window and run in this order. Whatever a test wants to
        // see as stored state has to be prepared before them; edits to the view come after.
        logic.Open();
        logic.Activate();
    }
    void SelectSystem(int item)
    {
        // The selection is set first because ManSysChanged() takes no argument and has to find the
        // new item in the view.
        view.SetItemIndex(TKommControl::ManSys, item);
        logic.ManSysChanged();
    }
    // Returns a reference into the view, so the same call serves to read a text and to type one.
    // Typing this way tells the logic nothing.
    QString& Field(TKommControl c) { return view.texts[At(c)]; }
    // A program folder that exists, with the preset path's file name.
    QString ExistingProgram() const { return env.Root() + u"/dpdataexchange.exe"_s; }
    void FillSecondPage()
    {
        // Only the credentials are filled in. The addresses and function numbers already hold
        // usable values after opening, as the AllFilled case of KommWebPage shows.
        Field(TKommControl::UserId) = u"anna"_s;
        Field(TKommControl::Password) = u"hemligt"_s;
    }
};

// --- Opening -------------------------------------------------------------------------------------

struct TOpenCase
{
    // Becomes the last part of the generated test name, so it has to be unique within the suite
    // and made of letters, digits or underscores.
    const char* name;
    QString id; // "Managementsystem" / "Id"; empty: not written
    int selected;
    bool systemShown;
    QString path; // shown in the program path
};

// The instantiated cases are reported under Cases/KommOpen. The plain TEST cases that use the same
// first name form a suite of their own and do not use this class.
class KommOpen : public ::testing::TestWithParam<TOpenCase>
{};

TEST_P(KommOpen, ListsTheSystemsAndSelectsTheStoredOne)
{
    const TOpenCase& c = GetParam();
    TKommFixture f;
    // A missing key and a stored "0" are separate cases that must both end at item 0, so the key
    // is left out here rather than written empty.
    if (!c.id.isEmpty())
        f.Write(u"Managementsystem"_s, u"Id"_s, c.id);
    f.OpenDialog();

    // Item 0 is the fixed entry and the presets follow in the order of their section numbers. The
    // item index therefore equals the number in the section name: item 3 belongs to
    // "Managementsystem3".
    EXPECT_EQ(
        f.view.items[At(TKommControl::ManSys)],
        (QStringList{u"Anslutet till TRVX"_s, u"DelPro Link SE"_s, u"DDM Link SE"_s, u"GEA DMS C21"_s, u"LELY T4C"_s}));
    EXPECT_EQ(f.view.ItemIndex(TKommControl::ManSys), c.selected);
    for (TKommControl control :
         {TKommControl::SystemNo, TKommControl::Method, TKommControl::ExtendedFunctionality, TKommControl::AppPath,
          TKommControl::ShowExecution, TKommControl::AppParams, TKommControl::OutFile, TKommControl::InFile})
        EXPECT_EQ(f.view.shown[At(control)], c.systemShown) << At(control);
    EXPECT_TRUE(f.view.shown[At(TKommControl::ManSys)]);
    // The path is compared only when the field is visible; what a hidden field holds is left open.
    if (c.systemShown) {
        EXPECT_EQ(f.Field(TKommControl::AppPath), c.path);
    }
}

// With five items the valid ids are 0 to 4. Both -3 and 9 fall outside and must select nothing
// (-1) rather than fall back to item 0, and the system's controls stay hidden, as they do for item
// 0.
INSTANTIATE_TEST_SUITE_P(Cases, KommOpen,
                         ::testing::Values(TOpenCase{"NoId", QString(), 0, false, QString()},
                                           TOpenCase{"Connected", u"0"_s, 0, false, QString()},
                                           TOpenCase{"Negative", u"-3"_s, -1, false, QString()},
                                           TOpenCase{"Gea", u"3"_s, 3, true, u"C:\\dairypln\\dpdataexchange.exe"_s},
                                           TOpenCase{"BeyondTheList", u"9"_s, -1, false, QString()}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KommOpen, FillsTheSecondPageFromTheSettingsObject)
{
    TKommFixture f;
    f.globals.URL = u"HTTP://Service.Example/Dorvoservice.asmx"_s;
    f.globals.FetchFunction = 18;
    f.globals.SendFunction = 731;
    f.globals.FetchMethod = 1;
    f.globals.SendMethod = 0;
    f.globals.BaseURI = u"https://Api.Example/"_s;
    f.globals.UserId = u"anna"_s;
    f.globals.Password = u"hemligt"_s;
    f.globals.SaveCredentials();
    // Cleared in memory after saving, so the identity and password that appear in the view can
    // only come from the stored copy.
    f.globals.UserId.clear();
    f.globals.Password.clear();
    f.OpenDialog();

    // The two addresses are shown in lower case.
    EXPECT_EQ(f.Field(TKommControl::UrlDorvoservice), u"http://service.example/dorvoservice.asmx"_s);
    EXPECT_EQ(f.Field(TKommControl::BaseUriTestMilking), u"https://api.example/"_s);
    EXPECT_EQ(f.Field(TKommControl::FetchFunction), u"18"_s);
    EXPECT_EQ(f.Field(TKommControl::SendFunction), u"731"_s);
    EXPECT_EQ(f.view.ItemIndex(TKommControl::FetchMethod), 1);
    EXPECT_EQ(f.view.ItemIndex(TKommControl::SendMethod), 0);
    EXPECT_EQ(f.view.items[At(TKommControl::FetchMethod)], (QStringList{u"SOAP"_s, u".NET"_s}));
    EXPECT_EQ(f.Field(TKommControl::UserId), u"anna"_s);
    EXPECT_EQ(f.Field(TKommControl::Password), u"hemligt"_s);
}

TEST(KommOpen, ActivationShowsTheStoredChoiceAndTheSectionOfTheSystem)
{
    TKommFixture f;
    f.Write(u"Managementsystem"_s, u"Id"_s, u"4"_s);
    // The stored value is the zero-based position in the list, not the number shown: 2 selects the
    // third entry, "3".
    f.Write(u"Managementsystem"_s, u"SystemNo"_s, u"2"_s);
    f.Write(u"Managementsystem"_s, u"Method"_s, u"0"_s);
    f.Write(u"Managementsystem4"_s, u"FilterOnHerdId"_s, u"1"_s);
    // Only this key of the section is replaced. The output file checked below still has its preset
    // value, which shows that one written key does not hide the others.
    f.Write(u"Managementsystem4"_s, u"InFile"_s, u"svar.dat"_s);
    f.OpenDialog();

    EXPECT_EQ(f.view.ItemIndex(TKommControl::ManSys), 4);
    EXPECT_EQ(f.view.ItemIndex(TKommControl::SystemNo), 2);
    // The main section's method wins over the system's own ("LELY T4C" has 1).
    EXPECT_EQ(f.view.ItemIndex(TKommControl::Method), 0);
    // Enabled because the method in force is 0. With this system's own method, 1, the program path
    // would be disabled.
    EXPECT_TRUE(f.view.IsEnabled(TKommControl::AppPath));
    EXPECT_EQ(f.Field(TKommControl::InFile), u"svar.dat"_s);
    EXPECT_EQ(f.Field(TKommControl::OutFile), u"lelyin.dat"_s);
    EXPECT_FALSE(f.view.Checked(TKommControl::ShowExecution));
    EXPECT_TRUE(f.logic.HerdFilter());
}

// --- System numbers and method -------------------------------------------------------------------

TEST(KommSystemNumbers, FollowTheSelectedSystem)
{
    TKommFixture f;
    // Adds three sections that have nothing but a name. Together with the fixed entry and the four
    // presets this makes 1 + 4 + 3 = 8 items.
    for (int n = 5; n <= 7; ++n)
        f.Write(u"Managementsystem"_s + QString::number(n), u"Name"_s, u"System "_s + QString::number(n));
    f.OpenDialog();
    // Fatal on purpose: the loop below selects items up to 7, which a shorter list would not hold.
    ASSERT_EQ(f.view.items[At(TKommControl::ManSys)].size(), 8);

    struct TCase
    {
        int item;
        QStringList numbers;
        int selected;
    };
    // An empty number list has to go with index -1, since 0 would point at an entry that does not
    // exist.
    const TCase cases[] = {{0, {}, -1},
                           {1, {u"1"_s, u"2"_s, u"3"_s}, 0},
                           {2, {u"1"_s, u"2"_s, u"3"_s}, 0},
                           {3, {u"1"_s, u"2"_s, u"3"_s}, 0},
                           {4, {u"1"_s, u"2"_s, u"3"_s}, 0},
                           {5, {u"1"_s, u"2"_s}, 0},
                           {6, {u"1"_s}, 0},
                           {7, {}, -1}};
    // The rows share one dialog, so each starts from the selection the previous one left. From row
    // 0, which has no numbers, to row 1 the selection has to move from -1 to the first number.
    for (const TCase& c : cases) {
        f.SelectSystem(c.item);
        EXPECT_EQ(f.view.items[At(TKommControl::SystemNo)], c.numbers) << c.item;
        EXPECT_EQ(f.view.ItemIndex(TKommControl::SystemNo), c.selected) << c.item;
    }

    // A chosen number stays while the new list holds it, else the first number is taken.
    f.SelectSystem(1);
    f.view.SetItemIndex(TKommControl::SystemNo, 2);
    f.SelectSystem(3);
    EXPECT_EQ(f.view.ItemIndex(TKommControl::SystemNo), 2);
    // System 5 has two numbers, so only the indexes 0 and 1 exist. The chosen index 2 falls back
    // to 0, the first entry, and not to the nearest one, 1.
    f.SelectSystem(5);
    EXPECT_EQ(f.view.ItemIndex(TKommControl::SystemNo), 0);
    f.view.SetItemIndex(TKommControl::SystemNo, 1);
    f.logic.SystemNumbers(); // dropping the list down keeps the choice
    EXPECT_EQ(f.view.ItemIndex(TKommControl::SystemNo), 1);
}

TEST(KommMethod, GivenPathsDisableTheLinkProgram)
{
    TKommFixture f;
    f.OpenDialog();
    const TKommControl linkControls[] = {TKommControl::AppPath, TKommControl::AppParams, TKommControl::ShowExecution};
    f.SelectSystem(4); // "LELY T4C" gives the paths
    EXPECT_EQ(f.view.ItemIndex(TKommControl::Method), 1);
    for (TKommControl c : linkControls)
        EXPECT_FALSE(f.view.IsEnabled(c)) << At(c);
    f.SelectSystem(1);
    EXPECT_EQ(f.view.ItemIndex(TKommControl::Method), 0);
    for (TKommControl c : linkControls)
        EXPECT_TRUE(f.view.IsEnabled(c)) << At(c);
    // The system stays at item 1 and only the method changes. The controls must follow the
    // selected method, whichever system it was chosen for.
    f.view.SetItemIndex(TKommControl::Method, 1);
    f.logic.MethodChanged();
    for (TKommControl c : linkControls)
        EXPECT_FALSE(f.view.IsEnabled(c)) << At(c);
}

// Of one system's edits, only the input file, the show-execution choice and the herd filter
// survive a visit to another system.
TEST(KommCache, KeepsOnlyTheInputFileTheShowExecutionAndTheHerdFilter)
{
    TKommFixture f;
    f.OpenDialog();
    f.SelectSystem(1);
    f.Field(TKommControl::InFile) = u"ny.dat"_s;
    // This call lets the logic take over the typed file name. The next three edits, to the path,
    // the parameters and the output file, have no such call and are replaced by the presets when
    // the system is selected again.
    f.logic.InFileChanged();
    f.Field(TKommControl::AppPath) = u"C:\\annan\\link.exe"_s;
    f.Field(TKommControl::AppParams) = u"-x"_s;
    f.Field(TKommControl::OutFile) = u"ut.dat"_s;
    f.view.SetChecked(TKommControl::ShowExecution, true);
    f.logic.ShowExecutionClicked();
    f.view.herdFilterAnswer = 1;
    f.logic.ExtendedFunctionality();
    EXPECT_FALSE(f.view.offeredFilter);
    EXPECT_TRUE(f.logic.HerdFilter());

    // Moving to another system and back is what makes the logic reload the fields. System 2 must
    // show its own values in between, so the edits are kept per system and do not leak into the
    // next one.
    f.SelectSystem(2);
    EXPECT_FALSE(f.logic.HerdFilter());
    EXPECT_EQ(f.Field(TKommControl::InFile),
              u"%HKEY_LOCAL_MACHINE%\\Software\\DeLaval\\DDM Link SE\\InstallDir\\isoout.dat"_s);
    f.SelectSystem(1);
    EXPECT_EQ(f.Field(TKommControl::InFile), u"ny.dat"_s);
    EXPECT_TRUE(f.view.Checked(TKommControl::ShowExecution));
    EXPECT_TRUE(f.logic.HerdFilter());
    EXPECT_EQ(f.Field(TKommControl::AppPath),
              u"%HKEY_LOCAL_MACHINE%\\Software\\DeLaval\\DelPro Link SE\\InstallDir\\DelProLink.exe"_s);
    EXPECT_EQ(f.Field(TKommControl::AppParams), u"-f %INFILE% -o %OUTFILE% -l %LOGFILE%"_s);
    EXPECT_EQ(f.Field(TKommControl::OutFile),
              u"%HKEY_LOCAL_MACHINE%\\Software\\DeLaval\\DelPro Link SE\\InstallDir\\isoin.dat"_s);

    // Cancelling "Utökad funktionalitet" changes nothing.
    f.view.herdFilterAnswer = -1;
    f.logic.ExtendedFunctionality();
    // The dialog is offered the filter that was set before the visit to system 2, so the kept
    // value is also the one the user gets to edit.
    EXPECT_TRUE(f.view.offeredFilter);
    EXPECT_TRUE(f.logic.HerdFilter());
    // Counts the cancelled dialog too, which proves that it was really opened and not skipped.
    EXPECT_EQ(f.view.herdFilterDialogs, 2);
}

// --- Validation of the management page -----------------------------------------------------------

struct TMessageStep
{
    QString text;
    TMsgDlgType kind;
    TMsgDlgButtons buttons;
    // What the scripted user clicks; the other three fields describe the box the logic is expected
    // to show.
    TMsgDlgBtn answer;
};

struct TManSysCase
{
    const char* name;
    int item;
    QString path; // "<root>" stands for an existing folder
    QString params;
    QString outFile;
    QString inFile;
    // May contain "<root>" like the path. When it is empty no registry text is written, and a path
    // that refers to a key finds none.
    QString registry; // the registry stand-in's text
    std::vector<TMessageStep> messages;
    bool valid;
    // Held as an int because -1 has to stand beside the control numbers; the test casts it back to
    // TKommControl.
    int focused; // -1: none
};

const QString kParamsQuestion = u"Parameterinställningarna verkar felaktiga, är du säker på att de är korrekta?"_s;
// The part up to the last backslash names a registry value, InstallDir under the given key, and
// that value supplies the folder. With InstallDir=<root> the program is looked for in <root>.
const QString kPresetPath = u"%HKEY_LOCAL_MACHINE%\\Software\\DeLaval\\DelPro Link SE\\InstallDir\\DelProLink.exe"_s;
// Names both the input and the output placeholder, so the question about the parameters is not
// asked.
const QString kGoodParams = u"-f %INFILE% -o %OUTFILE%"_s;

TMessageStep ErrorOk(const QString& text)
{
    return {text, TMsgDlgType::Error, TMsgDlgBtn::OK, TMsgDlgBtn::OK};
}
TMessageStep InfoOk(const QString& text)
{
    return {text, TMsgDlgType::Information, TMsgDlgBtn::OK, TMsgDlgBtn::OK};
}
TMessageStep Question(TMsgDlgBtn answer)
{
    // Although it asks for Yes or No, the box is expected as Information and not as Confirmation.
    // Only the answer differs between the cases.
    return {kParamsQuestion, TMsgDlgType::Information, TMsgDlgBtn::Yes | TMsgDlgBtn::No, answer};
}

class KommManSysPage : public ::testing::TestWithParam<TManSysCase>
{};

TEST_P(KommManSysPage, ValidatesInOrder)
{
    const TManSysCase& c = GetParam();
    TKommFixture f;
    // The replacement works on a copy, because QString::replace() changes the string in place and
    // the test parameter is const.
    if (!c.registry.isEmpty())
        f.env.WriteRegistry(QString(c.registry).replace(u"<root>"_s, f.env.Root()));
    f.OpenDialog();
    f.SelectSystem(c.item);
    // Systems 1 to 3 have the path and parameters checked, so all four fields are set. For system
    // 4 only the two file names count, and for item 0 there is nothing to fill in. This has to
    // follow SelectSystem(), which loads the fields again.
    if (c.item >= 1 && c.item <= 3) {
        f.Field(TKommControl::AppPath) = QString(c.path).replace(u"<root>"_s, f.env.Root());
        f.Field(TKommControl::AppParams) = c.params;
        f.Field(TKommControl::OutFile) = c.outFile;
        f.Field(TKommControl::InFile) = c.inFile;
    } else if (c.item == 4) {
        f.Field(TKommControl::OutFile) = c.outFile;
        f.Field(TKommControl::InFile) = c.inFile;
    }
    // The boxes are announced in the order they must appear, and before ValidatePage(), which
    // shows them while it runs.
    for (const TMessageStep& m : c.messages)
        f.port.Expect(QString(m.text).replace(u"<root>"_s, f.env.Root()), m.kind, m.buttons, m.answer);

    EXPECT_EQ(f.logic.ValidatePage(TKommPage::ManSys), c.valid);
    // Zero means that each announced box was shown, so a check that silently disappeared is caught
    // even if the result is still right.
    EXPECT_EQ(f.port.PendingExpectations(), 0);
    if (c.focused < 0)
        EXPECT_TRUE(f.view.focused.empty());
    else
        EXPECT_EQ(f.view.focused, (std::vector<TKommControl>{static_cast<TKommControl>(c.focused)}));
}

// The bracketed line is the key and the line below it a value of that key. "<root>" is filled in
// by the test, since the folder is known only at run time.
const QString kDelProKey = u"[HKEY_LOCAL_MACHINE\\Software\\DeLaval\\DelPro Link SE]\nInstallDir=<root>\n"_s;
const QString kDelProMissingFolder =
    u"[HKEY_LOCAL_MACHINE\\Software\\DeLaval\\DelPro Link SE]\nInstallDir=<root>/gone\n"_s;

// The parameter question comes first and the path is checked before the files. With all four
// fields blank, Yes leads on to the path error, and validation stops there with the focus on the
// path alone. Answering No ends it at the parameters. Only the folder of the program matters:
// nothing here creates <root>/x.exe, yet that path passes.
INSTANTIATE_TEST_SUITE_P(
    Cases, KommManSysPage,
    ::testing::Values(
        TManSysCase{"Connected", 0, {}, {}, {}, {}, {}, {}, true, -1},
        TManSysCase{"PresetWithItsKey", 1, kPresetPath, kGoodParams, u"a"_s, u"b"_s, kDelProKey, {}, true, -1},
        TManSysCase{
            "PresetWithoutItsKey",
            1,
            kPresetPath,
            kGoodParams,
            u"a"_s,
            u"b"_s,
            {},
            {InfoOk(u"Registernyckeln: HKEY_LOCAL_MACHINE\\Software\\DeLaval\\DelPro Link SE\\InstallDir saknas!"_s)},
            false,
            At(TKommControl::AppPath)},
        TManSysCase{"KeyNamesAMissingFolder",
                    1,
                    kPresetPath,
                    kGoodParams,
                    u"a"_s,
                    u"b"_s,
                    kDelProMissingFolder,
                    {InfoOk(u"Katalogen: <root>/gone/ finns ej!"_s)},
                    false,
                    At(TKommControl::AppPath)},
        TManSysCase{"GeaPresetFolderMissing",
                    3,
                    u"C:\\dairypln\\dpdataexchange.exe"_s,
                    kGoodParams,
                    u"a"_s,
                    u"b"_s,
                    {},
                    {InfoOk(u"Katalogen: C:\\dairypln\\ finns ej!"_s)},
                    false,
                    At(TKommControl::AppPath)},
        TManSysCase{"BlankPath",
                    3,
                    u"  "_s,
                    kGoodParams,
                    u"a"_s,
                    u"b"_s,
                    {},
                    {ErrorOk(u"Katalognamn måste anges!"_s)},
                    false,
                    At(TKommControl::AppPath)},
        TManSysCase{"NoOutfileParameterAnsweredNo",
                    3,
                    u"<root>/x.exe"_s,
                    u"-f %INFILE%"_s,
                    u"a"_s,
                    u"b"_s,
                    {},
                    {Question(TMsgDlgBtn::No)},
                    false,
                    At(TKommControl::AppParams)},
        TManSysCase{"NoOutfileParameterAnsweredYes",
                    3,
                    u"<root>/x.exe"_s,
                    u"-f %INFILE%"_s,
                    u"a"_s,
                    u"b"_s,
                    {},
                    {Question(TMsgDlgBtn::Yes)},
                    true,
                    -1},
        TManSysCase{"QuestionBeforeTheFieldChecks",
                    3,
                    QString(),
                    QString(),
                    QString(),
                    QString(),
                    {},
                    {Question(TMsgDlgBtn::Yes), ErrorOk(u"Katalognamn måste anges!"_s)},
                    false,
                    At(TKommControl::AppPath)},
        TManSysCase{"BlankOutputFile",
                    3,
                    u"<root>/x.exe"_s,
                    kGoodParams,
                    QString(),
                    u"b"_s,
                    {},
                    {ErrorOk(u"Filnamn måste anges!"_s)},
                    false,
                    At(TKommControl::OutFile)},
        TManSysCase{"BlankInputFile",
                    3,
                    u"<root>/x.exe"_s,
                    kGoodParams,
                    u"a"_s,
                    u" "_s,
                    {},
                    {ErrorOk(u"Filnamn måste anges!"_s)},
                    false,
                    At(TKommControl::InFile)},
        // "LELY T4C" gives the paths: neither the parameters nor the program path are checked.
        TManSysCase{"GivenPathsOnlyTheFiles", 4, {}, {}, u"lelyin.dat"_s, u"edi-mlp.dat"_s, {}, {}, true, -1},
        TManSysCase{"GivenPathsBlankInputFile",
                    4,
                    {},
                    {},
                    u"lelyin.dat"_s,
                    QString(),
                    {},
                    {ErrorOk(u"Filnamn måste anges!"_s)},
                    false,
                    At(TKommControl::InFile)}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Validation of the second page ---------------------------------------------------------------

struct TWebCase
{
    const char* name;
    // Serves twice: as the field that gets the text and as the one that must receive the focus
    // when the text is refused.
    TKommControl field;
    QString text;
    QString message; // empty: valid
};

class KommWebPage : public ::testing::TestWithParam<TWebCase>
{};

TEST_P(KommWebPage, ChecksTheFieldsInOrder)
{
    const TWebCase& c = GetParam();
    TKommFixture f;
    f.OpenDialog();
    f.FillSecondPage();
    // Has to come after FillSecondPage(), which would otherwise overwrite the blank identity or
    // password under test.
    f.Field(c.field) = c.text;
    if (!c.message.isEmpty())
        f.port.Expect(c.message, TMsgDlgType::Error, TMsgDlgBtn::OK, TMsgDlgBtn::OK);

    EXPECT_EQ(f.logic.ValidatePage(TKommPage::WebService), c.message.isEmpty());
    if (c.message.isEmpty())
        EXPECT_TRUE(f.view.focused.empty());
    else
        EXPECT_EQ(f.view.focused, std::vector<TKommControl>{c.field});
}

// Each case spoils one field while the others stay valid, so the message can only come from that
// field. A lone space counts as blank, and "7a0" gets the same message as an empty function
// number.
INSTANTIATE_TEST_SUITE_P(
    Cases, KommWebPage,
    ::testing::Values(
        TWebCase{"AllFilled", TKommControl::UserId, u"anna"_s, QString()},
        TWebCase{"Url", TKommControl::UrlDorvoservice, u" "_s, u"Adress måste anges!"_s},
        TWebCase{"FetchFunction", TKommControl::FetchFunction, QString(), u"Funktionsnummer måste anges!"_s},
        TWebCase{"SendFunction", TKommControl::SendFunction, QString(), u"Funktionsnummer måste anges!"_s},
        TWebCase{"PastedLetters", TKommControl::SendFunction, u"7a0"_s, u"Funktionsnummer måste anges!"_s},
        TWebCase{"UserId", TKommControl::UserId, QString(), u"Användaridentitet måste anges!"_s},
        TWebCase{"Password", TKommControl::Password, QString(), u"Lösenord måste anges!"_s},
        TWebCase{"BaseUri", TKommControl::BaseUriTestMilking, QString(), u"Adress måste anges!"_s}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KommWebPage, FirstFailingFieldWins)
{
    TKommFixture f;
    f.OpenDialog();
    f.Field(TKommControl::SendFunction).clear();
    f.Field(TKommControl::BaseUriTestMilking).clear(); // user identity and password are blank too
    // The identity, the password and the second address would be refused as well. A single
    // announced box and a single focused control show that validation stops at the first failure.
    f.port.Expect(u"Funktionsnummer måste anges!"_s, TMsgDlgType::Error, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
    EXPECT_FALSE(f.logic.ValidatePage(TKommPage::WebService));
    EXPECT_EQ(f.view.focused, std::vector<TKommControl>{TKommControl::SendFunction});
}

// --- Keys and numbers ----------------------------------------------------------------------------

TEST(KommFunctionNumber, KeyFilterAndStoredValue)
{
    // The functions under test are static and need no dialog, but a refused key beeps through the
    // user port, so one has to exist to count the beeps.
    TScriptedUserPort port;
    const struct
    {
        // Character 8 is backspace. It must be accepted, or the user could not delete a digit.
        QChar key;
        bool accepted;
    } keys[] = {{u'0', true}, {u'9', true}, {u'a', false}, {u' ', false}, {u'-', false}, {QChar(8), true}};
    int beeps = 0;
    for (const auto& k : keys) {
        EXPECT_EQ(TKommInst::AcceptFunctionChar(k.key), k.accepted) << int(k.key.unicode());
        // The port's count keeps growing over the loop, so the expected one does too: after the
        // six keys it has gone 0, 0, 1, 2, 3, 3.
        beeps += k.accepted ? 0 : 1;
        EXPECT_EQ(port.Beeps(), beeps) << int(k.key.unicode());
    }

    const struct
    {
        // Spaces around the digits are dropped but one between them is refused, and leading zeros
        // do not change the value: "00042" gives 42. A sign or a letter makes the whole text
        // invalid.
        QString text;
        bool ok;
        int number;
    } texts[] = {{u"17"_s, true, 17}, {u" 730 "_s, true, 730}, {u"00042"_s, true, 42}, {u"12a"_s, false, 0},
                 {u"-5"_s, false, 0}, {QString(), false, 0},   {u"1 2"_s, false, 0}};
    for (const auto& t : texts) {
        int number = -1;
        EXPECT_EQ(TKommInst::FunctionNumber(t.text, &number), t.ok) << t.text.toStdString();
        // The number is compared only on success; what the variable holds after a refusal is not
        // fixed by this test.
        if (t.ok) {
            EXPECT_EQ(number, t.number) << t.text.toStdString();
        }
    }
}

// --- Closing -------------------------------------------------------------------------------------

TEST(KommOk, ConnectedWritesIdZeroAndTheMethodIntoSectionZero)
{
    TKommFixture f;
    // Stored first so that the "0" found afterwards proves that OK replaced the id. A missing id
    // would also open at item 0.
    f.Write(u"Managementsystem"_s, u"Id"_s, u"2"_s);
    f.OpenDialog();
    f.SelectSystem(0);
    ASSERT_TRUE(f.logic.Ok(TKommPage::ManSys));
    EXPECT_EQ(f.Read(u"Managementsystem"_s, u"Id"_s), u"0"_s);
    // Item 0 has no system numbers, so nothing is selected (-1), and this is stored as 0 instead
    // of a negative index.
    EXPECT_EQ(f.Read(u"Managementsystem"_s, u"SystemNo"_s), u"0"_s) << "no number list stores the first number";
    EXPECT_EQ(f.Read(u"Managementsystem0"_s, u"Method"_s), f.Read(u"Managementsystem"_s, u"Method"_s));
    EXPECT_EQ(f.Read(u"Managementsystem0"_s, u"Path"_s), u"-"_s) << "only the method goes to section 0";
}

TEST(KommOk, StoresTheSelectedSystemAndTheServiceSettings)
{
    TKommFixture f;
    f.OpenDialog();
    f.SelectSystem(3);
    // Index 1 is the number "2" in the list, and it is the index that is stored.
    f.view.SetItemIndex(TKommControl::SystemNo, 1);
    f.Field(TKommControl::AppPath) = f.ExistingProgram();
    f.Field(TKommControl::AppParams) = u"-a %INFILE%"_s; // stored as typed after the user's yes
    f.Field(TKommControl::OutFile) = u"in.ads"_s;
    f.Field(TKommControl::InFile) = u"ut.ads"_s;
    f.view.SetChecked(TKommControl::ShowExecution, false);
    f.view.herdFilterAnswer = 1;
    f.logic.ExtendedFunctionality();
    f.Field(TKommControl::UrlDorvoservice) = u"http://kk.example/dorvoservice.asmx"_s;
    // Typed with a leading space to show that the number, 18, is stored and not the text.
    f.Field(TKommControl::FetchFunction) = u" 18"_s;
    f.Field(TKommControl::SendFunction) = u"731"_s;
    f.view.SetItemIndex(TKommControl::SendMethod, 1);
    f.Field(TKommControl::BaseUriTestMilking) = u"https://api.example/"_s;
    f.FillSecondPage();
    // The parameters lack the output placeholder, so OK on this page asks first. Without the
    // scripted Yes nothing would be stored.
    f.port.Expect(kParamsQuestion, TMsgDlgType::Information, TMsgDlgBtn::Yes | TMsgDlgBtn::No, TMsgDlgBtn::Yes);

    ASSERT_TRUE(f.logic.Ok(TKommPage::ManSys));

    // The two rows for section 2 guard the neighbours: its preset path is unchanged and its herd
    // filter was never written. LimitDaysBack is not edited in the dialog, and it must still hold
    // 1 afterwards.
    const struct
    {
        const char16_t* section;
        const char16_t* key;
        QString value;
    } stored[] = {{u"Managementsystem", u"Id", u"3"_s},
                  {u"Managementsystem", u"SystemNo", u"1"_s},
                  {u"Managementsystem", u"Method", u"0"_s},
                  {u"Managementsystem3", u"Method", u"0"_s},
                  {u"Managementsystem3", u"Path", f.ExistingProgram()},
                  {u"Managementsystem3", u"Params", u"-a %INFILE%"_s},
                  {u"Managementsystem3", u"ShowExecution", u"0"_s},
                  {u"Managementsystem3", u"OutFile", u"in.ads"_s},
                  {u"Managementsystem3", u"InFile", u"ut.ads"_s},
                  {u"Managementsystem3", u"FilterOnHerdId", u"1"_s},
                  {u"Managementsystem3", u"LimitDaysBack", u"1"_s},
                  {u"Managementsystem2", u"Path",
                   u"%HKEY_LOCAL_MACHINE%\\Software\\DeLaval\\DDM Link SE\\InstallDir\\DDMLink.exe"_s},
                  {u"Managementsystem2", u"FilterOnHerdId", u"-"_s}};
    for (const auto& s : stored)
        EXPECT_EQ(f.Read(QString::fromUtf16(s.section), QString::fromUtf16(s.key)), s.value)
            << QString::fromUtf16(s.section).toStdString() << "/" << QString::fromUtf16(s.key).toStdString();

    // A second object is used because the dialog works on f.globals; values read from that one
    // would not prove that anything reached the disk.
    TGlobals reread;
    reread.Load();
    EXPECT_EQ(reread.URL, u"http://kk.example/dorvoservice.asmx"_s);
    EXPECT_EQ(reread.FetchFunction, 18);
    EXPECT_EQ(reread.SendFunction, 731);
    EXPECT_EQ(reread.FetchMethod, 0);
    EXPECT_EQ(reread.SendMethod, 1);
    EXPECT_EQ(reread.BaseURI, u"https://api.example/"_s);
    reread.LoadCredentials();
    EXPECT_EQ(reread.UserId, u"anna"_s);
    EXPECT_EQ(reread.Password, u"hemligt"_s);
    // Searches the raw bytes of the file, so a readable password is found under whatever key it
    // might stand.
    const QByteArray file = TTestEnvironment::ReadFile(f.globals.SettingsFileName());
    EXPECT_FALSE(file.contains("hemligt")) << "the password is stored protected only";
}

// With the management page active, a blank password is not validated and nothing is stored of
// the credentials; on the second page it is refused.
TEST(KommOk, BlankPasswordStoresNoCredentials)
{
    TKommFixture f;
    f.globals.UserId = u"gammal"_s;
    f.globals.Password = u"gammalt"_s;
    f.globals.SaveCredentials();
    f.OpenDialog();
    f.Field(TKommControl::UserId) = u"ny"_s;
    f.Field(TKommControl::Password).clear();

    f.port.Expect(u"Lösenord måste anges!"_s, TMsgDlgType::Error, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
    EXPECT_FALSE(f.logic.Ok(TKommPage::WebService));
    // The check on the second page failed, so not even the settings of the first page may be
    // written. The id is still missing.
    EXPECT_EQ(f.Read(u"Managementsystem"_s, u"Id"_s), u"-"_s) << "a refused OK stores nothing";

    // The same dialog stays open after the refusal. OK from the first page passes now because the
    // second page's fields are not validated.
    ASSERT_TRUE(f.logic.Ok(TKommPage::ManSys));
    EXPECT_EQ(f.Read(u"Managementsystem"_s, u"Id"_s), u"0"_s);
    TGlobals reread;
    reread.LoadCredentials();
    // The old identity and password survive as a pair. Storing the new identity alone would have
    // joined it to a password that belongs to another one.
    EXPECT_EQ(reread.UserId, u"gammal"_s);
    EXPECT_EQ(reread.Password, u"gammalt"_s);
}

// The key that protects the credentials, damaged or missing: the window says so as it opens; the
// credentials entered again are stored under a new key, the damaged one set aside beside it.
TEST(KommOk, ADamagedOrMissingKeyIsToldAndANewOneMadeWhenTheCredentialsAreEnteredAgain)
{
    for (const bool damaged : {true, false}) {
        SCOPED_TRACE(damaged ? "damaged" : "missing");
        TKommFixture f;
        f.globals.UserId = u"anna"_s;
        f.globals.Password = u"hemligt"_s;
        // Saving is what creates the key file that the next step damages or removes, so the test
        // cannot go on if it fails.
        ASSERT_TRUE(f.globals.SaveCredentials());
        const QString key = f.env.KeyFile();
        if (damaged)
            f.env.WriteFile(key, "not a key");
        else
            ASSERT_TRUE(QFile::remove(key));

        // The message shows the path with the platform's separators, so the expected text has to
        // be converted in the same way.
        const QString shown = QDir::toNativeSeparators(key);
        const QString again = u"Ange användaridentitet och lösenord igen under \"Kommunikation\""_s;
        // Announced before OpenDialog() because the warning appears during opening. Both values go
        // into one arg() call, which replaces them in a single pass, so a percent sign in the path
        // is not taken for a placeholder.
        f.port.Expect(
            damaged ? u"Nyckelfilen \"%1\" som skyddar de sparade inloggningsuppgifterna är skadad, så de "
                      u"kan inte läsas.\r%2; då sparas den skadade nyckeln undan och en ny skapas."_s.arg(shown, again)
                    : u"Nyckelfilen \"%1\" som skyddar de sparade inloggningsuppgifterna saknas, så de kan "
                      u"inte läsas.\r%2; då skapas en ny nyckel."_s.arg(shown, again),
            TMsgDlgType::Warning, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
        f.OpenDialog();
        EXPECT_EQ(f.Field(TKommControl::UserId), QString());
        EXPECT_EQ(f.port.PendingExpectations(), 0);
        // The damaged file is still there and the missing one still absent. A new key is made only
        // when credentials are stored.
        EXPECT_EQ(QFileInfo::exists(key), damaged) << "opening makes no key";

        f.Field(TKommControl::UserId) = u"anna"_s;
        f.Field(TKommControl::Password) = u"nytt-lösen"_s;
        ASSERT_TRUE(f.logic.Ok(TKommPage::WebService));
        TGlobals reread;
        reread.LoadCredentials();
        EXPECT_EQ(reread.UserId, u"anna"_s);
        EXPECT_EQ(reread.Password, u"nytt-lösen"_s);
        EXPECT_EQ(reread.CredentialsProblem(), QString());
        // The end of the name varies, so the folder is searched with a pattern instead of testing
        // for one exact name.
        const QStringList aside =
            QDir(QFileInfo(key).absolutePath()).entryList({QFileInfo(key).fileName() + u".damaged-*"_s}, QDir::Files);
        // One file is set aside for a damaged key and none for a missing one. The check is fatal
        // because first() below needs a list that is not empty.
        ASSERT_EQ(aside.size(), damaged ? 1 : 0);
        if (damaged)
            EXPECT_EQ(TTestEnvironment::ReadFile(QFileInfo(key).absolutePath() + u'/' + aside.first()), "not a key");
    }
}

TEST(KommCancel, StoresNothing)
{
    TKommFixture f;
    // Taken before the dialog opens, so a write made by opening it would be noticed as well.
    const QByteArray before = TTestEnvironment::ReadFile(f.globals.SettingsFileName());
    f.OpenDialog();
    f.SelectSystem(2);
    f.Field(TKommControl::InFile) = u"x.dat"_s;
    f.logic.InFileChanged();
    f.view.SetChecked(TKommControl::ShowExecution, true);
    f.logic.ShowExecutionClicked();
    f.view.herdFilterAnswer = 1;
    f.logic.ExtendedFunctionality();
    f.Field(TKommControl::UserId) = u"ny"_s;
    f.Field(TKommControl::Password) = u"nytt"_s;
    f.port.Expect(u"Vill du återgå till standardinställning?"_s, TMsgDlgType::Information,
                  TMsgDlgBtn::Yes | TMsgDlgBtn::No, TMsgDlgBtn::Yes);
    // The second page is chosen on purpose: its defaults change only the controls, while those of
    // the management page are written to the file at once.
    f.logic.Default(TKommPage::WebService); // the second page's defaults wait for OK
    // The window closes with cancel: the logic is simply dropped.
    EXPECT_EQ(TTestEnvironment::ReadFile(f.globals.SettingsFileName()), before);
}

// --- Default settings ----------------------------------------------------------------------------

TEST(KommDefault, ManagementPageRewritesThePresetAtOnce)
{
    TKommFixture f;
    f.Write(u"Managementsystem3"_s, u"Path"_s, u"D:\\egen\\dp.exe"_s);
    // The three written keys all differ from a fresh preset. Path and LimitDaysBack must go back
    // to their preset values, while the herd filter must survive the reset.
    f.Write(u"Managementsystem3"_s, u"LimitDaysBack"_s, u"0"_s);
    f.Write(u"Managementsystem3"_s, u"FilterOnHerdId"_s, u"1"_s);
    f.OpenDialog();
    f.SelectSystem(3);
    EXPECT_EQ(f.Field(TKommControl::AppPath), u"D:\\egen\\dp.exe"_s);

    f.port.Expect(u"Vill du återgå till standardinställning?"_s, TMsgDlgType::Information,
                  TMsgDlgBtn::Yes | TMsgDlgBtn::No, TMsgDlgBtn::No);
    f.logic.Default(TKommPage::ManSys);
    EXPECT_EQ(f.Read(u"Managementsystem3"_s, u"Path"_s), u"D:\\egen\\dp.exe"_s) << "no keeps everything";

    f.port.Expect(u"Vill du återgå till standardinställning?"_s, TMsgDlgType::Information,
                  TMsgDlgBtn::Yes | TMsgDlgBtn::No, TMsgDlgBtn::Yes);
    f.logic.Default(TKommPage::ManSys);
    EXPECT_EQ(f.Read(u"Managementsystem3"_s, u"Name"_s), u"GEA DMS C21"_s);
    EXPECT_EQ(f.Read(u"Managementsystem3"_s, u"Path"_s), u"C:\\dairypln\\dpdataexchange.exe"_s);
    EXPECT_EQ(f.Read(u"Managementsystem3"_s, u"LimitDaysBack"_s), u"1"_s);
    EXPECT_EQ(f.Read(u"Managementsystem3"_s, u"FilterOnHerdId"_s), u"1"_s);
    // No OK was given and no id was stored before, so the reset itself stores the selected system.
    EXPECT_EQ(f.Read(u"Managementsystem"_s, u"Id"_s), u"3"_s);
    // The list is built again: the fields show the preset.
    EXPECT_EQ(f.view.ItemIndex(TKommControl::ManSys), 3);
    EXPECT_EQ(f.Field(TKommControl::AppPath), u"C:\\dairypln\\dpdataexchange.exe"_s);
    EXPECT_TRUE(f.logic.HerdFilter());
}

TEST(KommDefault, SecondPageSetsTheDefaultsAndKeepsTheCredentials)
{
    TKommFixture f;
    // Each setting gets a value that differs from its default, so a field the reset forgets is
    // seen.
    f.globals.URL = u"http://annan.example/"_s;
    f.globals.FetchFunction = 1;
    f.globals.SendFunction = 2;
    f.globals.FetchMethod = 1;
    f.globals.SendMethod = 1;
    f.globals.BaseURI = u"https://annan.example/"_s;
    f.OpenDialog();
    f.FillSecondPage();
    f.port.Expect(u"Vill du återgå till standardinställning?"_s, TMsgDlgType::Information,
                  TMsgDlgBtn::Yes | TMsgDlgBtn::No, TMsgDlgBtn::Yes);
    f.logic.Default(TKommPage::WebService);

    // Lowered before comparing because the view shows the two addresses in lower case, however the
    // defaults are written.
    EXPECT_EQ(f.Field(TKommControl::UrlDorvoservice), TGlobals::DefaultServiceUrl().toLower());
    EXPECT_EQ(f.Field(TKommControl::FetchFunction), u"17"_s);
    EXPECT_EQ(f.Field(TKommControl::SendFunction), u"730"_s);
    EXPECT_EQ(f.view.ItemIndex(TKommControl::FetchMethod), 0);
    EXPECT_EQ(f.view.ItemIndex(TKommControl::SendMethod), 0);
    EXPECT_EQ(f.Field(TKommControl::BaseUriTestMilking), TGlobals::DefaultWebApiUrl().toLower());
    EXPECT_EQ(f.Field(TKommControl::UserId), u"anna"_s);
    EXPECT_EQ(f.Field(TKommControl::Password), u"hemligt"_s);
    // The settings object in memory is unchanged too, so closing the dialog now would keep the old
    // number.
    EXPECT_EQ(f.globals.FetchFunction, 1) << "nothing is stored before OK";
}

TEST(KommLimits, LengthsAndLetterCase)
{
    const struct
    {
        TKommControl control;
        int maxLength;
        TKommInst::TCharCase charCase;
    } cases[] = {{TKommControl::AppPath, 254, TKommInst::TCharCase::Normal},
                 {TKommControl::InFile, 254, TKommInst::TCharCase::Normal},
                 {TKommControl::FetchFunction, 5, TKommInst::TCharCase::Upper},
                 {TKommControl::UserId, 8, TKommInst::TCharCase::Normal},
                 {TKommControl::Password, 20, TKommInst::TCharCase::Normal},
                 {TKommControl::UrlDorvoservice, 0, TKommInst::TCharCase::Lower},
                 {TKommControl::BaseUriTestMilking, 0, TKommInst::TCharCase::Lower}};
    for (const auto& c : cases) {
        EXPECT_EQ(TKommInst::MaxLength(c.control), c.maxLength) << At(c.control);
        EXPECT_EQ(TKommInst::CharCase(c.control), c.charCase) << At(c.control);
    }
    // A control with Normal case passes mixed letters through unchanged, which matters for an
    // identity that may depend on case.
    EXPECT_EQ(TKommInst::ApplyCharCase(TKommControl::UserId, u"AnNa"_s), u"AnNa"_s);
}

} // namespace
