// Data packets: an exact round trip of every type, hidden fields, nulls and empty texts; files of
// other definitions; damaged and foreign files refused with the table left empty.
#include "dataset/cursor.h"
#include "dataset/data_packet.h"
#include "dataset/database_error.h"
#include "support/qt_print.h"
#include "support/test_env.h"
#include "test_tables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Saves tables as XML packets, loads them back and compares stored values, field definitions and
// indexes with what went in. A generated table with awkward values goes through a full save and
// load, while prepared files drive loads into the milking list's own definitions, loads into a
// table without fields, and refusals. The helpers work in order: the definitions are built, Fill
// enters rows by field position, and Contents reads them back for ExpectSameRows. Field order in
// the table and value order in the rows must therefore stay in step.
QString Fixture(const char* name)
{
    return QStringLiteral(DRAVIK_DATASET_TEST_DATA "/") + QString::fromLatin1(name);
}

// The calculated field comes last, so positions 0 to 8 are the stored fields both here and in a
// table built from the packet. EveryTypeRows lists its values in this order; a new stored field
// needs a value there and changes the count of 9 in the round trip test.
std::shared_ptr<TTable> MakeEveryType()
{
    auto t = std::make_shared<TTable>(u"every"_s);
    // The rows use both ends of this range, -5 and 2147483647, so narrowing it would put the test
    // data outside the limits.
    t->AddField(u"I"_s, TFieldType::Integer).SetRequired(true).SetRange(-5, 2147483647.0).SetDisplayLabel(u"Heltal"_s);
    t->AddField(u"S"_s, TFieldType::SmallInt).SetAlignment(TAlignment::Center);
    t->AddField(u"F"_s, TFieldType::Float).SetDisplayFormat(u"#0.0"_s).SetDisplayWidth(7);
    t->AddField(u"D"_s, TFieldType::Date);
    t->AddField(u"T"_s, TFieldType::Time).SetDisplayFormat(u"nn:ss"_s);
    t->AddField(u"DT"_s, TFieldType::DateTime);
    t->AddField(u"Txt"_s, TFieldType::Text, 255);
    t->AddField(u"Wide"_s, TFieldType::Text, 16).SetWide(true).SetReadOnly(true);
    t->AddField(u"B"_s, TFieldType::Boolean).SetVisible(false);
    t->AddCalculatedField(u"Twice"_s, TFieldType::Float, [](const TRecord& r) {
        return r.IsNull(0) ? TValue() : TValue::FromFloat(2.0 * static_cast<double>(r.Value(0).Raw()));
    });
    t->AddIndex({u"ByI"_s, u"I"_s, {}, true, false});
    t->AddIndex({u"ByText"_s, u"Txt;D"_s, u"D"_s, false, true});
    return t;
}

// Holds values that a text format easily loses: 0.1 + 0.2 needs 17 significant digits, 5e-324 is
// the smallest positive double, and U+0001, U+FFFE and a lone surrogate are not legal XML
// characters. Line breaks, tabs and outer spaces must survive too. In Central European time 02:30
// is skipped on 2024-03-31 and comes twice on 2024-10-27, so a detour through local time could
// shift those stamps. An empty text in the first row and nulls in the last two keep these cases
// apart.
std::vector<std::vector<TValue>> EveryTypeRows()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    return {
        {Int(1), Int(-32768), Num(0.1 + 0.2), Day(2024, 3, 31), Clock(0, 0), Stamp(2024, 3, 31, 2, 30, 0), Txt(u""_s),
         Txt(u"åäö ÅÄÖ"_s), Flag(false)},
        {Int(2), Int(32767), Num(-0.0), Day(1899, 12, 30), Clock(23, 59, 59, 999),
         TValue::FromDateTime(QDate(1899, 12, 31), QTime(0, 0, 0, 1)), Txt(u"a\"b<c>&d'e  "_s), Txt(u"🐄 ko"_s),
         Flag(true)},
        {Int(2147483647), Int(0), Num(1e300), Day(9999, 12, 31), Clock(6, 30, 1, 250), Stamp(2000, 2, 29, 23, 59, 59),
         Txt(u"rad 1\nrad 2\r\nrad 3\tflik"_s), Txt(u"  x  "_s), Flag(false)},
        {Int(-5), Int(7), Num(5e-324), Day(2024, 2, 29), Clock(12, 0), Stamp(2024, 10, 27, 2, 30),
         Txt(QString(u"styr\x01tecken\x1f"_s) + QChar(0xFFFE)), Txt(QString(QChar(0xD83D))),
         Flag(true)}, // a lone surrogate half
        {Int(3), Int(1), Num(nan), TValue(), TValue(), TValue(), TValue(), TValue(), TValue()},
        {Int(4), TValue(), Num(-inf), TValue(), TValue(), TValue(), Txt(u"24,85"_s), TValue(), TValue()},
    };
}

