// Tests of TTestMilking (register/milking_tables.h): the tables of one test milking.

#include "dataset/data_packet.h"
#include "dataset/database_error.h"
#include "dataset/table.h"
#include "list_rows.h"
#include "platform/clock.h"
#include "register/milking_tables.h"
#include "support/qt_print.h"
#include "support/scripted_user_port.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// GoogleTest builds a new fixture object for each test, so each one starts with an empty list
// whose numbering begins at 1. Members are constructed in the order they stand here: env, which
// owns the data folder, exists before tm and is destroyed after it. Keep that order.
class TestMilking : public ::testing::Test
{
protected:
    // Joins the name to the data folder of env. The save and load calls of TTestMilking use the
    // same folder, so a test can plant, damage or read back the very file the class works on.
    QString DataPath(const QString& name) const { return QDir(env.DataFolder()).filePath(name); }

    TTestEnvironment env;
    TTestMilking tm;
};

// The warning of a damaged start file set aside at the fixed clock of DamagedFiles.
QString DamagedMessage(const QString& path)
{
    // QString::arg replaces each occurrence of the lowest-numbered marker, so the one argument
    // fills both %1, the file's own name and the name it is set aside under. The suffix is the
    // fixed time 2024-03-15 12:00:00.
    return u"Filen \"%1\" är skadad och kunde inte läsas.\rDen har sparats undan som \"%1.damaged-20240315-120000\"."_s
        .arg(QDir::toNativeSeparators(path));
}

// A fixed clock, so that the name a damaged file is set aside under is known.
class DamagedFiles : public TestMilking
{
protected:
    // The base class is built first, so env and tm are already constructed when the clock is
    // fixed. Only what runs after that, such as a test body, sees this time.
    DamagedFiles() { TClock::SetFixed(QDateTime(QDate(2024, 3, 15), QTime(12, 0))); }
    // The clock is set through static calls and outlives the fixture object. Without the reset,
    // later tests in the same process would still see the fixed time.
    ~DamagedFiles() override { TClock::Reset(); }

    // Takes the place of the user who answers messages. A test announces the message with Expect
    // before making the call that raises it; the expectation holds the text, the kind of dialog,
    // the buttons and the answer.
    TScriptedUserPort port;
};

// Returns the names in field order, so comparing the list checks the order and the number of the
// fields as well as their names.
QStringList FieldNames(const TTable& t)
{
    QStringList names;
    for (int i = 0; i < t.FieldCount(); ++i)
        names.append(t.Field(i).Name());
    return names;
}

} // namespace

// --- Layout of the tables ---------------------------------------------------------------------------

TEST_F(TestMilking, ListFieldsHaveTheListsLayout)
{
    struct TExpected
    {
        const char* name;
        TFieldType type;
        int size;
        const char* label; // own label, "" for none
        int width;         // 0: none set
        const char* format;
        bool visible;
        TAlignment alignment;
    };
    const TAlignment L = TAlignment::Left;
    const TAlignment R = TAlignment::Right;
    // The entries stand in the order of the table's fields and are compared by position, so
    // moving, adding or removing a field in the list means the same change here.
    const TExpected expected[] = {
        {"CowId", TFieldType::Integer, 0, "Löpnr", 4, "", true, R},
        {"StartDate", TFieldType::Date, 0, "Startdatum", 9, "", true, L},
        {"StartTime", TFieldType::Time, 0, "Starttid", 8, "", true, L},
        {"Duration", TFieldType::Time, 0, "Tid", 5, "nn:ss", true, L},
        {"MilkingUnit", TFieldType::Float, 0, "Enhet", 5, "", true, R},
        {"Rack", TFieldType::Integer, 0, "Kassett", 6, "", true, R},
        {"Position", TFieldType::Integer, 0, "Position", 6, "", true, R},
        {"Yield", TFieldType::Float, 0, "Avk", 5, "#0.0", true, R},
        {"AverageYield", TFieldType::Float, 0, "Avk 24 t", 7, "#0.0", true, R},
        {"MilkingStatus", TFieldType::Integer, 0, "Status", 5, "", true, R},
        {"Milkings", TFieldType::Integer, 0, "Mjölkn", 6, "", true, R},
        {"BarCode", TFieldType::Integer, 0, "Streckkod", 9, "", true, L},
        {"Code1", TFieldType::Integer, 0, "Div kod 1", 15, "", true, L},
        {"Code1Date", TFieldType::Date, 0, "Datum", 9, "", true, L},
        {"Code2", TFieldType::Integer, 0, "Div kod 2", 15, "", true, L},
        {"Notes", TFieldType::Text, 50, "Information", 20, "", true, L},
        {"LastId", TFieldType::Integer, 0, "", 10, "", false, R},
        {"Info", TFieldType::Text, 255, "", 255, "", false, L},
        {"EndTime", TFieldType::Time, 0, "Sluttid", 6, "", false, L},
        {"TooManyMilkings", TFieldType::Boolean, 0, "", 4, "", false, L},
        {"Reclamed", TFieldType::Boolean, 0, "", 4, "", false, L},
        {"Empty", TFieldType::Boolean, 0, "", 4, "", false, L},
        {"Imported", TFieldType::Boolean, 0, "", 0, "", false, L},
    };
    const TTable& t = tm.cdsData.Table();
    // Must be an ASSERT: the loop below runs to the table's field count and indexes expected with
    // it, so a table with more fields would read past the end of the array.
    ASSERT_EQ(t.FieldCount(), static_cast<int>(std::size(expected)));
    for (int i = 0; i < t.FieldCount(); ++i) {
        const TExpected& e = expected[i];
        const TField& f = t.Field(i);
        SCOPED_TRACE(e.name);
        EXPECT_EQ(f.Name(), QString::fromLatin1(e.name));
        EXPECT_EQ(f.Type(), e.type);
        EXPECT_EQ(f.Size(), e.size);
        EXPECT_EQ(f.OwnDisplayLabel(), QString::fromUtf8(e.label));
        // A width is read only if the field has one of its own; otherwise 0 stands for none.
        // Imported is the one entry that expects this.
        EXPECT_EQ(f.HasOwnDisplayWidth() ? f.DisplayWidth() : 0, e.width);
        EXPECT_EQ(f.DisplayFormat(), QString::fromLatin1(e.format));
        EXPECT_EQ(f.Visible(), e.visible);
        EXPECT_EQ(f.Alignment(), e.alignment);
        // CowId is field 0 and the sole required field. This is what makes a post without CowId
        // fail in CowIdOutsideTheCowRangeIsRefused.
        EXPECT_EQ(f.Required(), i == 0);
    }
    // The range covers ordinary cow numbers. The tank samples 10001 and 10002 lie above it on
    // purpose, which is why they need AssignTankSampleCowId.
    EXPECT_EQ(t.FieldByName(u"CowId"_s).MinValue(), 1.0);
    EXPECT_EQ(t.FieldByName(u"CowId"_s).MaxValue(), 9999.0);
    EXPECT_EQ(t.FieldByName(u"Yield"_s).MaxValue(), 99.9);
    EXPECT_EQ(t.FieldByName(u"AverageYield"_s).MaxValue(), 99.9);

    // The label follows the period of the average, seven days or 24 hours. Switching back must
    // restore the text from the layout above, so the call can be repeated in either direction.
    tm.SetAverageYieldLabel(true);
    EXPECT_EQ(t.FieldByName(u"AverageYield"_s).DisplayLabel(), u"Avk 7 d"_s);
    tm.SetAverageYieldLabel(false);
    EXPECT_EQ(t.FieldByName(u"AverageYield"_s).DisplayLabel(), u"Avk 24 t"_s);
}

