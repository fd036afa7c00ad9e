// The acceptance rules of an ADIS answer, and robustness of the reader against foreign and
// damaged files.

#include "mansys/adis_scan.h"
#include "mansys/handler_set.h"
#include "support/qt_print.h"
#include "support/test_strings.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

// The header's definition: after the code DH and entity 990001 come two groups of 11 characters,
// each an eight-digit element number, a two-digit width and one digit of decimals. Both widths are
// 08.
const char* kDh = "DH9900010000000008000900002080";
// Fits kDh: two fields of eight characters, "DD" and "2000", padded with blanks.
const char* kVh = "VH990001DD      2000    ";

TEST(AdisAcceptance, TheFiveRules)
{
    using F = TAdisScan::TFault;
    struct Case
    {
        const char* name;
        std::vector<const char*> lines;
        F fault;
    };
    // Some rows pass one rule to reach another. With VH, DH, VH the last VH does follow the DH,
    // but the first header value precedes its definition, so the fault is HeaderOrder. In the row
    // with VH055000XX, that foreign VH satisfies the rule about a VH before the last DN, yet the
    // real header values still come after the milking definition. Late definitions refuse the
    // answer for 55051 and 55042, but not for 55025.
    const std::vector<Case> cases = {
        {"ordinary answer", {kDh, kVh, "DN055043009", "VN055043SE", "ZN"}, F::None},
        {"empty file", {}, F::HeaderLines},
        {"no VH line", {kDh, "DN055043009", "ZN"}, F::HeaderLines},
        {"VH before DH", {kVh, kDh, "ZN"}, F::HeaderLines},
        {"a DH after the last VH", {kDh, kVh, kDh, "ZN"}, F::HeaderLines},
        {"header defined with DN only", {"DN990001000", kVh, "ZN"}, F::HeaderLines},
        {"peer's fault line", {kDh, kVh, "FN990001DD", "ZN"}, F::FailureLine},
        {"lone F", {kDh, kVh, "F"}, F::FailureLine},
        {"DN before any VH", {kDh, "DN055043009", kVh, "ZN"}, F::NoValueBeforeLastDn},
        {"a VH before the last DN is enough", {kDh, "DN055025009", kVh, "DN055051009", "ZN"}, F::None},
        {"DH of another entity only", {"DH055043000", "VH990001DD", "ZN"}, F::HeaderOrder},
        {"header values before its definition", {kVh, kDh, kVh, "ZN"}, F::HeaderOrder},
        {"milkings defined before the header values", {kDh, "VH055000XX", "DN055043009", kVh, "ZN"}, F::HeaderOrder},
        {"body-condition values before their definition",
         {kDh, kVh, "VN055051SE", "DN055051009", "ZN"},
         F::DefinitionAfterValues},
        {"7-day values before their definition",
         {kDh, kVh, "VN055042SE", "DN055042009", "ZN"},
         F::DefinitionAfterValues},
        {"departure values before their definition are judged line by line",
         {kDh, kVh, "VN055025SE", "DN055025009", "ZN"},
         F::None},
        {"milking values without any definition are judged line by line", {kDh, kVh, "VN055043SE", "ZN"}, F::None},
        {"foreign entities and comments count only for the code rules",
         {"CN comment", kDh, kVh, "DN190001001", "VN190001AGRO", "X", "ZN"},
         F::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList lines;
        for (const char* line : c.lines)
            lines << S(line);
        const TAdisScan scan = TAdisScan::Scan(lines);
        EXPECT_EQ(scan.Fault(), c.fault);
        // Fault and Accepted state one verdict and have to agree in each row.
        EXPECT_EQ(scan.Accepted(), c.fault == F::None);
    }
}

TEST(AdisAcceptance, CountsValueLinesAndNotesFirstLines)
{
    const TAdisScan scan = TAdisScan::Scan(
        {S(kDh), S(kVh), S("CN x"), S("DN055043009"), S("VN055043A"), S("VN055043B"), S("VN055051C"), S("ZN")});
    // Line indexes count from 0, and the header's VH at index 1 is not a value line here: the
    // three VN lines are, starting at 4.
    EXPECT_EQ(scan.ValueLineCount(), 3);
    EXPECT_EQ(scan.FirstValueLine(), 4);
    EXPECT_EQ(scan.EntityLines(55043).firstDefinition, 3);
    EXPECT_EQ(scan.EntityLines(55043).firstValue, 4);
    // 55051 has a value line but no definition, and -1 marks what was not found.
    EXPECT_EQ(scan.EntityLines(55051).firstDefinition, -1);
    // The header is tracked like other entities, with DH as its definition and VH as its value
    // line.
    EXPECT_EQ(scan.EntityLines(990001).firstDefinition, 0);
    EXPECT_EQ(scan.EntityLines(990001).firstValue, 1);
    EXPECT_EQ(scan.CountOf(TAdisLineCode::Other), 1);
}

// A real ADIS file of a foreign data dictionary: 22 427 lines of entities this program does not
// know, CR LF, UTF-8 with a few damaged characters. Every line must be classified, the answer
// accepted and nothing of it taken for one of our entities.
TEST(AdisRobustness, ForeignDictionaryFile)
{
    const QString path = QStringLiteral(DRAVIK_SHARED_REFERENCE_DIR "/adis-lkv-dictionary-2013.ads");
    // GTEST_SKIP leaves the test, so nothing below runs without the file and the result is shown
    // as skipped, not passed.
    if (!QFile::exists(path))
        GTEST_SKIP() << "reads a file from outside the repository, which is not present: " << path.toStdString();

    QStringList lines;
    QString error;
    ASSERT_TRUE(TAdis::ReadLines(path, &lines, &error)) << error.toStdString();
    ASSERT_EQ(lines.size(), 22427);

    const TAdisScan scan = TAdisScan::Scan(lines);
    EXPECT_EQ(scan.LineCount(), 22427);
    qsizetype classified = 0;
    // The loop relies on the codes being numbered from 0 without gaps and on Short being the last;
    // a code added after it would be missing from the sum.
    for (int code = 0; code <= static_cast<int>(TAdisLineCode::Short); ++code)
        classified += scan.CountOf(static_cast<TAdisLineCode>(code));
    EXPECT_EQ(classified, 22427);
    EXPECT_EQ(scan.CountOf(TAdisLineCode::DH), 1);
    EXPECT_EQ(scan.CountOf(TAdisLineCode::VH), 1);
    EXPECT_EQ(scan.CountOf(TAdisLineCode::DN), 10);
    EXPECT_EQ(scan.ValueLineCount(), 22413);
    EXPECT_EQ(scan.CountOf(TAdisLineCode::Other), 2); // a comment and a dictionary line
    // With 1 DH, 1 VH, 10 DN and 22,413 value lines, these two bring the sum to 22,427. No line is
    // left for another code, ZN included, and the answer is still accepted.
    EXPECT_EQ(scan.CountOf(TAdisLineCode::Failure), 0);
    EXPECT_TRUE(scan.Accepted());

    // None of its entities is ours, and its header is read with a foreign layout.
    TDDHandlerSet handlers;
    int ours = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const TAdisLineCode code = TAdis::LineCode(lines[i]);
        // Lines of unknown entities, or without an entity number, get a null handler and are
        // skipped.
        TDDHandelsItems* handler = handlers.ByEntityNumber(TAdis::EntityNumber(lines[i]));
        if (!handler)
            continue;
        ++ours;
        if (code == TAdisLineCode::DH || code == TAdisLineCode::DN)
            handler->SetDefinition(lines[i], i, true);
    }
    EXPECT_EQ(ours, 2); // the header's DH and VH lines
    // The header's DH line has index 1; the VH line is counted in ours but defines nothing.
    EXPECT_EQ(handlers.Header().DefinitionLineIndex(), 1);

    // Its lines fed to our handlers as if they were ours: decoded and checked without harm.
    TDDHandelsItems& milking = *handlers.ByKind(kdMilking);
    // The handler gets its own groups as definition, so that the foreign lines are really cut into
    // fields and not skipped for want of positions.
    milking.SetDefinition(S("DN") + milking.DefinitionGroups(), 0, true);
    for (const QString& line : lines) {
        milking.ReadValueLine(line);
        // Which status a foreign line gets is left open; it just has to be one of these five.
        EXPECT_TRUE(milking.Status() == dsOk || milking.Status() == dsRejected || milking.Status() == dsMissing
                    || milking.Status() == dsFuture || milking.Status() == dsAllMissing);
    }
}

