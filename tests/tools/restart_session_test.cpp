// dravik-tool session across Back, close and restart: what the next session (a new start of the
// program on the same data folder) resumes is the list the farmer saw last, never rows the
// program itself had removed; saves that fail are told; a lying list file is never resumed; the
// header's test date after the build.

#include "dataset/cursor.h"
#include "foundation/globals.h"
#include "register/milking_tables.h"
#include "session_fixture.h"
#include "support/test_env.h"
#include "support/test_strings.h"
#include "tool_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

// The steps a session showed, without its messages and questions.
QStringList Steps(const TToolResult& r)
{
    QStringList steps = r.OutLines();
    steps.removeIf([](const QString& line) { return !line.startsWith(S("step ")); });
    return steps;
}

// The CowIds of the saved list in LastId order; empty without "data.xml".
QList<int> SavedCows()
{
    QList<int> cows;
    TTestMilking saved;
    if (!saved.LoadMilkingList())
        return cows;
    for (saved.cdsData.First(); !saved.cdsData.Eof(); saved.cdsData.Next())
        cows << static_cast<int>(saved.cdsData.Value(S("CowId")).AsInteger());
    return cows;
}

class RestartSession : public TSessionFixture
{
protected:
    void SetUp() override
    {
        TSessionFixture::SetUp();
        Settings().WriteBool(S("Misc"), S("UseFake"), true); // "Simulera" reads the vials
    }

    // An ordinary test milking up to the racks of step 3, from step 0 or from a resumed step 1.
    static QStringList ToTheRacks(bool before, bool resumed)
    {
        QStringList script;
        if (!resumed) {
            script << S("header herd=5-123456 kind=ordinary date=2024-03-15 order=")
                    + (before ? S("before") : S("after"));
            if (before)
                script << S("next");
        }
        return script << S("answer ok") << S("next");
    }

    // Step 3 to the built list of step 5: every vial of the demo herd's racks read.
    static QStringList ReadAndBuild()
    {
        QStringList script{S("next")};
        for (int vial = 1; vial <= 54; ++vial)
            script << S("simulate");
        return script << S("next");
    }

    // The herd's cow-recording answer with one dry cow, 900, that the demo herd does not have, read
    // from a file the session names ("Ange sökväg"); returns the file.
    QString WriteDryCowAnswer()
    {
        const QStringList answer =
            QString::fromLatin1(TTestEnvironment::ReadFile(S(DRAVIK_TEST_DATA_DIR "/kk/b86ca2.dat"))).split(S("\n"));
        QStringList lines{answer.first()};
        for (const QString& line : answer) {
            if (line.startsWith(S("010        0003 ")) || line.startsWith(S("007         0003 ")))
                lines << QString(line).replace(S(" 0003 "), S(" 0900 "));
        }
        lines << S("011") << QString();
        const QString kkFile = Root() + S("/b86ca2.dat");
        m_env.WriteFile(kkFile, lines.join(S("\n")).toLatin1());
        Settings().WriteInteger(S("Import"), S("Metod"), 1);
        return kkFile;
    }

    // A typed row of step 1 (cow 900 with a yield), resumed by the next start with "Före".
    void TypedRowOfStepOne()
    {
        ASSERT_EQ(Session({S("header herd=5-123456 kind=ordinary date=2024-03-15 order=before"), S("next")}).exitCode,
                  0);
        TTestMilking typed;
        typed.cdsData.Append();
        typed.cdsData.Field(S("CowId")).SetInteger(900);
        typed.cdsData.Field(S("AverageYield")).SetFloat(20.0);
        typed.cdsData.Post();
        typed.SaveMilkingListFile(DataFile("data.xml"));
    }
};

// The built rows of step 5 are undone by "< &Tillbaka" to the racks; a close there, with "Före" or
// "Efter", leaves nothing for the next start to resume: it begins at step 0.
TEST_F(RestartSession, BackToTheRacksAndCloseResumesNoBuiltRows)
{
    const QString closeQuestion = S(
        "question: Vill du avsluta programmet och förlora alla streckkodsläsningar? -> yes");
    for (const bool before : {true, false}) {
        SCOPED_TRACE(before ? "Före" : "Efter");
        QStringList script = ToTheRacks(before, false) << ReadAndBuild();
        ASSERT_EQ(Session(script).exitCode, 0);
        ASSERT_GT(SavedCows().size(), 50); // the build saved the list

        script << S("answer yes") << S("back");
        if (before)
            script << S("answer yes") << S("back") << S("next"); // to 3 and on to 4 again
        script << S("answer yes") << S("close");
        QFile::remove(DataFile("data.xml"));
        const TToolResult r = Session(script);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.OutLines().last(), closeQuestion); // the list is empty: the short question
        EXPECT_FALSE(QFileInfo::exists(DataFile("data.xml")));

        const TToolResult next = Session({S("close")});
        EXPECT_EQ(next.OutLines(), QStringList({S("step 0")}));
    }
}

