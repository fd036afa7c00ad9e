/*
 * Checks how vial barcodes are read rack by rack, and the EAN-8 check that lets a barcode through.
 * A fixture builds a scan list and its rack list, gives them to the rack scanner with a recording
 * view, and then sends keys, simulated reads, clicks and rack steps. Results are read back from
 * three places: the samples in the list, the last state the view was shown, and the shared
 * ScanningDone flag. Messages are scripted on the user port before the step that raises them,
 * because the answer to a question decides how that step goes on.
 */
#include "foundation/globals.h"
#include "register/barcode.h"
#include "register/milking_tables.h"
#include "support/barcodes.h"
#include "support/scripted_user_port.h"
#include "workflow/rack_scanner.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

using C = TSquareColour;

// One rack of the scan list: its unit and number and the positions that hold a vial.
struct TRackSpec
{
    int unit;
    int rack;
    // One sample is added per position in the order given here, and that order is also the reading
    // order the tests expect.
    std::vector<int> positions;
};

// Both ends are included, so Positions(1, 60) gives sixty numbers; a from above to gives an empty
// list.
std::vector<int> Positions(int from, int to)
{
    std::vector<int> positions;
    for (int p = from; p <= to; ++p)
        positions.push_back(p);
    return positions;
}

// Records what the rack view was told.
struct TRecordingView : TRackScanView
{
    // Overwritten at every call, so it holds just the newest state; a test that needs an earlier
    // one must check it before the next step.
    TRackScanState last;
    // Collected rather than overwritten, so a test can check both the texts and how many were set.
    QStringList instructions;
    void ShowRackState(const TRackScanState& state) override { last = state; }
    void SetInstruction(const QString& text) override { instructions.append(text); }
};

// A test milking with a scan list of racks in working order and its rack list.
struct TRackFixture
{
    TScriptedUserPort port;
    TTestMilking tm;
    TGlobals globals;
    TRecordingView view;
    // Holds on to tm and globals from its construction, so it must be declared after them: members
    // are built in the order of declaration.
    TRackScanner scanner{tm, globals};
    TScannerClock clock; // moves only when a test lets time pass

    // Gives every vial its own cow, numbered from 100 through all racks, so a cow number also
    // tells which sample is shown. A test that needs one cow with many vials overwrites the
    // numbers afterwards.
    explicit TRackFixture(const std::vector<TRackSpec>& racks)
    {
        // Set to manual before the scanner gets it, so the time a slow test run takes can't count
        // as a pause between keys.
        clock.SetManual(true);
        scanner.SetClock(&clock);
        TScanList& list = tm.NewScanList();
        int cow = 100;
        for (const TRackSpec& r : racks) {
            for (int p : r.positions) {
                TScanSample s;
                s.cowNumber = QString::number(cow++);
                s.date = u"2026-03-01"_s;
                s.startTime = u"06:00:00"_s;
                s.milkingUnit = r.unit;
                s.rack = r.rack;
                s.position = p;
                s.yield = 10.5;
                list.append(s);
            }
        }
        // Derived from the filled list, so it has to come after the loop; a rack added to the
        // samples later would be missing from it.
        tm.RackList() = BuildRackList(list);
        scanner.SetView(&view);
    }

    TScanList& Samples() { return *tm.ScanList(); }

    // Types the digits one at a time and expects the scanner to take each of them, so it can be
    // used only while reading is on. Sends no ending key.
    void Scan(const QString& digits)
    {
        for (QChar c : digits)
            EXPECT_TRUE(scanner.KeyTyped(c));
    }

    // The scan-list index of the vial at a place.
    int IndexOf(int unit, int rack, int position)
    {
        for (int i = 0; i < Samples().size(); ++i) {
            const TScanSample& s = Samples().at(i);
            if (s.milkingUnit == unit && s.rack == rack && s.position == position)
                return i;
        }
        return -1;
    }

