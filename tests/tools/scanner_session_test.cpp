// dravik-tool session: the barcode readers as a keyboard scanner meets them: one barcode per vial
// across the readers and steps, and bursts of a scanner's keys ("keys", "pause").

#include "dataset/cursor.h"
#include "platform/scoped_env.h"
#include "register/milking_tables.h"
#include "session_fixture.h"
#include "support/barcodes.h"
#include "support/qt_print.h"
#include "support/test_strings.h"
#include "tool_runner.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

class ScannerSession : public TSessionFixture
{};

// A barcode read in step 1 into a typed row is refused for a rack vial in step 4, which stays current.
TEST_F(ScannerSession, ABarcodeOfStepOneIsUsedInStepFour)
{
    const TToolResult first = Session(
        {S("header herd=5-123456 kind=ordinary order=before date=2024-03-15"), S("next"), S("close")});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    {
        // The other cow typed in step 1, kept by the close.
        TTestMilking typed;
        typed.cdsData.Append();
        typed.cdsData.Field(S("CowId")).SetInteger(7);
        typed.cdsData.Field(S("AverageYield")).SetFloat(20);
        typed.cdsData.Post();
        ASSERT_TRUE(typed.SaveMilkingList());
    }
    const TToolResult r = Session({S("scan ") + Ean8(7000001), S("answer ok"), S("next"), S("next"),
                                   S("scan ") + Ean8(7000001), S("scan ") + Ean8(1001)});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.OutLines(),
              QStringList({S("step 0"), S("step 1"), S("step 2"),
                           S("question: Provmjölkningsdatum ska lämnas blankt eller sättas|till datumet när "
                             "provmjölkningen avslutades!||Vill du fortsätta? -> ok"),
                           S("message information: 54  lästa provkoppar"), S("step 3"), S("step 4"),
                           S("message error: Streckkoden är redan använd!")}));
}

// The demo herd of 230 cows gives this many vials in four racks (two per milking unit).
constexpr int kVials = 209;

// The barcode of the n-th vial read (from 1).
QString Code(int n)
{
    return Ean8(1000000 + n);
}

// The code with one digit too many inside it, such that its first eight digits are a valid code
// of another vial.
QString WithExtraDigitInside(const QString& code)
{
    for (int at = 1; at < 8; ++at) {
        for (char d = '0'; d <= '9'; ++d) {
            const QString spoilt = code.left(at) + QLatin1Char(d) + code.mid(at);
            if (spoilt.left(8) != code && Ean8(spoilt.left(7).toInt()) == spoilt.left(8))
                return spoilt;
        }
    }
    return {};
}

// Every vial of a big herd read with a scanner's key bursts, then the list of step 5: its rack rows
// hold the barcodes 1000001, 1000002, ... in the order of reading.
class ScannerBurst : public TSessionFixture
{
protected:
    // Runs the header, the fetch, the racks without marks, `reading` in step 4, the list build and
    // the close; the messages shown in step 4 are returned.
    QStringList ReadAll(const QStringList& reading)
    {
        const TScopedEnv cows("DRAVIK_DEMO_COWS", QByteArray("230"));
        QStringList script = {S("header herd=5-123456 kind=ordinary order=after date=2024-03-15"), S("answer ok"),
                              S("next"), S("next")};
        script << reading << S("next") << S("close");
        const TToolResult r = Session(script);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        QStringList out = r.OutLines();
        const QStringList start = {S("step 0"),
                                   S("step 2"),
                                   S("question: Provmjölkningsdatum ska lämnas blankt eller sättas|till datumet när "
                                     "provmjölkningen avslutades!||Vill du fortsätta? -> ok"),
                                   S("message information: %1  lästa provkoppar").arg(kVials),
                                   S("step 3"),
                                   S("step 4")};
        EXPECT_EQ(out.mid(0, start.size()), start) << r.out.toStdString();
        EXPECT_EQ(out.value(out.size() - 1), S("step 5")) << r.out.toStdString();
        return out.mid(start.size(), out.size() - start.size() - 1);
    }

    // The barcodes of the list's rack rows in the list's order.
    static QList<qint64> ListBarcodes()
    {
        TTestMilking saved;
        EXPECT_TRUE(saved.LoadMilkingList());
        QList<qint64> barcodes;
        TCursor& data = saved.cdsData;
        for (data.First(); !data.Eof(); data.Next()) {
            if (!data.Value(S("Position")).IsNull())
                barcodes.append(data.Value(S("BarCode")).IsNull() ? -1 : data.Value(S("BarCode")).AsInteger());
        }
        return barcodes;
    }

    static QList<qint64> InOrder()
    {
        QList<qint64> barcodes;
        for (int n = 1; n <= kVials; ++n)
            barcodes.append(1000000 + n);
        return barcodes;
    }

    const QStringList kRackChanges = {S("message information: Byt kassett!"), S("message information: Byt kassett!"),
                                      S("message information: Byt kassett!")};
};