TEST_F(TestMilking, ListIndexesAndDefaultOrder)
{
    const TTable& t = tm.cdsData.Table();
    ASSERT_EQ(t.Indexes().size(), 3u);
    const TIndexDef* primary = t.FindIndex(u"Primary"_s);
    ASSERT_NE(primary, nullptr);
    // LastId comes first, so the default order is the order of the row numbers. The other fields
    // decide only between rows that share a LastId.
    EXPECT_EQ(primary->fields, u"LastId;MilkingUnit;Rack;Position;CowId"_s);
    EXPECT_TRUE(primary->unique);
    ASSERT_NE(t.FindIndex(u"CowId"_s), nullptr);
    EXPECT_EQ(t.FindIndex(u"CowId"_s)->fields, u"CowId"_s);
    EXPECT_FALSE(t.FindIndex(u"CowId"_s)->unique);
    ASSERT_NE(t.FindIndex(u"BarCode"_s), nullptr);
    EXPECT_EQ(t.FindIndex(u"BarCode"_s)->fields, u"BarCode"_s);
    EXPECT_EQ(tm.cdsData.IndexName(), u"Primary"_s);

    // Two rows that agree in every field of "Primary" are refused at post.
    AddRow(tm.cdsData, {{"CowId", Int(3)}, {"LastId", Int(7)}});
    // The new row would get a LastId of its own, so 7 is set by hand to force the clash.
    // MilkingUnit, Rack and Position are null in both rows, and the refusal shows that nulls count
    // as equal in the unique key.
    tm.cdsData.Append();
    tm.cdsData.Field(u"CowId"_s).SetInteger(3);
    tm.cdsData.Field(u"LastId"_s).SetInteger(7);
    EXPECT_THROW(tm.cdsData.Post(), EDatabaseError);
    // A refused post does not discard the row. The cursor is still inserting, so the caller has to
    // correct the row or, as here, cancel it.
    EXPECT_EQ(tm.cdsData.State(), TDataSetState::Insert);
    tm.cdsData.Cancel();
}

TEST_F(TestMilking, CompanionTablesHaveTheirFields)
{
    // The two adjacent literals are joined before the split, so the space at the end of the first
    // is needed; without it two names would run together into one.
    EXPECT_EQ(FieldNames(tm.cdsMilkings.Table()),
              u"CowId StartDate StartTime Duration MilkingUnit Rack Position Yield MilkingStatus MilkingDateTime "
              "PrevMilkingDateTime YieldBetweenMilkings TimeBetweenMilkings"_s.split(u' '));
    const TTable& m = tm.cdsMilkings.Table();
    EXPECT_TRUE(m.FieldByName(u"TimeBetweenMilkings"_s).IsCalculated());
    EXPECT_EQ(m.FieldByName(u"MilkingDateTime"_s).DisplayLabel(), u"Start aktuell mjölkning"_s);
    EXPECT_EQ(m.FieldByName(u"PrevMilkingDateTime"_s).DisplayLabel(), u"Start föreg mjölkning"_s);
    EXPECT_EQ(m.FieldByName(u"MilkingStatus"_s).Alignment(), TAlignment::Left);
    EXPECT_EQ(m.FieldByName(u"Yield"_s).MaxValue(), 99.9);

    const TTable& kk = tm.cdsImpKk.Table();
    EXPECT_EQ(FieldNames(kk),
              u"IDBONR DASENKALV LAKTNR KDAVKAST DASINDAT KDDIVMAS KDDIV2 KDUT KDHKAT DAUTG"_s.split(u' '));
    // The types stand in the same order as the names just compared, and the loop pairs them by
    // index. A change to one list has to be made in the other too.
    const TFieldType kkTypes[] = {
        TFieldType::SmallInt, TFieldType::Date,     TFieldType::SmallInt, TFieldType::SmallInt, TFieldType::Date,
        TFieldType::SmallInt, TFieldType::SmallInt, TFieldType::Boolean,  TFieldType::SmallInt, TFieldType::Date};
    for (int i = 0; i < kk.FieldCount(); ++i)
        EXPECT_EQ(kk.Field(i).Type(), kkTypes[i]) << kk.Field(i).Name().toStdString();

    const TTable& up = tm.cdsUpdateKk.Table();
    EXPECT_EQ(FieldNames(up), u"KDTYP IDBONR DASENKALV LAKTNR DASINDAT KDDIVMAS KDAVKAST"_s.split(u' '));
    // KDTYP, the first field, is a full Integer, while the other numbers of this table are
    // SmallInt. Order matters here as well, as the types are matched to the names by position.
    const TFieldType upTypes[] = {TFieldType::Integer, TFieldType::SmallInt, TFieldType::Date,    TFieldType::SmallInt,
                                  TFieldType::Date,    TFieldType::SmallInt, TFieldType::SmallInt};
    for (int i = 0; i < up.FieldCount(); ++i)
        EXPECT_EQ(up.Field(i).Type(), upTypes[i]) << up.Field(i).Name().toStdString();

    EXPECT_EQ(tm.cdsImpMlk.Table().Name(), u"cdsImpMlk"_s);
    EXPECT_EQ(tm.cdsImpSinSj.Table().Name(), u"cdsImpSinSj"_s);
    EXPECT_EQ(tm.cdsImpUtg.Table().Name(), u"cdsImpUtg"_s);
    EXPECT_EQ(tm.cdsImpHull.Table().Name(), u"cdsImpHull"_s);
}

// --- Row identities ---------------------------------------------------------------------------------

