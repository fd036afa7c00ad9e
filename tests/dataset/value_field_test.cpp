// Values, field definitions and field checks: conversions, display formats, ranges, required
// fields, read-only protection, text hooks, calculated fields and the new-record hook.
#include "dataset/cursor.h"
#include "dataset/database_error.h"
#include "dataset/display_format.h"
#include "platform/locale_formats.h"
#include "support/qt_print.h"
#include "test_tables.h"

#include <gtest/gtest.h>

#include <cmath>

// Checks stored values first on their own, then the display formatter, then fields written through
// cursors on in-memory tables. The plain conversions run through case tables that compare exact
// results. The field and table tests follow the life of a row: Append or Edit opens a buffer,
// assignments convert and check each value, and Post moves the buffer into the table. A refusal
// arrives as EDatabaseError, and several tests then go on with the same cursor to show what the
// refusal left behind.
TEST(Value, OrdersNullFirstAndComparesAcrossNumberAndDateKinds)
{
    struct TCase
    {
        TValue a;
        TValue b;
        // Compared with EXPECT_EQ, so Compare must return exactly -1, 0 or 1, not just a number of
        // the right sign.
        int expected;
    };
    // Mixed kinds meet on a common scale: true counts as 1, and a date counts as its midnight, so
    // 15 March equals 00:00 that day and comes after 23:59 the day before. NaN gets a fixed place
    // below -1e300, because a number that compares with nothing would break sorting.
    const TCase cases[] = {
        {TValue(), Int(-5), -1},
        {TValue(), TValue(), 0},
        {Txt(u""_s), TValue(), 1}, // an empty text is a value, not null
        {Int(2), Num(2.0), 0},
        {Int(2), Num(2.5), -1},
        {Flag(true), Int(1), 0},
        {Day(2024, 3, 15), Stamp(2024, 3, 15, 0, 0), 0},
        {Day(2024, 3, 15), Stamp(2024, 3, 14, 23, 59), 1},
        {Clock(6, 0), Clock(5, 59, 59, 999), 1},
        {Txt(u"B"_s), Txt(u"a"_s), -1}, // code units: upper case first
        {Num(std::nan("")), Num(-1e300), -1},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TValue::Compare(c.a, c.b), c.expected)
            << c.a.AsText().toStdString() << " vs " << c.b.AsText().toStdString();
    // The pair from the table above turns round when case is ignored: b comes after a.
    EXPECT_EQ(TValue::Compare(Txt(u"B"_s), Txt(u"a"_s), Qt::CaseInsensitive), 1);
}

