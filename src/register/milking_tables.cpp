// TTestMilking: the tables of one test milking, their definitions, files and summary counts.

#include "register/milking_tables.h"

#include "dataset/data_packet.h"
#include "dataset/database_error.h"
#include "dataset/table.h"
#include "foundation/start_up.h"
#include "foundation/utils.h"
#include "platform/folders.h"
#include "register/import_tables.h"
#include "register/sample_codes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The dry-cow and nurse-cow conditions of the summary counts.
const QString kDryCow = u"(Code1 <> NULL AND Code1 = 2)"_s;
// The "<> NULL" tests settle the case of an empty code before its value is compared, and the outer
// parentheses let SummaryFilter put NOT or AND in front of the whole condition.
const QString kNurseCow = u"((Code1 <> NULL AND Code1 = 4) OR (Code2 <> NULL AND Code2 = 4))"_s;

// Code fields show their code text; a chosen pick-list item ("2 Sinläggning") is stored as the
// number in its first two characters, blanks there empty the field.
void AddCodeHooks(TField& code, int averageYieldIndex)
{
    // The text of a code depends on the row's AverageYield too, so the hook reads that field from
    // the same record. The index is captured by value because the hook is called long after this
    // function has returned.
    code.SetGetTextHook([averageYieldIndex](const TValue& value, const TRecord& record, bool) {
        return SampleCodes::CodeText(value, record.Value(averageYieldIndex));
    });
    // Traced: "2 Sinläggning" gives the head "2 ", trimmed to "2", and stores 2; "31 ..." stores
    // 31. A one-digit code therefore needs a blank after it: "2S" is no number and is refused.
    code.SetSetTextHook([](TFieldRef& field, const QString& text) {
        const QString head = text.left(2).trimmed();
        // Tested before the conversion, since an empty text is a wish to clear the code and would
        // otherwise fail as an invalid number.
        if (head.isEmpty()) {
            field.Clear();
            return;
        }
        bool ok = false;
        const int number = head.toInt(&ok);
        // Raised before the field is touched, so a refused text leaves the old code in place.
        if (!ok)
            throw EDatabaseError(FieldMessages::InvalidValue(field.Def(), text));
        field.SetInteger(number);
    });
}

QString DataFile(const QString& name)
{
    return QDir::toNativeSeparators(QDir(TTestMilking::DataFolder()).filePath(name));
}

} // namespace

// --- TSummary ------------------------------------------------------------------------------------

QList<QPair<QString, int>> TSummary::LabelCounts() const
{
    QList<QPair<QString, int>> pairs;
    for (const TSummaryCount& c : counts)
        pairs.append({c.label, c.count});
    return pairs;
}

int TSummary::CountOf(int kind) const
{
    for (const TSummaryCount& c : counts) {
        if (c.kind == kind)
            return c.count;
    }
    // Not 0, because a kind the bar does show may well have a count of 0.
    return -1;
}

// --- Table definitions ---------------------------------------------------------------------------