TEST(AdisRobustness, DamagedInput)
{
    TDDHandlerSet handlers;
    TDDHandelsItems& departure = *handlers.ByKind(kdDeparture);

    // Random bytes: split, scanned, decoded; nothing is assumed of them.
    QRandomGenerator random(4711);
    // The generator has a fixed seed, so a failure can be repeated. The buffer starts
    // uninitialized, and the loop below must fill it before it is split.
    QByteArray bytes(64 * 1024, Qt::Uninitialized);
    for (char& b : bytes)
        b = static_cast<char>(random.bounded(256));
    const QStringList lines = TAdis::SplitLines(bytes);
    const TAdisScan scan = TAdisScan::Scan(lines);
    EXPECT_EQ(scan.LineCount(), lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The same line serves as definition and as value, and the result is not checked: reading
        // has to cope with whatever state a refused definition leaves.
        departure.SetDefinition(lines[i], i, true);
        departure.ReadValueLine(lines[i]);
    }

    // A definition of 100 000 groups, then value lines of 10 MB and of 4 MB.
    departure.Reset();
    QString huge = S("DN055025");
    // Each group is element 1 with width 99 and no decimals, so the groups push the serial
    // number's field 9,900,000 characters to the right.
    for (int i = 0; i < 100000; ++i)
        huge += S("00000001990");
    huge += S("00900070060");
    EXPECT_TRUE(departure.SetDefinition(huge, 3, true));
    const int serial = departure.IndexOf(TDDElement::SerialNumber);
    // Positions count from 1 and the first field starts at 9, after the code and entity number;
    // the serial number therefore starts at 9,900,009.
    EXPECT_EQ(departure.Element(serial).position, 9 + 99LL * 100000);
    const QString value = S("VN055025") + QString(99 * 100000, u'x') + S("000042");
    departure.ReadValueLine(value);
    EXPECT_EQ(departure.SerialNumber(), 42);
    // The cut leaves 4,194,304 characters, which end before the serial number's position. The
    // result must be -1 and not the 42 of the line read before.
    departure.ReadValueLine(value.left(4 * 1024 * 1024));
    EXPECT_EQ(departure.SerialNumber(), -1);
}

} // namespace
