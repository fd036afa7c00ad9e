/*
 * Finds the cows that the cow-recording data has and the milking list lacks, and brings them into
 * the list in two steps. Collect must run first: it runs the filters of CategoryFilter over
 * cdsImpKk and leaves one row per cow in cdsUpdateKk, with the category number in KDTYP. ShowLines
 * and Show turn those rows into text, and Apply turns the same rows into list rows. Between the
 * steps the state is held in cdsUpdateKk and, for cows without a usable number, in m_leftOut.
 */
#include "register/reconciliation.h"

#include "dataset/cursor.h"
#include "dataset/filter_expression.h"
#include "foundation/utils.h"
#include "platform/clock.h"
#include "register/milking_tables.h"

using namespace Qt::StringLiterals;

namespace {

// A missing calving or drying-off date is stored as this day, whatever the locale.
const QString kNoDate = u"'1899-12-31'"_s;

} // namespace

QString CategoryFilter(int number, const QDate& testDate)
{
    const QDate testDay = testDate.isValid() ? testDate : TClock::Today();
    const QString t = FilterLiteral::Of(testDay);
    // Four days before the test day is the border between freshly calved and milkable cows. With a
    // test day of 10 March the border is 6 March: a calving on the 6th still passes the "<=" of
    // categories 2 to 4, one on the 7th passes the ">" of category 7.
    const QString r = FilterLiteral::Of(testDay.addDays(-4));
    QString own;
    // The categories may overlap, so their numbers also rank them: Collect goes upwards and keeps
    // the first match. Categories 2 to 7 rule out KDDIVMAS 4, which leaves those cows to category
    // 8.
    switch (number) {
    case 1: own = u"DASENKALV > "_s + kNoDate; break;
    case 2:
        own = u"KDUT = 0 AND KDDIVMAS <> 4 AND LAKTNR = 1 AND KDAVKAST = 5 AND DASENKALV > "_s + kNoDate
            + u" AND DASENKALV <= "_s + r;
        break;
    case 3:
        own = u"KDUT = 0 AND KDDIVMAS = 2 AND KDAVKAST <> 3 AND KDDIVMAS <> 4 AND KDDIV2 <> 2 AND DASENKALV > "
              "DASINDAT AND DASENKALV <= "_s
            + r;
        break;
    case 4:
        own = u"KDUT = 0 AND KDDIVMAS <> 2 AND KDDIVMAS <> 4 AND KDAVKAST <> 5 AND DASENKALV > DASINDAT AND "
              "DASENKALV <= "_s
            + r;
        break;
    case 5:
        // The outer brackets hold the two alternatives together. Without them the OR would split
        // the whole expression, and the first alternative would escape the common part appended
        // below.
        own = u"KDUT = 0 AND KDDIVMAS <> 4 AND ((DASINDAT > DASENKALV) OR (KDDIVMAS = 2 AND DASENKALV > DASINDAT "
              "AND DASENKALV > "_s
            + r + u"))"_s;
        break;
    case 6:
        // The second alternative is needed for a cow with neither date stored: both then hold the
        // same day, and "less than" alone would miss her.
        own = u"KDUT = 0 AND KDDIVMAS = 2 AND KDAVKAST = 3 AND KDDIVMAS <> 4 AND KDDIV2 = 2 AND (DASINDAT < "
              "DASENKALV OR DASINDAT = "_s
            + kNoDate + u")"_s;
        break;
    case 7: own = u"KDUT = 0 AND KDDIVMAS <> 4 AND DASENKALV > DASINDAT AND DASENKALV > "_s + r; break;
    case 8: own = u"KDUT = 0 AND KDDIVMAS = 4"_s; break;
    default: break;
    }
    // A departure on the test day itself still counts as present, because the comparison includes
    // that day.
    const QString common = u"(DAUTG = NULL OR DAUTG >= "_s + t + u") AND KDHKAT IN (1, 3)"_s;
    return own.isEmpty() ? common : own + u" AND "_s + common;
}