// Values go to fields by position, so a row may be shorter than the table but not longer. A short
// row such as {Int(99)} sets only the first field and leaves the rest as Append made them.
void Fill(const std::shared_ptr<TTable>& table, const std::vector<std::vector<TValue>>& rows)
{
    TCursor c(table);
    // The rows also set Wide, which is a read-only field.
    c.SetReadOnlyChecks(false);
    for (const auto& row : rows) {
        c.Append();
        for (std::size_t i = 0; i < row.size(); ++i)
            c.Field(static_cast<int>(i)).SetValue(row[i]);
        c.Post();
    }
}

// Every stored value of every row, in entry order.
std::vector<std::vector<TValue>> Contents(const std::shared_ptr<TTable>& table)
{
    std::vector<std::vector<TValue>> rows;
    table->ForEachRecord([&](const TRecord& r) {
        std::vector<TValue> row;
        // Calculated fields are skipped, so a table with Twice and one without it both give nine
        // values a row and can be compared directly.
        for (int i = 0; i < table->FieldCount(); ++i) {
            if (!table->Field(i).IsCalculated())
                row.push_back(r.Stored(i));
        }
        rows.push_back(row);
    });
    return rows;
}

// The ASSERT checks leave only this helper, not the calling test, which goes on after a size
// mismatch.
void ExpectSameRows(const std::vector<std::vector<TValue>>& actual, const std::vector<std::vector<TValue>>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t r = 0; r < expected.size(); ++r) {
        // The width is checked first because the loop below indexes both rows with the same f.
        ASSERT_EQ(actual[r].size(), expected[r].size());
        for (std::size_t f = 0; f < expected[r].size(); ++f) {
            const TValue& a = actual[r][f];
            const TValue& e = expected[r][f];
            // The row with a NaN passes only if TValue counts two NaNs as equal, which plain
            // double comparison does not.
            EXPECT_TRUE(a == e) << "row " << r << " field " << f << ": " << a.AsText().toStdString() << " <> "
                                << e.AsText().toStdString();
            // Zero and minus zero compare equal as doubles, so a lost sign of -0.0 would pass the
            // check above; the sign bit is compared separately.
            if (e.Kind() == TValue::TKind::Float && e.RawFloat() == 0.0) {
                EXPECT_EQ(std::signbit(a.RawFloat()), std::signbit(e.RawFloat())) << "row " << r;
            }
        }
    }
}

} // namespace