std::shared_ptr<TTable> TTestMilking::CreateDataTable()
{
    auto t = std::make_shared<TTable>(u"cdsData"_s);
    // The range stops at 9999, so a tank sample's 10001 or 10002 is refused by an ordinary
    // assignment and has to go through AssignTankSampleCowId. The text hook shows those two as
    // "T1" and "T2".
    t->AddField(ListField::CowId, TFieldType::Integer)
        .SetRequired(true)
        .SetRange(1, MaxCowId)
        .SetDisplayLabel(u"Löpnr"_s)
        .SetDisplayWidth(4)
        .SetGetTextHook([](const TValue& value, const TRecord&, bool) { return CowLabel(value); });
    t->AddField(ListField::StartDate, TFieldType::Date).SetDisplayLabel(u"Startdatum"_s).SetDisplayWidth(9);
    t->AddField(ListField::StartTime, TFieldType::Time).SetDisplayLabel(u"Starttid"_s).SetDisplayWidth(8);
    t->AddField(ListField::Duration, TFieldType::Time)
        .SetDisplayLabel(u"Tid"_s)
        .SetDisplayWidth(5)
        .SetDisplayFormat(u"nn:ss"_s);
    t->AddField(ListField::MilkingUnit, TFieldType::Float).SetDisplayLabel(u"Enhet"_s).SetDisplayWidth(5);
    t->AddField(ListField::Rack, TFieldType::Integer).SetDisplayLabel(u"Kassett"_s).SetDisplayWidth(6);
    t->AddField(ListField::Position, TFieldType::Integer).SetDisplayLabel(u"Position"_s).SetDisplayWidth(6);
    // A yield field with a maximum has the range 0..maximum, as the list always had.
    t->AddField(ListField::Yield, TFieldType::Float)
        .SetRange(0, 99.9)
        .SetDisplayLabel(u"Avk"_s)
        .SetDisplayWidth(5)
        .SetDisplayFormat(u"#0.0"_s);
    // Holds a 7-day average or a 24-hour yield depending on the mode; SetAverageYieldLabel changes
    // the heading to match. An empty value means no yield, which the barcode and summary filters
    // test for.
    t->AddField(ListField::AverageYield, TFieldType::Float)
        .SetRange(0, 99.9)
        .SetDisplayLabel(u"Avk 24 t"_s)
        .SetDisplayWidth(7)
        .SetDisplayFormat(u"#0.0"_s);
    t->AddField(ListField::MilkingStatus, TFieldType::Integer).SetDisplayLabel(u"Status"_s).SetDisplayWidth(5);
    t->AddField(ListField::Milkings, TFieldType::Integer).SetDisplayLabel(u"Mjölkn"_s).SetDisplayWidth(6);
    t->AddField(ListField::BarCode, TFieldType::Integer)
        .SetDisplayLabel(u"Streckkod"_s)
        .SetDisplayWidth(9)
        .SetAlignment(TAlignment::Left);
    // Looked up here because AverageYield must already have been added, and the hooks of both code
    // fields below need its index.
    const int averageYield = t->FindField(ListField::AverageYield);
    AddCodeHooks(t->AddField(ListField::Code1, TFieldType::Integer)
                     .SetDisplayLabel(u"Div kod 1"_s)
                     .SetDisplayWidth(15)
                     .SetAlignment(TAlignment::Left),
                 averageYield);
    t->AddField(ListField::Code1Date, TFieldType::Date).SetDisplayLabel(u"Datum"_s).SetDisplayWidth(9);
    AddCodeHooks(t->AddField(ListField::Code2, TFieldType::Integer)
                     .SetDisplayLabel(u"Div kod 2"_s)
                     .SetDisplayWidth(15)
                     .SetAlignment(TAlignment::Left),
                 averageYield);
    t->AddField(ListField::Notes, TFieldType::Text, 50).SetDisplayLabel(u"Information"_s).SetDisplayWidth(20);
    // The row's running number, hidden from the user. SetNewRowDefaults fills it, and the working
    // order of the list and of PendingBarcodeView rests on it.
    t->AddField(ListField::LastId, TFieldType::Integer).SetVisible(false).SetDisplayWidth(10);
    t->AddField(ListField::Info, TFieldType::Text, 255).SetVisible(false).SetDisplayWidth(255);
    t->AddField(ListField::EndTime, TFieldType::Time)
        .SetVisible(false)
        .SetDisplayLabel(u"Sluttid"_s)
        .SetDisplayWidth(6);
    // This flag and the three below start as false in rows appended while the TTestMilking exists,
    // through SetNewRowDefaults.
    t->AddField(ListField::TooManyMilkings, TFieldType::Boolean).SetVisible(false).SetDisplayWidth(4);
    t->AddField(ListField::Reclamed, TFieldType::Boolean).SetVisible(false).SetDisplayWidth(4);
    t->AddField(ListField::Empty, TFieldType::Boolean).SetVisible(false).SetDisplayWidth(4);
    t->AddField(ListField::Imported, TFieldType::Boolean).SetVisible(false);

    // LastId leads, so this order is the order of entry; the other fields only decide between rows
    // whose LastId is equal or empty.
    t->AddIndex({u"Primary"_s, u"LastId;MilkingUnit;Rack;Position;CowId"_s, {}, true, false});
    // NextTankSampleId searches by this index, and CountDistinctCows needs its order to have a
    // cow's rows next to each other.
    t->AddIndex({ListField::CowId, ListField::CowId, {}, false, false});
    t->AddIndex({ListField::BarCode, ListField::BarCode, {}, false, false});
    return t;
}

