/*
 * Feeds TGridScan with barcodes one key at a time, as a scanner would, and checks which rows of
 * the milking list take them. Start goes to the first row that waits for a barcode; an accepted
 * code is written there and the list moves on to the next waiting row, until none is left and
 * reading stops. In the fixture LastId 2 and 4 are the waiting rows, so the tests follow the list
 * from 2 to 4. Messages are announced to the scripted port before the key or call that brings them
 * up.
 */
#include "register/list_editing.h"
#include "register/list_rows.h"
#include "register/milking_tables.h"
#include "support/barcodes.h"
#include "support/scripted_user_port.h"
#include "workflow/grid_scan.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Keeps each text in the order shown, the empty ones included, since an empty text is how a test
// sees that the box was cleared.
struct TRecordingGridView : TGridScanView
{
    int started = 0;
    int stopped = 0;
    QStringList texts;
    void GridScanStarted() override { ++started; }
    void GridScanStopped() override { ++stopped; }
    void ShowBarcodeText(const QString& text) override { texts.append(text); }
};

// A list of five rows (LastId 1..5): a rack vial with a barcode, a typed cow 20 waiting for a
// vial, a cow without a yield, cow 20 again waiting, and a dry cow.
struct TGridFixture
{
    TScriptedUserPort port;
    // The order of these members counts: editing is built from tm, and scan from both.
    TTestMilking tm;
    TListEditing editing{tm};
    TGridScan scan{tm, editing};
    TScannerClock clock; // moves only when a test lets time pass
    TRecordingGridView view;

    TGridFixture()
    {
        TCursor& d = tm.cdsData;
        AddRow(d,
               {{"CowId", Int(10)},
                {"MilkingUnit", Int(2)},
                {"Rack", Int(3)},
                {"Position", Int(4)},
                {"AverageYield", Num(12)},
                {"BarCode", Int(1111111)}});
        // A yield without a barcode makes a row wait. The next row has no yield and the last has a
        // code instead, so neither of them may ever take a vial.
        AddRow(d, {{"CowId", Int(20)}, {"AverageYield", Num(14)}});
        AddRow(d, {{"CowId", Int(30)}});
        AddRow(d, {{"CowId", Int(20)}, {"AverageYield", Num(9)}});
        AddRow(d, {{"CowId", Int(40)}, {"Code1", Int(2)}, {"Code1Date", Day(2026, 3, 1)}});
        d.First();
        clock.SetManual(true);
        scan.SetClock(&clock);
        scan.SetView(&view);
    }

    int CurrentLastId() const { return static_cast<int>(tm.cdsData.Value(u"LastId"_s).AsInteger()); }

    // A fatal failure here leaves only this helper and not the calling test, which then goes on
    // from the row it was on.
    void GoToLastId(int lastId) { ASSERT_TRUE(tm.cdsData.Locate(u"LastId"_s, {Int(lastId)})); }

    void Scan(const QString& digits)
    {
        // Each digit must be taken, also those of a code that is refused in the end; otherwise the
        // digit would reach the list as ordinary typing.
        for (QChar c : digits)
            EXPECT_TRUE(scan.KeyTyped(c));
    }

    // BarCode by LastId; -1 for none.
    std::vector<qint64> Barcodes()
    {
        // Reads through a clone with its own index, so neither the position nor the order of the
        // list under test is disturbed.
        TCursor rows;
        rows.CloneCursor(tm.cdsData, true);
        rows.SetIndexName(u"Primary"_s);
        return Column(rows, "BarCode");
    }
};

} // namespace

TEST(GridScan, ReadsIntoThePendingRowsInTheirOrder)
{
    TGridFixture f;
    ASSERT_TRUE(f.scan.Start());
    EXPECT_EQ(f.view.started, 1);
    EXPECT_EQ(f.CurrentLastId(), 2);
    f.Scan(Ean8(2000001));
    // The box grows by one digit per key, so entry 6 holds seven digits. The eighth key brings two
    // more texts: the number without its check digit, then the empty box.
    EXPECT_EQ(f.view.texts.mid(6, 3), (QStringList{Ean8(2000001).left(7), u"2000001"_s, QString()}));
    EXPECT_EQ(f.CurrentLastId(), 4) << "the other row of the same cow is next";
    EXPECT_TRUE(f.scan.Reading());
    f.Scan(Ean8(2000002));
    EXPECT_FALSE(f.scan.Reading());
    EXPECT_EQ(f.view.stopped, 1);
    EXPECT_EQ(f.Barcodes(), (std::vector<qint64>{1111111, 2000001, -1, 2000002, -1}));
    // Once reading has stopped by itself, keys are no longer taken and are left to the list.
    EXPECT_FALSE(f.scan.KeyTyped(u'1'));
}

