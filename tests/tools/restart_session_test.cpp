// dravik-tool session across Back, close and restart: what the next session (a new start of the
// program on the same data folder) resumes is the list the farmer saw last, never rows the
// program itself had removed.

#include "dataset/cursor.h"
#include "register/test_milking.h"
#include "session_fixture.h"
#include "support/test_env.h"
#include "tool_runner.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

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
    // The herd's cow-recording answer lists one dry cow, 900, that the demo herd does not have.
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
    Settings().WriteInteger(S("Import"), S("Metod"), 1); // "Ange sökväg"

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

} // namespace
