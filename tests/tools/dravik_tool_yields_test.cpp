// dravik-tool yields: a fixture answer with known yields, the period checks, and an answer of the
// demo link program.

#include "mansys/adis_syntax.h"
#include "support/qt_print.h"
#include "support/test_env.h"
#include "support/test_strings.h"
#include "tool_runner.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <cmath>

namespace {

QString Fixture()
{
    return QStringLiteral(DRAVIK_TEST_DATA_DIR "/adis/yields.ads");
}

} // namespace

// Cow 21: an incomplete milking between complete ones, intervals of 24.0 hours; 22: only
// incomplete milkings; 23: complete milkings more than a day apart; 24: no milk on the 20th;
// 25: 7-day averages only. A complete milking's status 00 arrives unset.
TEST(DravikToolYields, TwentyFourHourYieldsOfTheTestDate)
{
    TTestEnvironment env;
    const TToolResult r = RunTool({S("yields"), Fixture(), S("--test-date"), S("2024-03-20")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList expected = {
        S("cow,yield,incomplete,formula"),
        S("21,24.9,1,\"(12,3+0,0+10,1+2,5)/(10,5+0,0+11,2+2,3)*24=24,9\""),
        S("22,,0,"),
        S("23,,0,"),
    };
    EXPECT_EQ(r.OutLines(), expected);
}

TEST(DravikToolYields, SevenDayAveragesOfTheTestDate)
{
    TTestEnvironment env;
    const TToolResult r = RunTool({S("yields"), Fixture(), S("--test-date"), S("2024-03-20"), S("--seven-day")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.OutLines(), (QStringList{S("cow,yield,incomplete,formula"), S("25,27,0,")}));
}

TEST(DravikToolYields, AFailedPeriodCheckIsReportedOnStderr)
{
    TTestEnvironment env;
    struct TCase
    {
        QStringList options;
        QString message;
    };
    const TCase cases[] = {
        {{S("--test-date"), S("2024-03-21")}, S("Provmjölkningsdata saknas. Välj ett annat provmjölkningsdatum!\n")},
        // The console shows the line breaks as blanks.
        {{S("--test-date"), S("2024-03-19")},
         S("Det saknas nödvändig data för att beräkna 24 tim avkastning!  "
           "Det måste finnas mjölkningar fr o m 2024-03-14 t o m 2024-03-19\n")},
        {{S("--test-date"), S("2024-03-19"), S("--seven-day")}, S("Data för medelavkastning 7 dygn saknas!\n")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.options.join(QLatin1Char(' ')).toStdString());
        const TToolResult r = RunTool(QStringList{S("yields"), Fixture()} + c.options);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, c.message);
        EXPECT_TRUE(r.out.isEmpty());
    }
}

TEST(DravikToolYields, Usage)
{
    TTestEnvironment env;
    EXPECT_EQ(RunTool({S("yields"), Fixture()}).exitCode, 2);
    EXPECT_EQ(RunTool({S("yields"), Fixture(), S("--test-date"), S("20240320")}).exitCode, 2);
    EXPECT_EQ(RunTool({S("yields"), S("--test-date"), S("2024-03-20")}).exitCode, 2);
    EXPECT_EQ(RunTool({S("yields"), env.Root() + S("/none.dat"), S("--test-date"), S("2024-03-20")}).exitCode, 1);
}

namespace {

// The sum of the "+"-separated numbers of a formula part, with decimal commas.
double SumOf(const QString& terms)
{
    double sum = 0;
    for (QString term : terms.split(QLatin1Char('+'))) {
        bool ok = false;
        sum += term.replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        EXPECT_TRUE(ok) << term.toStdString();
    }
    return sum;
}

} // namespace

// All milkings of the 9th to the 15th of the demo herd (60 cows on 2 units): every cow milked on
// the 15th is listed, and every formula adds up to its yield.
TEST(DravikToolYields, AnswerOfTheDemoHerd)
{
    TTestEnvironment env;
    const QString root = env.Root() + QLatin1Char('/');
    QStringList request;
    ASSERT_TRUE(TAdis::ReadLines(QStringLiteral(DRAVIK_TEST_DATA_DIR "/adis/request_example.ads"), &request));
    request[1] = S(
        "VH990001DD      2000    20240316101500Dravik                  1.0.0.0                         ZUNPM22 ");
    request[2] = S("ON") + root + S("answer.dat");
    for (QString& line : request) {
        if (line.startsWith(S("SN055043"))) // every milking, not only the sampled ones, from the 9th
            line = S("SN05504300900054080") + S("2024030920240315");
    }
    ASSERT_TRUE(TAdis::WriteLines(root + S("request.dat"), request));
    QProcess demo;
    demo.start(QStringLiteral(DRAVIK_DEMO_LINK_PATH),
               {S("-f"), root + S("request.dat"), S("-o"), root + S("answer.dat"), S("-l"), root + S("iso.log")});
    ASSERT_TRUE(demo.waitForFinished(60000));
    ASSERT_EQ(demo.exitCode(), 0) << demo.readAllStandardError().toStdString();

    // The cows with milk on the 15th, as the import stores the answer.
    const TToolResult imported = RunTool({S("adis-import"), root + S("answer.dat")});
    ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString();
    QSet<QString> milkedCows;
    QStringList header; // of cdsImpMlk
    bool inMilkings = false;
    for (const QString& line : imported.OutLines()) {
        if (!line.contains(QLatin1Char(','))) { // a table's name
            inMilkings = line == S("cdsImpMlk");
            header.clear();
            continue;
        }
        if (!inMilkings)
            continue;
        const QStringList cells = line.split(QLatin1Char(','));
        if (header.isEmpty()) {
            header = cells;
            continue;
        }
        const auto cell = [&](const char* name) { return cells.value(header.indexOf(S(name))); };
        if (cells.size() == header.size() && cell("KDHANDTYP") == S("13") && cell("DAMJLKN") == S("2024-03-15")
            && cell("VIMLK").toDouble() > 0)
            milkedCows.insert(cell("IDLOPNR"));
    }
    ASSERT_GE(milkedCows.size(), 50);

    const TToolResult r = RunTool({S("yields"), root + S("answer.dat"), S("--test-date"), S("2024-03-15")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.OutLines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), S("cow,yield,incomplete,formula"));
    const QRegularExpression form(S(R"(^(\d+),([\d.]*),(\d+),(?:"\((.*)\)/\((.*)\)\*24=(\d+,\d)\")?$)"));
    QSet<QString> listed;
    int withYield = 0;
    int previousCow = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i].toStdString());
        const QRegularExpressionMatch m = form.match(lines[i]);
        ASSERT_TRUE(m.hasMatch());
        EXPECT_GT(m.captured(1).toInt(), previousCow); // in cow order, once each
        previousCow = m.captured(1).toInt();
        listed.insert(m.captured(1));
        if (m.captured(2).isEmpty()) {
            EXPECT_TRUE(m.captured(4).isEmpty()); // no yield, no formula
            continue;
        }
        ++withYield;
        const double yield = m.captured(2).toDouble();
        EXPECT_EQ(m.captured(6), QString::number(yield, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')));
        const double hours = SumOf(m.captured(5));
        EXPECT_GE(hours, 23.95); // a yield needs a day of intervals
        // Milkings of the 95 hours before the last one; the first interval may begin up to a
        // day before them.
        EXPECT_LE(hours, 95.0 + 24.0 + 0.05 * 30);
        // Each interval is shown to one decimal; the yield is computed from the exact intervals.
        const int terms = static_cast<int>(m.captured(5).count(QLatin1Char('+'))) + 1;
        EXPECT_EQ(m.captured(4).count(QLatin1Char('+')) + 1, terms);
        EXPECT_NEAR(SumOf(m.captured(4)) / hours * 24, yield, 0.051 + yield * 0.05 * terms / hours);
        EXPECT_LE(m.captured(3).toInt(), terms);
    }
    EXPECT_EQ(listed, milkedCows);
    EXPECT_GE(withYield, milkedCows.size() * 9 / 10); // milked 2-4 times a day for a week
}