std::shared_ptr<TTable> TTestMilking::CreateMilkingsTable()
{
    auto t = std::make_shared<TTable>(u"cdsMilkings"_s);
    t->AddField(ListField::CowId, TFieldType::Integer).SetRequired(true).SetDisplayLabel(u"Löpnr"_s);
    t->AddField(ListField::StartDate, TFieldType::Date).SetDisplayLabel(u"Startdatum"_s);
    t->AddField(ListField::StartTime, TFieldType::Time).SetDisplayLabel(u"Starttid"_s);
    t->AddField(ListField::Duration, TFieldType::Time).SetDisplayLabel(u"Tid"_s).SetDisplayFormat(u"nn:ss"_s);
    t->AddField(ListField::MilkingUnit, TFieldType::Float).SetDisplayLabel(u"Enhet"_s);
    t->AddField(ListField::Rack, TFieldType::Integer).SetDisplayLabel(u"Kassett"_s);
    t->AddField(ListField::Position, TFieldType::Integer).SetDisplayLabel(u"Position"_s);
    t->AddField(ListField::Yield, TFieldType::Float)
        .SetRange(0, 99.9)
        .SetDisplayLabel(u"Avk"_s)
        .SetDisplayFormat(u"#0.0"_s);
    t->AddField(ListField::MilkingStatus, TFieldType::Integer)
        .SetDisplayLabel(u"Status"_s)
        .SetAlignment(TAlignment::Left);
    t->AddField(u"MilkingDateTime"_s, TFieldType::DateTime).SetDisplayLabel(u"Start aktuell mjölkning"_s);
    t->AddField(u"PrevMilkingDateTime"_s, TFieldType::DateTime).SetDisplayLabel(u"Start föreg mjölkning"_s);
    t->AddField(u"YieldBetweenMilkings"_s, TFieldType::Float).SetDisplayLabel(u"Yi"_s).SetDisplayFormat(u"#0.0"_s);
    // The two indexes are fetched after their fields were added and are captured by value, as the
    // calculation runs whenever a record's value is wanted, not now.
    const int now = t->FindField(u"MilkingDateTime"_s);
    const int before = t->FindField(u"PrevMilkingDateTime"_s);
    // Hours since the cow's previous complete milking, to one decimal.
    t->AddCalculatedField(u"TimeBetweenMilkings"_s, TFieldType::Float,
                          [now, before](const TRecord& record) {
                              const TValue a = record.Value(now);
                              const TValue b = record.Value(before);
                              // A milking without a known predecessor has no interval; the field
                              // stays empty and does not show 0.
                              if (a.IsNull() || b.IsNull())
                                  return TValue();
                              // The raw values are milliseconds and an hour has 3,600,000 of them.
                              // Example: from 06:00 to 16:30 the same day is 37,800,000 ms, which
                              // gives 10.5.
                              const double hours = static_cast<double>(a.Raw() - b.Raw()) / 3600000.0;
                              return TValue::FromFloat(RoundToDecimals(1, hours));
                          })
        .SetDisplayLabel(u"Ti"_s)
        .SetDisplayFormat(u"#0.0"_s);
    // The master link set up in the constructor finds a cow's milkings through this index.
    t->AddIndex({ListField::CowId, ListField::CowId, {}, false, false});
    return t;
}

