// The steps of a test milking without a window: the checks before the moves, the adjustments on
// "< &Tillbaka", the fall-backs of step 2, and the checks of the list and the header before a send.

#include "dataset/field.h"
#include "dataset/table.h"
#include "platform/clock.h"
#include "support/qt_print.h"
#include "support/test_strings.h"
#include "wizard_fixture.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// The buttons a message is expected to show. In each Expect call the button after them is the
// scripted user's answer, so a test states both what is offered and what is chosen.
const TMsgDlgButtons kOK = TMsgDlgBtn::OK;
const TMsgDlgButtons kYesNo = TMsgDlgBtn::Yes | TMsgDlgBtn::No;
const TMsgDlgButtons kYesNoCancel = TMsgDlgBtn::Yes | TMsgDlgBtn::No | TMsgDlgBtn::Cancel;
// Yes and No stand for two fixes here and carry their own captions: Yes removes the barcode, No
// removes the code. FixingADryCowExaminesTheWholeListAgain checks both.
const QString kDryCowQuestion = S("Om kon är sinlagd så måste streckkoden tas bort och provkoppen tas ur kassetten\r"
                                  "eller så måste sinläggningen tas bort och avkastning registreras.\r\rVad vill du "
                                  "göra?");
// Asked before the fetch in an ordinary test, with OK and Cancel although the text ends in a yes
// or no question. The tests without analysis expect no such question.
const QString kDateQuestion = S("Provmjölkningsdatum ska lämnas blankt eller sättas\rtill datumet när "
                                "provmjölkningen avslutades!\r\rVill du fortsätta?");

// --- Moves ------------------------------------------------------------------------------------------

TEST(TestMilkingWizard, NextFromStepFourWaitsForTheLastVial)
{
    TWizardFixture f;
    f.Start();
    // The first argument is true for an ordinary test and false for one without analysis; the
    // second is true for "Efter" and false for "Före".
    f.SetHeader(true, false);
    // Puts the counter straight into step 4, so none of the work of the earlier steps has been
    // done; whatever the move depends on must be set up by the test itself.
    f.StepCounter().SetState(4);
    f.port.Expect(S("Streckkodsläsning är inte avslutad!"), TMsgDlgType::Information, kOK, TMsgDlgBtn::OK);
    f.StepCounter().Next();
    EXPECT_EQ(f.StepCounter().State(), 4);

    // Only this flag changes between the two attempts, and no further message is scripted, so the
    // same move must now go through silently.
    f.globals.ScanningDone = true;
    f.StepCounter().Next();
    EXPECT_EQ(f.StepCounter().State(), 5);
    EXPECT_EQ(f.view.Instruction(), S("Komplettera med fler kor och eventuella tankprov"));
}