TEST(GridScan, NothingToReadLeavesTheButtonUp)
{
    TGridFixture f;
    f.GoToLastId(2);
    // Deletes the two waiting rows. The three left have a barcode, no yield, or a code, so Start
    // finds nothing and must not tell the view that it began.
    f.tm.cdsData.Delete();
    f.GoToLastId(4);
    f.tm.cdsData.Delete();
    EXPECT_FALSE(f.scan.Start());
    EXPECT_FALSE(f.scan.Reading());
    EXPECT_EQ(f.view.started, 0);
}

TEST(GridScan, RefusedBarcodesChangeNothing)
{
    struct TCase
    {
        const char* name;
        QString barcode;
        QString message;
    };
    // The place is named only when the code belongs to a rack vial: 2, 3, 4 from the first row, or
    // 1, 2, 5 from the scan list. Eight zeros have a correct check digit, so they are refused for
    // their value and get a different message.
    const TCase cases[] = {
        {"WrongCheckDigit", u"12345678"_s, u"Fel checksumma på streckkoden!"_s},
        {"UsedByARackVial", Ean8(1111111), u"Streckkoden är redan använd!\r\rEnhet 2 kassett 3 position 4"_s},
        {"UsedByATypedRow", Ean8(2000001), u"Streckkoden är redan använd!"_s},
        {"Zero", u"00000000"_s, u"Felaktig streckkod!"_s},
        // A vial of the racks that is in the scan list but not (yet) in the list.
        {"UsedByAVialOfTheScanList", Ean8(3333333), u"Streckkoden är redan använd!\r\rEnhet 1 kassett 2 position 5"_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TGridFixture f;
        TScanSample vial;
        vial.milkingUnit = 1;
        vial.rack = 2;
        vial.position = 5;
        vial.barCode = 3333333;
        f.tm.NewScanList().append(vial);
        ASSERT_TRUE(f.scan.Start());
        // This code is accepted into row 2. It gives the case of a code used by a typed row
        // something to collide with, and leaves row 4 waiting.
        f.Scan(Ean8(2000001));
        f.port.Expect(c.message, TMsgDlgType::Error, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
        f.Scan(c.barcode);
        EXPECT_EQ(f.CurrentLastId(), 4);
        EXPECT_EQ(f.Barcodes(), (std::vector<qint64>{1111111, 2000001, -1, -1, -1}));
        EXPECT_EQ(f.view.texts.last(), QString());
        EXPECT_TRUE(f.scan.Reading());
    }
}

// A scanner ending its codes with Enter or Tab: a short code is refused and leaves the box empty;
// the Enter of the last code is taken once reading has stopped with it.
TEST(GridScan, EnterOrTabEndsACode)
{
    TGridFixture f;
    TScannerClock& clock = f.clock;
    ASSERT_TRUE(f.scan.Start());
    f.Scan(Ean8(2000001));
    // The eighth digit has already completed the code, so this Enter must be swallowed: it neither
    // counts as an empty code nor moves on from row 4.
    EXPECT_TRUE(f.scan.KeyTyped(TScannerKey::Enter()));
    EXPECT_EQ(f.CurrentLastId(), 4);
    f.Scan(u"123"_s);
    EXPECT_EQ(f.view.texts.last(), u"123"_s);
    f.port.Expect(u"Ofullständig streckkod!"_s, TMsgDlgType::Error, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
    EXPECT_TRUE(f.scan.KeyTyped(TScannerKey::Tab()));
    EXPECT_EQ(f.view.texts.last(), QString());
    EXPECT_EQ(f.CurrentLastId(), 4);
    // Digits left by a pause go the same way.
    f.Scan(u"45"_s);
    // The clock is moved by hand past the pause limit before KeyPause is called, so the test needs
    // no real waiting.
    clock.Advance(TScannerKeys::kPauseMsecs);
    f.port.Expect(u"Ofullständig streckkod!"_s, TMsgDlgType::Error, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
    f.scan.KeyPause();
    EXPECT_EQ(f.view.texts.last(), QString());
    // Differs from the first code: having seen Enter after a code, the scan no longer finishes at
    // the eighth digit. The row is filled only when Enter comes.
    f.Scan(Ean8(2000002));
    EXPECT_TRUE(f.scan.Reading()) << "this scanner ends its codes with Enter: the code waits for it";
    EXPECT_TRUE(f.scan.KeyTyped(TScannerKey::Enter()));
    EXPECT_FALSE(f.scan.Reading()) << "nothing left to read";
    EXPECT_FALSE(f.scan.KeyTyped(TScannerKey::Char(u'1')));
    EXPECT_EQ(f.Barcodes(), (std::vector<qint64>{1111111, 2000001, -1, 2000002, -1}));
}

TEST(GridScan, MovingOrDeletingKeepsTheListOnThePendingRow)
{
    TGridFixture f;
    ASSERT_TRUE(f.scan.Start());
    f.GoToLastId(1);
    // The call that follows a move or a deletion. It takes the list from row 1 back to 2, and
    // after row 2 is deleted it passes row 3, which does not wait, and reaches 4.
    f.scan.KeepOnPendingRow();
    EXPECT_EQ(f.CurrentLastId(), 2);
    f.tm.cdsData.Delete();
    f.scan.KeepOnPendingRow();
    EXPECT_EQ(f.CurrentLastId(), 4);
    EXPECT_TRUE(f.scan.Reading());
    f.tm.cdsData.Delete();
    // With the last waiting row gone there is nowhere to go, so the same call ends the reading and
    // tells the view.
    f.scan.KeepOnPendingRow();
    EXPECT_FALSE(f.scan.Reading());
    EXPECT_EQ(f.view.stopped, 1);
}

TEST(GridScan, EraseBarcodeAfterTheQuestion)
{
    for (TMsgDlgBtn answer : {TMsgDlgBtn::Yes, TMsgDlgBtn::No}) {
        SCOPED_TRACE(answer == TMsgDlgBtn::Yes ? "Yes" : "No");
        TGridFixture f;
        f.GoToLastId(1);
        f.port.Expect(u"Ta bort streckkoden?\r\rKom ihåg att ta provkoppen ur kassetten!"_s, TMsgDlgType::Confirmation,
                      TMsgDlgBtn::Yes | TMsgDlgBtn::No, answer);
        EXPECT_EQ(f.scan.EraseBarcode(), answer == TMsgDlgBtn::Yes);
        const bool erased = f.tm.cdsData.Value(u"BarCode"_s).IsNull();
        EXPECT_EQ(erased, answer == TMsgDlgBtn::Yes);
        // Whatever the answer, no edit may be left open on the row.
        EXPECT_EQ(f.tm.cdsData.State(), TDataSetState::Browse);
        // An erased vial waits for its barcode again, first in the list's order.
        f.tm.PendingBarcodeView.First();
        EXPECT_EQ(f.tm.PendingBarcodeView.Value(u"LastId"_s).AsInteger(), erased ? 1 : 2);
    }
}

TEST(GridScan, AtMostTwoTankSamples)
{
    TGridFixture f;
    for (int id : {TTestMilking::TankSample1, TTestMilking::TankSample2}) {
        ASSERT_TRUE(f.scan.AddTankSample());
        EXPECT_EQ(f.tm.cdsData.State(), TDataSetState::Edit) << "open for its code";
        EXPECT_EQ(f.tm.cdsData.Value(u"CowId"_s).AsInteger(), id);
        // Each added row is left open for the user to type in; posting it here stands for the user
        // finishing before the next sample is added.
        f.tm.cdsData.Post();
    }
    f.port.Expect(u"Det går bara att registrera 2 tankprov!"_s, TMsgDlgType::Information, TMsgDlgBtn::OK,
                  TMsgDlgBtn::OK);
    EXPECT_FALSE(f.scan.AddTankSample());
    // Five rows and two samples: the third attempt is refused before a row is added.
    EXPECT_EQ(f.tm.cdsData.RecordCount(), 7);
    EXPECT_EQ(f.tm.cdsData.State(), TDataSetState::Browse);
}

TEST(GridScan, BarcodesAreWrittenPastTheFieldsWriteProtection)
{
    TGridFixture f;
    // Protects the column as it is for the user. Both ways of writing are then tried, scanning
    // into row 2 and erasing row 1.
    f.tm.cdsData.Field(u"BarCode"_s).Def().SetReadOnly(true);
    ASSERT_TRUE(f.scan.Start());
    f.Scan(Ean8(2000001));
    f.GoToLastId(1);
    f.port.Expect(u"Ta bort streckkoden?\r\rKom ihåg att ta provkoppen ur kassetten!"_s, TMsgDlgType::Confirmation,
                  TMsgDlgBtn::Yes | TMsgDlgBtn::No, TMsgDlgBtn::Yes);
    EXPECT_TRUE(f.scan.EraseBarcode());
    EXPECT_EQ(f.Barcodes(), (std::vector<qint64>{-1, 2000001, -1, -1, -1}));
    EXPECT_TRUE(f.tm.cdsData.Field(u"BarCode"_s).Def().ReadOnly()) << "the protection stays for the user";
}
