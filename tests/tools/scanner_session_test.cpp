// dravik-tool session: the barcode readers as a keyboard scanner meets them (one barcode per vial
// across the readers and steps).

#include "dataset/cursor.h"
#include "register/test_milking.h"
#include "session_fixture.h"
#include "support/barcodes.h"
#include "support/qt_print.h"
#include "tool_runner.h"

#include <gtest/gtest.h>

namespace {

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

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

} // namespace