// --- TReconciliation -----------------------------------------------------------------------------

namespace {

// Display updates of the milking list are off while it is worked on, also when an error ends the
// work.
class TControlsOff
{
public:
    // Keeps a reference, so the cursor must outlive this object.
    explicit TControlsOff(TCursor& cursor)
        : m_cursor(cursor)
    {
        m_cursor.DisableControls();
    }
    ~TControlsOff() { m_cursor.EnableControls(); }
    // A copy would enable the controls a second time for one disabling.
    TControlsOff(const TControlsOff&) = delete;
    TControlsOff& operator=(const TControlsOff&) = delete;

private:
    TCursor& m_cursor;
};

// The wording for one category in the window. ShowLines puts the number of cows in place of %u and
// chooses the singular for exactly one.
struct TCategoryText
{
    const char16_t* singular;
    const char16_t* plural;
    const char16_t* line; // %1 the cow number right-aligned in four characters, %2 a date
};

// Categories 2..8. The lines of 2, 3 and 4 end with a blank, as the window always showed them.
const TCategoryText kCategoryTexts[] = {
    {u"%u nykalvad kviga kommer att läggas till:", u"%u nykalvade kvigor kommer att läggas till:",
     u"Ko: %1 kalvade: %2 "},
    {u"%u nykalvad ko kommer att läggas till:", u"%u nykalvade kor kommer att läggas till:", u"Ko: %1 kalvade: %2 "},
    {u"%u övrig lakterande ko kommer att läggas till:", u"%u övriga lakterande kor kommer att läggas till:",
     u"Ko: %1 "},
    {u"%u sinlagd ko kommer att läggas till:", u"%u sinlagda kor kommer att läggas till:", u"Ko: %1 sinlagd: %2"},
    {u"%u sinlagd ko som saknar sindatum kommer att läggas till:",
     u"%u sinlagda kor som saknar sindatum kommer att läggas till:", u"Ko: %1"},
    {u"%u ko som inte får provmjölkas kommer att läggas till:",
     u"%u kor som inte får provmjölkas kommer att läggas till:", u"Ko: %1 kalvade: %2"},
    {u"%u amko kommer att läggas till:", u"%u amkor kommer att läggas till:", u"Ko: %1"},
};

// The date a category's line shows: the calving date, or for dry cows the drying-off date.
QString LineDate(int category, const TCursor& cow)
{
    // Categories 4, 6 and 8 get a calving date here too, but their line texts have no %2 to take
    // it.
    const QString field = category == 5 ? u"DASINDAT"_s : u"DASENKALV"_s;
    return LocaleText::Of(cow.Value(field));
}

QString Calved(const TCursor& cow)
{
    return u"+ Kalvade %1"_s.arg(LocaleText::Of(cow.Value(u"DASENKALV"_s)));
}

// The fields a category gives the new list row besides CowId.
void FillNewRow(TCursor& list, int category, const TCursor& cow)
{
    // The code numbers are those of SampleCodes: 2 for dry-off, 5 for production disturbance, 4
    // for nurse cow. Code 2 needs a date, which category 5 takes from DASINDAT; category 6 has
    // none to give, so its note says so instead.
    switch (category) {
    case 2:
    case 3: list.Field(ListField::Notes).SetString(Calved(cow)); break;
    case 4: list.Field(ListField::Notes).SetString(u"+"_s); break;
    case 5:
        list.Field(ListField::Code1).SetInteger(2);
        list.Field(ListField::Code1Date).SetValue(cow.Value(u"DASINDAT"_s));
        list.Field(ListField::Notes).SetString(u"+"_s);
        break;
    case 6:
        list.Field(ListField::Code1).SetInteger(2);
        list.Field(ListField::Notes).SetString(u"+ Saknar sindatum"_s);
        break;
    case 7:
        list.Field(ListField::Code1).SetInteger(5);
        list.Field(ListField::Notes).SetString(Calved(cow));
        break;
    case 8:
        list.Field(ListField::Code2).SetInteger(4);
        list.Field(ListField::Notes).SetString(u"+"_s);
        break;
    default: break;
    }
}

// A cow number the list holds: 1..9999.
bool IsListCow(const TValue& cow)
{
    // The null test comes first, so an empty field is rejected before its value is read as a
    // number.
    return !cow.IsNull() && cow.AsFloat() >= 1 && cow.AsFloat() <= TTestMilking::MaxCowId;
}

const QString kNoCowNumber = u" i kokontrollen har inget giltigt löpnummer (1-9999) och läggs inte till i listan"_s;

} // namespace

