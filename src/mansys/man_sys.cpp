/*
 * Exchanges events with a herd management system through files: it reads the settings, writes a
 * request of ADIS lines, runs the link program and imports the answer into four tables.
 * LoadSettings and SetDates come first, since the later steps work from the fields they fill.
 * FetchViaLinkProgram joins the program run and the import, and puts the earlier answer back when
 * nothing was gained; ImportAnswerFile also works by itself. One handler set serves both
 * directions: request lines are written from it and TAnswerImport reads the answer with it. The
 * import's outcome stays in m_result for ImportedCount and ResultLines.
 */
#include "mansys/man_sys.h"

#include "dataset/table.h"
#include "foundation/fetch_dates.h"
#include "foundation/globals.h"
#include "foundation/utils.h"
#include "platform/clock.h"
#include "platform/ini_file.h"
#include "platform/process_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopedValueRollback>

#include <algorithm>
#include <exception>

namespace {

// Also the prefix of each system's own section: with Id 3 that section is "Managementsystem3".
const QString kMainSection = QStringLiteral("Managementsystem");

// Dates the request uses for "as far back as there are records".
const QString kEarliestDate = QStringLiteral("19000101");

// The folder part of a path, with its final separator; empty when the path names no folder.
QString FolderPart(const QString& path)
{
    // Both separators count. lastIndexOf gives -1 for one that is absent, so the larger value is
    // the last separator of either sort. For "C:\data/x.dat" that is 7, and the result is
    // "C:\data/".
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return cut >= 0 ? path.left(cut + 1) : QString();
}

// The path with its extension replaced (or, without one, appended).
QString ChangeExtension(const QString& path, const QString& extension)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot counts only after the last separator, whose index is the folder part's size less one.
    // In "data.old\isoout" the dot is at 4 and the separator at 8, so ".bak" is appended and the
    // folder name is left alone.
    if (dot >= 0 && dot > FolderPart(path).size() - 1)
        return path.left(dot) + extension;
    return path + extension;
}

} // namespace

// --- Construction -------------------------------------------------------------------------------

TManSys::TManSys(const TGlobals& globals)
    : m_globals(globals)
    , m_created(TClock::Now())
    , m_testDate(TClock::Today())
    , m_today(TClock::Today())
{
    // Until configured the exchange files lie in the data folder.
    const QString folder = m_globals.DataFolder() + QDir::separator();
    // These defaults remain in force when LoadSettings finds no management system, as it then
    // returns before it reads the file names.
    m_answerFile = folder + QStringLiteral("isoin.dat");
    m_requestFile = folder + QStringLiteral("isoout.dat");
    m_logFile = folder + QStringLiteral("iso.log");
}

TManSys::~TManSys() = default;

// --- Configuration ------------------------------------------------------------------------------