TEST(DataPacket, RoundTripKeepsEveryValueExactly)
{
    TTestEnvironment env;
    const QString file = env.Root() + u"/every.xml"_s;
    auto original = MakeEveryType();
    Fill(original, EveryTypeRows());
    DataPacket::Save(*original, file);

    const QByteArray bytes = TTestEnvironment::ReadFile(file);
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_TRUE(bytes.contains("åäö ÅÄÖ")); // UTF-8, not escaped
    EXPECT_FALSE(bytes.contains("Twice"));  // calculated fields are not data

    // Into the same definitions (hooks and all): the values by field name.
    auto sameDefinitions = MakeEveryType();
    Fill(sameDefinitions, {{Int(99)}}); // replaced by the file's rows
    DataPacket::Load(*sameDefinitions, file);
    ExpectSameRows(Contents(sameDefinitions), EveryTypeRows());
    TCursor c(sameDefinitions);
    // Ordered by I, the last row is the one with 2147483647. Its doubled value shows that the
    // table's own calculation still works on loaded rows.
    c.SetIndexName(u"ByI"_s);
    c.Last();
    EXPECT_DOUBLE_EQ(c.Field(u"Twice"_s).AsFloat(), 4294967294.0);

    // Into a table without fields: the definitions come from the file.
    auto bare = std::make_shared<TTable>();
    DataPacket::Load(*bare, file);
    EXPECT_EQ(bare->Name(), u"every"_s);
    // The original has ten fields, but Twice is not written. It was the last one, so index i means
    // the same field in both tables below.
    ASSERT_EQ(bare->FieldCount(), 9);
    ExpectSameRows(Contents(bare), EveryTypeRows());
    for (int i = 0; i < bare->FieldCount(); ++i) {
        const TField& a = bare->Field(i);
        const TField& e = original->Field(i);
        EXPECT_EQ(a.Name(), e.Name());
        EXPECT_EQ(a.Type(), e.Type());
        EXPECT_EQ(a.Size(), e.Size());
        EXPECT_EQ(a.IsWide(), e.IsWide());
        EXPECT_EQ(a.Required(), e.Required());
        EXPECT_EQ(a.MinValue(), e.MinValue());
        EXPECT_EQ(a.MaxValue(), e.MaxValue());
        EXPECT_EQ(a.DisplayLabel(), e.DisplayLabel());
        EXPECT_EQ(a.DisplayWidth(), e.DisplayWidth());
        EXPECT_EQ(a.DisplayFormat(), e.DisplayFormat());
        EXPECT_EQ(a.Alignment(), e.Alignment());
        EXPECT_EQ(a.Visible(), e.Visible());
        EXPECT_EQ(a.ReadOnly(), e.ReadOnly());
    }
    // A fatal check, since the next lines read element 1.
    ASSERT_EQ(bare->Indexes().size(), 2u);
    EXPECT_EQ(bare->Indexes()[1].descendingFields, u"D"_s);
    EXPECT_TRUE(bare->Indexes()[1].caseInsensitive);
    TCursor b(bare);
    b.Append();
    // The loaded rows already hold a 2 in I, so posting this row breaks the uniqueness of ByI.
    b.Field(u"I"_s).SetInteger(2);
    EXPECT_THROW(b.Post(), EDatabaseError); // the unique index came along

    // An empty table gives a packet without rows that loads as an empty table.
    auto empty = MakeEveryType();
    // Overwrites the packet used above. The target still holds six rows, so a count of 0 shows
    // that loading replaces rows rather than adding to them.
    DataPacket::Save(*empty, file);
    DataPacket::Load(*sameDefinitions, file);
    EXPECT_EQ(sameDefinitions->RecordCount(), 0);
}

TEST(DataPacket, LoadsAFileIntoTheTablesOwnDefinitionsByFieldName)
{
    auto list = MakeMilkingList();
    DataPacket::Load(*list, Fixture("milking_list.xml"));
    TCursor c(list);
    // Fixes the row order that the checks below step through: CowId 12, then 10001, then 7.
    c.SetIndexFieldNames(u"LastId"_s);
    EXPECT_EQ(Column(c, u"CowId"_s), (std::vector<qint64>{12, 10001, 7}));
    c.First();
    EXPECT_EQ(c.Field(u"StartTime"_s).AsTime(), QTime(6, 31, 5));
    EXPECT_EQ(c.Field(u"Duration"_s).DisplayText(), u"07:30"_s);
    EXPECT_TRUE(c.Field(u"Position"_s).IsNull()); // not in the file
    c.Next();
    EXPECT_EQ(c.Field(u"CowId"_s).DisplayText(), u"T1"_s); // the table's own hook
    // AsString alone is not enough to tell an empty text from a null, so IsNull is checked as
    // well; the next row has a real null in the same field.
    EXPECT_FALSE(c.Field(u"Notes"_s).IsNull());
    EXPECT_EQ(c.Field(u"Notes"_s).AsString(), QString());
    c.Next();
    EXPECT_TRUE(c.Field(u"Notes"_s).IsNull());
    EXPECT_EQ(c.Field(u"Yield"_s).DisplayText(), u"24,9"_s);
    EXPECT_EQ(c.Field(u"Empty"_s).Value(), Flag(true));

    // A file whose fields have other types does not fit these definitions.
    try {
        // The list still holds the rows of the first load here, so the later count of 0 shows that
        // a refused file also clears what was there before.
        DataPacket::Load(*list, Fixture("other_field_types.xml"));
        FAIL() << "loaded";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains(u"field \"LastId\" is Text in the file but Integer in the table"_s))
            << e.Message().toStdString();
    }
    EXPECT_EQ(list->RecordCount(), 0);
    // ... but loads as a table of its own.
    auto bare = std::make_shared<TTable>();
    // The same file loads here, so the refusal above came from the clash with the table's types
    // and not from damage to the file.
    DataPacket::Load(*bare, Fixture("other_field_types.xml"));
    EXPECT_EQ(bare->RecordCount(), 3);
}

