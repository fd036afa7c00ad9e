/*
 * Runs the command-line tool against a simulator of the receiving service on the local machine and
 * checks sending, receipts, refused duplicates, wrong passwords and fetching. A test starts its
 * TSimulator first, because UseService needs the simulator's address for the settings file, and
 * then stores the password through the tool itself. RunTool gives back the exit code and the
 * printed texts, while some receipts and error texts are also read from files in the data folder.
 * The simulator lives through its whole test, so a later send can meet the effect of an earlier
 * one.
 */
#include "sim_process.h"
#include "support/qt_print.h"
#include "support/test_env.h"
#include "tool_runner.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kPassword = "Hemligt-730";

// A send file of herd 07012345: header, "A811", one cow.
const QByteArray kSendFile = "111Dravik 1.00\r\n"
                             "A81107012345202401311999902 0N201000150000000090PPS000000JJ000000000000\r\n"
                             "B004500000000000001234567285000000000000001000000000000\r\n";

class DravikSim : public ::testing::Test
{
protected:
    void UseService(const QString& url, int method = 0) const
    {
        // One number serves both SendMethod and FetchMethod: 0 by default, 1 in the test of the
        // DotNet method. The text written here has no credentials, so the tests call this before
        // StoreCredentials.
        const QByteArray m = QByteArray::number(method);
        env.WriteFile(DataPath(u"Dravik.ini"_s),
                      "[Settings]\r\nForNr=7\r\nBesNr=12345\r\n[Managementsystem]\r\nId=2\r\nSystemNo=1\r\n"
                      "[WebService]\r\nURL="
                          + url.toUtf8() + "\r\nSendMethod=" + m + "\r\nFetchMethod=" + m + "\r\n");
    }
    void StoreCredentials(const QByteArray& password) const
    {
        const TToolResult r = RunTool({u"credentials"_s, u"--user"_s, u"anna"_s}, password + "\n");
        // A failed ASSERT in a helper returns from the helper alone; the failure is recorded, but
        // the calling test goes on.
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_FALSE(TTestEnvironment::ReadFile(DataPath(u"Dravik.ini"_s)).contains(password));
    }
    QString DataPath(const QString& name) const { return QDir(env.DataFolder()).filePath(name); }
    static void ExpectNoPassword(const TToolResult& r)
    {
        EXPECT_FALSE(r.out.contains(QString::fromLatin1(kPassword)));
        EXPECT_FALSE(r.err.contains(QString::fromLatin1(kPassword)));
    }

    TTestEnvironment env;
};

} // namespace

TEST_F(DravikSim, SendTakesTheFileOnceAndPrintsTheReceipt)
{
    TSimulator sim({u"--user"_s, u"anna:"_s + QString::fromLatin1(kPassword)});
    ASSERT_TRUE(sim.Url().startsWith(u"http://127.0.0.1:"_s)) << sim.Url().toStdString();
    UseService(sim.Url());
    StoreCredentials(kPassword);
    env.WriteFile(DataPath(u"pcinvit.txt"_s), kSendFile);

    TToolResult r = RunTool({u"send"_s});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString receipt = r.OutLines().value(0);
    // Columns 9 to 14 hold the number right-aligned behind a space, as 12345 is one digit short of
    // six. The fetch receipts in the later tests have 012345 in the same columns.
    EXPECT_EQ(receipt.mid(9, 6), u" 12345"_s);
    EXPECT_EQ(receipt.mid(27, 8), u"anna    "_s);
    EXPECT_EQ(receipt.mid(49, 8), QDate::currentDate().toString(u"yyyyMMdd"_s));
    EXPECT_EQ(TTestEnvironment::ReadFile(DataPath(u"baweb.ret"_s)), receipt.toLatin1() + "\r\n");
    ExpectNoPassword(r);

    r = RunTool({u"send"_s});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.trimmed(), u"Filen har sänts tidigare!"_s);
    EXPECT_EQ(TTestEnvironment::ReadFile(DataPath(u"baweb.err"_s)), "Fel Dubbettfil\r\n");

    // pcinvit.txt is still the file that was just refused as a duplicate, yet the answer is now
    // the credentials error, so a wrong password is judged before the file.
    StoreCredentials("Fel-losen");
    r = RunTool({u"send"_s});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.trimmed(), u"Ogiltigt användarnamn eller felaktigt lösenord för anna"_s);
}

TEST_F(DravikSim, AReceiptOfYesterdayIsRejectedButShown)
{
    const QString yesterday = QDate::currentDate().addDays(-1).toString(Qt::ISODate);
    TSimulator sim({u"--user"_s, u"anna:"_s + QString::fromLatin1(kPassword), u"--receipt-date"_s, yesterday});
    UseService(sim.Url());
    StoreCredentials(kPassword);
    env.WriteFile(DataPath(u"pcinvit.txt"_s), kSendFile);

    const TToolResult r = RunTool({u"send"_s});
    EXPECT_EQ(r.exitCode, 1);
    const QStringList err = r.err.split(u'\n');
    // Needed before err[0] and err[1] are read, since a list must not be indexed past its end. The
    // refused receipt is expected on the error output, after the message.
    ASSERT_GE(err.size(), 2);
    EXPECT_EQ(err[0], u"Felaktigt kvitto mottaget. Kontakta kundsupport!"_s);
    EXPECT_TRUE(err[1].startsWith(u"KVITTO    12345"_s)) << err[1].toStdString(); // the receipt window
    ExpectNoPassword(r);
}