// At scanner speed (3 ms per key), each key a "keys" of its own: codes back to back without a
// terminator, and codes ended with Enter or Tab.
TEST_F(ScannerBurst, KeyByKeyAtScannerSpeed)
{
    for (const char* end : {"", "<Enter>", "<Tab>"}) {
        SCOPED_TRACE(end);
        QStringList reading;
        for (int n = 1; n <= kVials; ++n) {
            for (const QChar c : Code(n))
                reading << S("keys ") + c << S("pause 3");
            if (*end)
                reading << S("keys ") + S(end) << S("pause 3");
        }
        EXPECT_EQ(ReadAll(reading), kRackChanges);
        EXPECT_EQ(ListBarcodes(), InOrder());
        ASSERT_TRUE(QFile::remove(DataFile("data.xml")));
    }
}

// Whole codes with Enter, the farmer's pause between vials; one code loses a key, two get a key
// too many (after the code, inside it), one is cut by a pause, one by a letter: each is told once,
// the vial it concerns is read again where needed, no vial gets a wrong code, and every later code
// lands on its own vial.
TEST_F(ScannerBurst, ALostOrExtraKeySpoilsOneCode)
{
    const QString incomplete = S("message error: Ofullständig streckkod!");
    QStringList reading;
    QStringList expected;
    for (int n = 1; n <= kVials; ++n) {
        const QString code = Code(n);
        if (n == 30) {
            reading << S("keys ") + code.left(3) + code.mid(4) + S("<Enter>") << S("pause 700");
            expected << incomplete;
        } else if (n == 70) {
            reading << S("keys ") + code.left(5) << S("pause 600");
            expected << incomplete;
        } else if (n == 110) {
            reading << S("keys ") + code.left(6) + S("x") << S("pause 700");
            expected << incomplete;
        }
        if (n == 80 || n == 90) {
            // An extra key after the code or inside it (there its first eight digits pass their
            // checksum): this scanner ends its codes with Enter, so nine digits before the Enter are
            // refused as a whole, and the vial is read again.
            const QString spoilt = n == 80 ? code + S("7") : WithExtraDigitInside(code);
            ASSERT_EQ(spoilt.size(), 9);
            reading << S("keys ") + spoilt + S("<Enter>") << S("pause 700");
            expected << incomplete;
        }
        reading << S("keys ") + code + S("<Enter>") << S("pause 700");
        // The racks change after the 60th vial of a unit; the second unit begins at the 105th.
        if (n == 60 || n == 104 || n == 164)
            expected << S("message information: Byt kassett!");
    }
    EXPECT_EQ(ReadAll(reading), expected);
    EXPECT_EQ(ListBarcodes(), InOrder());
}

// "keys" and "pause" in step 4: a code cut by Enter or by a pause is refused, the next one is read;
// and the actions' own limits.
TEST_F(ScannerSession, KeysAndPausesInStepFour)
{
    const TToolResult r = Session({S("header herd=5-123456 kind=ordinary order=after date=2024-03-15"), S("answer ok"),
                                   S("next"), S("next"), S("keys 123<Enter>"), S("pause 10"), S("keys 4567"),
                                   S("pause 500"), S("keys ") + Code(1) + S("<Tab>")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.OutLines().mid(5),
              QStringList({S("step 4"), S("message error: Ofullständig streckkod!"),
                           S("message error: Ofullständig streckkod!")}));
    struct TCase
    {
        QString line;
        QString reason;
    };
    const TCase cases[] = {
        {S("keys"), S("keys takes text")},
        {S("pause -1"), S("pause takes milliseconds from 0 to 86400000")},
        {S("pause 1s"), S("pause takes milliseconds from 0 to 86400000")},
    };
    for (const TCase& c : cases) {
        const TToolResult bad = Session({S("header herd=5-123456 kind=ordinary order=after date=2024-03-15"), c.line});
        EXPECT_EQ(bad.exitCode, 1);
        EXPECT_EQ(bad.err.trimmed(), S("line 2: ") + c.line + S(": ") + c.reason);
    }
    const TToolResult noReader = Session({S("keys 1234")});
    EXPECT_EQ(noReader.err.trimmed(), S("line 1: keys 1234: no barcode can be read in this step"));
}

// "keys" in the list presses "Läs streckkoder" as "scan" does and reads into the row waiting for a
// vial; the Enter of the last code is taken with it, a later key finds no reader.
TEST_F(ScannerSession, KeysInTheList)
{
    Settings().WriteBool(S("Misc"), S("UseFake"), true);
    QStringList script = {S("header herd=5-123456 kind=ordinary order=after date=2024-03-15"), S("answer ok"),
                          S("next"), S("next")};
    for (int vial = 1; vial <= 54; ++vial)
        script << S("simulate");
    script << S("next") << S("edit 2 Code1 73 Mastit") << S("edit 2 Code1Date 240310") << S("edit 2 AverageYield 20,0")
           << S("keys ") + Ean8(9000) + S("<Enter>") << S("close");
    const TToolResult r = Session(script);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    TTestMilking saved;
    ASSERT_TRUE(saved.LoadMilkingList());
    ASSERT_TRUE(saved.cdsData.Locate(S("CowId"), {TValue::FromInteger(2)}));
    EXPECT_EQ(saved.cdsData.Value(S("BarCode")).AsInteger(), 9000);

    const TToolResult later = Session({S("pause 600"), S("keys <Enter>")});
    EXPECT_EQ(later.exitCode, 1);
    EXPECT_EQ(later.err.trimmed(), S("line 2: keys <Enter>: \"Läs streckkoder\" is disabled"));
}

} // namespace