    // Call it before the key or simulated read that finishes a rack, since the message comes up
    // within that step.
    void ExpectRackChange()
    {
        port.Expect(u"Byt kassett!"_s, TMsgDlgType::Information, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
    }
};

} // namespace

TEST(Barcode, EanEightCheckDigit)
{
    struct TCase
    {
        const char* text;
        bool valid;
    };
    // With weights 3 and 1 in turn, 1234567 gives 3*(1+3+5+7) + (2+4+6) = 60, so the check digit
    // is 0. Seven or nine characters and a letter at either end are refused too.
    const TCase cases[] = {{"12345670", true}, {"12345678", false},  {"96385074", true},  {"96385075", false},
                           {"1234567", false}, {"123456700", false}, {"1234567a", false}, {"a2345670", false}};
    for (const TCase& c : cases)
        EXPECT_EQ(CheckBarcode(QString::fromLatin1(c.text)), c.valid) << c.text;
    // The number is the first seven digits without the check digit; leading zeros vanish, so
    // 0000123 with check digit 6 becomes 123.
    EXPECT_EQ(BarcodeNumber(u"12345670"_s), 1234567);
    EXPECT_EQ(BarcodeNumber(u"00001236"_s), 123);
}

TEST(RackScanner, MarkingShowsTheRacksOneByOne)
{
    // Samples 0 to 2 are positions 1, 2 and 5 of the first rack, which is why Samples()[2] below
    // is the vial at position 5.
    TRackFixture f({{1, 1, {1, 2, 5}}, {1, 2, {1, 60}}, {2, 1, {3}}});
    // Set by hand, so that the check after going back can see it being cleared.
    f.globals.ScanningDone = true;
    f.scanner.SetUpMarking(true);
    // A reference to the recorded state, not a copy: the checks further down see what the view was
    // told by the latest step.
    const TRackScanState& s = f.view.last;
    EXPECT_TRUE(s.sevenDayMode);
    // Position 0 stands for no current vial; marking has none, so nothing blinks either.
    EXPECT_EQ(s.position, 0);
    EXPECT_FALSE(s.blinking);
    EXPECT_EQ(std::make_pair(s.milkingUnit, s.rack), std::make_pair(1, 1));
    // The colours array counts from 0 while Colour() and the clicks count positions from 1:
    // colours[2] is position 3, which has no vial.
    EXPECT_EQ(s.colours[0], C::NotRead);
    EXPECT_EQ(s.colours[2], C::EmptyPlace);
    EXPECT_FALSE(s.prevEnabled);
    EXPECT_TRUE(s.nextEnabled);

    // A click toggles a vial's mark; a place without a vial does not react.
    f.scanner.SquareClicked(5);
    EXPECT_EQ(f.scanner.Colour(5), C::MarkedEmpty);
    EXPECT_TRUE(f.Samples()[2].empty);
    f.scanner.SquareClicked(3);
    EXPECT_EQ(f.scanner.Colour(3), C::EmptyPlace);

    f.scanner.NextRack();
    f.scanner.NextRack();
    EXPECT_EQ(f.scanner.RackCounter(), 2);
    EXPECT_EQ(std::make_pair(s.milkingUnit, s.rack), std::make_pair(2, 1));
    EXPECT_FALSE(s.nextEnabled);
    f.scanner.NextRack();
    EXPECT_EQ(f.scanner.RackCounter(), 2) << "no rack after the last";

    // In marking mode going back asks no question, unlike going back during reading; no message is
    // scripted here.
    f.scanner.PrevRack();
    f.scanner.PrevRack();
    EXPECT_EQ(f.scanner.RackCounter(), 0);
    EXPECT_FALSE(f.globals.ScanningDone) << "going back clears the finished reading";
    EXPECT_EQ(f.scanner.Colour(5), C::MarkedEmpty) << "the mark stays";
    f.scanner.SquareClicked(5);
    EXPECT_EQ(f.scanner.Colour(5), C::NotRead);
    EXPECT_FALSE(f.Samples()[2].empty);
}