TEST(Value, TextsOfEveryLengthCopyCompareAndOutliveTheirSource)
{
    // Seven characters lie in the value itself, eight or more are shared: both behave alike.
    static_assert(sizeof(TValue) == 16);
    // Seven and eight characters sit on the two sides of the storage limit. The others cover the
    // empty text, a longer one and letters outside ASCII.
    const QString texts[] = {u""_s, u"0512"_s, u"0512001"_s, u"05120010"_s, u"SE-123456-0789"_s, u"Åsaé"_s};
    std::vector<TValue> kept;
    for (const QString& text : texts) {
        // The temporary dies at the end of this statement, so a value that merely pointed into it
        // would fail the checks below.
        TValue value = TValue::FromText(QString(text)); // the source text goes at once
        TValue copy = value;
        TValue moved = std::move(copy);
        EXPECT_EQ(moved.AsText(), text);
        EXPECT_EQ(moved.TextView(), QStringView(text));
        EXPECT_EQ(moved, TValue::FromText(QStringView(text)));
        EXPECT_EQ(TValue::Compare(moved, value), 0);
        kept.push_back(moved);
        // Overwriting the original releases its hold on the text. For the longer, shared texts
        // this shows that the copy in the list holds on by itself.
        value = TValue::FromInteger(1); // the copies keep their text
    }
    // Read again after the loop, when the values the copies were made from are gone.
    for (std::size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(kept[i].AsText(), texts[i]);
    // Order across the two forms: by code units.
    EXPECT_EQ(TValue::Compare(Txt(u"0512001"_s), Txt(u"05120010"_s)), -1);
    // The first six characters agree and the seventh decides, 1 before 2, although the smaller
    // text is the longer one. In the pair before, the shorter text is a prefix of the longer and
    // comes first.
    EXPECT_EQ(TValue::Compare(Txt(u"05120011"_s), Txt(u"0512002"_s)), -1);
    EXPECT_NE(Txt(u"0512001"_s), Txt(u"05120010"_s));
}

TEST(Value, KeepsWallClockDateTimesAndDayCounts)
{
    // The last Sunday of March: no daylight-saving hour is lost between two milkings.
    const TValue before = Stamp(2024, 3, 31, 1, 30);
    const TValue after = Stamp(2024, 3, 31, 3, 30);
    // Raw counts milliseconds. From 01:30 to 03:30 is 7,200,000 of them; local time with a
    // daylight-saving change that night would give only half.
    EXPECT_EQ(after.Raw() - before.Raw(), 2 * 3600000);
    EXPECT_EQ(after.AsDateTime().time(), QTime(3, 30));
    // The UTC mark keeps Qt from applying the machine's time zone to the wall-clock time.
    EXPECT_EQ(after.AsDateTime().timeSpec(), Qt::UTC);
    EXPECT_DOUBLE_EQ(Day(1899, 12, 30).AsFloat(), 0.0);
    // As a float a date is the number of days since 30 December 1899, with the time as a fraction:
    // 1 January 1900 is day 2, and 18:00 adds 0.75. A time alone is just the fraction.
    EXPECT_DOUBLE_EQ(Stamp(1900, 1, 1, 18, 0).AsFloat(), 2.75);
    EXPECT_DOUBLE_EQ(Clock(6, 0).AsFloat(), 0.25);
    // An invalid date becomes null, but a null QString on the next line still becomes a text
    // value. Code that wants null for a missing text must choose it itself.
    EXPECT_EQ(TValue::FromDate(QDate()).Kind(), TValue::TKind::Null);
    EXPECT_EQ(TValue::FromText(QString()).Kind(), TValue::TKind::Text);
}

TEST(DisplayFormat, FormatsNumbersRoundingHalvesAwayFromZero)
{
    struct TCase
    {
        const char* format;
        double value;
        const char* expected;
    };
    // The double nearest to 0.15 lies slightly below it and must still give 0,2, so rounding
    // cannot rely on the raw binary value. A result that rounds to zero loses its minus sign
    // (-0.04), and 99.95 carries into a new digit. A # leaves out a missing digit, giving ,5,
    // while 0 pads, giving 0042.
    const TCase cases[] = {
        {"#0.0", 12.25, "12,3"},
        {"#0.0", 0.15, "0,2"},
        {"#0.0", -12.25, "-12,3"},
        {"#0.0", -0.04, "0,0"},
        {"#0.0", 99.95, "100,0"},
        {"#0.0", 24.8, "24,8"},
        {"#0.0", 123456.789, "123456,8"},
        {"#0.0", 1e-20, "0,0"},
        {"0.00", 3, "3,00"},
        {"#.##", 0.5, ",5"},
        {"#0", 2.5, "3"},
        {"#0", -2.5, "-3"},
        {"0000", 42, "0042"},
        {"#0.0 kg", 7, "7,0 kg"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(DisplayFormat::FormatFloat(QString::fromLatin1(c.format), c.value), QString::fromUtf8(c.expected))
            << c.format << " " << c.value;
}

TEST(DisplayFormat, FormatsDatesAndTimes)
{
    // The date is invalid on purpose: a format with only time parts must work without one.
    EXPECT_EQ(DisplayFormat::FormatDateTime(u"nn:ss"_s, QDate(), QTime(0, 5, 30)), u"05:30"_s);
    EXPECT_EQ(DisplayFormat::FormatDateTime(u"nn:ss"_s, QDate(), QTime(1, 5, 30)), u"05:30"_s); // minutes of the hour
    EXPECT_EQ(DisplayFormat::FormatDateTime(u"hh:mm"_s, QDate(2024, 3, 5), QTime(7, 9)),
              u"07:09"_s); // m after h is minutes
    // Here mm follows the year and means the month, and the slash comes out as the date separator
    // of the locale, a hyphen.
    EXPECT_EQ(DisplayFormat::FormatDateTime(u"yyyy/mm/dd"_s, QDate(2024, 3, 5), QTime()), u"2024-03-05"_s);
    // Single letters give no leading zero, and the quoted text is copied as it stands.
    EXPECT_EQ(DisplayFormat::FormatDateTime(u"d/m/yy 'kl' h:nn"_s, QDate(2024, 3, 5), QTime(7, 9)),
              u"5-3-24 kl 7:09"_s);
}

TEST(Field, ConvertsValuesToItsTypeOrRefuses)
{
    auto t = std::make_shared<TTable>(u"t"_s);
    // These references stay in use while more fields are added, so AddField must not move the
    // fields it has already made.
    TField& i = t->AddField(u"I"_s, TFieldType::Integer);
    TField& f = t->AddField(u"F"_s, TFieldType::Float);
    TField& d = t->AddField(u"D"_s, TFieldType::Date);
    TField& tm = t->AddField(u"T"_s, TFieldType::Time);
    TField& dt = t->AddField(u"DT"_s, TFieldType::DateTime);
    TField& s = t->AddField(u"S"_s, TFieldType::Text, 5);
    TField& b = t->AddField(u"B"_s, TFieldType::Boolean);
    struct TCase
    {
        const TField* field;
        TValue in;
        TValue expected;
    };
    // Converting to a narrower type drops what does not fit: a date field loses the time of day,
    // and an integer field rounds 2.5 to 3. A time put in a date-time field lands on day zero, 30
    // December 1899. Null passes through without error.
    const TCase cases[] = {
        {&i, Txt(u" 12 "_s), Int(12)},
        {&i, Num(2.5), Int(3)},
        {&i, Flag(true), Int(1)},
        {&f, Txt(u"12,5"_s), Num(12.5)}, // the locale's separator
        {&f, Txt(u"12.5"_s), Num(12.5)},
        {&f, Int(7), Num(7)},
        {&d, Txt(u"2024-03-15"_s), Day(2024, 3, 15)},
        {&d, Stamp(2024, 3, 15, 6, 30), Day(2024, 3, 15)},
        {&tm, Txt(u"6:30"_s), Clock(6, 30)},
        {&tm, Txt(u"06:30:01.250"_s), Clock(6, 30, 1, 250)},
        {&dt, Txt(u"2024-03-15 06:30:00"_s), Stamp(2024, 3, 15, 6, 30)},
        {&dt, Day(2024, 3, 15), Stamp(2024, 3, 15, 0, 0)},
        {&dt, Clock(6, 0), Stamp(1899, 12, 30, 6, 0)},
        {&s, Txt(u"abcdefgh"_s), Txt(u"abcde"_s)}, // cut at the size
        {&s, Int(42), Txt(u"42"_s)},
        {&b, Txt(u"Ja"_s), Flag(true)},
        {&b, Int(0), Flag(false)},
        {&i, TValue(), TValue()},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(c.field->Convert(c.in), c.expected)
            << c.field->Name().toStdString() << " <- " << c.in.AsText().toStdString();

    // Each input looks close to valid: a number with a letter after it, 30 February, hour 25. The
    // last shows that a plain integer is not taken as a day count by a date field.
    for (const auto& [field, in] : std::vector<std::pair<const TField*, TValue>>{{&i, Txt(u"12a"_s)},
                                                                                 {&f, Txt(u"x"_s)},
                                                                                 {&d, Txt(u"2024-02-30"_s)},
                                                                                 {&tm, Txt(u"25:00"_s)},
                                                                                 {&b, Txt(u"kanske"_s)},
                                                                                 {&d, Int(5)}}) {
        EXPECT_THROW(field->Convert(in), EDatabaseError) << field->Name().toStdString();
    }
    // That this input throws is checked in the loop above; the catch is here to compare the
    // message, which quotes the refused text and the field.
    try {
        i.Convert(Txt(u"12a"_s));
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), u"'12a' är inte ett giltigt värde för fältet 'I'."_s);
    }
}

TEST(Field, RangeIsCheckedAtAssignmentAndTheMaximumCanBeRaisedForOneAssignment)
{
    auto list = MakeMilkingList();
    TCursor c(list);
    c.Append();
    TFieldRef cowId = c.Field(u"CowId"_s);
    cowId.SetInteger(12);
    try {
        cowId.SetInteger(0);
        FAIL() << "0 accepted";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), u"0 är inte ett giltigt värde för fältet 'Löpnr'. Tillåtna värden är 1 till 9999."_s);
    }
    EXPECT_EQ(cowId.AsInteger(), 12); // the refused value left the field as it was
    EXPECT_THROW(cowId.SetInteger(10001), EDatabaseError);
    {
        // Raises the limit in the field's definition until the end of the block, where the old
        // maximum comes back. Keep the block tight, since other assignments to the field inside it
        // would meet the raised limit too.
        TRaisedMaximum raise(cowId.Def(), 10001);
        cowId.SetInteger(10001);
    }
    EXPECT_EQ(cowId.Def().MaxValue(), 9999.0);
    c.Post(); // no range check at post: the tank sample stays
    // The stored number 10001 reads as a tank sample code in text form.
    EXPECT_EQ(c.Field(u"CowId"_s).Text(), u"T1"_s);
    c.Append();
    EXPECT_THROW(c.Field(u"CowId"_s).SetInteger(10002), EDatabaseError);
    // 99.95 would display as 100,0 with one decimal. It is refused while 99.9 on the next line is
    // accepted, so the limit lies between them.
    EXPECT_THROW(c.Field(u"Yield"_s).SetFloat(99.95), EDatabaseError);
    c.Field(u"Yield"_s).SetFloat(99.9);

    auto t = std::make_shared<TTable>(u"k"_s);
    // No limits are set here: the type brings its own range, -32768 to 32767, and its lowest value
    // is accepted below.
    t->AddField(u"IDBONR"_s, TFieldType::SmallInt);
    TCursor k(t);
    k.Append();
    EXPECT_THROW(k.Field(u"IDBONR"_s).SetInteger(40000), EDatabaseError);
    k.Field(u"IDBONR"_s).SetInteger(-32768);
}