// The test milking is held by reference and must outlive this object. An invalid date is kept as
// it is; CategoryFilter replaces it with today each time it is called.
TReconciliation::TReconciliation(TTestMilking& testMilking, const QDate& testDate)
    : m_testMilking(testMilking)
    , m_testDate(testDate)
{}

bool TReconciliation::Collect()
{
    // Declared before the other cursors, so the display comes back last, on the early return as
    // well.
    TControlsOff off(m_testMilking.cdsData);
    TCursor list(m_testMilking.cdsData.TablePtr());
    // FindKey below is given a bare cow number, so the cursor has to be ordered by CowId.
    list.SetIndexName(ListField::CowId);

    TCursor& update = m_testMilking.cdsUpdateKk;
    // An edit still open on the cursor is dropped before the rows under it disappear.
    update.Cancel();
    update.Table().EmptyTable();
    update.SetIndexFieldNames(u"IDBONR"_s);

    TCursor kk(m_testMilking.cdsImpKk.TablePtr());
    kk.SetIndexFieldNames(u"IDBONR"_s);
    // Tested before any filter is set, so it means no rows at all, not no matches. cdsUpdateKk has
    // already been emptied by then, and a later Apply adds nothing.
    if (kk.IsEmpty())
        return false;
    // A second cursor on the table of cdsUpdateKk, which both appends the rows and looks up the
    // cows taken so far.
    TCursor added(update.TablePtr());
    added.SetIndexFieldNames(u"IDBONR"_s);
    m_leftOut.clear();
    // Remembers the numbers already reported, since the same row can come up again under another
    // category. Rows without a number share the key -1 and give one line together.
    QSet<qint64> leftOut;
    // A cow matching several categories is taken under the first (lowest) one.
    for (int category = 2; category <= 8; ++category) {
        kk.SetFilter(CategoryFilter(category, m_testDate));
        kk.SetFiltered(true);
        for (kk.First(); !kk.Eof(); kk.Next()) {
            const TValue cow = kk.Value(u"IDBONR"_s);
            if (!IsListCow(cow)) {
                // A number the list cannot hold (0000) names no cow to add; the others still come.
                const qint64 key = cow.IsNull() ? -1 : cow.AsInteger();
                if (!leftOut.contains(key))
                    m_leftOut.append(u"Ko: "_s + LocaleText::Of(cow).rightJustified(4, u'0') + kNoCowNumber);
                leftOut.insert(key);
                continue;
            }
            // The first lookup skips cows already in the list, the second those taken under a
            // lower category. A cow with KDDIVMAS 2 that calved two days before the test day,
            // after her drying-off date, matches both 5 and 7: pass 5 adds her, and pass 7 finds
            // her in added.
            if (list.FindKey({cow}) || added.FindKey({cow}))
                continue;
            added.Append();
            added.Field(u"KDTYP"_s).SetInteger(category);
            // LineDate and FillNewRow later read the calving and drying-off dates from this row
            // and not from cdsImpKk, so both must be copied here.
            for (const QString& field :
                 {u"IDBONR"_s, u"DASENKALV"_s, u"LAKTNR"_s, u"DASINDAT"_s, u"KDDIVMAS"_s, u"KDAVKAST"_s})
                added.Field(field).SetValue(kk.Value(field));
            added.Post();
        }
    }
    update.First();
    return true;
}