// "< &Tillbaka" asks in steps 4 and 5 and adjusts the step reached.
TEST(TestMilkingWizard, BackAdjustsTheStepReached)
{
    // `answer` counts only where `question` has a text. `scanList` tells whether a scan list
    // exists before the move, which decides how far back step 5 goes.
    struct TCase
    {
        const char* name;
        int from;
        bool after;
        bool scanList;
        QString question; // empty: none
        TMsgDlgBtn answer;
        int expected;
    };
    // A plain step back would land on 2 or 6, where the counter does not stay. So 3 ends in 1 with
    // "Före" but in 0 with "Efter", and 7 ends in 5. From 5 the way leads to 4 if there is a scan
    // list and to 0 if there is none.
    const TCase cases[] = {
        {"3 to 2 with Före", 3, false, true, {}, TMsgDlgBtn::Yes, 1},
        {"3 to 2 with Efter", 3, true, true, {}, TMsgDlgBtn::Yes, 0},
        {"4 refused", 4, false, true, S("Vill du avbryta streckkodsläsning?"), TMsgDlgBtn::No, 4},
        {"4 to 3", 4, false, true, S("Vill du avbryta streckkodsläsning?"), TMsgDlgBtn::Yes, 3},
        {"5 to 4 with a scan list", 5, false, true, S("Vill du avbryta inmatning?"), TMsgDlgBtn::Yes, 4},
        {"5 refused", 5, false, true, S("Vill du avbryta inmatning?"), TMsgDlgBtn::No, 5},
        {"5 to 0 after a restart", 5, false, false, S("Vill du avbryta och starta om från början?"), TMsgDlgBtn::Yes,
         0},
        {"7 to 6 becomes 5", 7, false, true, {}, TMsgDlgBtn::Yes, 5},
        // The rows typed in step 1 go with step 0: asked first.
        {"1 to 0", 1, false, false,
         S("Vill du avbryta och starta om från början?\r\rObs! Övriga kor kommer att tas bort!"), TMsgDlgBtn::Yes, 0},
        {"1 refused", 1, false, false,
         S("Vill du avbryta och starta om från början?\r\rObs! Övriga kor kommer att tas bort!"), TMsgDlgBtn::No, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TWizardFixture f;
        f.Start();
        f.SetHeader(true, c.after);
        if (c.scanList)
            f.Milking().NewScanList();
        // A typed row, neither from a rack nor built. Without it the table would be empty from the
        // start and the check on emptying would prove nothing.
        f.AddRow(TListRow(7).Yield(20.0).Id(1));
        f.StepCounter().SetState(static_cast<std::uint8_t>(c.from));
        if (!c.question.isEmpty())
            f.port.Expect(c.question, TMsgDlgType::Confirmation, kYesNo, c.answer);
        f.StepCounter().Back();
        EXPECT_EQ(f.StepCounter().State(), c.expected);
        // Works in both directions: "3 to 2 with Efter" must lose the row, while "1 refused" and
        // "5 to 4 with a scan list" must keep it.
        EXPECT_EQ(f.Milking().cdsData.IsEmpty(), c.expected == 0) << "step 0 empties the tables";
        EXPECT_EQ(f.controller->RackScanner().Marking(), c.expected == 3) << "step 3 sets the racks up for marking";
        EXPECT_EQ(f.view.Panels().step, c.expected);
    }
}

// Back from 5 to 4 in an ordinary test undoes only the list build and shows the racks again.
TEST(TestMilkingWizard, BackToTheRacksRemovesTheBuiltRows)
{
    // The flag must change the instruction in step 4 and nothing else, so the rows, the panel and
    // the reading state are expected to be the same in both rounds.
    for (const bool done : {false, true}) {
        TWizardFixture f;
        f.Start();
        f.SetHeader(true, false);
        f.Milking().NewScanList();
        f.AddRow(TListRow(7).Yield(20.0).Id(1)); // typed in step 1
        // Built() marks a row as made by the list build. Cows 8 and 9 carry the mark, cow 7 does
        // not, and that leaves one row after the move.
        f.AddRow(TListRow(8).Pos(1).Yield(21.0).Id(2).Built());
        f.AddRow(TListRow(9).Pos(2).Yield(22.0).Id(3).Built());
        // The id of the first row the build added: ids 2 and 3 are built, and id 1 was typed
        // before them.
        f.Milking().SetFirstScanLastId(2);
        f.globals.ScanningDone = done;
        f.StepCounter().SetState(5);
        f.port.Expect(S("Vill du avbryta inmatning?"), TMsgDlgType::Confirmation, kYesNo, TMsgDlgBtn::Yes);
        f.StepCounter().Back();
        EXPECT_EQ(f.StepCounter().State(), 4);
        EXPECT_EQ(f.Milking().cdsData.RecordCount(), 1);
        EXPECT_EQ(f.view.Instruction(), done ? S("Streckkodsläsning är klar") : S("Läs streckkoder"));
        EXPECT_EQ(f.view.Panels().workPanel, TWorkPanel::Scan);
        EXPECT_FALSE(f.controller->RackScanner().Reading()) << "the reading state of the racks stays as it was";
    }
}

// Back from 5 to 4 keeps the rows typed in step 5 (and those the cow-recording check added, which
// are not imported either); the list file follows at once.
TEST(TestMilkingWizard, BackToTheRacksKeepsTheRowsTypedAfterTheBuild)
{
    TWizardFixture f;
    f.Start();
    f.SetHeader(true, true);
    f.Milking().NewScanList();
    f.AddRow(TListRow(8).Pos(1).Yield(21.0).Id(1).Built());
    f.AddRow(TListRow(9).Id(2).Built());       // a dry cow the build added
    // Its id 3 lies after the first built id 1, just like that of the built cow 9. A removal by id
    // alone would take this row too; the missing built mark is what keeps it.
    f.AddRow(TListRow(300).Yield(18.0).Id(3)); // typed in step 5
    f.Milking().SetFirstScanLastId(1);
    // Writes all three rows to the file first. The single row read back below can therefore only
    // come from a new save made during the move.
    ASSERT_TRUE(f.Milking().SaveMilkingList());
    f.StepCounter().SetState(5);
    f.port.Expect(S("Vill du avbryta inmatning?"), TMsgDlgType::Confirmation, kYesNo, TMsgDlgBtn::Yes);
    f.StepCounter().Back();
    EXPECT_EQ(f.StepCounter().State(), 4);
    // A second object with tables of its own, so the count below is that of the file and not of
    // the rows in memory.
    TTestMilking saved;
    ASSERT_TRUE(saved.LoadMilkingList());
    EXPECT_EQ(saved.cdsData.RecordCount(), 1);
    EXPECT_EQ(saved.cdsData.Value(S("CowId")).AsInteger(), 300);
    EXPECT_EQ(f.Milking().cdsData.RecordCount(), 1);
}

// Every vial marked empty in step 3: step 4 has nothing to read, says so, and lets "&Nästa >" on.
TEST(TestMilkingWizard, StepFourWithEveryVialEmptyIsDone)
{
    TWizardFixture f;
    f.Start();
    f.SetHeader(true, true);
    // A reference to the list held by the milking, so the samples appended below land there
    // directly. A copy would leave the milking with an empty list.
    TScanList& samples = f.Milking().NewScanList();
    for (int position : {1, 2, 3}) {
        TScanSample s;
        s.cowNumber = QString::number(position);
        s.milkingUnit = 1;
        s.rack = 1;
        s.position = position;
        s.empty = true;
        samples.append(s);
    }
    // The racks are derived from the samples, so this must follow the loop. It is done by hand
    // because the test enters at step 3 and no build has run.
    f.Milking().RackList() = BuildRackList(samples);
    f.StepCounter().SetState(3);
    f.StepCounter().Next();
    EXPECT_EQ(f.StepCounter().State(), 4);
    // The test did not set this flag; entering step 4 did. Otherwise the user would be stuck, as
    // "&Nästa >" is refused there until the flag is true.
    EXPECT_TRUE(f.globals.ScanningDone);
    EXPECT_FALSE(f.controller->RackScanner().Reading());
    EXPECT_EQ(f.view.Instruction(), S("Streckkodsläsning är klar"));
}

// Step 2 always ends in another step: a failure goes back to 1, or to 0 with "Efter".
TEST(TestMilkingWizard, StepTwoFallsBack)
{
    // The three ways out of step 2, in the order they can occur: before the fetch, in the fetch,
    // and after a fetch that brought nothing for the test date.
    enum TFailure { Cancelled, FetchFailed, NoPeriodData };
    struct TCase
    {
        const char* name;
        TFailure failure;
        bool ordinary;
        bool after;
        int expected;
    };
    // The expected step follows "Före" or "Efter" alone, whatever the failure was: 1 with "Före"
    // and 0 with "Efter".
    const TCase cases[] = {
        {"date question cancelled, Före", Cancelled, true, false, 1},
        {"date question cancelled, Efter", Cancelled, true, true, 0},
        {"fetch failed, Före", FetchFailed, true, false, 1},
        {"fetch failed, without analysis", FetchFailed, false, true, 0},
        {"no data on the test date", NoPeriodData, false, true, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TWizardFixture f;
        f.Start();
        f.SetHeader(c.ordinary, c.after);
        f.fetch->result = c.failure != FetchFailed;
        // The header's test date is 15 March. An average for 14 March makes the fetch succeed and
        // still leaves the test date without data, which is the third failure.
        f.fetch->fill = [&f, &c] { f.AddAverage(12, QDate(2024, 3, c.failure == NoPeriodData ? 14 : 15), 25.0); };
        f.AddRow(TListRow(7).Yield(20.0).Id(1)); // typed before the fetch
        if (c.ordinary)
            f.port.Expect(kDateQuestion, TMsgDlgType::Confirmation, TMsgDlgBtn::OK | TMsgDlgBtn::Cancel,
                          c.failure == Cancelled ? TMsgDlgBtn::Cancel : TMsgDlgBtn::OK);
        if (c.failure == NoPeriodData)
            f.port.Expect(S("Provmjölkningsdata saknas. Välj ett annat provmjölkningsdatum!"), TMsgDlgType::Information,
                          kOK, TMsgDlgBtn::OK);
        // Step 2 is entered from 1 with "Före" and from 0 with "Efter", so each case is expected
        // to end where it began.
        f.StepCounter().SetState(c.after ? 0 : 1);
        f.StepCounter().Next();
        EXPECT_EQ(f.StepCounter().State(), c.expected);
        // A cancelled date question must stop the step before anything is fetched; the other two
        // failures need exactly one fetch.
        EXPECT_EQ(f.fetch->calls, c.failure == Cancelled ? 0 : 1);
        // The depth counts the open busy states. An early return that leaves one open would show
        // here as a value above 0.
        EXPECT_EQ(f.port.BusyDepth(), 0) << "the hourglass goes on every way out";
        if (c.expected == 1) {
            // The list keeps only the rows typed before the fetch.
            EXPECT_EQ(f.Milking().cdsData.RecordCount(), 1);
        }
    }
}

// The fetch can fail or hang: the rows typed in step 1 are in "data.xml" before it starts.
TEST(TestMilkingWizard, TheTypedRowsAreSavedBeforeTheFetch)
{
    TWizardFixture f;
    f.Start();
    f.SetHeader(true, false);
    f.AddRow(TListRow(300).Yield(18.0).Id(1));
    f.StepCounter().SetState(1);
    // No row count can be -1, so if the fetch is not reached the check at the end fails instead of
    // passing by chance.
    int savedRows = -1;
    f.fetch->result = false;
    // Runs while the fetch is in progress and reads the file through a separate object. It sees
    // what would remain on disk if the program stopped at that moment, and a save made after the
    // fetch would come too late.
    f.fetch->fill = [&savedRows] {
        TTestMilking saved;
        saved.LoadMilkingList();
        savedRows = saved.cdsData.RecordCount();
    };
    f.port.Expect(kDateQuestion, TMsgDlgType::Confirmation, TMsgDlgBtn::OK | TMsgDlgBtn::Cancel, TMsgDlgBtn::OK);
    f.StepCounter().Next();
    EXPECT_EQ(f.StepCounter().State(), 1);
    EXPECT_EQ(savedRows, 1);
}

// A vial outside its rack is a serious error: the log is shown and the program ends.
TEST(TestMilkingWizard, AVialOutsideItsRackEndsTheProgram)
{
    TWizardFixture f;
    f.Start();
    f.SetHeader(true, true);
    f.fetch->fill = [&f] {
        // Gives the test date an average, so that the step does not end early with the message
        // about missing data, as in the last case of StepTwoFallsBack.
        f.AddAverage(12, QDate(2024, 3, 15), 25.0);
        TCursor& mlk = f.Milking().cdsImpMlk;
        mlk.Append();
        mlk.Field(S("KDHANDTYP")).SetInteger(13);
        // The same number 12 as in the average above, so both records belong to one cow.
        mlk.Field(S("IDLOPNR")).SetFloat(12);
        mlk.Field(S("IDFODID")).SetString(S("SE-123-12"));
        mlk.Field(S("DAMJLKN")).SetDate(QDate(2024, 3, 15));
        mlk.Field(S("TIMJLKN")).SetString(S("063000"));
        mlk.Field(S("VIMLK")).SetFloat(12.5);
        mlk.Field(S("IDUNITNR")).SetInteger(1);
        mlk.Field(S("IDRACKNR")).SetInteger(1);
        // The one value meant to be wrong: position 61 in rack 1 of unit 1.
        mlk.Field(S("IDPROVKPOS")).SetInteger(61);
        mlk.Post();
    };
    f.port.Expect(kDateQuestion, TMsgDlgType::Confirmation, TMsgDlgBtn::OK | TMsgDlgBtn::Cancel, TMsgDlgBtn::OK);
    f.StepCounter().Next();
    // An assertion that ends the test, because first() on an empty list is not allowed.
    ASSERT_EQ(f.port.TextWindows().size(), 1);
    EXPECT_EQ(f.port.TextWindows().first().caption, S("Allvarliga fel"));
    EXPECT_TRUE(f.view.Closed());
    EXPECT_EQ(f.StepCounter().State(), 0);
}

// A test without analysis: 0 -> 2 -> 5 -> 6 -> 7; a failed send stays in 5 with the list as it was.
TEST(TestMilkingWizard, WithoutAnalysisFromTheHeaderToTheSend)
{
    for (const bool sent : {true, false}) {
        SCOPED_TRACE(sent ? "sent" : "send failed");
        TWizardFixture f;
        f.Start();
        f.SetHeader(false, true);
        f.fetch->fill = [&f] {
            f.AddAverage(12, QDate(2024, 3, 15), 25.0);
            f.AddAverage(13, QDate(2024, 3, 15), 31.5);
        };
        // One press runs 0, 2 and 5. No message is scripted, since the date question belongs to
        // ordinary tests, and the two averages become the two rows of the list.
        f.StepCounter().Next();
        ASSERT_EQ(f.StepCounter().State(), 5);
        EXPECT_EQ(f.Milking().cdsData.RecordCount(), 2);
        EXPECT_TRUE(f.view.Panels().importKkEnabled);

        f.send->result = sent;
        // No means going on without the check. Yes would run it and stay in step 5, as
        // SuggestedCheckKeepsTheStep shows.
        f.port.Expect(S("Du bör kontrollera listan mot kokontrollen innan du fortsätter.\r\rVill du kontrollera nu?"),
                      TMsgDlgType::Confirmation, kYesNoCancel, TMsgDlgBtn::No);
        f.port.Expect(S("Är alla sinkor, sjuka kor och amkor rapporterade?"), TMsgDlgType::Confirmation, kYesNo,
                      TMsgDlgBtn::Yes);
        // Again a single press: it passes through 6, where the list is sent, and ends in 7, or
        // back in 5 if the send fails.
        f.StepCounter().Next();
        EXPECT_EQ(f.StepCounter().State(), sent ? 7 : 5);
        // One call in both rounds: the failed send was really tried and was not repeated.
        EXPECT_EQ(f.send->calls, 1);
        EXPECT_EQ(f.Milking().cdsData.RecordCount(), 2);
        EXPECT_EQ(f.view.Instruction(),
                  sent ? S("Sändningen är klar")
                       : S("Komplettera med fler kor och eventuella "
                           "tankprov"));
    }
}

// In test mode a confirmed send leaves the list dump "data.txt"; a failed send or normal mode none.
TEST(TestMilkingWizard, ListDumpOfTestMode)
{
    struct TCase
    {
        bool testMode;
        bool sent;
    };
    // Three of the four combinations. The fourth, normal mode with a failed send, lacks both
    // conditions for the file.
    for (const TCase c : {TCase{true, true}, TCase{true, false}, TCase{false, true}}) {
        SCOPED_TRACE(std::to_string(c.testMode) + std::to_string(c.sent));
        TWizardFixture f;
        f.Start(c.testMode);
        f.SetHeader(false, true);
        f.AddRow(TListRow(7).Yield(20.0).Id(1));
        f.send->result = c.sent;
        f.StepCounter().SetState(5);
        f.port.Expect(S("Du bör kontrollera listan mot kokontrollen innan du fortsätter.\r\rVill du kontrollera nu?"),
                      TMsgDlgType::Confirmation, kYesNoCancel, TMsgDlgBtn::No);
        f.port.Expect(S("Är alla sinkor, sjuka kor och amkor rapporterade?"), TMsgDlgType::Confirmation, kYesNo,
                      TMsgDlgBtn::Yes);
        f.StepCounter().Next();
        EXPECT_EQ(f.StepCounter().State(), c.sent ? 7 : 5);
        // The first case writes the file and the next two must not find it, so this holds only
        // while each fixture begins with a data folder that has no such file.
        EXPECT_EQ(QFileInfo::exists(f.env.DataFolder() + S("/data.txt")), c.testMode && c.sent);
    }
}

// "Ja" to the cow-recording question runs the check and stays in step 5.
TEST(TestMilkingWizard, SuggestedCheckKeepsTheStep)
{
    TWizardFixture f;
    f.Start();
    f.SetHeader(false, true);
    f.AddRow(TListRow(7).Yield(20.0).Id(1));
    f.StepCounter().SetState(5);
    f.port.Expect(S("Du bör kontrollera listan mot kokontrollen innan du fortsätter.\r\rVill du kontrollera nu?"),
                  TMsgDlgType::Confirmation, kYesNoCancel, TMsgDlgBtn::Yes);
    // The question about dry and sick cows is not scripted, so the move must end after the check,
    // before the header is examined and before the send.
    f.StepCounter().Next();
    EXPECT_EQ(f.StepCounter().State(), 5);
    EXPECT_EQ(f.kk->calls, 1);
    EXPECT_EQ(f.send->calls, 0);
}

// --- The list before a send ------------------------------------------------------------------------

struct TRowCase
{
    // `ordinary` goes to the header, since the same row can pass in one kind of test and fail in
    // the other. `column` is the bare field name; the grid's name is put in front when the focus
    // is compared.
    const char* name;
    bool ordinary;
    TListRow row;
    QString message; // empty: the list passes
    QString column;  // where the grid points
};

TEST(TestMilkingWizard, ListRowsBeforeTheSend)
{
    const QDate day(2024, 3, 10);
    // Many cases come in pairs that differ in one thing. Code 5 without yield is refused in an
    // ordinary test once a barcode is present, but passes without analysis. Code 4 passes with
    // neither yield nor barcode, yet its barcode is still compared with those of the other rows.
    const TRowCase cases[] = {
        {"code 5 without yield or barcode, ordinary", true, TListRow(7).Pos(1).Code(5).Id(1), {}, {}},
        {"code 5 without yield with barcode, ordinary", true, TListRow(7).Pos(1).Bar(12345670).Code(5).Id(1),
         S("Beräknad 24 tim avkastning saknas!"), S("AverageYield")},
        {"code 5 without yield with barcode, without analysis",
         false,
         TListRow(7).Pos(1).Bar(12345670).Code(5).Id(1),
         {},
         {}},
        {"code 5 without yield or barcode, without analysis", false, TListRow(7).Code(5).Id(1), {}, {}},
        {"no yield", false, TListRow(7).Id(1), S("Beräknad 24 tim avkastning saknas!"), S("AverageYield")},
        {"typed dry cow with a barcode", true, TListRow(7).Bar(12345670).Code(2).Date(day).Id(1), {}, {}},
        {"dry cow without its date", true, TListRow(7).Code(2).Id(1), S("Datum saknas!"), S("Code1Date")},
        {"treatment without its date", false, TListRow(7).Yield(20.0).Code(73).Id(1), S("Datum saknas!"),
         S("Code1Date")},
        {"tank sample without code 1", true, TListRow(10001).Bar(12345670).Id(1), S("Diversekod 1 saknas!"),
         S("Code1")},
        {"tank sample without code 1, without analysis", false, TListRow(10001).Id(1), {}, {}},
        {"no barcode", true, TListRow(7).Pos(3).Yield(20.0).Id(1), S("Streckkod saknas!"), S("BarCode")},
        {"code 20 without barcode", true, TListRow(7).Yield(20.0).Code(20).Id(1), {}, {}},
        {"a code not examined", true, TListRow(7).Code(4).Id(1), {}, {}},
        // One barcode on two vials: refused at the second, naming the place of the first.
        {"a doubled barcode", true, TListRow(7).Pos(3).Yield(20.0).Bar(11111116).Id(1),
         S("Streckkoden är redan använd!\r\rEnhet 1 kassett 1 position 9"), S("BarCode")},
        {"a doubled barcode on a row with a code not examined", false, TListRow(7).Code(4).Bar(11111116).Id(1),
         S("Streckkoden är redan använd!\r\rEnhet 1 kassett 1 position 9"), S("BarCode")},
    };
    for (const TRowCase& c : cases) {
        SCOPED_TRACE(c.name);
        TWizardFixture f;
        f.Start();
        f.SetHeader(c.ordinary, true);
        // A valid row in front of the one examined. Its barcode 11111116 is the one the doubled
        // cases repeat, and its position 9 is the place their message names. It also makes the
        // check on the current row meaningful, as the cursor has to move on to the second row.
        f.AddRow(TListRow(1).Pos(9).Yield(10.0).Bar(11111116).Id(0)); // passes
        f.AddRow(c.row);
        if (!c.message.isEmpty())
            f.port.Expect(c.message, TMsgDlgType::Information, kOK, TMsgDlgBtn::OK);
        EXPECT_EQ(f.Steps().ValidateListRows(), c.message.isEmpty());
        if (!c.message.isEmpty()) {
            EXPECT_TRUE(f.port.Messages().last().atCell);
            EXPECT_EQ(f.view.Focus(), S("dbgData.") + c.column);
            // The user corrects the row the cursor stands on, so it must stay on the refused row
            // and not return to cow 1 or run to the end.
            EXPECT_EQ(f.Milking().cdsData.Value(S("CowId")).AsInteger(), c.row.cowId) << "the grid is on the row";
        }
    }
}

// Two typed rows of one cow with one barcode: the grid points at the second row's barcode.
TEST(TestMilkingWizard, ADoubledBarcodePointsAtItsSecondRow)
{
    TWizardFixture f;
    f.Start();
    f.SetHeader(true, false);
    // Typed rows have no place in a rack, so the message expected below is the short one, without
    // unit, rack and position. Both rows have cow number 7; only LastId tells them apart.
    f.AddRow(TListRow(7).Yield(20.0).Bar(2000001).Id(1));
    f.AddRow(TListRow(7).Yield(21.0).Bar(2000001).Id(2));
    // Starts from the first row, so that the cursor standing on id 2 afterwards is the work of the
    // check and not left over from adding the rows.
    f.Milking().cdsData.First();
    f.port.Expect(S("Streckkoden är redan använd!"), TMsgDlgType::Information, kOK, TMsgDlgBtn::OK);
    EXPECT_FALSE(f.Steps().ValidateListRows());
    EXPECT_TRUE(f.port.Messages().last().atCell);
    EXPECT_EQ(f.view.Focus(), S("dbgData.BarCode"));
    EXPECT_EQ(f.Milking().cdsData.Value(S("LastId")).AsInteger(), 2);
}

// A dry cow whose vial was read from a rack: the send stops at the question; removing the barcode or
// the code examines the whole list again from its first row.
TEST(TestMilkingWizard, FixingADryCowExaminesTheWholeListAgain)
{
    struct TCase
    {
        const char* name;
        TMsgDlgBtn answer;
        bool barcodeLeft;
        bool codeLeft;
    };
    const TCase cases[] = {
        {"&Ta bort streckkod", TMsgDlgBtn::Yes, false, true},
        {"T&a bort diversekod", TMsgDlgBtn::No, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TWizardFixture f;
        f.Start();
        f.SetHeader(true, false);
        // Cow 3 before the dry cow lacks its barcode; the first pass meets it before the fix.
        f.AddRow(TListRow(5).Pos(1).Yield(20.0).Bar(12345670).Code(2).Date(QDate(2024, 3, 1)).Id(1));
        f.AddRow(TListRow(3).Pos(2).Yield(20.0).Id(2));
        // Yes removes the barcode and keeps code 2, which passes with its date. No removes the
        // code and keeps a milked cow with yield and barcode. Either way cow 5 is in order in the
        // second pass.
        f.port.Expect(kDryCowQuestion, TMsgDlgType::Confirmation, kYesNoCancel, c.answer);
        // After the fix the pass skips the remaining checks; the second pass finds cow 3.
        f.port.Expect(S("Streckkod saknas!"), TMsgDlgType::Information, kOK, TMsgDlgBtn::OK);
        EXPECT_FALSE(f.Steps().ValidateListRows());
        const QList<TScriptedUserPort::TMessage>& shown = f.port.Messages();
        // Two messages exactly: the question for cow 5 is not asked again after the fix, and the
        // second pass stops at cow 3. The assertion also guards the two index accesses that follow
        // it.
        ASSERT_EQ(shown.size(), 2);
        EXPECT_EQ(shown[0].captions, QStringList({S("&Ta bort streckkod"), S("T&a bort diversekod")}));
        TCursor& data = f.Milking().cdsData;
        // The refusal left the cursor on cow 3, so the repaired row must be looked up before its
        // fields are read.
        ASSERT_TRUE(data.Locate(S("CowId"), {TValue::FromInteger(5)}));
        EXPECT_EQ(!data.Value(S("BarCode")).IsNull(), c.barcodeLeft);
        EXPECT_EQ(!data.Value(S("Code1")).IsNull(), c.codeLeft);
    }
}

TEST(TestMilkingWizard, CancellingTheFixStopsTheSend)
{
    TWizardFixture f;
    f.Start();
    f.SetHeader(true, false);
    // Code 20 passes without a barcode in ListRowsBeforeTheSend; the two together raise the
    // question. Cancel changes nothing and ends the check, so no second message is scripted.
    f.AddRow(TListRow(5).Pos(1).Yield(20.0).Bar(12345670).Code(20).Id(1));
    f.port.Expect(
        S("Streckkod får inte anges tillsammans med diversekod 20 (Konstruerade halter)\r\rVad vill du göra?"),
        TMsgDlgType::Confirmation, kYesNoCancel, TMsgDlgBtn::Cancel);
    EXPECT_FALSE(f.Steps().ValidateListRows());
}

// --- The header --------------------------------------------------------------------------------------

TEST(TestMilkingWizard, HerdNumbers)
{
    struct TCase
    {
        const char* forNr;
        const char* besNr;
        QString message;
        QString focus;
    };
    // Blank and 0 are refused alike for the herd. The association number must be more than a
    // number: 7 is refused, while 5, 14 and 37 get past that check, 37 only to stop at the blank
    // herd number.
    const TCase cases[] = {
        {"7", "123", S("Ett giltigt föreningsnummer måste anges!"), S("edtIdFor")},
        {"", "123", S("Ett giltigt föreningsnummer måste anges!"), S("edtIdFor")},
        {"5", "0", S("Besättningsnummer måste anges!"), S("edtIdBes")},
        {"37", "", S("Besättningsnummer måste anges!"), S("edtIdBes")},
        {"5", "123", {}, {}},
        {"14", "999999", {}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.forNr) + "-" + c.besNr);
        TWizardFixture f;
        f.Start();
        f.view.Header().forNr = S(c.forNr);
        f.view.Header().besNr = S(c.besNr);
        if (!c.message.isEmpty())
            f.port.Expect(c.message, TMsgDlgType::Information, kOK, TMsgDlgBtn::OK);
        EXPECT_EQ(f.Steps().ValidateHerd(), c.message.isEmpty());
        // For a valid herd the expected name is empty: a check that passes must not move the
        // focus.
        EXPECT_EQ(f.view.Focus(), c.focus);
    }
}

TEST(TestMilkingWizard, HeaderBeforeTheSend)
{
    struct TCase
    {
        const char* name;
        // Applied to a header that SetHeader has already filled in, so each case states only what
        // differs from a header that passes.
        std::function<void(THeaderValues&)> change;
        QString message;
        QString focus;
    };
    const QString noMonth = S("Hemmaförbrukning månad måste anges!");
    const QString noKg = S("Hemmaförbrukning kg måste anges!");
    // The second month and its kilograms are required only when the box for no analyses last month
    // is ticked. Kilograms made of spaces count as blank. The focus names the first field found
    // missing.
    const TCase cases[] = {
        {"no date", [](THeaderValues& h) { h.testDate = QDate(); }, S("Provmjölkningsdatum måste anges!"),
         S("daeTestDate")},
        {"no months", [](THeaderValues& h) { h.hfMan1 = 0; }, noMonth, S("cboHfMan1")},
        {"blank kilograms", [](THeaderValues& h) { h.hfKg1 = S("  "); }, noKg, S("edtHfKg1")},
        {"second month alone",
         [](THeaderValues& h) {
             // A month of -1 is an empty choice, the value the second month gets when it is not in
             // use. Here the first month and its kilograms are both empty, and the header still
             // passes with 3 as the second month.
             h.hfMan1 = -1;
             h.hfKg1.clear();
             h.hfMan2 = 3;
         },
         {},
         {}},
        {"ticked, second month missing",
         [](THeaderValues& h) {
             h.noAnalyzesLastMonth = true;
             h.hfMan1 = 1;
             h.hfKg1 = S("5");
         },
         noMonth, S("cboHfMan2")},
        {"ticked, second kilograms missing",
         [](THeaderValues& h) {
             h.noAnalyzesLastMonth = true;
             h.hfMan2 = 2;
         },
         noKg, S("edtHfKg2")},
        {"ticked, complete",
         [](THeaderValues& h) {
             h.noAnalyzesLastMonth = true;
             h.hfMan2 = 2;
             h.hfKg2 = S("40");
         },
         {},
         {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TWizardFixture f;
        f.Start();
        f.SetHeader(true, false);
        c.change(f.view.Header());
        // The question comes last, so a refused header must not reach it, while one that passes
        // needs Yes to give true.
        if (c.message.isEmpty())
            f.port.Expect(S("Är alla sinkor, sjuka kor och amkor rapporterade?"), TMsgDlgType::Confirmation, kYesNo,
                          TMsgDlgBtn::Yes);
        else
            f.port.Expect(c.message, TMsgDlgType::Information, kOK, TMsgDlgBtn::OK);
        EXPECT_EQ(f.Steps().ValidateHeader(), c.message.isEmpty());
        EXPECT_EQ(f.view.Focus(), c.focus);
    }
}

// "Today" is the program's clock: a test date after it is refused by "&Nästa >" before the fetch
// (steps 0 and 1) and before the send; today itself passes.
TEST(TestMilkingWizard, ATestDateAfterTodayIsRefused)
{
    // The fixed date is shared by the whole process and stays until Reset at the end of the test.
    // An ASSERT that returns early would carry it into later tests, which is why only EXPECT is
    // used here.
    TClock::SetFixed(QDate(2024, 3, 15));
    const QString refused = S("Provmjölkningsdatum får inte vara senare än dagens datum!");
    for (const int step : {0, 1}) {
        SCOPED_TRACE(step);
        TWizardFixture f;
        f.Start();
        f.SetHeader(true, false);
        f.view.Header().testDate = QDate(2024, 3, 16);
        f.StepCounter().SetState(static_cast<std::uint8_t>(step));
        // The refusal is the only message scripted. From step 1 the date question would otherwise
        // follow, so the date must be examined before it.
        f.port.Expect(refused, TMsgDlgType::Information, kOK, TMsgDlgBtn::OK);
        f.StepCounter().Next();
        EXPECT_EQ(f.StepCounter().State(), step);
        EXPECT_EQ(f.view.Focus(), S("daeTestDate"));
        EXPECT_EQ(f.fetch->calls, 0);
    }
    {
        TWizardFixture f;
        f.Start();
        // The test date equals the fixed day, the last one allowed, and the move goes on to step 1
        // without a message.
        f.SetHeader(true, false); // 2024-03-15
        f.StepCounter().Next();
        EXPECT_EQ(f.StepCounter().State(), 1);

        f.view.Header().testDate = QDate(2024, 3, 16);
        f.port.Expect(refused, TMsgDlgType::Information, kOK, TMsgDlgBtn::OK);
        EXPECT_FALSE(f.Steps().ValidateHeader());
        EXPECT_EQ(f.view.Focus(), S("daeTestDate"));
    }
    TClock::Reset();
}

// After the build the date box shows the end of the test period (here: a test without analysis
// in 24-hour mode with an empty box, so the last day with milk up to yesterday), and the home
// consumption follows it.
TEST(TestMilkingWizard, TheDateBoxShowsTheEndOfTheTestPeriod)
{
    // Yesterday is 16 March, but the fetched milk ends on 15 March. The three dates differ so that
    // neither today nor yesterday can be mistaken for the expected end of the period.
    TClock::SetFixed(QDate(2024, 3, 17));
    TWizardFixture f;
    f.Start();
    f.SetHeader(false, true);
    f.view.Header().testDate = QDate();
    // Without a test date there is no month to count back from, so the fields are disabled. This
    // makes sure that the build is what enables them later.
    f.controller->UpdateHomeConsumption();
    EXPECT_FALSE(f.view.HomeConsumptionEnabled(1));
    f.fetch->sevenDay = false;
    f.fetch->fill = [&f] {
        TCursor& mlk = f.Milking().cdsImpMlk;
        // Two milkings on each of six days, 10 to 15 March, for one cow.
        for (int day = 10; day <= 15; ++day) {
            for (const char* time : {"060000", "180000"}) {
                mlk.Append();
                mlk.Field(S("KDHANDTYP")).SetInteger(13);
                mlk.Field(S("IDLOPNR")).SetFloat(7);
                mlk.Field(S("IDFODID")).SetString(S("SE-123-7"));
                mlk.Field(S("DAMJLKN")).SetDate(QDate(2024, 3, day));
                mlk.Field(S("TIMJLKN")).SetString(S(time));
                mlk.Field(S("VIMLK")).SetFloat(12.5);
                mlk.Post();
            }
        }
    };
    f.StepCounter().Next();
    EXPECT_EQ(f.StepCounter().State(), 5);
    EXPECT_EQ(f.view.Header().testDate, QDate(2024, 3, 15));
    EXPECT_TRUE(f.view.HomeConsumptionEnabled(1));
    // The month before the test month: the box now shows March, which gives 2.
    EXPECT_EQ(f.view.Header().hfMan1, 2);
    EXPECT_EQ(f.globals.TestDate, QDate(2024, 3, 15)); // saved with the list
    TClock::Reset();
}

TEST(TestMilkingWizard, FinalQuestionOfTheHeader)
{
    for (const bool fetched : {false, true}) {
        TWizardFixture f;
        f.Start();
        f.SetHeader(true, false);
        if (fetched) {
            // One fetched row is enough to shorten the question to the sick cows. Its contents do
            // not matter to the header.
            TCursor& kk = f.Milking().cdsImpKk;
            kk.Append();
            kk.Field(S("IDBONR")).SetInteger(7);
            kk.Post();
        }
        f.port.Expect(fetched ? S("Är alla sjuka kor rapporterade?")
                              : S("Är alla sinkor, sjuka kor och amkor rapporterade?"),
                      TMsgDlgType::Confirmation, kYesNo, TMsgDlgBtn::No);
        // The header itself is complete; the answer No alone must hold the send back.
        EXPECT_FALSE(f.Steps().ValidateHeader());
    }
}

TEST(TestMilkingWizard, HomeConsumptionMonthsOfMarch)
{
    for (const bool ticked : {true, false}) {
        TWizardFixture f;
        f.Start();
        f.SetHeader(true, false);
        f.view.Header().noAnalyzesLastMonth = ticked;
        // Typed in both rounds: it must survive while the second month is in use and be cleared
        // when it is not, so that no kilograms remain without a month.
        f.view.Header().hfKg2 = S("12");
        f.controller->UpdateHomeConsumption();
        const THeaderValues& h = f.view.Header();
        // For a test in March the last month is 2. When ticked, the period reaches one month
        // further back, so the first pair becomes 1 and the second pair takes 2.
        EXPECT_EQ(h.hfMan1, ticked ? 1 : 2);
        EXPECT_EQ(h.hfMan2, ticked ? 2 : -1);
        EXPECT_EQ(h.hfKg2, ticked ? S("12") : QString());
        EXPECT_TRUE(f.view.HomeConsumptionEnabled(1));
        EXPECT_EQ(f.view.HomeConsumptionEnabled(2), ticked);
    }
}

TEST(TestMilkingWizard, WithoutAnalysisForcesEfter)
{
    TWizardFixture f;
    f.Start();
    // Asks for "Före" on purpose. Showing the panels of step 0 must change the order to 1, which
    // is "Efter", and lock that choice, while the kind of test can still be changed.
    f.SetHeader(false, false);
    f.controller->ShowPanels(0);
    EXPECT_EQ(f.view.Header().scanOrder, 1);
    EXPECT_FALSE(f.view.Panels().scanOrderEnabled);
    EXPECT_TRUE(f.view.Panels().kindEnabled);
}

// The cow-recording check asks for a valid herd first and stores the header before the fetch.
TEST(TestMilkingWizard, CheckAgainstKkNeedsAHerd)
{
    TWizardFixture f;
    f.Start();
    f.SetHeader(true, false);
    f.view.Header().forNr = S("7");
    f.port.Expect(S("Ett giltigt föreningsnummer måste anges!"), TMsgDlgType::Information, kOK, TMsgDlgBtn::OK);
    EXPECT_FALSE(f.Steps().CheckAgainstKk());
    // The herd is examined before anything else, so a refused number must not lead to a fetch.
    EXPECT_EQ(f.kk->calls, 0);

    f.view.Header().forNr = S("9");
    // False again, but for another reason: the herd is valid now and the fetch was called, as the
    // count shows.
    EXPECT_FALSE(f.Steps().CheckAgainstKk());
    EXPECT_EQ(f.kk->calls, 1);
    // Read into a new object, so the 9 must come from what was stored and not from the values in
    // memory. It is there although the check as a whole returned false.
    TGlobals reread;
    reread.Load();
    EXPECT_EQ(reread.ForNr, 9);
}

} // namespace