std::shared_ptr<TTable> TTestMilking::CreateImpKkTable()
{
    auto t = std::make_shared<TTable>(u"cdsImpKk"_s);
    t->AddField(u"IDBONR"_s, TFieldType::SmallInt);
    t->AddField(u"DASENKALV"_s, TFieldType::Date);
    t->AddField(u"LAKTNR"_s, TFieldType::SmallInt);
    t->AddField(u"KDAVKAST"_s, TFieldType::SmallInt);
    t->AddField(u"DASINDAT"_s, TFieldType::Date);
    t->AddField(u"KDDIVMAS"_s, TFieldType::SmallInt);
    t->AddField(u"KDDIV2"_s, TFieldType::SmallInt);
    t->AddField(u"KDUT"_s, TFieldType::Boolean);
    t->AddField(u"KDHKAT"_s, TFieldType::SmallInt);
    t->AddField(u"DAUTG"_s, TFieldType::Date);
    return t;
}

std::shared_ptr<TTable> TTestMilking::CreateUpdateKkTable()
{
    // Apart from KDTYP, the fields repeat names and types of cdsImpKk, but in another order and
    // without KDDIV2, KDUT, KDHKAT and DAUTG. Copy between the two by field name, not by index.
    auto t = std::make_shared<TTable>(u"cdsUpdateKk"_s);
    t->AddField(u"KDTYP"_s, TFieldType::Integer);
    t->AddField(u"IDBONR"_s, TFieldType::SmallInt);
    t->AddField(u"DASENKALV"_s, TFieldType::Date);
    t->AddField(u"LAKTNR"_s, TFieldType::SmallInt);
    t->AddField(u"DASINDAT"_s, TFieldType::Date);
    t->AddField(u"KDDIVMAS"_s, TFieldType::SmallInt);
    t->AddField(u"KDAVKAST"_s, TFieldType::SmallInt);
    return t;
}

// --- Construction --------------------------------------------------------------------------------

TTestMilking::TTestMilking()
    : cdsData(CreateDataTable())
    , cdsMilkings(CreateMilkingsTable())
    , cdsImpMlk(ImportTables::CreateImpMlk())
    , cdsImpSinSj(ImportTables::CreateImpSinSj())
    , cdsImpUtg(ImportTables::CreateImpUtg())
    , cdsImpHull(ImportTables::CreateImpHull())
    , cdsImpKk(CreateImpKkTable())
    , cdsUpdateKk(CreateUpdateKkTable())
    , PendingBarcodeView(cdsData.TablePtr())
    , m_lastIds(cdsData.TablePtr())
{
    // The hook sits on the table, so it also serves rows appended through other cursors on the
    // same data. It captures this object, which is why the destructor has to take it off again.
    cdsData.Table().SetNewRecordHook([this](TCursor& cursor) { SetNewRowDefaults(cursor); });
    cdsData.SetIndexName(u"Primary"_s);
    // A cursor kept apart for NextLastId: it can jump to the last row while cdsData and the grid
    // stay where they are.
    m_lastIds.SetIndexFieldNames(ListField::LastId);
    // The CowId order comes before the master link, which selects the detail rows by that field.
    cdsMilkings.SetIndexName(ListField::CowId);
    cdsMilkings.SetMasterSource(&cdsData, ListField::CowId);
    CreatePendingBarcodeView();
}

TTestMilking::~TTestMilking()
{
    // Cursors that others cloned may outlive this object; they append without its defaults then.
    cdsData.Table().SetNewRecordHook({});
    // Unlinked while both cursors still exist; the members are destroyed only after this body has
    // run.
    cdsMilkings.ClearMasterSource();
}

void TTestMilking::SetNewRowDefaults(TCursor& cursor)
{
    // ForceValue: the grid may have made some of these fields read-only for the user.
    cursor.Field(ListField::LastId).ForceValue(TValue::FromInteger(NextLastId()));
    // The flags get a definite false, so a new row never has them empty and tests on them need not
    // handle a third state.
    for (const QString& flag : {ListField::Imported, ListField::Empty, ListField::Reclamed, ListField::TooManyMilkings})
        cursor.Field(flag).ForceValue(TValue::FromBoolean(false));
}