QStringList TReconciliation::ShowLines()
{
    TCursor update;
    // The category filter is set on a clone, so the one on cdsUpdateKk itself stays as it is.
    update.CloneCursor(m_testMilking.cdsUpdateKk, true);
    update.SetIndexFieldNames(u"IDBONR"_s);
    QStringList lines;
    for (int category = 2; category <= 8; ++category) {
        update.SetFilter(u"KDTYP = "_s + FilterLiteral::Of(category));
        update.SetFiltered(true);
        const int count = update.RecordCount();
        if (count == 0)
            continue;
        // The table starts at category 2, hence the offset: category 5 reads entry 3.
        const TCategoryText& text = kCategoryTexts[category - 2];
        if (!lines.isEmpty())
            lines.append(QString());
        lines.append(
            QString::fromUtf16(count == 1 ? text.singular : text.plural).replace(u"%u"_s, QString::number(count)));
        lines.append(QString());
        for (update.First(); !update.Eof(); update.Next()) {
            const QString cow = LocaleText::Of(update.Value(u"IDBONR"_s)).rightJustified(4, u' ');
            // Filled with replace and not arg, because some of the texts have no %2; replace then
            // leaves the line unchanged.
            QString line = QString::fromUtf16(text.line).replace(u"%1"_s, cow);
            lines.append(line.replace(u"%2"_s, LineDate(category, update)));
        }
    }
    // These cows never reach cdsUpdateKk, so their lines are added separately. They alone are
    // enough to make Show open the window instead of reporting that all cows are present.
    if (!m_leftOut.isEmpty()) {
        if (!lines.isEmpty())
            lines.append(QString());
        lines += m_leftOut;
    }
    return lines;
}

void TReconciliation::Show()
{
    TBusyCursor busy;
    const QStringList lines = ShowLines();
    if (lines.isEmpty()) {
        ShowMessageDialog(u"Alla kor i kokontrollen finns med i listan!"_s, TMsgDlgType::Information, TMsgDlgBtn::OK);
        return;
    }
    TTextWindowContent window;
    window.caption = u"Information"_s;
    window.saveFileName = window.caption;
    window.lines = lines;
    TUserPort::Current().ShowTextWindow(window);
}

// Works from the rows Collect left and does not run the filters again. Each cow is posted as a row
// of its own.
bool TReconciliation::Apply()
{
    TControlsOff off(m_testMilking.cdsData);
    TCursor list(m_testMilking.cdsData.TablePtr());
    list.SetIndexName(ListField::CowId);
    TCursor update;
    update.CloneCursor(m_testMilking.cdsUpdateKk, true);
    update.SetIndexFieldNames(u"IDBONR"_s);
    for (update.First(); !update.Eof(); update.Next()) {
        const int category = static_cast<int>(update.Value(u"KDTYP"_s).AsInteger());
        const TValue cow = update.Value(u"IDBONR"_s);
        // The list is searched again because it may have gained cows since Collect. A KDTYP
        // outside 2..8 is skipped, as FillNewRow has no fields for it and the row would carry a
        // bare cow number.
        if (category < 2 || category > 8 || !IsListCow(cow) || list.FindKey({cow}))
            continue;
        // The new row's LastId and flags come from the list's own defaults for every new row.
        list.Append();
        // An error while filling or posting discards the unfinished row and is passed on to the
        // caller. Rows posted before it stay in the list, and a repeated Apply passes over them.
        try {
            list.Field(ListField::CowId).SetValue(cow);
            FillNewRow(list, category, update);
            list.Post();
        } catch (...) {
            list.Cancel();
            throw;
        }
    }
    return true;
}