TEST_F(TestMilking, NewRowsGetTheNextLastIdAndClearedFlags)
{
    // Asking for the number does not use it up: the append that follows still gets 1.
    EXPECT_EQ(tm.NextLastId(), 1);
    tm.cdsData.Append();
    EXPECT_EQ(tm.cdsData.Value(u"LastId"_s), Int(1));
    // The flags start as false and not as null, so code that reads them on a new row finds a
    // definite value. The fields in the next loop have no default and stay null.
    for (const char* flag : {"Imported", "Empty", "Reclamed", "TooManyMilkings"})
        EXPECT_EQ(tm.cdsData.Value(QString::fromLatin1(flag)), Flag(false)) << flag;
    for (const char* empty : {"CowId", "StartDate", "AverageYield", "BarCode", "Code1", "Notes", "Info"})
        EXPECT_TRUE(tm.cdsData.Value(QString::fromLatin1(empty)).IsNull()) << empty;
    tm.cdsData.Field(u"CowId"_s).SetInteger(40);
    tm.cdsData.Post();

    AddRow(tm.cdsData, {{"CowId", Int(41)}});
    AddRow(tm.cdsData, {{"CowId", Int(42)}});
    EXPECT_EQ(Column(tm.cdsData, "LastId"), (std::vector<qint64>{1, 2, 3}));

    // The current row of the list stays where it is while the next number is read.
    tm.cdsData.First();
    // The highest number is 3, so the next is 4. The check after it shows that the search leaves
    // the cursor on cow 40, which matters because callers may be in the middle of the list.
    EXPECT_EQ(tm.NextLastId(), 4);
    EXPECT_EQ(tm.cdsData.Value(u"CowId"_s), Int(40));

    // Deleting the highest number frees it; deleting a lower one does not.
    tm.cdsData.Last();
    // The last row holds number 3. With 1 and 2 left the next number is 3 again: it is computed as
    // the highest present plus one, not kept in a counter that only grows.
    tm.cdsData.Delete();
    EXPECT_EQ(tm.NextLastId(), 3);
    tm.cdsData.First();
    // Now number 1 goes and only 2 is left. The gap below is not filled: the appended cow 43 gets
    // 3, which gives 2 and 3.
    tm.cdsData.Delete();
    AddRow(tm.cdsData, {{"CowId", Int(43)}});
    EXPECT_EQ(Column(tm.cdsData, "LastId"), (std::vector<qint64>{2, 3}));

    // A number changed through another cursor counts as well.
    TCursor editor;
    // The clone is a second cursor on the same rows, with its own position. Its posts change the
    // list behind the back of tm.cdsData, so a highest number remembered from that cursor's own
    // edits would be out of date.
    editor.CloneCursor(tm.cdsData, true);
    editor.First();
    editor.Edit();
    editor.Field(u"LastId"_s).SetInteger(10);
    editor.Post();
    EXPECT_EQ(tm.NextLastId(), 11);
    // The editor is still on the row it just renumbered. Setting it from 10 back to 2 leaves 3 as
    // the highest number, so the next is 4 and not 11.
    editor.Edit();
    editor.Field(u"LastId"_s).SetInteger(2);
    editor.Post();
    EXPECT_EQ(tm.NextLastId(), 4);

    // Another cursor on the list appends with the same defaults.
    TCursor other;
    other.CloneCursor(tm.cdsData, true);
    // The defaults belong to the shared rows and not to one cursor, so an append through the clone
    // gets number 4 just as one through tm.cdsData would.
    AddRow(other, {{"CowId", Int(44)}});
    other.Last();
    EXPECT_EQ(other.Value(u"LastId"_s), Int(4));
}

TEST_F(TestMilking, CowIdOutsideTheCowRangeIsRefused)
{
    tm.cdsData.Append();
    // The check is made at assignment, before any post, and the refused value is not kept: the
    // field stays null. 10001 and 10002 are refused too, although they are the numbers of the tank
    // samples.
    for (const qint64 refused : {0, -1, 10000, 10001, 10002}) {
        EXPECT_THROW(tm.cdsData.Field(u"CowId"_s).SetInteger(refused), EDatabaseError) << refused;
        EXPECT_TRUE(tm.cdsData.Value(u"CowId"_s).IsNull()) << refused;
    }
    // A row without CowId is refused at post and stays open.
    EXPECT_THROW(tm.cdsData.Post(), EDatabaseError);
    EXPECT_EQ(tm.cdsData.State(), TDataSetState::Insert);
    // Both ends of the range are accepted. The same open row serves for both, since the refused
    // post above left it in insert state.
    for (const qint64 accepted : {1, 9999}) {
        tm.cdsData.Field(u"CowId"_s).SetInteger(accepted);
        EXPECT_EQ(tm.cdsData.Value(u"CowId"_s), Int(accepted));
    }

    // The tank-sample path raises the maximum for one assignment only.
    TField& cowId = tm.cdsData.Table().FieldByName(u"CowId"_s);
    TTestMilking::AssignTankSampleCowId(tm.cdsData, TTestMilking::TankSample2);
    EXPECT_EQ(tm.cdsData.Value(u"CowId"_s), Int(10002));
    EXPECT_EQ(cowId.MaxValue(), 9999.0);
    // 10003 is above even the raised maximum and throws. The maximum must be restored on this path
    // too; otherwise ordinary entry would accept tank-sample numbers from then on.
    EXPECT_THROW(TTestMilking::AssignTankSampleCowId(tm.cdsData, 10003), EDatabaseError);
    EXPECT_EQ(cowId.MaxValue(), 9999.0);
    // The post succeeds with 10002 in the row although the maximum is 9999 again, so the range is
    // not applied a second time when the row is stored.
    tm.cdsData.Post();
    EXPECT_EQ(tm.cdsData.Table().RecordCount(), 1);
}

TEST_F(TestMilking, AThirdTankSampleIsRefused)
{
    // The ordinary cow added next does not affect this number; only the rows with 10001 and 10002
    // count. When both are taken the result is -1, which a caller must test before using it as a
    // CowId.
    EXPECT_EQ(tm.NextTankSampleId(), 10001);
    AddRow(tm.cdsData, {{"CowId", Int(5)}});
    AddRow(tm.cdsData, {{"CowId", Int(tm.NextTankSampleId())}});
    EXPECT_EQ(tm.NextTankSampleId(), 10002);
    AddRow(tm.cdsData, {{"CowId", Int(tm.NextTankSampleId())}});
    EXPECT_EQ(tm.NextTankSampleId(), -1);

    // Removing T1 frees its number again.
    ASSERT_TRUE(tm.cdsData.Locate(u"CowId"_s, {Int(10001)}));
    tm.cdsData.Delete();
    // T2 is still in the list, yet 10001 is offered: this search takes the lowest free number,
    // unlike NextLastId, which goes one above the highest.
    EXPECT_EQ(tm.NextTankSampleId(), 10001);
}