QString TTestMilking::PendingBarcodeFilter()
{
    // A row waits for a vial when it has no barcode, is not ruled out by a code (2, 4 or 20 in
    // Code1, 4 in Code2), and has a yield or one of the codes 31, 44 and 48. Example: Code1 = 31
    // without a yield waits; Code1 = 2 with a yield of 20.0 does not. The "= Null or" parts let
    // rows with empty codes through.
    return u"BarCode = Null and (Code1 = Null or (Code1 <> 2 and Code1 <> 4 and Code1 <> 20)) and "
           "(Code2 = Null or (Code2 <> 4)) and ((AverageYield <> Null) or Code1 = 31 or Code1 = 44 or Code1 = 48)"_s;
}

void TTestMilking::CreatePendingBarcodeView()
{
    // An edit still open on this cursor is dropped and an old range lifted before the order
    // changes; a range belongs to the order it was set in and would go on hiding rows.
    PendingBarcodeView.Cancel();
    PendingBarcodeView.CancelRange();
    PendingBarcodeView.SetIndexFieldNames(ListField::LastId);
    PendingBarcodeView.SetFilter(PendingBarcodeFilter());
    PendingBarcodeView.SetFiltered(true);
    PendingBarcodeView.First();
}

void TTestMilking::SetAverageYieldLabel(bool sevenDayMode)
{
    // Changes the heading alone; values already in the list are not recalculated.
    cdsData.Table().FieldByName(ListField::AverageYield).SetDisplayLabel(sevenDayMode ? u"Avk 7 d"_s : u"Avk 24 t"_s);
}

// --- Row identities ------------------------------------------------------------------------------

int TTestMilking::NextLastId()
{
    if (m_lastIds.IsEmpty())
        return 1;
    m_lastIds.Last(); // empty LastIds sort first, so the last row holds the largest
    const TValue last = m_lastIds.Value(ListField::LastId);
    // Example: LastIds empty, 3 and 7 give 8; a list whose rows all lack a LastId gives 1. Numbers
    // are unique among the present rows only: once the row with 7 is deleted, the next new row may
    // get 7 again.
    return last.IsNull() ? 1 : static_cast<int>(last.AsInteger()) + 1;
}

int TTestMilking::NextTankSampleId()
{
    // A local cursor, so the search does not move the list's current row. The first free number
    // wins: if T1 was deleted while T2 remains, 10001 is handed out again.
    TCursor cows(cdsData.TablePtr());
    cows.SetIndexName(ListField::CowId);
    if (!cows.FindKey({TValue::FromInteger(TankSample1)}))
        return TankSample1;
    if (!cows.FindKey({TValue::FromInteger(TankSample2)}))
        return TankSample2;
    return -1;
}

void TTestMilking::AssignTankSampleCowId(TCursor& cursor, int cowId)
{
    const TFieldRef field = cursor.Field(ListField::CowId);
    // Anything but the two tank numbers takes the ordinary path, so 10000 or 10003 still meets the
    // field's limit of 9999.
    if (cowId != TankSample1 && cowId != TankSample2) {
        field.SetInteger(cowId);
        return;
    }
    // Must be a named object that lives past the assignment below. The limit belongs to the
    // table's field definition, which all cursors on the list share, so it is raised for as short
    // a time as possible.
    TRaisedMaximum raised(field.Def(), cowId);
    field.SetInteger(cowId);
}

QString TTestMilking::CowLabel(const TValue& cowId)
{
    if (cowId.IsNull())
        return QString();
    const qint64 id = cowId.AsInteger();
    if (id == TankSample1)
        return u"T1"_s;
    if (id == TankSample2)
        return u"T2"_s;
    return QString::number(id);
}

// --- Files ---------------------------------------------------------------------------------------

QString TTestMilking::DataFolder()
{
    return TFolders::DataFolder();
}

QString TTestMilking::MilkingListFileName()
{
    return DataFile(u"data.xml"_s);
}

QString TTestMilking::BcsDataFileName()
{
    return DataFile(u"bcsdata.xml"_s);
}

void TTestMilking::SaveMilkingListFile(const QString& fileName) const
{
    DataPacket::Save(cdsData.Table(), fileName);
}