// Rows typed in step 1 survive the same way back and the close; the next start resumes only them,
// in step 1 (the readings were lost with the close, so the barcode reading is not done).
TEST_F(RestartSession, TheTypedRowsAloneAreResumed)
{
    TypedRowOfStepOne();
    const TToolResult r = Session(QStringList(ToTheRacks(true, true))
                                  << ReadAndBuild() << S("answer yes") << S("back") << S("answer yes") << S("close"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(Steps(r),
              QStringList({S("step 0"), S("step 1"), S("step 2"), S("step 3"), S("step 4"), S("step 5"), S("step 4")}));
    EXPECT_EQ(r.OutLines().last(),
              S("question: Vill du avsluta programmet och förlora alla streckkodsläsningar?||Obs! "
                "Övriga kor kommer att sparas! -> yes"));
    EXPECT_EQ(SavedCows(), QList<int>({900}));

    const TToolResult next = Session({S("close")});
    EXPECT_EQ(next.OutLines(), QStringList({S("step 0"), S("step 1")}));
    EXPECT_EQ(SavedCows(), QList<int>({900}));
}

// A program ended in the racks (here: the session ends without closing, as when it is killed)
// has kept the typed rows: the fetch's move of the previous list to the backups does not take
// them along.
TEST_F(RestartSession, TheTypedRowsSurviveAProgramEndedAtTheRacks)
{
    TypedRowOfStepOne();
    const TToolResult r = Session(ToTheRacks(true, true));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(Steps(r), QStringList({S("step 0"), S("step 1"), S("step 2"), S("step 3")}));
    EXPECT_EQ(SavedCows(), QList<int>({900}));
    EXPECT_EQ(Session({}).OutLines(), QStringList({S("step 0"), S("step 1")}));
}

// A program ended after "< &Tillbaka" from the built list to the racks (here: the session ends without
// closing, as when it is killed) has lost the readings as a close there does: with "Före" the next
// start resumes the typed rows in step 1, not a list of step 5 without its vials.
TEST_F(RestartSession, AProgramEndedAfterBackToTheRacksResumesTheTypedRowsInStepOne)
{
    const QStringList backs[] = {{S("answer yes"), S("back")},
                                 {S("answer yes"), S("back"), S("answer yes"), S("back")}};
    TypedRowOfStepOne();
    for (const QStringList& back : backs) { // each from the typed row resumed in step 1
        SCOPED_TRACE(back.size() == 2 ? "to step 4" : "to step 3");
        const TToolResult r = Session(QStringList(ToTheRacks(true, true)) << ReadAndBuild() << back);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(Steps(r).mid(5, 2), QStringList({S("step 5"), S("step 4")}));
        EXPECT_EQ(SavedCows(), QList<int>({900}));
        EXPECT_EQ(Session({}).OutLines(), QStringList({S("step 0"), S("step 1")}));
        EXPECT_EQ(SavedCows(), QList<int>({900}));
    }
}

// "< &Tillbaka" from step 1 asks before it removes the typed rows; starting over (from step 1, or
// from a resumed list in step 5) leaves nothing to resume, also when the program is not closed.
TEST_F(RestartSession, StartingOverLeavesNothingToResume)
{
    TypedRowOfStepOne();
    const QString question = S(
        "question: Vill du avbryta och starta om från början?||Obs! Övriga kor kommer att tas bort! -> ");
    const TToolResult r = Session({S("answer no"), S("back"), S("answer yes"), S("back")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.OutLines(),
              QStringList({S("step 0"), S("step 1"), question + S("no"), question + S("yes"), S("step 0")}));
    EXPECT_FALSE(QFileInfo::exists(DataFile("data.xml")));
    EXPECT_EQ(Session({}).OutLines(), QStringList({S("step 0")}));

    ASSERT_EQ(
        Session({S("header herd=5-123456 kind=without-analysis date=2024-03-15"), S("next"), S("close")}).exitCode, 0);
    const TToolResult over = Session({S("answer yes"), S("back")});
    EXPECT_EQ(Steps(over), QStringList({S("step 0"), S("step 5"), S("step 0")}));
    EXPECT_FALSE(QFileInfo::exists(DataFile("data.xml")));
    EXPECT_FALSE(QFileInfo::exists(DataFile("bcsdata.xml")));
    EXPECT_EQ(Session({}).OutLines(), QStringList({S("step 0")}));
}

// A cow the check against cow recording added stays when "< &Tillbaka" undoes the build, and the
// rebuilt list holds it once.
TEST_F(RestartSession, BackFromStepFiveKeepsTheCowTheCheckAdded)
{
    const QString kkFile = WriteDryCowAnswer();

    const TToolResult r = Session(QStringList(ToTheRacks(false, false))
                                  << ReadAndBuild() << S("file ") + kkFile << S("kk") << S("answer yes") << S("back")
                                  << S("next") << S("close"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.OutLines().contains(S("1 sinlagd ko kommer att läggas till:"))) << r.out.toStdString();
    EXPECT_EQ(Steps(r).mid(4), QStringList({S("step 5"), S("step 4"), S("step 5")}));
    const QList<int> cows = SavedCows();
    EXPECT_EQ(cows.count(900), 1);
    TTestMilking saved;
    ASSERT_TRUE(saved.LoadMilkingList());
    ASSERT_TRUE(saved.cdsData.Locate(S("CowId"), {TValue::FromInteger(900)}));
    EXPECT_EQ(saved.cdsData.Value(S("Code1")).AsInteger(), 2);
    EXPECT_EQ(saved.cdsData.Value(S("Code1Date")).AsDate(), QDate(2023, 12, 1));
}

// "Efter": a cow the check added stays when "< &Tillbaka" undoes the build, and a close in the racks
// loses the readings as told: the next start resumes in step 0 with the kept row (never in step 5
// with a list whose racks were not read), and the racks read again build the list beside it.
TEST_F(RestartSession, AfterAResumedCloseInTheRacksTheRacksAreReadAgain)
{
    const QString kkFile = WriteDryCowAnswer();

    for (const bool before : {false, true}) {
        SCOPED_TRACE(before ? "Före" : "Efter");
        QFile::remove(DataFile("data.xml"));
        const TToolResult r = Session(QStringList(ToTheRacks(before, false))
                                      << ReadAndBuild() << S("file ") + kkFile << S("kk") << S("answer yes")
                                      << S("back") << S("answer yes") << S("close"));
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(Steps(r).mid(before ? 5 : 4), QStringList({S("step 5"), S("step 4")}));
        EXPECT_EQ(SavedCows(), QList<int>({900}));

        const TToolResult next = Session({S("close")});
        EXPECT_EQ(next.OutLines(), before ? QStringList({S("step 0"), S("step 1")}) : QStringList({S("step 0")}));
        EXPECT_EQ(SavedCows(), QList<int>({900}));

        const TToolResult again = Session(QStringList(ToTheRacks(before, true)) << ReadAndBuild() << S("close"));
        ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
        EXPECT_EQ(Steps(again),
                  before ? QStringList({S("step 0"), S("step 1"), S("step 2"), S("step 3"), S("step 4"), S("step 5")})
                         : QStringList({S("step 0"), S("step 2"), S("step 3"), S("step 4"), S("step 5")}));
        const QList<int> cows = SavedCows();
        EXPECT_EQ(cows.count(900), 1);
        EXPECT_GT(cows.size(), 50);
        TTestMilking saved;
        ASSERT_TRUE(saved.LoadMilkingList());
        ASSERT_TRUE(saved.cdsData.Locate(S("CowId"), {TValue::FromInteger(900)}));
        EXPECT_EQ(saved.cdsData.Value(S("Code1")).AsInteger(), 2);
        QList<int> sorted = cows;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.cbegin(), sorted.cend()), sorted.cend()) << "no cow twice";
        EXPECT_EQ(Session({S("close")}).OutLines(), QStringList({S("step 0"), S("step 5")}));
    }
}

// The yield of a cow in the saved list; none without "data.xml" or the cow.
std::optional<double> SavedYield(int cowId)
{
    TTestMilking saved;
    if (!saved.LoadMilkingList() || !saved.cdsData.Locate(S("CowId"), {TValue::FromInteger(cowId)})
        || saved.cdsData.Value(S("AverageYield")).IsNull())
        return std::nullopt;
    return saved.cdsData.Value(S("AverageYield")).AsFloat();
}

// A list file that cannot be written (its place is a link into a folder that does not exist, as a
// full disk refuses the write): the build's save and the closing tell it, and the closing does not
// happen, so the program stays open with what was typed.
TEST_F(RestartSession, AFailedSaveIsToldAndTheClosingWaits)
{
    ASSERT_TRUE(QFile::link(Root() + S("/gone/data.xml"), DataFile("data.xml")));
    const TToolResult r = Session({
        S("header herd=5-123456 kind=without-analysis date=2024-03-15"),
        S("next"),
        S("edit 3 AverageYield 18,5"),
        S("close"),
        S("edit 3 AverageYield 19,0"), // still open
        S("close"),
    });
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString failed = S("message error: Kan inte skriva till filen: ") + DataFile("data.xml");
    const QString atClosing = failed + S("||Programmet stängs inte, så att inget går förlorat.");
    EXPECT_EQ(r.OutLines(), QStringList({S("step 0"), S("step 2"), failed, S("step 5"), atClosing, atClosing}));

    // Once the file can be written again the closing saves and ends.
    ASSERT_TRUE(QFile::remove(DataFile("data.xml")));
    const TToolResult again = Session({S("close")});
    EXPECT_EQ(again.OutLines(), QStringList({S("step 0")})); // nothing had been saved
}

// Before the check against cow recording and before the send (exchanges that may fail or hang) the
// list is saved as it stands: a program ended then (here: the session ends without closing) has
// kept the yield typed just before.
TEST_F(RestartSession, TheListIsSavedBeforeEachExchange)
{
    struct TCase
    {
        const char* name;
        const char* section; // its method "Ange sökväg": the file choice is cancelled
        QStringList actions;
    };
    const TCase cases[] = {
        {"kk", "Import", {S("file -"), S("kk")}},
        {"send", "Export", {S("answer no"), S("answer yes"), S("file -"), S("next")}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(DataFile("data.xml"));
        Settings().WriteInteger(S(c.section), S("Metod"), 1);
        const TToolResult r = Session(QStringList({S("header herd=5-123456 kind=without-analysis date=2024-03-15 "
                                                     "hf1=02:150"),
                                                   S("next"), S("edit 3 AverageYield 18,5")})
                                      << c.actions);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(Steps(r).last(), S("step 5"));
        EXPECT_EQ(SavedYield(3), 18.5);
    }
}

// A list file whose values break the limits of their fields is damaged: set aside at start with the
// message of any damaged file, and the send file is never built from it. The tank sample's number
// above the cows' range is no such fault.
TEST_F(RestartSession, AListFileWithValuesItsFieldsRefuseIsDamaged)
{
    ASSERT_EQ(Session({S("header herd=5-123456 kind=without-analysis date=2024-03-15"), S("close")}).exitCode, 0);
    TTestMilking list;
    list.cdsData.Append();
    list.cdsData.Field(S("CowId")).SetInteger(3);
    list.cdsData.Field(S("AverageYield")).SetFloat(18.5);
    list.cdsData.Field(S("Yield")).SetFloat(9.5);
    list.cdsData.Post();
    list.cdsData.Append();
    TTestMilking::AssignTankSampleCowId(list.cdsData, TTestMilking::TankSample1);
    list.cdsData.Field(S("Code1")).SetInteger(20);
    list.cdsData.Post();
    const QString sound = Root() + S("/sound.xml");
    list.SaveMilkingListFile(sound);
    const QByteArray bytes = TTestEnvironment::ReadFile(sound);
    ASSERT_TRUE(bytes.contains("AverageYield=\"18.5\"") && bytes.contains("CowId=\"3\""));

    struct TCase
    {
        const char* value;
        const char* lie;
    };
    const TCase cases[] = {
        {"AverageYield=\"18.5\"", "AverageYield=\"nan\""},
        {"AverageYield=\"18.5\"", "AverageYield=\"150\""},
        {"Yield=\"9.5\"", "Yield=\"inf\""},
        {"CowId=\"3\"", "CowId=\"-1\""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.lie);
        m_env.WriteFile(DataFile("data.xml"), QByteArray(bytes).replace(c.value, c.lie));
        const TToolResult r = Session({});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QStringList aside = QDir(m_env.DataFolder()).entryList({S("data.xml.damaged-*")});
        ASSERT_EQ(aside.size(), 1);
        const QString asidePath = m_env.DataFolder() + QLatin1Char('/') + aside.first();
        EXPECT_EQ(r.OutLines(),
                  QStringList({S("step 0"),
                               S("message warning: Filen \"%1\" är skadad och kunde inte läsas.|Den har "
                                 "sparats undan som \"%2\".")
                                   .arg(DataFile("data.xml"), asidePath)}));
        const TToolResult send = RunTool({S("sendfile"), asidePath, S("--test-date"), S("2024-03-15")});
        EXPECT_EQ(send.exitCode, 1);
        EXPECT_FALSE(QFileInfo::exists(DataFile("pcinvit.txt")));
        ASSERT_TRUE(QFile::remove(asidePath));
    }
    m_env.WriteFile(DataFile("data.xml"), bytes);
    EXPECT_EQ(Session({}).OutLines(), QStringList({S("step 0"), S("step 5")}));
    EXPECT_EQ(RunTool({S("sendfile"), sound, S("--test-date"), S("2024-03-15")}).exitCode, 0);
}

// An empty date box shows the end of the test period once the fetched data fixed it: the home
// consumption can be entered, and the date is saved with the header.
TEST_F(RestartSession, TheDateBoxShowsTheEndOfTheTestPeriod)
{
    const TToolResult r = Session(
        QStringList({S("header herd=5-123456 kind=ordinary order=after date=none"), S("next")})
        << ReadAndBuild() << S("header hf1=01:150") << S("close"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(Steps(r), QStringList({S("step 0"), S("step 2"), S("step 3"), S("step 4"), S("step 5")}));
    TTestMilking saved;
    ASSERT_TRUE(saved.LoadMilkingList());
    QDate lastSample;
    for (saved.cdsData.First(); !saved.cdsData.Eof(); saved.cdsData.Next())
        lastSample = std::max(lastSample, saved.cdsData.Value(S("StartDate")).AsDate());
    TGlobals globals;
    ASSERT_TRUE(globals.Create());
    EXPECT_TRUE(lastSample.isValid());
    EXPECT_EQ(globals.TestDate, lastSample);
    EXPECT_EQ(globals.HfKg1, S("150"));
}

// Starting over empties a date the build filled into the date box, so that the next fetch does
// not ask about a date the farmer never typed; a date the farmer typed stays.
TEST_F(RestartSession, StartingOverEmptiesTheDateTheBuildFilledIn)
{
    const QString dateQuestion = S("question: Provmjölkningsdatum ska lämnas blankt eller sättas|till datumet när "
                                   "provmjölkningen avslutades!||Vill du fortsätta? -> ");
    const auto toStepZero = [](const char* date) {
        QStringList script{S("header herd=5-123456 kind=ordinary order=after date=") + S(date)};
        if (qstrcmp(date, "none") != 0)
            script << S("answer ok"); // the fetch asks about a typed date
        return script << S("next") << ReadAndBuild() << QStringList({S("answer yes"), S("back"), S("back"), S("back")});
    };
    const TToolResult r = Session(toStepZero("none") << S("close"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(Steps(r).mid(4), QStringList({S("step 5"), S("step 4"), S("step 3"), S("step 0")}))
        << r.out.toStdString();
    TGlobals globals;
    ASSERT_TRUE(globals.Create());
    EXPECT_FALSE(globals.TestDate.isValid()) << globals.TestDate.toString().toStdString();

    const TToolResult again = Session({S("next"), S("close")});
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(Steps(again), QStringList({S("step 0"), S("step 2"), S("step 3")}));
    const QStringList lines = again.OutLines();
    EXPECT_FALSE(std::any_of(lines.cbegin(), lines.cend(), [&](const QString& line) {
        return line.startsWith(dateQuestion);
    })) << again.out.toStdString();

    const TToolResult typed = Session(toStepZero("2024-03-15") << S("close"));
    ASSERT_EQ(typed.exitCode, 0) << typed.err.toStdString();
    ASSERT_TRUE(globals.Create());
    EXPECT_EQ(globals.TestDate, QDate(2024, 3, 15)) << typed.out.toStdString();
}

} // namespace
