#include "mansys/man_sys.h"

#include "app/globals.h"
#include "app/utils.h"
#include "dataset/cursor.h"
#include "dataset/database_error.h"
#include "dataset/table.h"
#include "mansys/adis_scan.h"
#include "platform/clock.h"
#include "platform/day_count.h"
#include "platform/ini_file.h"
#include "register/import_tables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace {

const QString kMainSection = QStringLiteral("Managementsystem");

// Dates the request uses for "as far back as there are records".
const QString kEarliestDate = QStringLiteral("19000101");

// The folder part of a path, with its final separator; empty when the path names no folder.
QString FolderPart(const QString& path)
{
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return cut >= 0 ? path.left(cut + 1) : QString();
}

// The path with its extension replaced (or, without one, appended).
QString ChangeExtension(const QString& path, const QString& extension)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0 && dot > FolderPart(path).size() - 1)
        return path.left(dot) + extension;
    return path + extension;
}

int StoredIndex(int kind)
{
    for (std::size_t i = 0; i < TManSys::kStoredKinds.size(); ++i) {
        if (TManSys::kStoredKinds[i] == kind)
            return static_cast<int>(i);
    }
    return -1;
}

TValue ToValue(const QVariant& value)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QString: return TValue::FromText(value.toString());
    case QMetaType::QDate: return TValue::FromDate(value.toDate());
    case QMetaType::Double: return TValue::FromFloat(value.toDouble());
    case QMetaType::LongLong: return TValue::FromInteger(value.toLongLong());
    default: return {};
    }
}

// Clears a flag when the scope ends, also by an error.
class TFlagGuard
{
public:
    explicit TFlagGuard(bool& flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    ~TFlagGuard() { m_flag = false; }
    TFlagGuard(const TFlagGuard&) = delete;
    TFlagGuard& operator=(const TFlagGuard&) = delete;

private:
    bool& m_flag;
};

} // namespace

// --- Import tables ------------------------------------------------------------------------------

TImportTableSet TImportTableSet::Create()
{
    return {ImportTables::CreateImpUtg(), ImportTables::CreateImpSinSj(), ImportTables::CreateImpMlk(),
            ImportTables::CreateImpHull()};
}

// Where the records of one stored entity go, and the cursor that finds an equal row: ordered by
// the columns the equal-row search compares (the serial number last, because a 7-day average may
// come without one), so that the search is a binary search and not a pass over the table.
struct TManSys::TStoreTarget
{
    int kind = 0;
    std::shared_ptr<TTable> table;
    std::unique_ptr<TCursor> cursor;
    bool hasDate = false; // the search compares the key date
    bool hasTime = false; // ... and the milking time (individual milkings)
    int kindField = -1;
    int identityField = -1;
    int serialField = -1;
    int importField = -1;
    int errorField = -1;
    int dateField = -1;       // the column holding the key date
    std::vector<int> columns; // per element of the handler: its column, -1 for none
};

// --- Construction -------------------------------------------------------------------------------

TManSys::TManSys(const TGlobals& globals)
    : m_globals(globals)
    , m_created(TClock::Now())
    , m_testDate(TClock::Today())
    , m_today(TClock::Today())
{
    // Until configured the exchange files lie in the data folder.
    const QString folder = m_globals.DataFolder() + QDir::separator();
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
        return FolderPart(name).isEmpty() ? m_globals.DataFolder() + QDir::separator() + name : name;
    };
    m_answerFile = inDataFolder(ini.ReadString(section, QStringLiteral("InFile"), QString()));
    m_requestFile = inDataFolder(ini.ReadString(section, QStringLiteral("OutFile"), QString()));
    if (!IsBlank(m_requestFile))
        m_logFile = FolderPart(m_requestFile) + QStringLiteral("iso.log");

    if (ini.ReadInteger(kMainSection, QStringLiteral("Method"), 0) == 0) {
        m_systemName = ini.ReadString(section, QStringLiteral("Name"), QString());
        m_linkProgram = ini.ReadString(section, QStringLiteral("Path"), QString());
        m_linkParameters = ini.ReadString(section, QStringLiteral("Params"), QString()).toUpper();
    }

    QString ignored;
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
    m_testDate = testDate;
    m_daysBack = daysBack;
    m_today = today;
}