QString TTestMilking::ListValueFault()
{
    // Reads through its own cursor, so neither a filter nor the position of cdsData affects the
    // check. The first fault ends the search, going row by row and within a row in field order.
    TCursor rows(cdsData.TablePtr());
    const TTable& table = cdsData.Table();
    const int cowId = table.FindField(ListField::CowId);
    int row = 0;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        ++row;
        for (int i = 0; i < table.FieldCount(); ++i) {
            const TField& field = table.Field(i);
            // Calculated fields are derived from other fields and hold no value of their own to
            // check.
            if (field.IsCalculated())
                continue;
            const TValue v = rows.Value(i);
            // The rows are numbered from 1 in the file, before the field's own message.
            const auto fault = [&](const QString& message) { return u"Rad %1: %2"_s.arg(row).arg(message); };
            // An empty value is a fault in a required field such as CowId and is fine elsewhere;
            // the range tests below need a number.
            if (v.IsNull()) {
                if (field.Required())
                    return fault(FieldMessages::Required(field));
                continue;
            }
            // Dates, times, texts and Booleans have no numeric range here.
            if (v.Kind() != TValue::TKind::Integer && v.Kind() != TValue::TKind::Float)
                continue;
            const double number = v.AsFloat();
            // Comes before the range test because NaN compares false with both limits and would
            // pass it.
            if (!std::isfinite(number))
                return fault(FieldMessages::InvalidValue(field, v.AsText()));
            if (i == cowId && (number == TankSample1 || number == TankSample2))
                continue; // the tank samples lie above the cows' range
            // A missing limit is not tested. Example: a Yield of 120.0 in the third row exceeds
            // 99.9 and gives "Rad 3: ..."; a CowId of 10000 is refused too, being neither a cow
            // nor a tank sample.
            if ((field.MinValue() && number < *field.MinValue()) || (field.MaxValue() && number > *field.MaxValue()))
                return fault(FieldMessages::OutOfRange(field, v, field.MinValue(), field.MaxValue()));
        }
    }
    return QString();
}

void TTestMilking::LoadMilkingListFile(const QString& fileName)
{
    // An open edit must be given up before the rows beneath it are removed.
    cdsData.Cancel();
    cdsData.Table().EmptyTable();
    try {
        DataPacket::Load(cdsData.Table(), fileName);
        // A value its field would never have taken (edited by hand, or written by a faulty
        // program) makes the file damaged: such a list is never resumed or sent.
        const QString fault = ListValueFault();
        if (!fault.isEmpty()) {
            // The file was readable, so its rows are in the table by now and have to be taken out
            // again. The exception then passes through the handler below, which also serves a
            // failed load.
            cdsData.Table().EmptyTable();
            throw EDatabaseError(fault);
        }
    } catch (...) {
        // Order and barcode view are set up on failure as well, so the caller is left with a
        // usable empty list before the error goes on to it.
        cdsData.SetIndexFieldNames(ListField::LastId);
        CreatePendingBarcodeView();
        throw;
    }
    cdsData.SetIndexFieldNames(ListField::LastId);
    cdsData.First();
    CreatePendingBarcodeView();
}

bool TTestMilking::SaveMilkingList()
{
    const QString fileName = MilkingListFileName();
    if (cdsData.Table().RecordCount() == 0) {
        // A list this program emptied itself leaves no file to resume; any other empty list (one
        // never read from the file) keeps an older file for the next start.
        if (!m_listFileFollows || !QFileInfo::exists(fileName))
            return true;
        // The remaining case: the list is empty, the file exists and belongs to it. A failed
        // removal is reported like a failed write.
        return QFile::remove(fileName);
    }
    try {
        SaveMilkingListFile(fileName);
        // Set only once the write has succeeded. After a failure the flag keeps its former value,
        // so an older file does not become this list's by mistake.
        m_listFileFollows = true;
        return true;
    } catch (const std::exception&) {
        // The caller names the file it could not write ("Kan inte skriva till filen: ..."); that
        // message stays as farmers and their support know it.
        return false;
    }
}