TEST(Field, RequiredIsCheckedAtPostAndTheRowStaysOpen)
{
    auto list = MakeMilkingList();
    TCursor c(list);
    c.Append();
    c.Field(u"Notes"_s).SetString(u"utan ko"_s);
    try {
        c.Post();
        FAIL() << "posted without CowId";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), u"Fältet 'Löpnr' måste ha ett värde."_s);
    }
    // The failed post keeps both the state and the typed values, so the user can fill in what is
    // missing and post again. The open row is not counted in the table yet.
    EXPECT_EQ(c.State(), TDataSetState::Insert);
    EXPECT_EQ(c.Field(u"Notes"_s).AsString(), u"utan ko"_s);
    EXPECT_EQ(list->RecordCount(), 0);
    c.Field(u"CowId"_s).SetInteger(5);
    c.Post();
    EXPECT_EQ(list->RecordCount(), 1);
    EXPECT_EQ(c.State(), TDataSetState::Browse);

    // The same for an edit: the old values stay stored until a post succeeds.
    c.Edit();
    // Clearing a required field is allowed while the row is open; the check waits for Post.
    c.Field(u"CowId"_s).Clear();
    EXPECT_THROW(c.Post(), EDatabaseError);
    EXPECT_EQ(c.State(), TDataSetState::Edit);
    // A second cursor reads the stored row, not the edit buffer of the first, and so still finds
    // 5.
    TCursor other(list);
    EXPECT_EQ(other.Value(u"CowId"_s), Int(5));
    c.Cancel();
    EXPECT_EQ(c.Value(u"CowId"_s), Int(5));
}