TEST(DataPacket, DamagedOrForeignFileIsRefusedAndLeavesTheTableEmpty)
{
    struct TCase
    {
        // Name of a file in the test data folder; missing.xml stands for one that cannot be
        // opened.
        const char* file;
        // A part of the message that must occur somewhere in it, read as UTF-8 because of the
        // Swedish letters.
        const char* reason;
    };
    // Line and row numbers here follow the layout of the prepared files, so editing a file can
    // change the expected text. Some faults show only after rows have been read, such as
    // 2024-02-30 in row 3 or 3 rows against an announced 4, and these test that a half-finished
    // load is undone.
    const TCase cases[] = {
        {"damaged_truncated.xml", "line 20: Premature end of document."},
        {"foreign_root.xml", "line 2: not a table data packet"},
        {"damaged_bad_date.xml", "row 3: \"2024-02-30\" is not a valid Date value for field \"StartDate\""},
        {"damaged_unknown_field.xml", "row 3 has a value of the unknown field \"Colour\""},
        {"damaged_row_count.xml", "3 rows where the packet announces 4"},
        {"damaged_duplicate_key.xml",
         "Det finns redan en rad med samma värden i LastId;MilkingUnit;Position;CowId (index 'Primary')."},
        {"damaged_not_xml.xml", "line 1: "},
        {"missing.xml", "No such file or directory"},
    };
    for (const TCase& c : cases) {
        // Each case starts with a fresh list of three rows and a cursor on the last one, so the
        // emptiness checked afterwards is the work of the failed load.
        auto list = MakeMilkingList();
        DataPacket::Load(*list, Fixture("milking_list.xml"));
        TCursor cursor(list);
        cursor.Last();
        ASSERT_EQ(list->RecordCount(), 3);
        try {
            DataPacket::Load(*list, Fixture(c.file));
            // Unlike FAIL, this does not return, so the remaining cases still run.
            ADD_FAILURE() << "loaded " << c.file;
        } catch (const EDatabaseError& e) {
            const QString expected = u"The data packet \"%1\" cannot be read: "_s.arg(Fixture(c.file));
            EXPECT_TRUE(e.Message().startsWith(expected)) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.reason)))
                << c.file << ": " << e.Message().toStdString();
        }
        EXPECT_EQ(list->RecordCount(), 0) << c.file;
        // This cursor was opened before the failed load and must notice that its rows are gone.
        EXPECT_TRUE(cursor.IsEmpty()) << c.file;
        EXPECT_EQ(list->FieldCount(), 14) << c.file; // the table's own definitions stay

        // A table that was to take the file's definitions is left without any.
        auto bare = std::make_shared<TTable>();
        // Where the fault lies in a row, the field definitions have already been read from the
        // file, and they must be dropped again as well.
        EXPECT_THROW(DataPacket::Load(*bare, Fixture(c.file)), EDatabaseError) << c.file;
        EXPECT_EQ(bare->FieldCount(), 0) << c.file;
        EXPECT_EQ(bare->RecordCount(), 0) << c.file;
    }
}

TEST(DataPacket, SaveThatCannotWriteRaisesAndKeepsTheOldFile)
{
    TTestEnvironment env;
    auto list = MakeMilkingList();
    DataPacket::Load(*list, Fixture("milking_list.xml"));
    // Save is expected to raise an error here rather than create the folders.
    const QString missingFolder = env.Root() + u"/no/such/folder/data.xml"_s;
    try {
        DataPacket::Save(*list, missingFolder);
        FAIL() << "saved";
    } catch (const EDatabaseError& e) {
        // Only the start is compared; the reason that follows the path is left open.
        EXPECT_TRUE(e.Message().startsWith(u"Cannot write the data packet \"%1\": "_s.arg(missingFolder)))
            << e.Message().toStdString();
    }
    // A folder where the file should be: the save fails and the folder is untouched.
    const QString file = env.Root() + u"/data.xml"_s;
    // Creates data.xml itself as a folder with a subfolder in it. As it is not empty, it cannot
    // simply be replaced by a file of that name.
    ASSERT_TRUE(QDir().mkpath(file + u"/kept"_s));
    EXPECT_THROW(DataPacket::Save(*list, file), EDatabaseError);
    EXPECT_TRUE(QFileInfo(file + u"/kept"_s).isDir());
}