bool TTestMilking::LoadMilkingList()
{
    const QString fileName = MilkingListFileName();
    // Set before the file is looked for: finding none also ties "data.xml" to this list, so a file
    // saved later is removed when the list becomes empty.
    m_listFileFollows = true;
    if (!QFileInfo::exists(fileName))
        return false;
    try {
        LoadMilkingListFile(fileName);
    } catch (const std::exception&) {
        // ReportDamagedFile names the file and where it was put; what is wrong inside it is read
        // from that copy, not from a message.
        ReportDamagedFile(fileName); // kept aside, so that the next save cannot overwrite it
        // A file that could not be moved aside is never replaced by the empty list.
        m_listFileFollows = !QFileInfo::exists(fileName);
        return false; // the list is empty; a new test milking starts
    }
    // A file that was read without error but holds no rows gives false too; there is nothing to
    // resume.
    return cdsData.Table().RecordCount() > 0;
}

bool TTestMilking::RotateMilkingListBackup()
{
    try {
        if (!QFileInfo::exists(MilkingListFileName()))
            return false;
        // Keeps three numbered generations. The list in memory is not touched, so the next
        // SaveMilkingList with rows writes a fresh "data.xml".
        return RotateNumberedCopies(DataFolder(), u"data"_s, u"xml"_s, false, 3);
    } catch (const std::exception&) {
        return false; // the caller names "data.xml" in its message ("Kan inte skriva till filen: ...")
    }
}

bool TTestMilking::SaveBcsData()
{
    // False has two meanings here: nothing to write, in which case an older file stays as it is,
    // or a failed write. SaveMilkingList, in contrast, returns true when there is nothing to
    // write.
    if (cdsImpHull.Table().RecordCount() == 0)
        return false;
    try {
        DataPacket::Save(cdsImpHull.Table(), BcsDataFileName());
        return true;
    } catch (const std::exception&) {
        return false; // the caller names "bcsdata.xml" in its message ("Kan inte skriva till filen: ...")
    }
}

bool TTestMilking::LoadBcsData()
{
    const QString fileName = BcsDataFileName();
    // Without a file the scores already in memory are kept; they are still put in order below, and
    // the result then tells whether there were any.
    if (QFileInfo::exists(fileName)) {
        cdsImpHull.Cancel();
        cdsImpHull.Table().EmptyTable();
        try {
            DataPacket::Load(cdsImpHull.Table(), fileName);
        } catch (const std::exception&) {
            // As for "data.xml": the message names the file and the copy kept aside.
            ReportDamagedFile(fileName); // the scores are left empty
        }
    }
    cdsImpHull.SetIndexFieldNames(u"IDLOPNR"_s);
    cdsImpHull.First();
    return cdsImpHull.Table().RecordCount() > 0;
}

bool TTestMilking::DeleteBcsData()
{
    const QString fileName = BcsDataFileName();
    // The existence test comes first, so a missing file gives false without an attempt to delete
    // it; a deletion that fails gives false as well.
    return QFileInfo::exists(fileName) && QFile::remove(fileName);
}

void TTestMilking::ClearAllTables()
{
    // Works on memory only: "data.xml" stays until the next SaveMilkingList, which removes it if
    // it belongs to the list. cdsUpdateKk, the scan list and the build flags are left alone;
    // FreeScanList drops the scan list.
    for (TCursor* c : {&cdsImpMlk, &cdsImpSinSj, &cdsImpUtg, &cdsImpKk, &cdsImpHull, &cdsData, &cdsMilkings})
        c->Table().EmptyTable();
}

// --- Summary counts ------------------------------------------------------------------------------

int TTestMilking::CountDistinctCows(const QString& filter)
{
    TCursor cows(cdsData.TablePtr());
    // The count compares a row with the one before it, so equal CowIds must be neighbours. In any
    // other order a cow with several vials could be counted more than once.
    cows.SetIndexName(ListField::CowId);
    cows.SetFilter(filter);
    cows.SetFiltered(true);
    const int cowId = cows.FindField(ListField::CowId);
    int count = 0;
    TValue previous;
    bool first = true;
    for (cows.First(); !cows.Eof(); cows.Next()) {
        const TValue id = cows.Value(cowId);
        // Example: CowIds 12, 12, 15 count 1, stay at 1, then reach 2. The separate first flag is
        // needed because "previous" starts out empty and would equal an empty CowId in the first
        // row.
        if (first || id != previous)
            ++count;
        previous = id;
        first = false;
    }
    return count;
}