TEST_F(TestMilking, CowIdAndCodesShowTheirTexts)
{
    AddRow(tm.cdsData, {{"CowId", Int(10001)}, {"Code1", Int(44)}});
    AddRow(tm.cdsData, {{"CowId", Int(10002)}, {"Code1", Int(48)}});
    // Code 5 has two texts, chosen by the average yield. Cow 17 has a yield and shows
    // "Produktionsstörning"; cow 18 has none and shows "Får ej mjölkas".
    AddRow(tm.cdsData, {{"CowId", Int(17)}, {"AverageYield", Num(25)}, {"Code1", Int(5)}, {"Code2", Int(4)}});
    AddRow(tm.cdsData, {{"CowId", Int(18)}, {"Code1", Int(5)}, {"Code2", Int(7)}});
    // Puts the rows in the order they were added, because the loop below steps through shown and
    // the list side by side.
    tm.cdsData.SetIndexFieldNames(u"LastId"_s);

    struct TShown
    {
        const char* cow;
        const char* code1;
        const char* code2;
    };
    const TShown shown[] = {
        {"T1", "44 Fett/Prot/Cell", ""},
        {"T2", "48 Fett/Prot/Cell", ""},
        {"17", "5 Produktionsstörning", "4 Amko"},
        {"18", "5 Får ej mjölkas", ""}, // 7 is no code
    };
    tm.cdsData.First();
    for (const TShown& s : shown) {
        SCOPED_TRACE(s.cow);
        EXPECT_EQ(tm.cdsData.Field(u"CowId"_s).DisplayText(), QString::fromLatin1(s.cow));
        EXPECT_EQ(tm.cdsData.Field(u"CowId"_s).Text(), QString::fromLatin1(s.cow));
        EXPECT_EQ(tm.cdsData.Field(u"Code1"_s).DisplayText(), QString::fromUtf8(s.code1));
        // For cow 18 the stored number 7 has no text, so the field shows as empty although its
        // value is not null. An empty display therefore does not prove an empty field.
        EXPECT_EQ(tm.cdsData.Field(u"Code2"_s).DisplayText(), QString::fromUtf8(s.code2));
        tm.cdsData.Next();
    }

    // A chosen pick-list item is stored as its number; blanks empty the field.
    tm.cdsData.Last();
    tm.cdsData.Edit();
    // The text of a pick-list item starts with its number, and that number is what gets stored:
    // "73 Mastit" becomes 73. The rest of the text is dropped.
    tm.cdsData.Field(u"Code1"_s).SetText(u"73 Mastit"_s);
    EXPECT_EQ(tm.cdsData.Value(u"Code1"_s), Int(73));
    tm.cdsData.Field(u"Code2"_s).SetText(u"6 Best H-bevis hondjur (mjölk)"_s);
    EXPECT_EQ(tm.cdsData.Value(u"Code2"_s), Int(6));
    tm.cdsData.Field(u"Code1"_s).SetText(u"   "_s);
    EXPECT_TRUE(tm.cdsData.Value(u"Code1"_s).IsNull());
    // Text without a leading number is refused, and the 6 set before it stays. Blanks, in
    // contrast, are a valid way to clear the field.
    EXPECT_THROW(tm.cdsData.Field(u"Code2"_s).SetText(u"xy"_s), EDatabaseError);
    EXPECT_EQ(tm.cdsData.Value(u"Code2"_s), Int(6));
    tm.cdsData.Cancel();
}

// --- Files ------------------------------------------------------------------------------------------

TEST_F(TestMilking, SavedListLoadsBackExactlyInEntryOrder)
{
    // Rows entered out of LastId order (as a build after typed-in rows can leave them).
    AddRow(tm.cdsData,
           {{"CowId", Int(12)},
            {"LastId", Int(3)},
            {"StartDate", Day(2024, 3, 15)},
            {"StartTime", Clock(6, 30)},
            {"Duration", Clock(0, 7, 30)},
            {"MilkingUnit", Num(2)},
            {"Rack", Int(4)},
            {"Position", Int(60)},
            {"Yield", Num(12.3)},
            {"AverageYield", Num(24.85)},
            {"MilkingStatus", Int(1)},
            {"Milkings", Int(2)},
            {"Notes", Txt("")},
            {"Info", Txt("(12,3+10,1)/(10,5+11,2)*24=24,8")},
            {"EndTime", Clock(6, 37, 30)},
            {"Imported", Flag(true)},
            {"Empty", Flag(true)},
            {"Code1", Int(20)}});
    // The fields left out here stay null, Notes among them, while cow 12 has an empty text there;
    // the load must keep the two apart. Code 44 would put this row in the pending-barcode view,
    // but its barcode keeps it out. Cow 15 has code 2 and no yield, so it is not pending either.
    AddRow(tm.cdsData, {{"CowId", Int(10001)}, {"LastId", Int(1)}, {"BarCode", Int(1234567)}, {"Code1", Int(44)}});
    AddRow(tm.cdsData,
           {{"CowId", Int(15)},
            {"LastId", Int(2)},
            {"Code1", Int(2)},
            {"Code1Date", Day(2024, 2, 29)},
            {"Notes", Txt("+ Kalvade 2024-03-01, \"x\" & <y>")},
            {"TooManyMilkings", Flag(true)}});
    ASSERT_TRUE(tm.SaveMilkingList());
    ASSERT_TRUE(QFile::exists(DataPath(u"data.xml"_s)));

    // A second object in the same data folder stands for the program after a restart. It shares
    // nothing with tm but the file.
    TTestMilking loaded;
    ASSERT_TRUE(loaded.LoadMilkingList());
    // The rows were entered as 3, 1, 2 and come back as 1, 2, 3, because the load orders the list
    // by LastId.
    EXPECT_EQ(Column(loaded.cdsData, "LastId"), (std::vector<qint64>{1, 2, 3}));
    EXPECT_EQ(loaded.cdsData.IndexFieldNames(), u"LastId"_s);

    // Gives the saved list the same order as the loaded one, so that both cursors can step
    // together and be compared row by row.
    tm.cdsData.SetIndexFieldNames(u"LastId"_s);
    tm.cdsData.First();
    loaded.cdsData.First();
    for (int row = 0; row < 3; ++row) {
        for (int f = 0; f < tm.cdsData.FieldCount(); ++f) {
            EXPECT_EQ(loaded.cdsData.Value(f), tm.cdsData.Value(f))
                << "row " << row << " field " << tm.cdsData.Table().Field(f).Name().toStdString();
        }
        tm.cdsData.Next();
        loaded.cdsData.Next();
    }
    // Null and empty text stay apart; the tank sample keeps its number and its label.
    ASSERT_TRUE(loaded.cdsData.Locate(u"CowId"_s, {Int(12)}));
    EXPECT_EQ(loaded.cdsData.Value(u"Notes"_s), Txt(""));
    ASSERT_TRUE(loaded.cdsData.Locate(u"CowId"_s, {Int(10001)}));
    EXPECT_TRUE(loaded.cdsData.Value(u"Notes"_s).IsNull());
    EXPECT_EQ(loaded.cdsData.Field(u"CowId"_s).DisplayText(), u"T1"_s);
    // New rows continue the numbering of the loaded list.
    EXPECT_EQ(loaded.NextLastId(), 4);
    // The pending-barcode view is set up on the loaded rows (cow 12 is an empty vial, code 20).
    EXPECT_EQ(loaded.PendingBarcodeView.RecordCount(), 0);
}