TEST(Field, ReadOnlyRefusesWritesUnlessLiftedForOneWriteOrForAWorkCursor)
{
    auto list = MakeMilkingList();
    // Set on the table's field, so it holds for cursors on this table unless they lift it.
    list->FieldByName(u"Yield"_s).SetReadOnly(true);
    TCursor c(list);
    c.Append();
    c.Field(u"CowId"_s).SetInteger(1);
    try {
        c.Field(u"Yield"_s).SetFloat(12.0);
        FAIL() << "read-only field written";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), u"Fältet 'Avk' kan inte ändras."_s);
    }
    c.Field(u"Yield"_s).ForceValue(Num(12.0));
    EXPECT_THROW(c.Field(u"Yield"_s).ForceValue(Num(120.0)), EDatabaseError); // the range still applies
    c.Post();
    TCursor work(list);
    // Lifts the check for this cursor. Its ordinary setters can then write the field, with no
    // ForceValue at each place.
    work.SetReadOnlyChecks(false);
    work.Edit();
    work.Field(u"Yield"_s).SetFloat(13.0);
    work.Post();
    EXPECT_EQ(c.Value(u"Yield"_s), Num(13.0));
}

TEST(Field, TextHooksAndDefaultTextsInTheLocale)
{
    auto list = MakeMilkingList();
    // Codes show their texts and take a typed code with its text.
    list->FieldByName(u"Code1"_s)
        .SetGetTextHook([](const TValue& v, const TRecord&, bool display) {
            if (v.IsNull())
                return QString();
            return display && v.Raw() == 2 ? u"2 Sinläggning"_s : QString::number(v.Raw());
        })
        .SetSetTextHook([](TFieldRef& field, const QString& text) {
            // Takes what stands before the first space, so a bare 2 and the full text 2
            // Sinläggning give the same code.
            const QString code = text.section(u' ', 0, 0);
            if (code != u"2"_s && code != u"4"_s && !text.isEmpty())
                throw EDatabaseError(u"Okänd kod"_s);
            // Stores through SetValue, because SetText is the call that led into this hook. An
            // empty text clears the field.
            field.SetValue(text.isEmpty() ? TValue() : Int(code.toInt()));
        });
    TCursor c(list);
    c.Append();
    c.Field(u"CowId"_s).SetText(u"12"_s);
    c.Field(u"Code1"_s).SetText(u"2 Sinläggning"_s);
    // The refused code leaves the earlier 2 in the field, as the checks after the post show.
    EXPECT_THROW(c.Field(u"Code1"_s).SetText(u"7"_s), EDatabaseError);
    c.Field(u"Yield"_s).SetText(u"12,25"_s);
    c.Field(u"Duration"_s).SetText(u"0:05:30"_s);
    c.Field(u"StartDate"_s).SetText(u"2024-03-15"_s);
    c.Field(u"Notes"_s).SetText(u""_s);
    EXPECT_THROW(c.Field(u"Position"_s).SetText(u"abc"_s), EDatabaseError);
    c.Post();
    EXPECT_EQ(c.Field(u"Code1"_s).DisplayText(), u"2 Sinläggning"_s);
    EXPECT_EQ(c.Field(u"Code1"_s).Text(), u"2"_s);
    EXPECT_EQ(c.Field(u"Yield"_s).DisplayText(), u"12,3"_s);
    // The display rounds to one decimal, but the text for editing keeps the full value; otherwise
    // opening and leaving a cell could change 12,25 to 12,3.
    EXPECT_EQ(c.Field(u"Yield"_s).Text(), u"12,25"_s);
    EXPECT_EQ(c.Field(u"Duration"_s).DisplayText(), u"05:30"_s);
    EXPECT_EQ(c.Field(u"StartDate"_s).DisplayText(), u"2024-03-15"_s);
    EXPECT_TRUE(c.Field(u"Notes"_s).IsNull()); // an empty text typed is no value
    EXPECT_EQ(c.Field(u"Empty"_s).DisplayText(), QString());
}