int TTestMilking::CountRows(const QString& filter)
{
    TCursor rows(cdsData.TablePtr());
    rows.SetFilter(filter);
    rows.SetFiltered(true);
    // Counts what passes this cursor's filter, whereas Table().RecordCount() elsewhere counts all
    // rows. A cow with three vials counts three times.
    return rows.RecordCount();
}

QString TTestMilking::SummaryFilter(int kind)
{
    // "CowId <= 9999" keeps the tank samples out of the cow counts. Kinds 2 and 4 to 8 are not
    // strictly separate: a cow with Code1 = 2 and a yield but no Position counts in both 4 and 6,
    // so the counts need not add up to kind 1.
    switch (kind) {
    case 1: return u"CowId <= 9999"_s;
    case 2: return u"CowId <= 9999 AND Position <> NULL"_s;
    case 3: return u"CowId <= 9999 AND AverageYield <> NULL"_s;
    case 4: return u"CowId <= 9999 AND AverageYield <> NULL AND Position = NULL"_s;
    case 5: return u"BarCode <> NULL"_s;
    case 6: return u"CowId <= 9999 AND "_s + kDryCow;
    case 7: return u"CowId <= 9999 AND "_s + kNurseCow;
    // What is left over: no yield, and neither dry nor nursing.
    case 8: return u"CowId <= 9999 AND AverageYield = NULL AND NOT "_s + kDryCow + u" AND NOT "_s + kNurseCow;
    default: return QString();
    }
}

TSummary TTestMilking::SummaryCounts(bool withoutAnalysis)
{
    struct TBarItem
    {
        int kind;
        QString label;
    };
    // The order here is the order in the bar, and the numbers are the kinds of SummaryFilter. Kind
    // 3 is missing, so CountOf(3) gives -1 for an ordinary test milking.
    static const QList<TBarItem> ordinary = {
        {1, u"Totalt antal kor:"_s},
        {2, u"Provmjölkade kor i AMS:"_s},
        {4, u"Övriga provmjölkade kor:"_s},
        {5, u"Antal provkoppar:"_s},
        {6, u"Sinlagda:"_s},
        {7, u"Amkor:"_s},
        {8, u"Övriga kor:"_s},
    };
    // Without vials there are no positions or barcodes to count, so kind 3 stands in for kinds 2,
    // 4 and 5.
    static const QList<TBarItem> noAnalysis = {
        {1, u"Totalt antal djur:"_s}, {3, u"Kor med avkastning:"_s}, {6, u"Sinlagda:"_s}, {7, u"Amkor:"_s},
        {8, u"Övriga djur:"_s},
    };
    TSummary summary;
    summary.withoutAnalysis = withoutAnalysis;
    // The filters are evaluated anew on each call, one pass over the list per item, so the result
    // is a snapshot that does not follow later edits.
    for (const TBarItem& item : withoutAnalysis ? noAnalysis : ordinary) {
        const QString filter = SummaryFilter(item.kind);
        // Vials count rows (the tank samples' too); every other count is of cows.
        const int count = item.kind == 5 ? CountRows(filter) : CountDistinctCows(filter);
        summary.counts.append({item.kind, item.label, count});
    }
    return summary;
}

// --- Scan list -----------------------------------------------------------------------------------

TScanList& TTestMilking::NewScanList()
{
    // The racks go together with the scan list, so that none from the former list remain beside
    // the new one.
    m_rackList.clear();
    // Replaces the former list, so references into its contents must not be used after this.
    // ScanList() now returns an empty list, not null.
    m_scanList.emplace();
    return *m_scanList;
}

void TTestMilking::FreeScanList()
{
    // From here on ScanList() returns null, which callers have to tell apart from the empty list
    // that NewScanList leaves.
    m_scanList.reset();
    m_rackList.clear();
}