TEST_F(TestMilking, AnEmptyListLeavesAnOlderFileInPlace)
{
    AddRow(tm.cdsData, {{"CowId", Int(7)}, {"AverageYield", Num(20)}});
    ASSERT_TRUE(tm.SaveMilkingList());
    const QByteArray before = TTestEnvironment::ReadFile(DataPath(u"data.xml"_s));

    TTestMilking closing; // a program closed before anything was built
    // Nothing was written, so the result is true because there was nothing to do, not because a
    // file was saved. A caller cannot take true as proof of a new file.
    EXPECT_TRUE(closing.SaveMilkingList());
    EXPECT_EQ(TTestEnvironment::ReadFile(DataPath(u"data.xml"_s)), before);

    TTestMilking next; // the next start resumes from the older file
    EXPECT_TRUE(next.LoadMilkingList());
    EXPECT_EQ(next.cdsData.RecordCount(), 1);
}

// A list that was the file's and is emptied by the program leaves no file: the next start does not
// resume rows the list no longer has.
TEST_F(TestMilking, AnEmptiedListRemovesItsFile)
{
    AddRow(tm.cdsData, {{"CowId", Int(7)}, {"AverageYield", Num(20)}});
    ASSERT_TRUE(tm.SaveMilkingList());
    // The same object wrote the file before it was emptied, so the file is its own and the next
    // save removes it. An object that never wrote or loaded the file leaves it alone, as in the
    // test above.
    tm.cdsData.Table().EmptyTable(); // written, then emptied
    EXPECT_TRUE(tm.SaveMilkingList());
    EXPECT_FALSE(QFile::exists(DataPath(u"data.xml"_s)));

    // The first half of the test removed the file, so it is written anew for the second case,
    // where ownership comes from loading the file instead of saving it.
    AddRow(tm.cdsData, {{"CowId", Int(8)}});
    ASSERT_TRUE(tm.SaveMilkingList());
    TTestMilking resumed; // read from the file, then emptied
    ASSERT_TRUE(resumed.LoadMilkingList());
    resumed.ClearAllTables();
    EXPECT_TRUE(resumed.SaveMilkingList());
    EXPECT_FALSE(QFile::exists(DataPath(u"data.xml"_s)));
    TTestMilking next;
    EXPECT_FALSE(next.LoadMilkingList());
}

TEST_F(TestMilking, SaveFailureIsReported)
{
    AddRow(tm.cdsData, {{"CowId", Int(7)}});
    // With the folder gone the file cannot be created. The save reports this through its result,
    // and does not make the folder again to get round it.
    ASSERT_TRUE(QDir(env.DataFolder()).removeRecursively());
    EXPECT_FALSE(tm.SaveMilkingList());
    EXPECT_FALSE(QFile::exists(DataPath(u"data.xml"_s)));
}