void TManSys::LoadSettings()
{
    TIniFile ini(m_globals.SettingsFileName());
    m_systemNumber = ini.ReadInteger(kMainSection, QStringLiteral("Id"), 0);
    const QString section = kMainSection + QString::number(m_systemNumber);

    // Here LimitDaysBack defaults to true, while with a management system it defaults to false.
    // The link program is cleared, but the file paths stay as the constructor or an earlier call
    // left them.
    if (m_systemNumber < 1) {
        // No management system: the events come from the web API.
        m_limitDaysBack = ini.ReadBool(section, QStringLiteral("LimitDaysBack"), true);
        m_systemName.clear();
        m_linkProgram.clear();
        m_linkParameters.clear();
        return;
    }

    // A bare file name lies in the data folder.
    const auto inDataFolder = [this](const QString& name) {
        // Any separator in the name is enough to leave it as written: "isoin.dat" goes to the data
        // folder, "sub\isoin.dat" stays relative.
        return FolderPart(name).isEmpty() ? m_globals.DataFolder() + QDir::separator() + name : name;
    };
    m_answerFile = inDataFolder(ini.ReadString(section, QStringLiteral("InFile"), QString()));
    m_requestFile = inDataFolder(ini.ReadString(section, QStringLiteral("OutFile"), QString()));
    // Taken from the request path before macros are expanded, so a macro in the folder part is
    // carried over and needs the expansion of m_logFile below.
    if (!IsBlank(m_requestFile))
        m_logFile = FolderPart(m_requestFile) + QStringLiteral("iso.log");

    // With another method the name, path and parameters keep their earlier values. The parameters
    // are put in upper case so that placeholders typed in lower case match the capitals searched
    // for below; this comes before the paths are inserted, which therefore keep their letter case.
    if (ini.ReadInteger(kMainSection, QStringLiteral("Method"), 0) == 0) {
        m_systemName = ini.ReadString(section, QStringLiteral("Name"), QString());
        m_linkProgram = ini.ReadString(section, QStringLiteral("Path"), QString());
        m_linkParameters = ini.ReadString(section, QStringLiteral("Params"), QString()).toUpper();
    }

    QString ignored;
    // The paths are expanded before the placeholders are filled. The parameters themselves are not
    // expanded, so a macro still in a path would reach the link program unresolved.
    m_linkProgram = ExpandPathMacro(m_linkProgram, &ignored);
    m_answerFile = ExpandPathMacro(m_answerFile, &ignored);
    m_requestFile = ExpandPathMacro(m_requestFile, &ignored);
    m_logFile = ExpandPathMacro(m_logFile, &ignored);

    // The link program's output is this program's answer; its input is this program's request.
    ReplaceFirst(m_linkParameters, QStringLiteral("%OUTFILE%"), m_answerFile);
    ReplaceFirst(m_linkParameters, QStringLiteral("%INFILE%"), m_requestFile);
    ReplaceFirst(m_linkParameters, QStringLiteral("%LOGFILE%"), m_logFile);

    m_showProgramWindow = ini.ReadBool(section, QStringLiteral("ShowExecution"), true);
    m_import7DaysAverage = ini.ReadBool(section, QStringLiteral("Import7DaysAverage"), false);

    // Earlier versions called "LimitDaysBack" "LimitDryOff".
    if (!ini.ReadString(section, QStringLiteral("LimitDryOff"), QString()).isEmpty()) {
        // While the old key exists it wins over the new one. It is deleted last, so a stop after
        // the write only makes the next load repeat the move with the same value.
        m_limitDaysBack = ini.ReadBool(section, QStringLiteral("LimitDryOff"), false);
        ini.WriteBool(section, QStringLiteral("LimitDaysBack"), m_limitDaysBack);
        ini.DeleteKey(section, QStringLiteral("LimitDryOff"));
    } else {
        m_limitDaysBack = ini.ReadBool(section, QStringLiteral("LimitDaysBack"), false);
    }
    m_herdFilter = ini.ReadBool(section, QStringLiteral("FilterOnHerdId"), false);
}

// --- Dates ----------------------------------------------------------------------------------------

void TManSys::SetDates(const QDate& testDate, int daysBack, const QDate& today)
{
    // The test date closes the search ranges of the request, apart from the body-condition range,
    // while m_today is the day handed to the import for its date checks.
    m_testDate = testDate;
    m_daysBack = daysBack;
    m_today = today;
}

int TManSys::DaysBackFromText(const QString& text)
{
    bool ok = false;
    const int days = TrimSpaces(text).toInt(&ok);
    // Text that is not a whole number, blank text and a number too large for an int all give 80.
    // Zero and negative numbers are returned as they are.
    return ok ? days : 80;
}

QDate TManSys::DaysBackStart() const
{
    return FetchDates::DaysBackStart(m_testDate, m_daysBack);
}

QDate TManSys::FirstMilkingDate() const
{
    return FetchDates::FirstMilkingDate(m_testDate, m_globals.MilkTestDays, m_import7DaysAverage);
}

QDate TManSys::FirstBodyConditionDate() const
{
    // Settings outside 0 to 14 count as 14. The range ends yesterday and includes both ends: with
    // 7 days and yesterday the 19th it starts on the 13th. With 0 days the start falls after the
    // end, so the range holds no day.
    int days = m_globals.BCSDays;
    if (days < 0 || days > 14)
        days = 14;
    return Yesterday().addDays(1 - days);
}

// --- Lines ----------------------------------------------------------------------------------------

QString TManSys::HeaderDefinitionLine()
{
    // DefinitionGroups also stores the groups as the handler's definition, so this method and
    // RequestLine change the handlers and cannot be const.
    return QStringLiteral("DH") + m_handlers.Header().DefinitionGroups();
}

