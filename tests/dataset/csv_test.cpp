// CSV: the value forms, RFC 4180 quoting, writing a cursor's rows and appending rows with the
// table's defaults and field checks.
#include "dataset/csv.h"
#include "dataset/database_error.h"
#include "support/qt_print.h"
#include "test_tables.h"

#include <gtest/gtest.h>

// Runs each case in both directions, so a text form must match exactly and also lose nothing when
// read back.
TEST(Csv, ValueFormsReadBackToTheSameValue)
{
    struct TCase
    {
        TValue value;
        TFieldType type;
        const char* text;
    };
    // An empty value and an empty text stand for each other. Floats use as many digits as reading
    // back needs: 12.3 stays short, while 0.1 + 0.2 takes 17 digits. Milliseconds appear only when
    // they are not zero, as in 06:05:00 against 06:05:00.120.
    const TCase cases[] = {
        {TValue(), TFieldType::Integer, ""},
        {Int(-42), TFieldType::Integer, "-42"},
        {Num(12.3), TFieldType::Float, "12.3"},
        {Num(24.85), TFieldType::Float, "24.85"},
        {Num(0.1 + 0.2), TFieldType::Float, "0.30000000000000004"},
        {Num(100000), TFieldType::Float, "100000"},
        {Num(1e-7), TFieldType::Float, "1e-07"},
        {Day(2024, 3, 15), TFieldType::Date, "2024-03-15"},
        {Clock(6, 5, 0), TFieldType::Time, "06:05:00"},
        {Clock(6, 5, 0, 120), TFieldType::Time, "06:05:00.120"},
        {Stamp(2024, 3, 15, 18, 30, 1), TFieldType::DateTime, "2024-03-15 18:30:01"},
        {Flag(true), TFieldType::Boolean, "1"},
        {Flag(false), TFieldType::Boolean, "0"},
        {Txt(u" as is, \"quoted\" "_s), TFieldType::Text, " as is, \"quoted\" "},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(Csv::FormatValue(c.value), QString::fromUtf8(c.text));
        // The type has to be passed in because the text alone is ambiguous: "1" can be an Integer
        // or a Boolean.
        EXPECT_EQ(Csv::ParseValue(QString::fromUtf8(c.text), c.type), c.value) << c.text;
    }
    EXPECT_EQ(Csv::ParseValue(u"2024-03-15 18:30:01.500"_s, TFieldType::DateTime),
              TValue::FromDateTime(QDate(2024, 3, 15), QTime(18, 30, 1, 500)));
    // Forms that must be refused rather than half read: a decimal comma, a day-first date, a time
    // without padded digits, a word for a Boolean, and a number with trailing text.
    for (const auto& [text, type] : std::vector<std::pair<QString, TFieldType>>{{u"12,3"_s, TFieldType::Float},
                                                                                {u"15/03/2024"_s, TFieldType::Date},
                                                                                {u"6:5"_s, TFieldType::Time},
                                                                                {u"ja"_s, TFieldType::Boolean},
                                                                                {u"1x"_s, TFieldType::Integer}}) {
        EXPECT_THROW(Csv::ParseValue(text, type), EDatabaseError) << text.toStdString();
    }
}

TEST(Csv, QuotesCellsAndParsesRecordsAcrossLineBreaks)
{
    // A comma, a quote or a line break makes a cell quoted, and inner quotes are doubled. The
    // empty last cell shows only as the trailing comma.
    EXPECT_EQ(Csv::Line({u"a"_s, u"b,c"_s, u"say \"hi\""_s, u"two\nlines"_s, u""_s}),
              u"a,\"b,c\",\"say \"\"hi\"\"\",\"two\nlines\","_s);
    // Mixes the awkward cases: a leading byte order mark that must not stick to the name CowId,
    // both CRLF and LF as record ends, a CRLF inside quotes that must be kept, and a last record
    // without a line end.
    const QString text = QChar(0xFEFF) + u"CowId,Notes\r\n12,\"Kalvade, \"\"sent\"\"\r\nrad två\"\r\n13,\n,x"_s;
    const QList<QStringList> records = Csv::Parse(text);
    ASSERT_EQ(records.size(), 4);
    EXPECT_EQ(records[0], (QStringList{u"CowId"_s, u"Notes"_s}));
    EXPECT_EQ(records[1], (QStringList{u"12"_s, u"Kalvade, \"sent\"\r\nrad två"_s}));
    EXPECT_EQ(records[2], (QStringList{u"13"_s, u""_s}));
    EXPECT_EQ(records[3], (QStringList{u""_s, u"x"_s}));
    try {
        Csv::Parse(u"a,b\n1,\"open\n2,3\n"_s);
        FAIL() << "parsed";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), u"CSV line 2: unterminated quoted cell"_s);
    }
    // After a closing quote only a separator or a record end may follow; the y is an error.
    EXPECT_THROW(Csv::Parse(u"a\n\"x\"y\n"_s), EDatabaseError);
}