TEST_F(DravikSim, FetchWritesTheDemoHerdWithACowOfEveryCategory)
{
    TSimulator sim({u"--user"_s, u"anna:"_s + QString::fromLatin1(kPassword)});
    UseService(sim.Url());
    StoreCredentials(kPassword);

    const QString today = QDate::currentDate().toString(Qt::ISODate);
    TToolResult r = RunTool({u"fetch"_s, u"--today"_s, today});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    ExpectNoPassword(r);
    EXPECT_EQ(r.OutLines(), QStringList{QDir::toNativeSeparators(DataPath(u"b86ca2.dat"_s))});
    // After 012 comes 07012345, which matches ForNr 7 and BesNr 12345 of the settings, filled with
    // zeros to two and six digits.
    EXPECT_TRUE(TTestEnvironment::ReadFile(DataPath(u"b86ca2.dat"_s)).startsWith("01207012345"));
    EXPECT_TRUE(TTestEnvironment::ReadFile(DataPath(u"baweb.ret"_s)).startsWith("KVITTO   012345"));

    r = RunTool({u"kk-read"_s, DataPath(u"b86ca2.dat"_s), u"--test-date"_s, today});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The seven categories show 1 each, which adds up to the total of 7. Only the first eight
    // lines are compared, so lines after them do not affect this test.
    EXPECT_EQ(r.OutLines().mid(0, 8),
              (QStringList{u"Totalt antal djur: 7"_s, u"Antal nykalvade kvigor: 1"_s, u"Antal nykalvade kor: 1"_s,
                           u"Antal övriga lakterande kor: 1"_s, u"Antal sinlagda kor: 1"_s,
                           u"Antal sinlagda kor som saknar sindatum: 1"_s, u"Antal kor som inte får provmjölkas: 1"_s,
                           u"Antal amkor: 1"_s}));
}

TEST_F(DravikSim, TheDotNetMethodSendsAndFetchesThroughItsComponent)
{
    TSimulator sim({u"--user"_s, u"anna:"_s + QString::fromLatin1(kPassword)});
    ASSERT_TRUE(sim.Url().startsWith(u"http://127.0.0.1:"_s)) << sim.Url().toStdString();
    UseService(sim.Url(), 1);
    StoreCredentials(kPassword);
    env.WriteFile(DataPath(u"pcinvit.txt"_s), kSendFile);

    TToolResult r = RunTool({u"send"_s});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString receipt = r.OutLines().value(0);
    EXPECT_EQ(receipt.mid(9, 6), u" 12345"_s);
    EXPECT_EQ(receipt.mid(27, 8), u"anna    "_s);
    EXPECT_EQ(TTestEnvironment::ReadFile(DataPath(u"baweb.ret"_s)), receipt.toLatin1() + "\r\n");
    EXPECT_FALSE(QFile::exists(DataPath(u"pcinvit_utf8.txt"_s)));
    ExpectNoPassword(r);

    r = RunTool({u"send"_s});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.trimmed(), u"Filen har sänts tidigare!"_s);
    EXPECT_EQ(TTestEnvironment::ReadFile(DataPath(u"baweb.err"_s)), "Fel Dubbettfil\r\n");
    ExpectNoPassword(r);

    const QString today = QDate::currentDate().toString(Qt::ISODate);
    r = RunTool({u"fetch"_s, u"--today"_s, today});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.OutLines(), QStringList{QDir::toNativeSeparators(DataPath(u"b86ca2.dat"_s))});
    EXPECT_TRUE(TTestEnvironment::ReadFile(DataPath(u"b86ca2.dat"_s)).startsWith("01207012345"));
    EXPECT_TRUE(TTestEnvironment::ReadFile(DataPath(u"baweb.ret"_s)).startsWith("KVITTO   012345"));
    ExpectNoPassword(r);

    // Comes last because the sends and the fetch above need the right password, which this
    // replaces.
    StoreCredentials("Fel-losen");
    r = RunTool({u"send"_s});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.trimmed(), u"Ogiltigt användarnamn eller felaktigt lösenord för anna"_s);
    // The right password was stored earlier and has since been replaced; no file directly in the
    // data folder may still hold it in plain form. QDir::Files leaves out subfolders.
    for (const QString& name : QDir(env.DataFolder()).entryList(QDir::Files))
        EXPECT_FALSE(TTestEnvironment::ReadFile(DataPath(name)).contains(kPassword)) << name.toStdString();
}