QString TManSys::HeaderValueLine() const
{
    // The time set at construction is used, not the time of writing, so the request and the later
    // error file carry the same creation stamp.
    return QStringLiteral("VH") + TDDHeader::ValueGroups(m_created.date(), m_created.time());
}

QString TManSys::SearchLine(int kind) const
{
    const TDDHandelsItems* handler = m_handlers.ByKind(kind);
    // An empty string, without even the "SN", for a kind that has no handler; RequestLines asks
    // only for kinds the set creates.
    if (!handler)
        return {};
    return QStringLiteral("SN") + handler->EntityNumberText() + handler->SearchGroup();
}

QString TManSys::RequestLine(int kind)
{
    TDDHandelsItems* handler = m_handlers.ByKind(kind);
    if (!handler)
        return {};
    return QStringLiteral("RN") + handler->DefinitionGroups();
}

QStringList TManSys::RequestLines()
{
    QStringList lines;
    lines << HeaderDefinitionLine() << HeaderValueLine() << TAdis::AnswerPathLine(m_answerFile);

    // Only the selected herd (production site) when the herd filter is on; a herd number of 0
    // gives empty bounds.
    QString herdCriterion;
    if (m_herdFilter) {
        // The same number is lower and upper bound, so the criterion matches this one herd.
        const QString herd = TDDItems::SeNumberText(m_globals.BesNr);
        herdCriterion = TAdis::SearchCriterion(TDDItems::ElementGroup(TDDElement::HerdId), herd, herd);
    }
    // The search line with its date criterion (the entity's search element, 8 characters wide),
    // any further criterion and the herd criterion, then the request line.
    const auto add = [&](int kind, const QString& from, const QString& to, const QString& further = QString()) {
        // The dates sit in fixed columns: padding to 8 leaves "19000101" unchanged and lets an
        // empty date still fill its place, so the criteria after it do not shift.
        lines << SearchLine(kind) + PadRight(from, 8) + PadRight(to, 8) + further + herdCriterion;
        lines << RequestLine(kind);
    };
    const QString testDate = TAdis::DateField(m_testDate);
    const QString daysBackStart = TAdis::DateField(DaysBackStart());
    const QString firstMilking = TAdis::DateField(FirstMilkingDate());

    // Without the limit departures are not requested at all, whereas dryings-off are always
    // requested and then reach back to the earliest date.
    if (m_limitDaysBack)
        add(kdDeparture, daysBackStart, testDate);
    add(kdDryOff, m_limitDaysBack ? daysBackStart : kEarliestDate, testDate);
    // The lower bound of 001 keeps averages of 000 out of the answer.
    if (m_import7DaysAverage) {
        add(kdAverage7Days, firstMilking, testDate,
            TAdis::SearchCriterion(TDDItems::ElementGroup(TDDElement::AverageYield7Days), QStringLiteral("001"),
                                   QStringLiteral("999")));
    }
    // With 7-day averages only the sampled milkings are needed: those with a vial number.
    add(kdMilking, firstMilking, testDate,
        m_import7DaysAverage
            ? TAdis::SearchCriterion(TDDItems::ElementGroup(TDDElement::SampleVialNumber),
                                     QStringLiteral("000000000000001"), QStringLiteral("999999999999999"))
            : QString());
    // The only search that ends yesterday and not on the test date; FirstBodyConditionDate counts
    // back from the same day.
    add(kdBodyCondition, TAdis::DateField(FirstBodyConditionDate()), TAdis::DateField(Yesterday()));
    lines << TAdis::EndLine();
    return lines;
}

bool TManSys::WriteRequestFile()
{
    TBusyCursor busy;
    const QStringList lines = RequestLines();
    // The ".bak" copy keeps the request after an import has written the error file over it.
    for (const QString& path : {ChangeExtension(m_requestFile, QStringLiteral(".bak")), m_requestFile}) {
        // The copy is written first, so a failure there leaves the previous request file
        // untouched.
        if (!TAdis::WriteLines(path, lines)) {
            ShowMessageDialog(QStringLiteral("Kan inte skapa filen ") + path, TMsgDlgType::Error, TMsgDlgBtn::OK);
            return false;
        }
    }
    return true;
}