TEST(RackScanner, ReadsEveryVialRackByRack)
{
    TRackFixture f({{1, 1, {1, 2}}, {1, 2, {7}}});
    f.scanner.StartScanning();
    EXPECT_TRUE(f.scanner.Reading());
    EXPECT_EQ(f.view.last.position, 1);
    EXPECT_TRUE(f.view.last.blinking);
    EXPECT_EQ(f.view.last.cowNumber, u"100"_s);
    // The sample's yield of 10.5 is shown with a decimal comma.
    EXPECT_EQ(f.view.last.yield, u"10,5"_s);
    EXPECT_EQ(f.view.last.average, QString()) << "an average of 0 shows empty";

    f.Scan(Ean8(1000001));
    EXPECT_EQ(f.view.last.previousBarcode, u"1000001"_s);
    EXPECT_EQ(f.scanner.Colour(1), C::Read);
    EXPECT_EQ(f.view.last.position, 2);
    // Position 2 is the last vial of this rack, so its eighth digit both stores the barcode and
    // brings up the rack change.
    f.ExpectRackChange();
    f.Scan(Ean8(1000002));
    EXPECT_EQ(f.scanner.RackCounter(), 1);
    EXPECT_EQ(f.view.last.rack, 2);
    EXPECT_EQ(f.view.last.position, 7);
    // Colour() answers for the rack now shown: position 1 held a vial in the first rack, but the
    // second has one at position 7 only.
    EXPECT_EQ(f.scanner.Colour(1), C::EmptyPlace);
    EXPECT_FALSE(f.globals.ScanningDone);
    f.Scan(Ean8(1000003));

    EXPECT_FALSE(f.scanner.Reading());
    EXPECT_FALSE(f.view.last.blinking);
    EXPECT_TRUE(f.globals.ScanningDone);
    EXPECT_EQ(f.view.instructions, QStringList{u"Streckkodsläsning är klar"_s});
    std::vector<int> barcodes;
    // Reads the barcodes in list order, which shows that each code landed on its own vial and none
    // was skipped or stored twice.
    for (const TScanSample& s : f.Samples())
        barcodes.push_back(s.barCode);
    EXPECT_EQ(barcodes, (std::vector<int>{1000001, 1000002, 1000003}));
    EXPECT_FALSE(f.scanner.KeyTyped(u'1')) << "keys go to the controls once reading is over";

    // Entering the step again reads from the first vial anew.
    f.scanner.StartScanning();
    // Starting again wipes the barcodes of the run before; otherwise the same vials would be
    // refused as already used.
    EXPECT_EQ(f.Samples()[0].barCode, 0);
    EXPECT_EQ(f.scanner.CurrentSample(), 0);
    EXPECT_FALSE(f.globals.ScanningDone);
}

