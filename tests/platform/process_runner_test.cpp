// Starting a program from a command line and waiting for it.
#include "platform/process_runner.h"
#include "support/qt_print.h"
#include "support/test_env.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>
#include <sys/types.h>

#include <csignal>

using namespace Qt::StringLiterals;

TEST(ProcessRunner, SplitsCommandLinesTheWindowsWay)
{
    struct TCase
    {
        QString line;
        QString program;
        QStringList arguments;
    };
    const TCase cases[] = {
        {uR"("/opt/My Tools/link" -f "C:\in file.dat" -o out)"_s,
         u"/opt/My Tools/link"_s,
         {u"-f"_s, uR"(C:\in file.dat)"_s, u"-o"_s, u"out"_s}},
        // No existing file: the first token; "\" in the program path becomes "/".
        {uR"(C:\dairypln\dpdataexchange.exe -a C:\dairypln\utfil.ads)"_s,
         u"C:/dairypln/dpdataexchange.exe"_s,
         {u"-a"_s, uR"(C:\dairypln\utfil.ads)"_s}},
        // Quotes and backslashes as the C runtime of Windows programs reads them.
        {uR"(prog a\"b "c d" "" e\\\"f "g\\" h\i "j""k" l"m n"o)"_s,
         u"prog"_s,
         {uR"(a"b)"_s, u"c d"_s, QString(), uR"(e\"f)"_s, uR"(g\)"_s, uR"(h\i)"_s, uR"(j"k)"_s, u"lm no"_s}},
        {u"\t sleep   5  "_s, u"sleep"_s, {u"5"_s}},
        {u"\"unterminated program"_s, u"unterminated program"_s, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        QString program;
        QStringList arguments;
        ASSERT_TRUE(TProcessRunner::SplitCommandLine(c.line, &program, &arguments));
        EXPECT_EQ(program, c.program);
        EXPECT_EQ(arguments, c.arguments);
    }
    QString program;
    QStringList arguments;
    EXPECT_FALSE(TProcessRunner::SplitCommandLine(u"   "_s, &program, &arguments));
}

TEST(ProcessRunner, AnUnquotedPathWithBlanksIsTheLongestExistingPrefix)
{
    TTestEnvironment env;
    // Both ".../My" and ".../My Tools/link" exist: the longer one is the program.
    env.WriteFile(u"My"_s, "#!/bin/sh\n");
    const QString program = env.WriteFile(u"My Tools/link"_s, "#!/bin/sh\n");
    QString found;
    QStringList arguments;
    ASSERT_TRUE(TProcessRunner::SplitCommandLine(program + u" -f in.dat -l log.txt"_s, &found, &arguments));
    EXPECT_EQ(found, program);
    EXPECT_EQ(arguments, (QStringList{u"-f"_s, u"in.dat"_s, u"-l"_s, u"log.txt"_s}));
    // A folder is no program: ".../My Tools" is not taken.
    ASSERT_TRUE(TProcessRunner::SplitCommandLine(env.Root() + u"/My Tools x"_s, &found, &arguments));
    EXPECT_EQ(found, env.Root() + u"/My"_s);
    EXPECT_EQ(arguments, (QStringList{u"Tools"_s, u"x"_s}));
}

TEST(ProcessRunner, WaitsUntilTheProgramEndsWhileEventsAreHandled)
{
    TTestEnvironment env;
    const QString marker = env.Root() + u"/done"_s;
    const QString script = env.WriteFile(u"link program.sh"_s, "sleep 0.5\necho done > \"$1\"\n");
    bool timerFired = false;
    QTimer::singleShot(0, [&timerFired] { timerFired = true; });
    bool keepWaiting = true; // a flag that stays set changes nothing
    EXPECT_TRUE(TProcessRunner::RunAndWait(u"/bin/sh \""_s + script + u"\" \""_s + marker + u"\""_s, 0, &keepWaiting));
    EXPECT_TRUE(QFileInfo::exists(marker)); // the program had ended
    EXPECT_TRUE(timerFired);

    EXPECT_FALSE(TProcessRunner::RunAndWait(env.Root() + u"/no such program -f x"_s, 1, nullptr));
}

TEST(ProcessRunner, AClearedFlagStopsTheWaitButNotTheProgram)
{
    TTestEnvironment env;
    const QString pidFile = env.Root() + u"/pid"_s;
    const QString script = env.WriteFile(u"slow.sh"_s, "echo $$ > \"$1.tmp\" && mv \"$1.tmp\" \"$1\"\nexec sleep 5\n");
    bool keepWaiting = true;
    QTimer::singleShot(300, [&keepWaiting] { keepWaiting = false; });
    EXPECT_TRUE(TProcessRunner::RunAndWait(u"/bin/sh "_s + script + u" "_s + pidFile, 1, &keepWaiting));
    EXPECT_FALSE(keepWaiting);

    // The program wrote its number at once and sleeps on.
    QDeadlineTimer deadline(4000);
    while (!QFileInfo::exists(pidFile) && !deadline.hasExpired())
        QThread::msleep(20);
    bool ok = false;
    const pid_t pid = static_cast<pid_t>(TTestEnvironment::ReadFile(pidFile).trimmed().toInt(&ok));
    ASSERT_TRUE(ok);
    EXPECT_EQ(::kill(pid, 0), 0) << "the program should still be running";
    ::kill(pid, SIGTERM);
}

// EndRunning ("Avbryt") kills the program waited for: the wait ends at once and says so; a
// program that ends by itself is not reported as ended.
TEST(ProcessRunner, EndRunningKillsTheProgramWaitedFor)
{
    TTestEnvironment env;
    const QString pidFile = env.Root() + u"/pid"_s;
    const QString script = env.WriteFile(u"hang.sh"_s, "echo $$ > \"$1.tmp\" && mv \"$1.tmp\" \"$1\"\nexec sleep 60\n");
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QFileInfo::exists(pidFile))
            TProcessRunner::EndRunning();
    });
    poll.start();
    QElapsedTimer clock;
    clock.start();
    bool ended = false;
    EXPECT_TRUE(TProcessRunner::RunAndWait(u"/bin/sh "_s + script + u" "_s + pidFile, 0, nullptr, &ended));
    poll.stop();
    EXPECT_TRUE(ended);
    EXPECT_LT(clock.elapsed(), 30000);
    bool ok = false;
    const pid_t pid = static_cast<pid_t>(TTestEnvironment::ReadFile(pidFile).trimmed().toInt(&ok));
    ASSERT_TRUE(ok);
    EXPECT_NE(::kill(pid, 0), 0) << "the program still runs";

    TProcessRunner::EndRunning(); // none waited for: nothing
    EXPECT_TRUE(TProcessRunner::RunAndWait(u"/bin/sh -c \"exit 0\""_s, 0, nullptr, &ended));
    EXPECT_FALSE(ended);
}