TEST(Field, CalculatedFieldIsComputedFromTheRowAndCannotBeAssigned)
{
    auto milkings = MakeMilkings();
    TCursor c(milkings);
    // Across the last Sunday of March the wall-clock interval is what it says.
    AddRow(c,
           {{u"CowId"_s, Int(7)},
            {u"PrevMilkingDateTime"_s, Stamp(2024, 3, 30, 22, 0)},
            {u"MilkingDateTime"_s, Stamp(2024, 3, 31, 8, 30)}});
    // From 22:00 to 08:30 is 10.5 hours. The result is in hours, not in days as AsFloat gives for
    // a time.
    EXPECT_DOUBLE_EQ(c.Field(u"TimeBetweenMilkings"_s).AsFloat(), 10.5);
    EXPECT_EQ(c.Field(u"TimeBetweenMilkings"_s).DisplayText(), u"10,5"_s);
    c.Edit();
    // 02:15 is skipped by clocks that change to summer time that night. Built as UTC it is an
    // ordinary time, 6.25 hours before 08:30.
    c.Field(u"PrevMilkingDateTime"_s).SetDateTime(QDateTime(QDate(2024, 3, 31), QTime(2, 15), Qt::UTC));
    EXPECT_DOUBLE_EQ(c.Field(u"TimeBetweenMilkings"_s).AsFloat(), 6.25); // from the edit buffer
    EXPECT_THROW(c.Field(u"TimeBetweenMilkings"_s).SetFloat(1), EDatabaseError);
    c.Field(u"PrevMilkingDateTime"_s).Clear();
    c.Post();
    // With one end of the interval missing the result is null, not zero.
    EXPECT_TRUE(c.Field(u"TimeBetweenMilkings"_s).IsNull());
    // A calculated field is refused as a sort key.
    EXPECT_THROW(c.SetIndexFieldNames(u"TimeBetweenMilkings"_s), EDatabaseError);
}