// Each case reads the first vial with 1234567 and then offers a bad code for the second. The
// refusal must leave the vial current, without a barcode, and the previous barcode shown must
// still be the last accepted one.
TEST(RackScanner, AWrongOrUsedBarcodeKeepsTheVialCurrent)
{
    struct TCase
    {
        const char* name;
        QString barcode;
        QString message;
    };
    const TCase cases[] = {
        {"WrongCheckDigit", u"12345678"_s, u"Fel checksumma på streckkoden!"_s},
        {"UsedInTheRack", Ean8(1234567), u"Streckkoden är redan använd!\r\rEnhet 3 kassett 4 position 1"_s},
        // 0 means "no barcode": the vial being read is not "already used".
        {"Zero", u"00000000"_s, u"Felaktig streckkod!"_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TRackFixture f({{3, 4, {1, 2, 3}}});
        f.scanner.StartScanning();
        f.Scan(Ean8(1234567));
        f.port.Expect(c.message, TMsgDlgType::Error, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
        f.Scan(c.barcode);
        EXPECT_EQ(f.scanner.CurrentSample(), 1);
        EXPECT_EQ(f.Samples()[1].barCode, 0);
        EXPECT_EQ(f.view.last.previousBarcode, u"1234567"_s);
        // The buffer was emptied: the next eight keys are a barcode of their own.
        f.Scan(Ean8(7654321));
        EXPECT_EQ(f.Samples()[1].barCode, 7654321);
    }
}

// A barcode belongs to one vial of the whole test milking: one read into a row of the list (an
// other cow of step 1, a tank sample) is refused for a rack vial, with the row's place when it has one.
TEST(RackScanner, ABarcodeOfTheListIsUsedAlready)
{
    struct TCase
    {
        const char* name;
        int unit; // 0: a typed row without a place
        QString message;
    };
    const TCase cases[] = {
        {"TypedRow", 0, u"Streckkoden är redan använd!"_s},
        {"RowWithAPlace", 2, u"Streckkoden är redan använd!\r\rEnhet 2 kassett 1 position 7"_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TRackFixture f({{1, 1, {1, 2}}});
        // This row goes into the test milking's own data set and not into the scan list, so the
        // scanner must look in both places for a used barcode.
        TCursor& data = f.tm.cdsData;
        data.Append();
        data.Field(u"CowId"_s).SetInteger(7);
        // Without these three fields the row has no place, and the message then leaves out its
        // second part.
        if (c.unit > 0) {
            data.Field(u"MilkingUnit"_s).SetFloat(c.unit);
            data.Field(u"Rack"_s).SetInteger(1);
            data.Field(u"Position"_s).SetInteger(7);
        }
        data.Field(u"BarCode"_s).SetInteger(4444444);
        data.Post();
        f.scanner.StartScanning();
        f.port.Expect(c.message, TMsgDlgType::Error, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
        f.Scan(Ean8(4444444));
        EXPECT_EQ(f.scanner.CurrentSample(), 0);
        EXPECT_EQ(f.Samples()[0].barCode, 0);
        // The next unused number is taken by the same vial, which shows that the refusal left no
        // digits behind.
        f.Scan(Ean8(4444445));
        EXPECT_EQ(f.Samples()[0].barCode, 4444445);
    }
}

// A scanner that ends its codes with Enter or Tab: that key belongs to the code it ends, the one
// after the last vial too (once the scanner showed its ending key, a code is read at it); ending
// fewer than eight digits refuses them and the vial stays current.
TEST(RackScanner, EnterOrTabEndsACode)
{
    TRackFixture f({{1, 1, {1, 2, 3}}});
    TScannerClock& clock = f.clock;
    f.scanner.StartScanning();
    f.Scan(Ean8(1000001));
    // The first code was complete at its eighth digit, so this Enter only ends it. It is still
    // taken by the scanner, which from now on waits for an ending key.
    EXPECT_TRUE(f.scanner.KeyTyped(TScannerKey::Enter()));
    f.Scan(Ean8(1000002).left(7)); // one key lost
    f.port.Expect(u"Ofullständig streckkod!"_s, TMsgDlgType::Error, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
    // Tab ends a code just as Enter does, even though this scanner used Enter before; seven digits
    // are too few, so sample 1 stays current.
    EXPECT_TRUE(f.scanner.KeyTyped(TScannerKey::Tab()));
    EXPECT_EQ(f.scanner.CurrentSample(), 1);
    f.Scan(Ean8(1000002));
    EXPECT_TRUE(f.scanner.KeyTyped(TScannerKey::Enter()));
    f.Scan(Ean8(1000003));
    EXPECT_FALSE(f.globals.ScanningDone) << "this scanner ends its codes with Enter: the code waits for it";
    // Reading ends within this very key press, yet the key still counts as the scanner's own and
    // returns true.
    EXPECT_TRUE(f.scanner.KeyTyped(TScannerKey::Enter())) << "the Enter of the last code presses no button";
    ASSERT_TRUE(f.globals.ScanningDone);
    // Once a full pause has passed, Enter no longer belongs to the last code and is left to the
    // controls.
    clock.Advance(TScannerKeys::kPauseMsecs);
    EXPECT_FALSE(f.scanner.KeyTyped(TScannerKey::Enter())) << "a later Enter is the farmer's";
    std::vector<int> barcodes;
    for (const TScanSample& s : f.Samples())
        barcodes.push_back(s.barCode);
    EXPECT_EQ(barcodes, (std::vector<int>{1000001, 1000002, 1000003}));
}

// A pause starts a new code: digits left without their eighth are refused once the pause is over
// (or at the next key, when no one told of the pause), and the next code is read whole.
TEST(RackScanner, APauseStartsANewCode)
{
    // Both ways of noticing the pause must give one message and the same reading afterwards:
    // either KeyPause reports it, or the first digit of the next code finds it.
    for (const bool told : {true, false}) {
        SCOPED_TRACE(told ? "told" : "seen at the next key");
        TRackFixture f({{1, 1, {1, 2}}});
        TScannerClock& clock = f.clock;
        f.scanner.StartScanning();
        f.Scan(Ean8(1000001).left(5));
        // Checks the limit from both sides: one millisecond short is no pause, and exactly
        // kPauseMsecs is one. The early KeyPause call must not restart the count, or the single
        // millisecond below would not be enough.
        clock.Advance(TScannerKeys::kPauseMsecs - 1);
        f.scanner.KeyPause();
        EXPECT_EQ(f.port.Messages().size(), 0) << "not a pause yet";
        clock.Advance(1);
        f.port.Expect(u"Ofullständig streckkod!"_s, TMsgDlgType::Error, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
        if (told)
            f.scanner.KeyPause();
        // When no one told of the pause, the first of these keys raises the refusal and also
        // counts as digit one of the new code; if it were lost, seven digits would remain.
        f.Scan(Ean8(1000001));
        EXPECT_EQ(f.port.PendingExpectations(), 0);
        EXPECT_EQ(f.Samples()[0].barCode, 1000001);
        EXPECT_EQ(f.scanner.CurrentSample(), 1);
    }
}

TEST(RackScanner, SkipsVialsNotToBeRead)
{
    struct TCase
    {
        const char* name;
        std::vector<TRackSpec> racks;
        std::vector<std::pair<int, int>> emptyRacks; // every vial marked empty
        std::vector<std::pair<int, int>> readOrder;  // (rack, position) of the vials read
        // Number of rack change messages, not of racks passed: going from rack 1 over the empty
        // rack 2 to rack 3 asks once, and starting directly in rack 2 asks not at all.
        int rackChanges;
    };
    const TCase cases[] = {
        {"EmptyRackBetween",
         {{1, 1, {1, 2}}, {1, 2, Positions(1, 60)}, {1, 3, {4}}},
         {{1, 2}},
         {{1, 1}, {1, 2}, {3, 4}},
         1},
        {"EmptyFirstRack", {{1, 1, Positions(1, 60)}, {1, 2, {5, 6}}}, {{1, 1}}, {{2, 5}, {2, 6}}, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TRackFixture f(c.racks);
        for (TScanSample& s : f.Samples()) {
            for (const auto& [unit, rack] : c.emptyRacks)
                s.empty = s.empty || (s.milkingUnit == unit && s.rack == rack);
        }
        // The marks have to be in place by now, since starting already picks the first vial to
        // read.
        f.scanner.StartScanning();
        for (int i = 0; i < c.rackChanges; ++i)
            f.ExpectRackChange();
        std::vector<std::pair<int, int>> read;
        while (f.scanner.Reading()) {
            // Noted before Simulate, which moves on to the next vial.
            const TScanSample& s = f.Samples().at(f.scanner.CurrentSample());
            read.emplace_back(s.rack, s.position);
            f.scanner.Simulate();
        }
        EXPECT_EQ(read, c.readOrder);
        EXPECT_EQ(f.port.PendingExpectations(), 0);
        EXPECT_TRUE(f.globals.ScanningDone);
    }
}

TEST(RackScanner, TheTooManySamplesOfACowAreSkipped)
{
    // One cow with 101 vials: 60 in the first rack, 41 in the second.
    TRackFixture f({{1, 1, Positions(1, 60)}, {1, 2, Positions(1, 41)}});
    // The fixture gave each vial its own cow, so the samples per cow are counted anew after this
    // change.
    for (TScanSample& s : f.Samples())
        s.cowNumber = u"7"_s;
    CountSamplesPerCow(f.Samples());
    const TSampleCap cap = CapSamplesPerCow(f.Samples());
    // The limit is 99 vials: 60 in the first rack plus 39 in the second, which leaves positions 40
    // and 41 of the second rack over.
    ASSERT_EQ(cap.tooMany, 2);

    f.scanner.StartScanning();
    f.ExpectRackChange();
    int reads = 0;
    while (f.scanner.Reading()) {
        ASSERT_FALSE(f.Samples().at(f.scanner.CurrentSample()).tooMany);
        f.scanner.Simulate();
        ++reads;
    }
    EXPECT_EQ(reads, 99);
    // Works in both directions: a vial within the limit must have a barcode, and one beyond it
    // must have none.
    for (const TScanSample& s : f.Samples())
        EXPECT_EQ(s.barCode == 0, s.tooMany) << s.rack << "/" << s.position;
    EXPECT_EQ(f.scanner.Colour(40), C::TooMany);
    EXPECT_EQ(f.scanner.Colour(41), C::TooMany);
    f.scanner.SquareClicked(41);
    EXPECT_EQ(f.scanner.Colour(41), C::TooMany) << "a vial beyond the 99th takes no mark";
}

// Simulated codes begin at 9990001 and go up by one per read, so later tests can predict each
// vial's barcode.
TEST(RackScanner, SimulatedBarcodesCountOn)
{
    TRackFixture f({{1, 1, {1, 2}}});
    f.scanner.StartScanning();
    f.scanner.Simulate();
    EXPECT_EQ(f.view.last.previousBarcode, u"9990001"_s);
    f.scanner.Simulate();
    EXPECT_EQ(f.Samples()[0].barCode, 9990001);
    EXPECT_EQ(f.Samples()[1].barCode, 9990002);
    EXPECT_TRUE(f.globals.ScanningDone);
}

// Two different refusals: without a scan list there is nothing loaded, and with an empty list
// there is no data. In neither case may reading begin or keys be taken.
TEST(RackScanner, ReadingNeedsAScanListWithVials)
{
    {
        TScriptedUserPort port;
        TTestMilking tm;
        TGlobals globals;
        TRackScanner scanner(tm, globals);
        port.Expect(u"Data har inte lästs in!"_s, TMsgDlgType::Error, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
        scanner.StartScanning();
        EXPECT_FALSE(scanner.Reading());
    }
    TRackFixture f({});
    f.port.Expect(u"Det finns ingen data!"_s, TMsgDlgType::Information, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
    f.scanner.StartScanning();
    EXPECT_FALSE(f.scanner.Reading());
    EXPECT_FALSE(f.scanner.KeyTyped(u'1'));
    EXPECT_FALSE(f.globals.ScanningDone);
}

TEST(RackScanner, ClicksWhileReading)
{
    struct TCase
    {
        const char* name;
        int click;
        C colour;         // of the clicked square afterwards
        int currentAfter; // position
        std::vector<int> readOrder;
    };
    // Vials at 1..4; the second is current.
    const TCase cases[] = {
        {"TheBlinkingSquare", 2, C::MarkedEmpty, 3, {3, 4}},
        {"ALaterSquare", 4, C::MarkedEmpty, 2, {2, 3}},
        {"AnEarlierSquare", 1, C::Read, 2, {2, 3, 4}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TRackFixture f({{1, 1, {1, 2, 3, 4}}});
        f.scanner.StartScanning();
        // Reads position 1, which makes position 2 the current one for the click.
        f.scanner.Simulate();
        f.scanner.SquareClicked(c.click);
        EXPECT_EQ(f.scanner.Colour(c.click), c.colour);
        // Marking the current vial moves reading on to the next; a click elsewhere leaves the
        // current vial where it is.
        EXPECT_EQ(f.view.last.position, c.currentAfter);
        EXPECT_TRUE(f.view.last.blinking);
        std::vector<int> read;
        while (f.scanner.Reading()) {
            read.push_back(f.Samples().at(f.scanner.CurrentSample()).position);
            f.scanner.Simulate();
        }
        EXPECT_EQ(read, c.readOrder);
        // Positions 1 to 4 are samples 0 to 3, hence the minus one.
        const TScanSample& clicked = f.Samples().at(c.click - 1);
        EXPECT_EQ(clicked.empty, c.colour == C::MarkedEmpty);
        // An earlier vial that has been read keeps its barcode and takes no mark, while a marked
        // vial is passed over and ends up without one.
        EXPECT_EQ(clicked.barCode == 0, c.colour == C::MarkedEmpty);
    }
}

TEST(RackScanner, DoubleClickRestartsFromAnEarlierPosition)
{
    struct TCase
    {
        const char* name;
        int position;
        TMsgDlgBtn answer; // None: no question
        int currentAfter;
        std::vector<int> barcodesAfter;
    };
    // Vials at 1..5: 1 read, 2 marked empty (the current vial clicked), 3 and 4 read, 5 current.
    const TCase cases[] = {
        {"Yes", 2, TMsgDlgBtn::Yes, 2, {9990001, 0, 0, 0, 0}},
        {"YesAtARead", 3, TMsgDlgBtn::Yes, 3, {9990001, 0, 0, 0, 0}},
        {"No", 2, TMsgDlgBtn::No, 5, {9990001, 0, 9990002, 9990003, 0}},
        {"TheCurrent", 5, TMsgDlgBtn::None, 5, {9990001, 0, 9990002, 9990003, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TRackFixture f({{1, 1, {1, 2, 3, 4, 5}}});
        f.scanner.StartScanning();
        f.scanner.Simulate();
        // The marked vial uses up no simulated number: position 1 gets 9990001, then positions 3
        // and 4 get 9990002 and 9990003.
        f.scanner.SquareClicked(2);
        f.scanner.Simulate();
        f.scanner.Simulate();
        // Set although reading is still going on, to show that a restart clears the flag while a
        // No or a click on the current vial leaves it alone.
        f.globals.ScanningDone = true;
        if (c.answer != TMsgDlgBtn::None) {
            f.port.Expect(u"Vill du starta om ifrån position "_s + QString::number(c.position) + u" ?"_s,
                          TMsgDlgType::Confirmation, TMsgDlgBtn::Yes | TMsgDlgBtn::No, c.answer);
        }
        f.scanner.SquareDoubleClicked(c.position);
        EXPECT_EQ(f.view.last.position, c.currentAfter);
        std::vector<int> barcodes;
        for (const TScanSample& s : f.Samples())
            barcodes.push_back(s.barCode);
        EXPECT_EQ(barcodes, c.barcodesAfter);
        EXPECT_EQ(f.globals.ScanningDone, c.answer != TMsgDlgBtn::Yes);
        if (c.answer == TMsgDlgBtn::Yes) {
            // From the chosen position on every square is to be read again; a marked vial
            // after it keeps its mark.
            EXPECT_EQ(f.scanner.Colour(1), C::Read);
            // Choosing a vial to restart from also takes away its mark, as otherwise it would be
            // skipped; in the first case this is the marked position 2.
            EXPECT_FALSE(f.Samples()[c.position - 1].empty);
            for (int p = 2; p <= 5; ++p) {
                // The chosen square is the current one and is covered by the blinking check below.
                // Position 2 is thus compared only on a restart from 3, where it lies before the
                // start and keeps its mark.
                if (p != c.position) {
                    EXPECT_EQ(f.scanner.Colour(p), p == 2 ? C::MarkedEmpty : C::NotRead) << p;
                }
            }
            EXPECT_TRUE(f.view.last.blinking);
        }
    }
}

// With reading over no vial is current, so a double click on the last one asks the question too,
// and a Yes turns reading on again.
TEST(RackScanner, DoubleClickAfterTheLastVialReadsItAgain)
{
    TRackFixture f({{1, 1, {1, 2, 3}}});
    f.scanner.StartScanning();
    for (int i = 0; i < 3; ++i)
        f.scanner.Simulate();
    ASSERT_TRUE(f.globals.ScanningDone);
    f.port.Expect(u"Vill du starta om ifrån position 3 ?"_s, TMsgDlgType::Confirmation,
                  TMsgDlgBtn::Yes | TMsgDlgBtn::No, TMsgDlgBtn::Yes);
    f.scanner.SquareDoubleClicked(3);
    EXPECT_TRUE(f.scanner.Reading());
    EXPECT_EQ(f.view.last.position, 3);
    EXPECT_EQ(f.Samples()[2].barCode, 0);
    // The same vial can be read again: its old barcode is gone.
    f.Scan(Ean8(9990003));
    EXPECT_EQ(f.Samples()[2].barCode, 9990003);
    EXPECT_TRUE(f.globals.ScanningDone);
}

TEST(RackScanner, BackToTheRackBeforeWhileReading)
{
    for (TMsgDlgBtn answer : {TMsgDlgBtn::Yes, TMsgDlgBtn::No}) {
        SCOPED_TRACE(answer == TMsgDlgBtn::Yes ? "Yes" : "No");
        TRackFixture f({{1, 1, {1, 2, 3}}, {1, 2, {1, 2}}});
        f.Samples()[2].empty = true; // the last vial of the first rack
        f.scanner.StartScanning();
        f.Scan(Ean8(1000001));
        // Position 3 is marked empty, so position 2 is the last vial to read in this rack and the
        // rack change follows its code.
        f.ExpectRackChange();
        f.Scan(Ean8(1000002));
        f.Scan(Ean8(1000003));
        ASSERT_EQ(f.scanner.RackCounter(), 1);
        ASSERT_TRUE(f.view.last.prevEnabled);
        // Going back during reading throws barcodes away, so it asks first and names the rack it
        // would restart from.
        f.port.Expect(u"Vill du starta om streckkodsläsning från Mjölkningsenhet: 1 Kassett: 1 ?"_s,
                      TMsgDlgType::Confirmation, TMsgDlgBtn::Yes | TMsgDlgBtn::No, answer);
        f.scanner.PrevRack();
        if (answer == TMsgDlgBtn::No) {
            EXPECT_EQ(f.scanner.RackCounter(), 1);
            EXPECT_EQ(f.view.last.position, 2);
            // After a No nothing may have changed: sample 3, the first vial of the second rack,
            // still has its barcode.
            EXPECT_EQ(f.Samples()[3].barCode, 1000003);
            continue;
        }
        // The rack before with its reading state; its last vial to read is current again.
        EXPECT_EQ(f.scanner.RackCounter(), 0);
        EXPECT_EQ(f.view.last.rack, 1);
        EXPECT_EQ(f.view.last.position, 2);
        EXPECT_TRUE(f.view.last.blinking);
        EXPECT_EQ(f.scanner.Colour(1), C::Read);
        EXPECT_EQ(f.scanner.Colour(3), C::MarkedEmpty);
        // That vial and those of the later racks are read again, without "already used".
        f.ExpectRackChange();
        f.Scan(Ean8(1000002));
        f.Scan(Ean8(1000003));
        f.Scan(Ean8(1000004));
        EXPECT_TRUE(f.globals.ScanningDone);
        std::vector<int> barcodes;
        for (const TScanSample& s : f.Samples())
            barcodes.push_back(s.barCode);
        // The 0 is the marked vial at position 3. Codes 1000002 and 1000003 return to the vials
        // they had before, which works only if going back cleared them.
        EXPECT_EQ(barcodes, (std::vector<int>{1000001, 1000002, 0, 1000003, 1000004}));
    }
}
