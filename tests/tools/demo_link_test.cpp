// The demo link program: options, determinism, the herd it describes, and the search bounds.

#include "mansys/adis_syntax.h"
#include "support/qt_print.h"
#include "support/test_env.h"
#include "support/test_strings.h"

#include <QDateTime>
#include <QDir>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// Runs the demo link program as a separate process and checks its exit codes, answer file, log and
// generated herd. Request() adapts the stored example request, Answer() writes it, starts the
// program through RunDemo() and reads the answer back, and Records() cuts the answer's value lines
// into fields by the definition lines before them. The answer path goes into the request and is
// also given with -o, so both must name the same file. Files lie under the root of the fixture's
// test environment.
struct TRun
{
    // Stays -1 when the program does not start, does not finish in time or crashes, so it cannot
    // be mistaken for the exit codes 0, 1 and 2 the tests expect.
    int exitCode = -1;
    QString err;
};

TRun RunDemo(const QStringList& arguments, const QMap<QString, QString>& environment = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Herd settings inherited from the developer's shell would change the cows and the answer.
    // They are removed before the caller's own variables are inserted, since the other order would
    // delete those too.
    for (const char* name :
         {"DRAVIK_DEMO_COWS", "DRAVIK_DEMO_UNITS", "DRAVIK_DEMO_SEED", "DRAVIK_DEMO_HERD", "DRAVIK_DEMO_HERD_FILE"})
        env.remove(QLatin1String(name));
    for (auto it = environment.begin(); it != environment.end(); ++it)
        env.insert(it.key(), it.value());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(DRAVIK_DEMO_LINK_PATH), arguments);
    TRun r;
    // False also when the program could not be started. The caller then gets -1 and an empty error
    // text, and the QProcess destructor kills a program that still runs.
    if (!p.waitForFinished(60000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The request of the fetch: dryings-off from 1900, 7-day averages and sampled milkings from the
// 11th, body-condition scores up to yesterday. `milkingCriteria` replaces the vial criterion of
// the milkings; `herd` adds a herd criterion to every search line.
QStringList Request(const QString& answerPath,
                    const QString& milkingCriteria = S("00900025150000000000000001999999999999999"),
                    const QString& herd = QString())
{
    QStringList lines;
    // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that returns
    // void.
    EXPECT_TRUE(TAdis::ReadLines(QStringLiteral(DRAVIK_TEST_DATA_DIR "/adis/request_example.ads"), &lines));
    lines[1] = S(
        "VH990001DD      2000    20240316101500Dravik                  1.0.0.0                         ZUNPM22 ");
    lines[2] = S("ON") + answerPath;
    for (QString& line : lines) {
        // The first 35 characters are kept: SN, entity (6), element (8), width and decimals (3)
        // and two 8-digit dates. What follows is replaced, so an empty `milkingCriteria` leaves
        // only the date range. This must come before the herd criterion is appended, or the cut
        // would remove it.
        if (line.startsWith(S("SN055043")))
            line = line.left(35) + milkingCriteria;
        // Element 50011, width 08, no decimals, then the lower and the upper bound. The same herd
        // in both makes the range an exact match.
        if (line.startsWith(S("SN")) && !herd.isEmpty())
            line += S("00050011080") + herd + herd;
    }
    return lines;
}

// The records of one entity of an answer, each as its fields by element number.
QList<QMap<int, QString>> Records(const QStringList& answer, int entity)
{
    QList<QMap<int, QString>> records;
    const QString number = TAdis::EntityNumberText(entity);
    QString definition;
    for (const QString& line : answer) {
        // The latest definition of the entity applies to the value lines after it.
        if (line.startsWith(S("DN") + number))
            definition = line;
        if (!line.startsWith(S("VN") + number))
            continue;
        QMap<int, QString> record;
        qsizetype position = 8;
        // A definition has 11 characters per element: number (8), width (2) and decimals (1). The
        // values stand in the same order without separators, so `position` moves on by each width.
        // "00900070" becomes key 900070. The decimals are not applied: a yield of 12.5 stays "125"
        // here.
        for (qsizetype at = 8; at + 11 <= definition.size(); at += 11) {
            const int width = definition.mid(at + 8, 2).toInt();
            record[definition.mid(at, 8).toInt()] = line.mid(position, width);
            position += width;
        }
        records << record;
    }
    return records;
}

class DemoLink : public testing::Test
{
protected:
    QString Path(const char* name) const { return m_env.Root() + QLatin1Char('/') + QLatin1String(name); }
    QStringList Answer(const QStringList& request, const QMap<QString, QString>& environment = {})
    {
        // Failures are only recorded, as the method returns a value. Callers that loop over the
        // records therefore first assert that there are some, otherwise the loop would pass on an
        // empty answer.
        EXPECT_TRUE(TAdis::WriteLines(Path("request.dat"), request));
        const TRun r = RunDemo({S("-f"), Path("request.dat"), S("-o"), Path("answer.dat"), S("-l"), Path("iso.log")},
                               environment);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        QStringList lines;
        EXPECT_TRUE(TAdis::ReadLines(Path("answer.dat"), &lines));
        return lines;
    }

    TTestEnvironment m_env;
};

TEST_F(DemoLink, OptionsInAnyCaseAndPathsWithBlanks)
{
    QDir().mkpath(Path("with blanks"));
    const QString request = Path("with blanks/isoin.dat");
    const QString answer = Path("with blanks/isoout.dat");
    const QString log = Path("with blanks/iso.log");
    ASSERT_TRUE(TAdis::WriteLines(request, Request(answer)));
    const QStringList forms[] = {
        {S("-F"), request, S("-O"), answer, S("-L"), log},
        {S("-f"), request, S("-"), S("o"), answer, S("-"), S("l"), log},
        // As a command line without quotes arrives: a path with blanks in several arguments.
        QString(S("-F ") + request + S(" -O ") + answer + S(" -L ") + log).split(QLatin1Char(' ')),
    };
    QByteArray first;
    for (const QStringList& arguments : forms) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        // Without this a run that writes nothing would pass on the answer of the form before it.
        QFile::remove(answer);
        const TRun r = RunDemo(arguments);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QByteArray bytes = TTestEnvironment::ReadFile(answer);
        EXPECT_TRUE(bytes.startsWith("DH990001")) << bytes.left(40).toStdString();
        EXPECT_TRUE(bytes.endsWith("ZN\r\n"));
        // The same request gives the same answer byte for byte.
        if (first.isEmpty())
            first = bytes;
        EXPECT_EQ(bytes, first);
        const QByteArray logText = TTestEnvironment::ReadFile(log);
        EXPECT_TRUE(logText.contains("055043: ")) << logText.toStdString();
        EXPECT_TRUE(logText.contains("Done")) << logText.toStdString();
    }
}

TEST_F(DemoLink, BadUsageAndUnreadableRequest)
{
    EXPECT_EQ(RunDemo({}).exitCode, 2);
    EXPECT_EQ(RunDemo({S("-x"), S("a")}).exitCode, 2);
    // Wrong usage gives 2, while a well-formed call that fails gives 1, with the reason in the log
    // and no answer file.
    const TRun r = RunDemo({S("-f"), Path("missing.dat"), S("-o"), Path("answer.dat"), S("-l"), Path("iso.log")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(TTestEnvironment::ReadFile(Path("iso.log")).contains("Error: ")) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Path("answer.dat")));
    // A herd file with a value that is no number.
    m_env.WriteFile(S("herd.ini"), "cows=many\n");
    ASSERT_TRUE(TAdis::WriteLines(Path("request.dat"), Request(Path("answer.dat"))));
    // Without -l the reason is looked for on standard error, where it must name the faulty key.
    const TRun bad = RunDemo({S("-f"), Path("request.dat"), S("-o"), Path("answer.dat")},
                             {{S("DRAVIK_DEMO_HERD_FILE"), Path("herd.ini")}});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_TRUE(bad.err.contains(S("cows"))) << bad.err.toStdString();
}

// All milkings of ten days (no vial criterion) of a herd of 30 cows on 3 units from a herd file.
TEST_F(DemoLink, TheHerdIsThatOfARobotFarm)
{
    m_env.WriteFile(S("herd.ini"), "# demo herd\n[Herd]\ncows=30\nunits=3\nseed=7\n");
    const QStringList answer = Answer(Request(Path("answer.dat"), QString()),
                                      {{S("DRAVIK_DEMO_HERD_FILE"), Path("herd.ini")}});

    struct TMilk
    {
        QDateTime start;
        double yield;
        bool complete;
        int unit;
        int rack;
        int vial;
    };
    // Each cow's milkings keep the order of the answer. The interval check below compares
    // neighbours, so it also requires that order to be by time.
    std::map<int, std::vector<TMilk>> byCow;
    for (const auto& r : Records(answer, 55043)) {
        const int cow = r[900070].toInt();
        // A missing or unreadable cow number converts to 0 and fails here.
        ASSERT_GE(cow, 1);
        ASSERT_LE(cow, 30);
        const QDate date = QDate::fromString(r[900054], S("yyyyMMdd"));
        ASSERT_GE(date, QDate(2024, 3, 11));
        ASSERT_LE(date, QDate(2024, 3, 15));
        // The yield comes in tenths, and a field of '?' has no value. Rack and vial then become 0,
        // which marks a milking without a sample.
        byCow[cow].push_back({QDateTime(date, QTime::fromString(r[900078], S("HHmmss")), Qt::UTC),
                              r[900042].toInt() / 10.0, r[50151] == S("00"), r[900068].toInt(),
                              r[900024].startsWith(QLatin1Char('?')) ? 0 : r[900024].toInt(),
                              r[900025].startsWith(QLatin1Char('?')) ? 0 : r[900025].toInt()});
    }
    ASSERT_GE(byCow.size(), 25u);
    int incomplete = 0;
    std::map<int, std::vector<std::pair<QTime, int>>> samplesByUnit; // unit -> (time, vial)
    for (const auto& [cow, milkings] : byCow) {
        SCOPED_TRACE(cow);
        std::map<QDate, int> perDay;
        int samples = 0;
        for (std::size_t i = 0; i < milkings.size(); ++i) {
            const TMilk& m = milkings[i];
            ++perDay[m.start.date()];
            // Cows are spread over the units in turn: cow 1 on unit 1, cow 3 on unit 3, cow 4 on
            // unit 1 again.
            EXPECT_EQ(m.unit, 1 + (cow - 1) % 3);
            if (m.complete) {
                EXPECT_GE(m.yield, 4.0);
                EXPECT_LE(m.yield, 20.0);
            } else {
                ++incomplete;
            }
            if (i > 0) {
                const qint64 minutes = milkings[i - 1].start.secsTo(m.start) / 60;
                EXPECT_GE(minutes, 5 * 60);
                EXPECT_LE(minutes, 16 * 60);
            }
            if (m.vial > 0) {
                ++samples;
                EXPECT_EQ(m.start.date(), QDate(2024, 3, 15));
                // A rack holds 60 vials: vial 60 gives 59 / 60 + 1 = 1, vial 61 gives 2.
                EXPECT_EQ(m.rack, (m.vial - 1) / 60 + 1);
                samplesByUnit[m.unit].push_back({m.start.time(), m.vial});
            }
        }
        // A cow that was dried off or left stops being milked; every full day has 2 to 4.
        for (const auto& [day, count] : perDay) {
            // A day without milkings has no entry in the map, so a cow that stopped is not counted
            // as having 0.
            EXPECT_GE(count, 2) << day.toString().toStdString();
            EXPECT_LE(count, 4) << day.toString().toStdString();
        }
        // Exactly one sample for each cow milked on the test day, none for the others.
        EXPECT_EQ(samples, perDay.count(QDate(2024, 3, 15)) ? 1 : 0);
    }
    EXPECT_GT(incomplete, 0);
    // The vials of a unit are numbered from 1 in the order the cows came.
    for (auto& [unit, samples] : samplesByUnit) {
        // After sorting by time, the vial at index i must be i + 1, so a gap, a duplicate or a
        // wrong order fails.
        std::sort(samples.begin(), samples.end());
        for (std::size_t i = 0; i < samples.size(); ++i)
            EXPECT_EQ(samples[i].second, static_cast<int>(i) + 1) << "unit " << unit;
    }

    // Dryings-off (this and the previous lactation), and the scores within the days asked for.
    EXPECT_FALSE(Records(answer, 55034).isEmpty());
    const auto scores = Records(answer, 55051);
    ASSERT_FALSE(scores.isEmpty());
    for (const auto& r : scores) {
        // Dates written as yyyyMMdd sort as text in the same order as by time.
        EXPECT_GE(r[50040], S("20240302"));
        EXPECT_LE(r[50040], S("20240315"));
        EXPECT_GE(r[50041].toInt(), 200);
        EXPECT_LE(r[50041].toInt(), 450);
    }
    // The 7-day averages answer the range 001-999 of their yield.
    const auto averages = Records(answer, 55042);
    ASSERT_FALSE(averages.isEmpty());
    for (const auto& r : averages) {
        // Three digits with leading zeros compare as text like numbers. An unknown value fails
        // too, because '?' sorts after '9'.
        EXPECT_GE(r[50178], S("001"));
        EXPECT_LE(r[50178], S("999"));
    }
}

TEST_F(DemoLink, SearchBoundsAreHonoured)
{
    // The vial criterion: only sampled milkings.
    const auto sampled = Records(Answer(Request(Path("answer.dat"))), 55043);
    ASSERT_FALSE(sampled.isEmpty());
    std::set<int> cows;
    for (const auto& r : sampled) {
        EXPECT_FALSE(r[900025].contains(QLatin1Char('?')));
        EXPECT_TRUE(cows.insert(r[900070].toInt()).second) << "one sample per cow";
    }

    // The herd filter: the herd asked for gives the identities, another herd gives nothing.
    const QStringList own = Answer(Request(Path("answer.dat"), QString(), S("SE012345")));
    const auto milkings = Records(own, 55043);
    ASSERT_FALSE(milkings.isEmpty());
    EXPECT_TRUE(milkings.first()[900080].startsWith(S("SE-012345-")));
    // The request asks for herd 012345 while the program plays herd 654321. Nothing matches, yet
    // the four definition lines are still written.
    const QStringList other = Answer(Request(Path("answer.dat"), QString(), S("SE012345")),
                                     {{S("DRAVIK_DEMO_HERD"), S("654321")}});
    EXPECT_TRUE(other.filter(QRegularExpression(S("^VN"))).isEmpty());
    EXPECT_EQ(other.filter(QRegularExpression(S("^DN"))).size(), 4);
}

} // namespace