TEST(Csv, WritesTheRowsOfACursorInItsOrder)
{
    TCursor c(MakeMilkingList());
    AddRow(c,
           {{u"CowId"_s, Int(12)}, {u"LastId"_s, Int(2)}, {u"Yield"_s, Num(12.25)}, {u"Notes"_s, Txt(u"a, \"b\""_s)}});
    AddRow(c,
           {{u"CowId"_s, Int(3)},
            {u"LastId"_s, Int(1)},
            {u"StartDate"_s, Day(2024, 3, 15)},
            {u"Duration"_s, Clock(0, 7, 30)},
            {u"Empty"_s, Flag(true)}});
    // Cow 12 was entered first but has LastId 2, so this order puts cow 3 on top and shows that
    // Write follows the cursor, not the entry order.
    c.SetIndexFieldNames(u"LastId"_s);
    // Field names match regardless of case, and the header takes the table's spelling: "lastid" is
    // written as LastId.
    EXPECT_EQ(
        Csv::Write(c, {u"lastid"_s, u"CowId"_s, u"StartDate"_s, u"Duration"_s, u"Yield"_s, u"Notes"_s, u"Empty"_s}),
        u"LastId,CowId,StartDate,Duration,Yield,Notes,Empty\n"
        u"1,3,2024-03-15,00:07:30,,,1\n"
        u"2,12,,,12.25,\"a, \"\"b\"\"\",\n"_s);
    const QString all = Csv::Write(c);
    EXPECT_TRUE(all.startsWith(
        u"CowId,StartDate,StartTime,Duration,MilkingUnit,Position,Yield,AverageYield,BarCode,Code1,Code2,Notes,LastId,Empty\n"_s));
    // One line end for the header and one for each of the two rows.
    EXPECT_EQ(all.count(u'\n'), 3);
}

TEST(Csv, AppendsRowsWithDefaultsAndFieldChecksNamingTheRow)
{
    auto list = MakeMilkingList();
    // Fills the fields that the CSV does not name. LastId becomes the row count plus one, so the
    // two appended rows get 1 and 2.
    list->SetNewRecordHook([](TCursor& row) {
        row.Field(u"LastId"_s).SetInteger(row.Table().RecordCount() + 1);
        row.Field(u"Empty"_s).SetBoolean(false);
    });
    TCursor c(list);
    // The columns are in another order than the table's and "cowid" differs in case, so cells must
    // be assigned by header name. The second row leaves Notes and Yield empty.
    const QString text = u"Notes,cowid,Yield\n\"x, y\",12,12.3\n,7,\n"_s;
    EXPECT_EQ(Csv::Append(c, text), 2);
    c.SetIndexFieldNames(u"LastId"_s);
    EXPECT_EQ(Csv::Write(c, {u"LastId"_s, u"CowId"_s, u"Yield"_s, u"Notes"_s, u"Empty"_s}),
              u"LastId,CowId,Yield,Notes,Empty\n1,12,12.3,\"x, y\",0\n2,7,,,0\n"_s);

    // A refused value names its record; the rows before it stay, the faulty one is not added.
    try {
        Csv::Append(c, u"CowId,Yield\n5,1\n10001,2\n6,3\n"_s);
        FAIL() << "appended";
    } catch (const EDatabaseError& e) {
        // Rows are counted from 1 after the header, so 10001 stands in row 2. Row 1 is already
        // posted, which makes three rows in the table, and the row of cow 6 is never reached.
        EXPECT_EQ(e.Message(),
                  u"row 2: 10001 är inte ett giltigt värde för fältet 'Löpnr'. Tillåtna värden är 1 till 9999."_s);
    }
    EXPECT_EQ(list->RecordCount(), 3);
    // The faulty row must not stay open in the cursor; otherwise later calls would start in the
    // middle of an insert.
    EXPECT_EQ(c.State(), TDataSetState::Browse);

    // The caller's assignment may allow what the list allows: the tank samples.
    const Csv::TAssign tankSamples = [](const TFieldRef& field, const TValue& value) {
        if (field.Name() == u"CowId"_s && (value == Int(10001) || value == Int(10002))) {
            // The raised maximum has to be in scope while ForceValue assigns the value. Only 10001
            // and 10002 take this branch; 10003 goes through the plain assignment and is refused.
            TRaisedMaximum raise(field.Def(), value.AsFloat());
            field.ForceValue(value);
        } else {
            field.ForceValue(value);
        }
    };
    EXPECT_EQ(Csv::Append(c, u"CowId\n10001\n"_s, tankSamples), 1);
    EXPECT_THROW(Csv::Append(c, u"CowId\n10003\n"_s, tankSamples), EDatabaseError);

    // Header faults are reported without a row number, faults in the data with one. The last case
    // has no CowId column at all, so the required field is found empty.
    for (const auto& [bad, message] : std::vector<std::pair<QString, QString>>{
             {u"CowId,Colour\n1,red\n"_s, u"The CSV header names the unknown field \"Colour\"."_s},
             {u"CowId,cowid\n1,1\n"_s, u"The CSV header names the field \"cowid\" twice."_s},
             {u"CowId,Yield\n1\n"_s, u"row 1: 1 cells where the header has 2"_s},
             {u"CowId,StartDate\n1,15/03/2024\n"_s, u"row 1: \"15/03/2024\" is not a valid Date value"_s},
             {u"Yield\n3\n"_s, u"row 1: Fältet 'Löpnr' måste ha ett värde."_s}}) {
        try {
            Csv::Append(c, bad);
            ADD_FAILURE() << "appended " << bad.toStdString();
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message(), message);
        }
    }
    // The three earlier rows plus the tank sample 10001; neither 10003 nor the five bad texts
    // added one.
    EXPECT_EQ(list->RecordCount(), 4);
}