int TManSys::DaysBackFromText(const QString& text)
{
    bool ok = false;
    const int days = TrimSpaces(text).toInt(&ok);
    return ok ? days : 80;
}

QDate TManSys::DaysBackStart() const
{
    return m_testDate.addDays(-m_daysBack);
}

QDate TManSys::FirstMilkingDate() const
{
    int days = m_globals.MilkTestDays;
    if (days < 0 || days > 15)
        days = 5;
    // Without the management system's 7-day averages the yields are computed from the milkings,
    // which needs five more days of them.
    return m_testDate.addDays(1 - days - (m_import7DaysAverage ? 0 : 5));
}

QDate TManSys::FirstBodyConditionDate() const
{
    int days = m_globals.BCSDays;
    if (days < 0 || days > 14)
        days = 14;
    return Yesterday().addDays(1 - days);
}

// --- Lines ----------------------------------------------------------------------------------------

QString TManSys::HeaderDefinitionLine()
{
    return QStringLiteral("DH") + m_handlers.Header().DefinitionGroups();
}

QString TManSys::HeaderValueLine() const
{
    return QStringLiteral("VH") + TDDHeader::ValueGroups(m_created.date(), m_created.time());
}

QString TManSys::SearchLine(int kind) const
{
    const TDDHandelsItems* handler = m_handlers.ByKind(kind);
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
        const QString herd = TDDItems::SeNumberText(m_globals.BesNr);
        herdCriterion = TAdis::SearchCriterion(TDDItems::ElementGroup(TDDElement::HerdId), herd, herd);
    }
    // The search line with its date criterion (the entity's search element, 8 characters wide),
    // any further criterion and the herd criterion, then the request line.
    const auto add = [&](int kind, const QString& from, const QString& to, const QString& further = QString()) {
        lines << SearchLine(kind) + PadRight(from, 8) + PadRight(to, 8) + further + herdCriterion;
        lines << RequestLine(kind);
    };
    const QString testDate = TAdis::DateField(m_testDate);
    const QString daysBackStart = TAdis::DateField(DaysBackStart());
    const QString firstMilking = TAdis::DateField(FirstMilkingDate());

    if (m_limitDaysBack)
        add(kdDeparture, daysBackStart, testDate);
    add(kdDryOff, m_limitDaysBack ? daysBackStart : kEarliestDate, testDate);
    if (m_import7DaysAverage) {
        add(kdAverage7Days, firstMilking, testDate,
            TAdis::SearchCriterion(TDDItems::ElementGroup(TDDElement::AverageYield7Days), QStringLiteral("001"),
                                   QStringLiteral("999")));
    }
    // With 7-day averages only the sampled milkings are needed: those with a vial number.
    add(kdMilking, firstMilking, testDate,
        m_import7DaysAverage ? TAdis::SearchCriterion(TDDItems::ElementGroup(TDDElement::SampleVialNumber),
                                                      QStringLiteral("000000000000001"),
                                                      QStringLiteral("999999999999999"))
                             : QString());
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
        if (!TAdis::WriteLines(path, lines)) {
            ShowMessageDialog(QStringLiteral("Kan inte skapa filen ") + path, TMsgDlgType::Error, TMsgDlgBtn::OK);
            return false;
        }
    }
    return true;
}

// --- Link program ----------------------------------------------------------------------------------

bool TManSys::RunLinkProgram()
{
    TBusyCursor busy;
    if (!QFileInfo(m_linkProgram).isFile()) {
        ShowMessageDialog(QStringLiteral("Hittar ej programmet:\r") + m_linkProgram
                              + QStringLiteral("\rÖverföringen avbruten!"),
                          TMsgDlgType::Error, TMsgDlgBtn::OK);
        return false;
    }
    // The parameters hold the file paths as they are, without quotes, as the link programs expect.
    return RunAndWait(m_linkProgram + QLatin1Char(' ') + m_linkParameters, m_showProgramWindow ? 1 : 0);
}