// --- Link program ----------------------------------------------------------------------------------

bool TManSys::RunLinkProgram(bool* ended)
{
    // Set before the first return, so the caller can read it even when the program file is not
    // found.
    if (ended)
        *ended = false;
    TBusyCursor busy;
    if (!QFileInfo(m_linkProgram).isFile()) {
        ShowMessageDialog(QStringLiteral("Hittar ej programmet:\r") + m_linkProgram
                              + QStringLiteral("\rÖverföringen avbruten!"),
                          TMsgDlgType::Error, TMsgDlgBtn::OK);
        return false;
    }
    // The parameters hold the file paths as they are, without quotes, as the link programs expect.
    bool endedHere = false;
    const bool started = RunAndWait(m_linkProgram + QLatin1Char(' ') + m_linkParameters, m_showProgramWindow ? 1 : 0,
                                    nullptr, &endedHere);
    if (ended)
        *ended = endedHere;
    // False covers a program that was missing, did not start or was ended early; only `ended`
    // tells the last case from the others.
    return started && !endedHere;
}

void TManSys::EndLinkProgram()
{
    TProcessRunner::EndRunning();
}

QString TManSys::LinkProgramEndedText()
{
    return QStringLiteral("Kommunikationsprogrammet avbröts innan det var klart. Inget svar har lästs in; listan "
                          "och filerna är som förut.");
}

bool TManSys::FetchViaLinkProgram(TImportTableSet& tables)
{
    // The user interface keeps running while the link program runs; a second start meanwhile
    // would move the answer being written.
    if (m_fetching)
        return false;
    // Set back to its former value on every way out, including an exception, so a failed transfer
    // does not block the next one.
    const QScopedValueRollback fetching(m_fetching, true);

    const QString saved = FolderPart(m_answerFile) + QStringLiteral("~infile.tmp");
    bool moved = false;
    bool result = false;
    QString error;
    try {
        // The earlier answer is moved aside so that a link program which writes nothing cannot
        // have the old file imported as if it were new.
        if (QFileInfo(m_answerFile).isFile()) {
            CopyFileTo(m_answerFile, saved, false);
            QFile::remove(m_answerFile);
            // Checked on disk: only when the copy exists and the original is gone is there
            // something to restore.
            moved = QFileInfo::exists(saved) && !QFileInfo::exists(m_answerFile);
        }
        bool ended = false;
        if (RunLinkProgram(&ended))
            result = ImportAnswerFile(m_answerFile, tables);
        if (ended) {
            QFile::remove(m_answerFile); // what it wrote before it was ended
            error = LinkProgramEndedText();
        }
    } catch (const EDravikError& e) {
        error = e.Message();
    }
    // The result is also false when the answer was read but no record was stored, so the earlier
    // answer is put back then too. After a successful import the copy stays beside the answer
    // file.
    if (!result && moved) {
        try {
            CopyFileTo(saved, m_answerFile, false);
            QFile::remove(saved);
        } catch (const EDravikError& e) {
            // An error from the transfer itself is kept, as it is the cause; a failed restore is
            // shown only when there is no other.
            if (error.isEmpty())
                error = e.Message();
        }
    }
    if (!error.isEmpty())
        ShowMessageDialog(error, TMsgDlgType::Error, TMsgDlgBtn::OK);
    return result;
}

// --- Import --------------------------------------------------------------------------------------

int TManSys::ImportedCount(int kind) const
{
    // Kinds that are not stored have a negative index and count as 0.
    const int index = TAnswerImport::StoredIndex(kind);
    return index >= 0 ? m_result.importedCounts[static_cast<std::size_t>(index)] : 0;
}