TEST(Table, NewRecordHookGivesDefaultsAndAnUntouchedNewRowIsDropped)
{
    auto list = MakeMilkingList();
    list->SetNewRecordHook([](TCursor& row) {
        TCursor last(row.TablePtr()); // a private cursor: the list's own position does not move
        // In this order the last row holds the highest number. The row being created is not in the
        // table yet, so it does not count itself, and an empty table gives 1.
        last.SetIndexFieldNames(u"LastId"_s);
        last.Last();
        row.Field(u"LastId"_s).SetInteger(last.IsEmpty() ? 1 : last.Value(u"LastId"_s).AsInteger() + 1);
        row.Field(u"Empty"_s).SetBoolean(false);
    });
    TCursor c(list);
    AddRow(c, {{u"CowId"_s, Int(3)}});
    AddRow(c, {{u"CowId"_s, Int(4)}});
    EXPECT_EQ(Column(c, u"LastId"_s), (std::vector<qint64>{1, 2}));
    c.Last();
    c.Delete();
    AddRow(c, {{u"CowId"_s, Int(5)}});
    EXPECT_EQ(Column(c, u"LastId"_s), (std::vector<qint64>{1, 2})); // the highest number is used again
    EXPECT_EQ(c.Value(u"Empty"_s), Flag(false));

    c.Append(); // nothing assigned: leaving the row drops it
    // The hook has already filled in two fields, yet the row still counts as untouched: defaults
    // set by the hook are not assignments by the user.
    EXPECT_EQ(c.Value(u"LastId"_s), Int(3));
    c.First();
    EXPECT_EQ(list->RecordCount(), 2);
    c.Append();
    c.Field(u"CowId"_s).SetInteger(9);
    c.First(); // something assigned: leaving the row posts it
    EXPECT_EQ(list->RecordCount(), 3);
}

TEST(Table, RefusesBadDefinitions)
{
    auto t = std::make_shared<TTable>(u"t"_s);
    t->AddField(u"CowId"_s, TFieldType::Integer);
    EXPECT_THROW(t->AddField(u"cowid"_s, TFieldType::Integer), EDatabaseError); // names ignore letter case
    EXPECT_THROW(t->AddField(u"Two words"_s, TFieldType::Integer), EDatabaseError);
    // One unknown name among the index fields is enough to refuse the whole index.
    EXPECT_THROW(t->AddIndex({u"X"_s, u"CowId;Nothing"_s}), EDatabaseError);
    // FindField gives the position of the field, so 0 means the first field and not a failed
    // search.
    EXPECT_EQ(t->FindField(u"COWID"_s), 0);
    TCursor c(t);
    AddRow(c, {{u"CowId"_s, Int(1)}});
    // The table now holds a row, and its set of fields can no longer grow.
    EXPECT_THROW(t->AddField(u"Later"_s, TFieldType::Integer), EDatabaseError);
    EXPECT_THROW(c.Field(u"CowId"_s).SetInteger(2), EDatabaseError); // not in edit state
    EXPECT_THROW(c.Field(u"Missing"_s), EDatabaseError);
    TCursor detached; // a cursor without a table until CloneCursor gives it one
    // A detached cursor reads as being at its end, so a loop that runs until Eof stops at once,
    // while a write throws.
    EXPECT_TRUE(detached.Eof());
    EXPECT_THROW(detached.Append(), EDatabaseError);
    detached.CloneCursor(c, true);
    EXPECT_EQ(detached.RecordCount(), 1);
}