bool TManSys::FetchViaLinkProgram(TImportTableSet& tables)
{
    // The user interface keeps running while the link program runs; a second start meanwhile
    // would move the answer being written.
    if (m_fetching)
        return false;
    TFlagGuard fetching(m_fetching);

    const QString saved = FolderPart(m_answerFile) + QStringLiteral("~infile.tmp");
    bool moved = false;
    bool result = false;
    QString error;
    try {
        if (QFileInfo(m_answerFile).isFile()) {
            CopyFileTo(m_answerFile, saved, false);
            QFile::remove(m_answerFile);
            moved = QFileInfo::exists(saved) && !QFileInfo::exists(m_answerFile);
        }
        if (RunLinkProgram())
            result = ImportAnswerFile(m_answerFile, tables);
    } catch (const EDravikError& e) {
        error = e.Message();
    }
    if (!result && moved) {
        try {
            CopyFileTo(saved, m_answerFile, false);
            QFile::remove(saved);
        } catch (const EDravikError& e) {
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
    const int index = StoredIndex(kind);
    return index >= 0 ? m_importedCounts[static_cast<std::size_t>(index)] : 0;
}

void TManSys::Progress(int position, int maximum) const
{
    if (m_progress)
        m_progress(position, maximum);
}

bool TManSys::ImportAnswerFile(const QString& path, TImportTableSet& tables)
{
    const QString file = IsBlank(path) ? m_answerFile : path;
    if (!QFileInfo(file).isFile()) {
        ShowMessageDialog(QStringLiteral("Filen saknas: ") + file, TMsgDlgType::Error, TMsgDlgBtn::OK);
        return false;
    }

    // The tables start empty; the cursors of this import hold no filter.
    if (!tables.impUtg)
        tables.impUtg = ImportTables::CreateImpUtg();
    if (!tables.impSinSj)
        tables.impSinSj = ImportTables::CreateImpSinSj();
    if (!tables.impMlk)
        tables.impMlk = ImportTables::CreateImpMlk();
    if (!tables.impHull)
        tables.impHull = ImportTables::CreateImpHull();
    for (const std::shared_ptr<TTable>& table : {tables.impUtg, tables.impSinSj, tables.impMlk, tables.impHull})
        table->EmptyTable();
    m_importedCounts.fill(0);
    m_errorLines.clear();
    m_identityErrors.clear();
    m_identitySerials.clear();
    m_answerAccepted = false;
    m_firstValueLine = -1;
    m_valueLineCount = 0;

    bool failed = false;
    try {
        QStringList lines;
        if (!TAdis::ReadLines(file, &lines))
            throw EDravikError(file);
        m_handlers.ResetEntities();
        ScanAnswer(lines);

        if (m_answerAccepted) {
            PrepareTargets(tables);
            const int maximum = static_cast<int>(m_valueLineCount);
            int position = 0;
            Progress(0, maximum);
            for (qsizetype i = m_firstValueLine; i >= 0 && i < lines.size(); ++i) {
                const QString& line = lines[i];
                if (TAdis::LineCode(line) != TAdisLineCode::VN)
                    continue;
                Progress(++position, maximum);
                const int kind = ImportValueLine(line);
                // The count grows for every line of the entity once one of its records was stored.
                const int index = StoredIndex(kind);
                if (index >= 0 && m_handlers.ByKind(kind)->StoredCount() > 0)
                    ++m_importedCounts[static_cast<std::size_t>(index)];
            }
            Progress(0, maximum);
            m_targets = {};
        }

        SetSamplePositions(tables.impMlk);

        // The error file takes the place of the request.
        QStringList errorFile;
        errorFile << HeaderDefinitionLine() << HeaderValueLine() << m_errorLines << TAdis::EndLine();
        if (!TAdis::WriteLines(m_requestFile, errorFile))
            throw EDravikError(m_requestFile);
    } catch (const std::exception&) {
        failed = true;
    }
    m_targets = {};
    if (failed) {
        ShowMessageDialog(QStringLiteral("Fel vid inläsning av fil"), TMsgDlgType::Error, TMsgDlgBtn::OK);
        return false;
    }
    return std::any_of(m_importedCounts.begin(), m_importedCounts.end(), [](int n) { return n > 0; });
}

void TManSys::ScanAnswer(const QStringList& lines)
{
    TAdisScan scan;
    m_firstValueLine = -1;
    m_valueLineCount = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        scan.AddLine(i, line);
        const TAdisLineCode code = TAdis::LineCode(line);
        switch (code) {
        case TAdisLineCode::DH:
        case TAdisLineCode::DN:
            if (TDDHandelsItems* handler = m_handlers.ByKind(TDDEventItems::EntityKind(line.mid(2, 6))))
                handler->SetDefinition(line, i, true);
            break;
        case TAdisLineCode::VH:
        case TAdisLineCode::VN:
            if (TDDHandelsItems* handler = m_handlers.ByKind(TDDEventItems::EntityKind(line.mid(2, 6))))
                handler->NoteValueLine(i);
            if (code == TAdisLineCode::VN) {
                ++m_valueLineCount;
                if (m_firstValueLine < 0)
                    m_firstValueLine = i;
            }
            break;
        default:
            break;
        }
    }
    m_answerAccepted = scan.Accepted();
    m_handlers.ClearCounts();
    m_errorLines.clear();
    m_identityErrors.clear();
    m_identitySerials.clear();
}

int TManSys::ImportValueLine(const QString& line)
{
    const int kind = TDDEventItems::EntityKind(line.mid(2, 6));
    TDDHandelsItems* handler = m_handlers.ByKind(kind);
    if (kind == kdNoEntity || !handler)
        return kind;

    if (kind == kdHeader) {
        // A header inside the records: refused when its dictionary is too old.
        if (!handler->ReadValueLine(line) && handler->Rejected())
            m_errorLines << QStringLiteral("F") + line.mid(1);
        return kind;
    }
    if (!TDDHandlerSet::IsReportedKind(kind)) {
        // Cow-recording entities: read and checked, but neither kept nor reported.
        handler->ReadValueLine(line);
        StoreRecord(*handler);
        return kind;
    }
    if (handler->ReadValueLine(line)) {
        StoreRecord(*handler);
    } else if (handler->Status() != dsAllMissing) {
        m_errorLines << TAdis::ErrorDefinitionLine(handler->DefinitionLine()) << TAdis::ErrorValueLine(line);
        AddIdentityError(*handler);
    }
    return kind;
}

void TManSys::AddIdentityError(const TDDHandelsItems& handler)
{
    // A line of an entity without definition was never decoded: the values the handler holds are
    // those of an earlier record and name another animal.
    if (handler.DefinitionLine().isEmpty())
        return;
    const int serial = handler.SerialNumber();
    if (serial < 0 || m_identitySerials.contains(serial))
        return;
    m_identitySerials.insert(serial);
    const QString birthId = handler.BirthId();
    if (IsBlank(birthId)) {
        m_identityErrors << QStringLiteral("Identitet saknas för löpnummer: ") + QString::number(serial);
    } else {
        m_identityErrors << QStringLiteral("Felaktigt identitet: ") + birthId + QStringLiteral(" för löpnummer: ")
                + QString::number(serial);
    }
}

void TManSys::PrepareTargets(TImportTableSet& tables)
{
    for (std::size_t i = 0; i < kStoredKinds.size(); ++i) {
        const int kind = kStoredKinds[i];
        auto target = std::make_unique<TStoreTarget>();
        target->kind = kind;
        QString dateColumn = QStringLiteral("DAHAND");
        switch (kind) {
        case kdDeparture: target->table = tables.impUtg; break;
        case kdDryOff: target->table = tables.impSinSj; break;
        case kdBodyCondition: target->table = tables.impHull; break;
        case kdAverage7Days:
            target->table = tables.impMlk;
            dateColumn = QStringLiteral("DAMJLKN");
            break;
        default: // individual milkings
            target->table = tables.impMlk;
            dateColumn = QStringLiteral("DAMJLKN");
            target->hasTime = true;
            break;
        }
        // A 7-day average replaces the cow's earlier one whatever its date.
        target->hasDate = kind != kdAverage7Days;
        TTable& table = *target->table;
        target->kindField = table.FindField(QStringLiteral("KDHANDTYP"));
        target->identityField = table.FindField(QStringLiteral("IDFODID"));
        target->serialField = table.FindField(QStringLiteral("IDLOPNR"));
        target->importField = table.FindField(QStringLiteral("DAIMPORT"));
        target->errorField = table.FindField(QStringLiteral("FELTEXT"));
        target->dateField = table.FindField(dateColumn);

        const TDDHandelsItems& handler = *m_handlers.ByKind(kind);
        target->columns.assign(static_cast<std::size_t>(handler.Elements().size()), -1);
        for (int e = 2; e <= handler.HighestElementIndex(); ++e) {
            const QString& name = handler.Element(e).fieldName;
            if (!name.isEmpty())
                target->columns[static_cast<std::size_t>(e)] = table.FindField(name);
        }

        QString order = QStringLiteral("KDHANDTYP;IDFODID");
        if (target->hasDate)
            order += QLatin1Char(';') + dateColumn;
        if (target->hasTime)
            order += QStringLiteral(";TIMJLKN");
        order += QStringLiteral(";IDLOPNR");
        target->cursor = std::make_unique<TCursor>(target->table);
        target->cursor->SetReadOnlyChecks(false);
        target->cursor->SetIndexFieldNames(order);
        m_targets[i] = std::move(target);
    }
}

TManSys::TStoreTarget* TManSys::TargetOf(int kind)
{
    const int index = StoredIndex(kind);
    return index >= 0 ? m_targets[static_cast<std::size_t>(index)].get() : nullptr;
}

void TManSys::StoreRecord(TDDHandelsItems& handler)
{
    if (handler.Validate() == dsRejected)
        return;
    TStoreTarget* target = TargetOf(handler.EntityKind());
    if (!target)
        return;
    const int kind = handler.EntityKind();

    // The identity is compared in the form rows are stored with: normalised. Departures and
    // body-condition scores are normalised by their checks already; dryings-off, milkings and
    // 7-day averages arrive as read (a 16-character field with blanks or a check digit), which
    // would never equal a stored identity.
    QString identity;
    const bool hasIdentity = TDDItems::NormaliseBirthId(handler.BirthId(), &identity);
    const int serial = handler.SerialNumber();
    const double keyDate = handler.KeyDate();

    // An empty column equals nothing: a record without usable identity or key date has no equal.
    bool found = false;
    TCursor& cursor = *target->cursor;
    if (hasIdentity && (!target->hasDate || keyDate > 0)) {
        std::vector<TValue> key{TValue::FromInteger(kind), TValue::FromText(identity)};
        if (target->hasDate)
            key.push_back(TValue::FromDate(DayCount::ToDate(keyDate)));
        if (target->hasTime) {
            const int time = handler.IndexOf(TDDElement::MilkingTime);
            key.push_back(TValue::FromText(time >= 0 ? handler.Element(time).textValue : QString()));
        }
        if (serial != -1)
            key.push_back(TValue::FromInteger(serial));
        found = cursor.FindKey(key);
    }

    if (!found) {
        handler.AddStored();
        AppendRecord(handler, *target, hasIdentity ? identity : QString());
        return;
    }

    bool replace = false;
    if (kind == kdBodyCondition) {
        // A record without score cannot be stored; it must not remove the score already there.
        const int score = handler.IndexOf(TDDElement::BodyConditionScore);
        const TDDElementItem* element = score >= 0 ? &handler.Element(score) : nullptr;
        const TValue stored = cursor.Value(QStringLiteral("KDHULL"));
        replace = element && element->IsSet() && (stored.IsNull() || stored.AsFloat() != element->value);
    } else if (kind == kdAverage7Days) {
        const TValue stored = cursor.Value(target->dateField);
        replace = keyDate > 0 && !stored.IsNull() && DayCount::ToDate(keyDate) >= stored.AsDate();
    }
    if (!replace) {
        handler.AddDuplicate();
        return;
    }
    // The newer record takes the place of the older one. The old row goes only once the new one
    // is stored, so that a record that cannot be stored loses nothing.
    const TCursor::TBookmark old = cursor.Bookmark();
    handler.AddStored();
    if (AppendRecord(handler, *target, identity) && cursor.GotoBookmark(old))
        cursor.Delete();
}

bool TManSys::AppendRecord(TDDHandelsItems& handler, TStoreTarget& target, const QString& identity)
{
    TCursor& cursor = *target.cursor;
    try {
        cursor.Append();
        cursor.Field(target.kindField).SetInteger(handler.EntityKind());
        cursor.Field(target.importField).SetDate(m_today);
        if (!identity.isEmpty())
            cursor.Field(target.identityField).SetString(identity);
        const int serial = handler.SerialNumber();
        if (serial >= 0)
            cursor.Field(target.serialField).SetInteger(serial);
        if (!IsBlank(handler.ErrorText()) || handler.Status() != dsOk)
            cursor.Field(target.errorField).SetString(handler.ErrorText());
        for (int e = 2; e <= handler.HighestElementIndex(); ++e) {
            const int column = target.columns[static_cast<std::size_t>(e)];
            if (column >= 0)
                cursor.Field(column).SetValue(ToValue(handler.ImportValue(e)));
        }
        cursor.Post();
        return true;
    } catch (const EDatabaseError&) {
        // A record the table refuses (a body-condition record without score, a value too large
        // for its column) is dropped without a message.
        if (cursor.State() != TDataSetState::Browse)
            cursor.Cancel();
        return false;
    }
}

void TManSys::SetSamplePositions(const std::shared_ptr<TTable>& impMlk)
{
    // A vial's place in its 60-place rack: vials are numbered on through the racks of a milking
    // unit, so vial 75 is place 15 of rack 2. A vial number that does not belong to the row's rack
    // gives no place.
    TCursor cursor(impMlk);
    cursor.SetReadOnlyChecks(false);
    const int rackField = impMlk->FindField(QStringLiteral("IDRACKNR"));
    const int vialField = impMlk->FindField(QStringLiteral("IDPROVKNR"));
    const int positionField = impMlk->FindField(QStringLiteral("IDPROVKPOS"));
    for (cursor.First(); !cursor.Eof(); cursor.Next()) {
        const qint64 rack = cursor.Value(rackField).AsInteger();
        const qint64 vial = cursor.Value(vialField).AsInteger();
        qint64 position = 0;
        if (vial <= 60)
            position = vial;
        else if (rack == (vial - 1) / 60 + 1)
            position = vial % 60 == 0 ? 60 : vial % 60;
        if (position > 0) {
            cursor.Edit();
            cursor.Field(positionField).SetInteger(position);
            cursor.Post();
        }
    }
}

QStringList TManSys::ResultLines() const
{
    struct TText
    {
        int kind;
        QString one;
        QString many;
    };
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
    if (lines.isEmpty())
        lines << QStringLiteral("Inga poster inlästa");
    const qsizetype faulty = m_errorLines.size() / 2;
    if (faulty == 1)
        lines << QStringLiteral("1 felaktig rad");
    else if (faulty > 1)
        lines << QString::number(faulty) + QStringLiteral(" felaktiga rader");
    const qsizetype identities = m_identityErrors.size();
    if (identities == 1)
        lines << QStringLiteral("1 felaktig identitet");
    else if (identities > 1)
        lines << QString::number(identities) + QStringLiteral(" felaktiga identiteter");
    return lines;
}