bool TManSys::ImportAnswerFile(const QString& path, TImportTableSet& tables)
{
    const QString file = IsBlank(path) ? m_answerFile : path;
    if (!QFileInfo(file).isFile()) {
        ShowMessageDialog(QStringLiteral("Filen saknas: ") + file, TMsgDlgType::Error, TMsgDlgBtn::OK);
        return false;
    }
    // An answer larger than any herd's is not read: the tables stay as they were.
    const qint64 limit = AnswerSizeLimit();
    if (QFileInfo(file).size() > limit) {
        ShowMessageDialog(
            QStringLiteral("Svarsfilen %1 är större än %2 MB och har inte lästs in. Kontakta kundsupport.")
                .arg(file)
                .arg(limit / (1024 * 1024)),
            TMsgDlgType::Error, TMsgDlgBtn::OK);
        return false;
    }
    // Must come before the loop, which uses all four tables. From the loop on the earlier rows are
    // gone, so the checks that leave the tables untouched have to stay above this line.
    tables.CreateMissing();
    for (const std::shared_ptr<TTable>& table : {tables.impUtg, tables.impSinSj, tables.impMlk, tables.impHull})
        table->EmptyTable();

    // Created outside the try block so that its result can still be read after a failure.
    TAnswerImport import(m_handlers, m_today, m_progress);
    bool failed = false;
    try {
        QStringList lines;
        if (!TAdis::ReadLines(file, &lines))
            throw EDravikError(file);
        import.Import(lines, tables);
        // The error file takes the place of the request.
        QStringList errorFile;
        errorFile << HeaderDefinitionLine() << HeaderValueLine() << import.Result().errorLines << TAdis::EndLine();
        // The rows are already in the tables at this point. A failed write still makes the whole
        // import count as failed, but does not take the rows out again.
        if (!TAdis::WriteLines(m_requestFile, errorFile))
            throw EDravikError(m_requestFile);
    } catch (const std::exception&) {
        // One message for every cause (the answer not read, a row refused, the error file not
        // written): "Fel vid inläsning av fil" stays as farmers and their support know it.
        failed = true;
    }
    // Taken after a failure as well, so the counts show how far the import came. The handlers are
    // then given back the clock's day, which must also happen on both paths, or later checks would
    // keep using this import's day.
    m_result = import.Result();
    m_handlers.SetToday(QDate());
    if (failed) {
        ShowMessageDialog(QStringLiteral("Fel vid inläsning av fil"), TMsgDlgType::Error, TMsgDlgBtn::OK);
        return false;
    }
    // An answer that was read without fault but gave no stored record also returns false, with no
    // message.
    return std::any_of(m_result.importedCounts.begin(), m_result.importedCounts.end(), [](int n) { return n > 0; });
}

QStringList TManSys::ResultLines() const
{
    struct TText
    {
        int kind;
        QString one;
        QString many;
    };
    // The texts begin with a space because the count is put in front: 1 gives "1 utgång inläst", 3
    // gives "3 utgångar inlästa". The order here is the order of the lines shown.
    static const TText texts[] = {
        {kdDeparture, QStringLiteral(" utgång inläst"), QStringLiteral(" utgångar inlästa")},
        {kdDryOff, QStringLiteral(" sinläggning inläst"), QStringLiteral(" sinläggningar inlästa")},
        {kdAverage7Days, QStringLiteral(" 7-dygnsmedelvärde inläst"), QStringLiteral(" 7-dygnsmedelvärden inlästa")},
        {kdMilking, QStringLiteral(" individuell mjölkning inläst"),
         QStringLiteral(" individuella mjölkningar inlästa")},
        {kdBodyCondition, QStringLiteral(" hullbedömning inläst"), QStringLiteral(" hullbedömningar inlästa")},
    };
    QStringList lines;
    for (const TText& text : texts) {
        const int n = ImportedCount(text.kind);
        if (n > 0)
            lines << QString::number(n) + (n == 1 ? text.one : text.many);
    }
    // Decided before the fault lines are added, so an import with nothing but faults shows this
    // text first and the numbers of faults after it.
    if (lines.isEmpty())
        lines << QStringLiteral("Inga poster inlästa");
    // The error lines are counted in pairs, two for each faulty record: 6 lines give 3. A change
    // in how many lines the import writes per fault has to be followed here.
    const qsizetype faulty = m_result.errorLines.size() / 2;
    if (faulty == 1)
        lines << QStringLiteral("1 felaktig rad");
    else if (faulty > 1)
        lines << QString::number(faulty) + QStringLiteral(" felaktiga rader");
    const qsizetype identities = m_result.identityErrors.size();
    if (identities == 1)
        lines << QStringLiteral("1 felaktig identitet");
    else if (identities > 1)
        lines << QString::number(identities) + QStringLiteral(" felaktiga identiteter");
    return lines;
}