TEST_F(DamagedFiles, LoadWithoutFileOrWithDamagedFile)
{
    AddRow(tm.cdsData, {{"CowId", Int(7)}});
    AddRow(tm.cdsData, {{"CowId", Int(8)}});

    // No file: false, the list as it was.
    EXPECT_FALSE(tm.LoadMilkingList());
    EXPECT_EQ(tm.cdsData.RecordCount(), 2);

    // A damaged file (cut short by a crash of another program): false, the list empty.
    ASSERT_TRUE(tm.SaveMilkingList());
    const QByteArray whole = TTestEnvironment::ReadFile(DataPath(u"data.xml"_s));
    env.WriteFile(DataPath(u"data.xml"_s), whole.left(whole.size() / 2));
    // The warning has to be announced before the load, which raises it on the way and then returns
    // false.
    port.Expect(DamagedMessage(DataPath(u"data.xml"_s)), TMsgDlgType::Warning, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
    EXPECT_FALSE(tm.LoadMilkingList());
    EXPECT_EQ(tm.cdsData.RecordCount(), 0);
    EXPECT_EQ(tm.NextLastId(), 1);
    EXPECT_EQ(tm.PendingBarcodeView.RecordCount(), 0);

    // Some other table's packet is refused the same way.
    TTestMilking other;
    AddRow(other.cdsImpKk, {{"IDBONR", Int(3)}});
    // This file is a well-formed packet, only with the fields of another table. It is refused for
    // its structure, so the load checks more than whether the packet can be read.
    DataPacket::Save(other.cdsImpKk.Table(), DataPath(u"data.xml"_s));
    // The previous load emptied the list, so a new row is needed for the count of 0 below to show
    // anything.
    AddRow(tm.cdsData, {{"CowId", Int(9)}});
    port.Expect(
        u"Filen \"%1\" är skadad och kunde inte läsas.\rDen har sparats undan som \"%1.damaged-20240315-120000-2\"."_s
            .arg(DataPath(u"data.xml"_s)),
        TMsgDlgType::Warning, TMsgDlgBtn::OK, TMsgDlgBtn::OK); // the name of the first is taken
    EXPECT_FALSE(tm.LoadMilkingList());
    EXPECT_EQ(tm.cdsData.RecordCount(), 0);

    // A readable file without rows: false, nothing to resume.
    TTestMilking empty;
    // Writes the packet even though the list has no rows, which SaveMilkingList would not do for a
    // list that never had a file. Such a file is not damaged, so no warning is announced before
    // the load.
    empty.SaveMilkingListFile(DataPath(u"data.xml"_s));
    EXPECT_FALSE(tm.LoadMilkingList());
}

TEST_F(TestMilking, RotationKeepsThreeGenerations)
{
    EXPECT_FALSE(tm.RotateMilkingListBackup()); // no data.xml

    // The contents are plain words and no packets: the rotation moves files without reading them,
    // and each word shows where its file ended up.
    for (const auto& [name, text] :
         {std::pair{"data.xml", "current"}, {"data.001", "one"}, {"data.002", "two"}, {"data.003", "three"}})
        env.WriteFile(DataPath(QString::fromLatin1(name)), text);
    // Each file moves up one number: "current" goes to data.001, "one" to data.002 and "two" to
    // data.003. The oldest, "three", is dropped.
    EXPECT_TRUE(tm.RotateMilkingListBackup());
    EXPECT_FALSE(QFile::exists(DataPath(u"data.xml"_s)));
    EXPECT_EQ(TTestEnvironment::ReadFile(DataPath(u"data.001"_s)), "current");
    EXPECT_EQ(TTestEnvironment::ReadFile(DataPath(u"data.002"_s)), "one");
    EXPECT_EQ(TTestEnvironment::ReadFile(DataPath(u"data.003"_s)), "two");

    // Without data.xml nothing moves.
    EXPECT_FALSE(tm.RotateMilkingListBackup());
    EXPECT_EQ(TTestEnvironment::ReadFile(DataPath(u"data.001"_s)), "current");

    // A missing generation is skipped.
    QFile::remove(DataPath(u"data.002"_s));
    env.WriteFile(DataPath(u"data.xml"_s), "newest");
    EXPECT_TRUE(tm.RotateMilkingListBackup());
    EXPECT_EQ(TTestEnvironment::ReadFile(DataPath(u"data.001"_s)), "newest");
    EXPECT_EQ(TTestEnvironment::ReadFile(DataPath(u"data.002"_s)), "current");
    EXPECT_FALSE(QFile::exists(DataPath(u"data.003"_s)));
}

TEST_F(DamagedFiles, BodyConditionScoresSurviveARestart)
{
    // With no scores false means that nothing was written, where SaveMilkingList returns true for
    // a list without rows. The two results are not to be read alike.
    EXPECT_FALSE(tm.SaveBcsData()); // no rows, no file
    EXPECT_FALSE(QFile::exists(DataPath(u"bcsdata.xml"_s)));
    EXPECT_FALSE(tm.LoadBcsData());
    EXPECT_FALSE(tm.DeleteBcsData());

    // The cows are added out of order so that the sorted result after loading, 10, 20, 30, cannot
    // come from the order of entry. The field is written in lower case and read as IDLOPNR below,
    // so names match regardless of case.
    for (const int cow : {30, 10, 20})
        AddRow(tm.cdsImpHull, {{"idlopnr", Num(cow)}, {"kdhull", Num(3.25)}, {"dahand", Day(2024, 3, 1)}});
    EXPECT_TRUE(tm.SaveBcsData());

    TTestMilking next;
    EXPECT_TRUE(next.LoadBcsData());
    EXPECT_EQ(Column(next.cdsImpHull, "IDLOPNR"), (std::vector<qint64>{10, 20, 30}));
    next.cdsImpHull.First();
    EXPECT_EQ(next.cdsImpHull.Value(u"kdhull"_s), Num(3.25));

    // A damaged file leaves the scores empty.
    env.WriteFile(DataPath(u"bcsdata.xml"_s), "<DATAPACKET");
    port.Expect(DamagedMessage(DataPath(u"bcsdata.xml"_s)), TMsgDlgType::Warning, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
    EXPECT_FALSE(next.LoadBcsData());
    EXPECT_EQ(next.cdsImpHull.RecordCount(), 0);

    // The damaged file was moved away, so this writes a new one from the scores tm still holds.
    // The delete then has a file to remove and returns true, unlike the call at the start of the
    // test.
    EXPECT_TRUE(tm.SaveBcsData());
    EXPECT_TRUE(tm.DeleteBcsData());
    EXPECT_FALSE(QFile::exists(DataPath(u"bcsdata.xml"_s)));
}

// A file the start cannot read is set aside under a name that says so, with a message that says
// where; the saves that follow write a new file and leave the damaged one as it was.
TEST_F(DamagedFiles, ADamagedStartFileIsSetAsideAndNeverOverwritten)
{
    // tm keeps good rows for both files through the whole test. They supply the bytes to damage
    // and let both saves run again after each case.
    AddRow(tm.cdsData, {{"CowId", Int(7)}, {"AverageYield", Num(20)}});
    AddRow(tm.cdsImpHull, {{"idlopnr", Num(7)}, {"kdhull", Num(3.5)}});
    ASSERT_TRUE(tm.SaveMilkingList());
    ASSERT_TRUE(tm.SaveBcsData());
    const QByteArray list = TTestEnvironment::ReadFile(DataPath(u"data.xml"_s));

    struct TCase
    {
        const char* file;
        QByteArray bytes;
    };
    // An empty file counts as damaged, unlike a missing one. The binary case needs its length of
    // 10 spelled out, three bytes and the seven of " binary", because its first byte is zero and
    // would otherwise end the string at once.
    const TCase cases[] = {
        {"data.xml", list.left(list.size() - 40)}, // cut short
        {"data.xml", QByteArray("\x00\x01\xff binary", 10)},
        {"data.xml", QByteArray()},
        {"bcsdata.xml", QByteArray("<DATAPACKET format=\"dravik\"><ROWDATA>")},
        {"bcsdata.xml", list}, // the list's packet is not the scores' table
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = DataPath(QString::fromLatin1(c.file));
        // The clock stands still, so each case on the same file would get this same name; the test
        // therefore removes the file at the end of each round.
        const QString aside = path + u".damaged-20240315-120000"_s;
        env.WriteFile(path, c.bytes);
        port.Expect(DamagedMessage(path), TMsgDlgType::Warning, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
        TTestMilking next;
        if (QString::fromLatin1(c.file) == u"data.xml"_s)
            EXPECT_FALSE(next.LoadMilkingList());
        else
            EXPECT_FALSE(next.LoadBcsData());
        // Shows that the warning really came. Without this check a load that returned false in
        // silence could pass unnoticed at this point.
        EXPECT_EQ(port.PendingExpectations(), 0);
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_EQ(TTestEnvironment::ReadFile(aside), c.bytes);

        // Both lists are saved, whichever file was damaged. The path is free again, so a new file
        // is written there and the one set aside must keep its bytes.
        ASSERT_TRUE(tm.SaveMilkingList());
        ASSERT_TRUE(tm.SaveBcsData());
        EXPECT_EQ(TTestEnvironment::ReadFile(aside), c.bytes);
        // Needed for the next round: if the name were still taken, the next damaged file would get
        // "-2" added and the announced message would not match.
        ASSERT_TRUE(QFile::remove(aside));
    }
}

TEST_F(TestMilking, ClearAllTablesEmptiesEveryTableButNoFile)
{
    AddRow(tm.cdsData, {{"CowId", Int(4)}});
    // Saved before the other tables are filled, so that there is a file which the clearing must
    // leave alone. It is the next SaveMilkingList that would remove it.
    ASSERT_TRUE(tm.SaveMilkingList());
    AddRow(tm.cdsMilkings, {{"CowId", Int(4)}});
    AddRow(tm.cdsImpMlk, {{"IDLOPNR", Num(4)}});
    AddRow(tm.cdsImpSinSj, {{"IDLOPNR", Num(4)}});
    AddRow(tm.cdsImpUtg, {{"IDLOPNR", Num(4)}});
    AddRow(tm.cdsImpHull, {{"idlopnr", Num(4)}, {"kdhull", Num(3)}});
    AddRow(tm.cdsImpKk, {{"IDBONR", Int(4)}});
    tm.ClearAllTables();
    // Counts the rows of the table and not those the cursor shows, because cdsMilkings shows just
    // the milkings of the list's current cow and could look empty while rows remain.
    for (TCursor* c :
         {&tm.cdsData, &tm.cdsMilkings, &tm.cdsImpMlk, &tm.cdsImpSinSj, &tm.cdsImpUtg, &tm.cdsImpHull, &tm.cdsImpKk})
        EXPECT_EQ(c->Table().RecordCount(), 0) << c->Table().Name().toStdString();
    EXPECT_TRUE(QFile::exists(DataPath(u"data.xml"_s)));
}

// --- Summary counts ---------------------------------------------------------------------------------

// Which rows each count kind keeps: 1 cows, 2 cows with a vial position (sampled in the robots),
// 3 cows with a yield, 4 cows with a yield and no position (sampled otherwise), 5 read vials (tank
// samples too), 6 dry cows (Code1 2), 7 nurse cows (code 4 in either code), 8 the other cows
// without a yield.
TEST_F(TestMilking, SummaryKindsKeepTheirRows)
{
    struct TCase
    {
        const char* what;
        qint64 cow;
        TValue position, averageYield, barCode, code1, code2;
        std::vector<int> kinds;
    };
    const TValue none;
    // A yield counts when it is not null, so 0 is a yield. A position alone puts a cow in kind 2.
    // Code 2 matters only in Code1, code 4 in either code. The kinds overlap: a dry cow with a
    // yield is in 3, 4 and 6. Tank samples belong to kind 5 at most, and only with a barcode.
    const TCase cases[] = {
        {"cow without anything", 3, none, none, none, none, none, {1, 8}},
        {"sampled in the robots", 3, Int(7), Num(20), Int(1000001), none, none, {1, 2, 3, 5}},
        {"position, no yield", 3, Int(7), none, none, none, none, {1, 2, 8}},
        {"yield, no position", 3, none, Num(18.5), none, none, none, {1, 3, 4}},
        {"zero yield", 3, none, Num(0), none, none, none, {1, 3, 4}},
        {"dry", 3, none, none, none, Int(2), none, {1, 6}},
        {"dry with a yield", 3, none, Num(2), none, Int(2), none, {1, 3, 4, 6}},
        {"dry-off code in code 2", 3, none, none, none, none, Int(2), {1, 8}},
        {"nurse cow by code 1", 3, none, none, none, Int(4), none, {1, 7}},
        {"nurse cow by code 2", 3, none, none, none, Int(5), Int(4), {1, 7}},
        {"nurse cow with a yield", 3, none, Num(9), none, none, Int(4), {1, 3, 4, 7}},
        {"other code", 3, none, none, none, Int(5), none, {1, 8}},
        {"last cow number", 9999, none, none, none, none, none, {1, 8}},
        {"tank sample T1 read", 10001, none, none, Int(1000003), none, none, {5}},
        {"tank sample T2 with yield and position", 10002, Int(1), Num(20), none, Int(2), Int(4), {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Leaves exactly one row for each case, so a count of 1 means that the filter kept it and
        // 0 that it did not.
        tm.ClearAllTables();
        AddRow(tm.cdsData,
               {{"CowId", Int(c.cow)},
                {"Position", c.position},
                {"AverageYield", c.averageYield},
                {"BarCode", c.barCode},
                {"Code1", c.code1},
                {"Code2", c.code2}});
        std::vector<int> kept;
        for (int kind = 1; kind <= 8; ++kind) {
            if (tm.CountRows(TTestMilking::SummaryFilter(kind)) == 1)
                kept.push_back(kind);
        }
        EXPECT_EQ(kept, c.kinds);
    }
    // Outside 1 to 8 there is no kind, and the result is an empty text and not an error.
    EXPECT_EQ(TTestMilking::SummaryFilter(0), QString());
    EXPECT_EQ(TTestMilking::SummaryFilter(9), QString());
}

TEST_F(TestMilking, SummaryBarsCountCowsAndVials)
{
    // Cow 5: two vials with barcodes; cow 6: a yield but no vial position; cow 7: dry (Code1 2);
    // cow 8: nurse cow by Code2; cow 9: nurse cow by Code1; cow 11: no yield and no code; cow 12:
    // a yield and a dry-off code; tank samples T1 and T2 with barcodes.
    AddRow(tm.cdsData, {{"CowId", Int(5)}, {"Position", Int(1)}, {"AverageYield", Num(20)}, {"BarCode", Int(1000001)}});
    AddRow(tm.cdsData, {{"CowId", Int(5)}, {"Position", Int(2)}, {"AverageYield", Num(20)}, {"BarCode", Int(1000002)}});
    AddRow(tm.cdsData, {{"CowId", Int(6)}, {"AverageYield", Num(18.5)}});
    AddRow(tm.cdsData, {{"CowId", Int(7)}, {"Code1", Int(2)}});
    AddRow(tm.cdsData, {{"CowId", Int(8)}, {"Code2", Int(4)}});
    AddRow(tm.cdsData, {{"CowId", Int(9)}, {"Code1", Int(4)}});
    AddRow(tm.cdsData, {{"CowId", Int(11)}});
    AddRow(tm.cdsData, {{"CowId", Int(12)}, {"AverageYield", Num(2)}, {"Code1", Int(2)}});
    AddRow(tm.cdsData, {{"CowId", Int(10001)}, {"BarCode", Int(1000003)}});
    AddRow(tm.cdsData, {{"CowId", Int(10002)}, {"BarCode", Int(1000004)}});

    // Cow 5 has two rows but counts once, so there are 7 cows; its two vials and those of T1 and
    // T2 make 4. The groups 1, 2, 2, 2 and 1 add up to 8, one more than the cows, because cow 12
    // is both sampled otherwise and dry.
    const QList<QPair<QString, int>> ordinary = {
        {u"Totalt antal kor:"_s, 7},
        {u"Provmjölkade kor i AMS:"_s, 1},
        {u"Övriga provmjölkade kor:"_s, 2},
        {u"Antal provkoppar:"_s, 4},
        {u"Sinlagda:"_s, 2},
        {u"Amkor:"_s, 2},
        {u"Övriga kor:"_s, 1},
    };
    EXPECT_EQ(tm.SummaryCounts(false).LabelCounts(), ordinary);
    // Without analysis the vial bars are left out and one bar counts the cows with a yield: 5, 6
    // and 12.
    const QList<QPair<QString, int>> noAnalysis = {
        {u"Totalt antal djur:"_s, 7}, {u"Kor med avkastning:"_s, 3}, {u"Sinlagda:"_s, 2}, {u"Amkor:"_s, 2},
        {u"Övriga djur:"_s, 1},
    };
    EXPECT_EQ(tm.SummaryCounts(true).LabelCounts(), noAnalysis);
    // A kind that this summary does not contain gives -1, which keeps it apart from a kind that is
    // there and counts 0.
    EXPECT_EQ(tm.SummaryCounts(true).CountOf(2), -1);

    // The counts leave the list's own cursor as it was.
    EXPECT_FALSE(tm.cdsData.Filtered());
    EXPECT_EQ(tm.cdsData.IndexName(), u"Primary"_s);
}

TEST_F(TestMilking, SummaryEdgeCasesOfTheList)
{
    // No row has a position: no cow counts as sampled in the robots.
    AddRow(tm.cdsData, {{"CowId", Int(1)}, {"AverageYield", Num(20)}});
    AddRow(tm.cdsData, {{"CowId", Int(2)}, {"AverageYield", Num(21)}});
    EXPECT_EQ(tm.SummaryCounts(false).CountOf(2), 0);
    EXPECT_EQ(tm.SummaryCounts(false).CountOf(4), 2);

    // Two vials of one cow: one cow, two vials; an unread vial is no vial.
    tm.ClearAllTables();
    AddRow(tm.cdsData, {{"CowId", Int(3)}, {"Position", Int(4)}, {"BarCode", Int(2000001)}});
    AddRow(tm.cdsData, {{"CowId", Int(3)}, {"Position", Int(5)}, {"BarCode", Int(2000002)}});
    // Has a position but no barcode: it belongs to cow 3, who is counted already, and adds nothing
    // to the vials. Three rows thus give one cow and two vials.
    AddRow(tm.cdsData, {{"CowId", Int(3)}, {"Position", Int(6)}});
    const TSummary s = tm.SummaryCounts(false);
    EXPECT_EQ(s.CountOf(1), 1);
    EXPECT_EQ(s.CountOf(2), 1);
    EXPECT_EQ(s.CountOf(5), 2);

    // An empty list counts nothing.
    tm.ClearAllTables();
    for (const TSummaryCount& c : tm.SummaryCounts(false).counts)
        EXPECT_EQ(c.count, 0) << c.label.toStdString();
}

// --- Views ------------------------------------------------------------------------------------------

TEST_F(TestMilking, PendingBarcodeViewShowsTheRowsThatWaitForAVial)
{
    struct TCase
    {
        const char* what;
        TValue barCode, averageYield, code1, code2;
        bool pending;
    };
    const TValue none;
    // A row waits if it has no barcode, its Code2 is not 4, and either Code1 is 31, 44 or 48 or
    // there is a yield and Code1 is not 2, 4 or 20. A yield of 0 counts as a yield. Codes 2 and 31
    // have no effect when they stand in Code2.
    const TCase cases[] = {
        {"yield, no barcode", none, Num(20), none, none, true},
        {"barcode read", Int(1234567), Num(20), none, none, false},
        {"no yield", none, none, none, none, false},
        {"no yield, PCR analysis", none, none, Int(31), none, true},
        {"no yield, tank analysis 44", none, none, Int(44), none, true},
        {"no yield, tank analysis 48", none, none, Int(48), none, true},
        {"dry-off", none, Num(20), Int(2), none, false},
        {"nurse cow", none, Num(20), Int(4), none, false},
        {"constructed contents", none, Num(20), Int(20), none, false},
        {"production disturbance", none, Num(20), Int(5), none, true},
        {"nurse cow in code 2", none, Num(20), none, Int(4), false},
        {"cow card in code 2", none, Num(20), Int(9), Int(6), true},
        {"no yield, PCR analysis, barcode read", Int(1234567), none, Int(31), none, false},
        {"no yield, PCR analysis in code 2", none, none, none, Int(31), false},
        {"no yield, other code", none, none, Int(5), none, false},
        {"no yield, tank analysis, nurse cow in code 2", none, none, Int(44), Int(4), false},
        {"yield, dry-off in code 2", none, Num(20), none, Int(2), true},
        {"zero yield", none, Num(0), none, none, true},
    };
    std::vector<qint64> expected;
    // The cows are numbered by case from 1, so a number in a failed comparison points to its case.
    // The pending ones are 1, 4, 5, 6, 10, 12, 17 and 18.
    qint64 cow = 1;
    for (const TCase& c : cases) {
        AddRow(tm.cdsData,
               {{"CowId", Int(cow)},
                {"BarCode", c.barCode},
                {"AverageYield", c.averageYield},
                {"Code1", c.code1},
                {"Code2", c.code2}});
        if (c.pending)
            expected.push_back(cow);
        ++cow;
    }
    EXPECT_EQ(Column(tm.PendingBarcodeView, "CowId"), expected);

    // A barcode read into the first pending row takes it out of the view.
    tm.PendingBarcodeView.First();
    tm.PendingBarcodeView.Edit();
    // The first pending row is cow 1. Once the barcode is posted the row no longer meets the
    // condition, and the view drops it without being set up again.
    tm.PendingBarcodeView.Field(u"BarCode"_s).SetInteger(7654321);
    tm.PendingBarcodeView.Post();
    expected.erase(expected.begin());
    EXPECT_EQ(Column(tm.PendingBarcodeView, "CowId"), expected);
    EXPECT_EQ(tm.PendingBarcodeView.IndexFieldNames(), u"LastId"_s);
}

TEST_F(TestMilking, MilkingsFollowTheCurrentCowOfTheList)
{
    AddRow(tm.cdsData, {{"CowId", Int(12)}});
    AddRow(tm.cdsData, {{"CowId", Int(15)}});
    AddRow(tm.cdsData, {{"CowId", Int(99)}});
    // Twelve and a quarter hours; twelve hours across the night the clocks go forward.
    AddRow(tm.cdsMilkings,
           {{"CowId", Int(12)},
            {"MilkingDateTime", Stamp(2024, 3, 15, 6, 0)},
            {"PrevMilkingDateTime", Stamp(2024, 3, 14, 17, 45)}});
    AddRow(tm.cdsMilkings,
           {{"CowId", Int(12)},
            {"MilkingDateTime", Stamp(2024, 3, 31, 10, 0)},
            {"PrevMilkingDateTime", Stamp(2024, 3, 30, 22, 0)}});
    AddRow(tm.cdsMilkings, {{"CowId", Int(15)}, {"MilkingDateTime", Stamp(2024, 3, 15, 7, 0)}});
    // Cow 20 is not in the list, so this milking is never shown here. Cow 99 is the opposite case,
    // a list row without milkings.
    AddRow(tm.cdsMilkings, {{"CowId", Int(20)}, {"MilkingDateTime", Stamp(2024, 3, 15, 8, 0)}});

    tm.cdsData.SetIndexFieldNames(u"LastId"_s);
    tm.cdsData.First();
    // No filter is set by the test: moving the list's cursor to cow 12 is enough to narrow
    // cdsMilkings to her two rows.
    EXPECT_EQ(tm.cdsMilkings.RecordCount(), 2);
    tm.cdsMilkings.First();
    EXPECT_EQ(tm.cdsMilkings.Value(u"TimeBetweenMilkings"_s), Num(12.2)); // 12.25 to the even neighbour
    EXPECT_EQ(tm.cdsMilkings.Field(u"TimeBetweenMilkings"_s).DisplayText(), u"12,2"_s);
    tm.cdsMilkings.Next();
    // From 22:00 to 10:00 by the clock on the wall is 12 hours. The skipped hour is not
    // subtracted, so the result does not depend on the time zone of the machine.
    EXPECT_EQ(tm.cdsMilkings.Value(u"TimeBetweenMilkings"_s), Num(12.0));

    tm.cdsData.Next();
    EXPECT_EQ(Column(tm.cdsMilkings, "CowId"), (std::vector<qint64>{15}));
    tm.cdsMilkings.First();
    // This milking has no previous one, so the time between is null and not 0.
    EXPECT_TRUE(tm.cdsMilkings.Value(u"TimeBetweenMilkings"_s).IsNull());

    tm.cdsData.Next();
    EXPECT_EQ(tm.cdsMilkings.RecordCount(), 0);

    // A milking added while cow 15 is current belongs to cow 15.
    tm.cdsData.Prior();
    tm.cdsMilkings.Append();
    // The new row takes its CowId from the current row of the list. The milkings added at the
    // start of the test name their own cow and are not tied to the current row.
    EXPECT_EQ(tm.cdsMilkings.Value(u"CowId"_s), Int(15));
    tm.cdsMilkings.Cancel();
}
