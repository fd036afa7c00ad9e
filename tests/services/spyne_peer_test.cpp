// The client against a data service built on spyne, a third-party SOAP stack that validates each
// request against the operations' schema (element names, namespace, order of the parameters) and
// whose SOAPAction check is done in a wrapper around it.
#include "build_config.h"
#include "services/zun_ws.h"
#include "support/qt_print.h"
#include "support/scripted_user_port.h"
#include "support/test_env.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Debian's interpreter: another python3 earlier on PATH would lack Debian's python3-spyne.
const QString kPython = u"/usr/bin/python3"_s;
// The ö makes the password cross both the peer's command line and the SOAP request as non-ASCII
// text. The peer is started with this same value.
const QString kPassword = u"Spyne-Lösen"_s;

// Starts the peer as a process of its own for each test and ends it afterwards. A machine without
// the interpreter or the spyne package skips the tests, while a peer that does not come up fails
// them, which is why the import is tried first in a separate process.
class SpynePeer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!QFileInfo(kPython).isExecutable())
            GTEST_SKIP() << "/usr/bin/python3 is not installed (scripts/setup installs python3-spyne)";
        QProcess probe;
        probe.start(kPython, {u"-c"_s, u"import spyne, lxml"_s});
        if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
            GTEST_SKIP() << "python3-spyne cannot be imported (scripts/setup installs it)";
        m_peer.start(
            kPython,
            {QStringLiteral(DRAVIK_SPYNE_PEER), QString::fromLatin1(DRAVIK_SERVICE_NAMESPACE), u"anna"_s, kPassword});
        // The first line the peer prints is its URL, so waiting for output also waits for the
        // address. On a timeout the peer's error output becomes the failure text.
        ASSERT_TRUE(m_peer.waitForReadyRead(30000)) << m_peer.readAllStandardError().toStdString();
        m_url = QString::fromUtf8(m_peer.readLine()).trimmed();
        ASSERT_TRUE(m_url.startsWith(u"http://127.0.0.1:"_s)) << m_url.toStdString();
    }
    // Also runs after a skip in SetUp, when the peer was never started; kill and waitForFinished
    // then have nothing to do.
    void TearDown() override
    {
        m_peer.kill();
        m_peer.waitForFinished(10000);
    }
    QString DataPath(const QString& name) const { return QDir(env.DataFolder()).filePath(name); }
    // Only the password varies between the callers. The result of SendFile is handed on unchecked,
    // so that a test can expect either outcome.
    bool Send(const QString& password)
    {
        TZunWS ws(12345);
        ws.SendMethod = 0;
        return ws.SendFile(m_url, u"anna"_s, password, DataPath(u"pcinvit.txt"_s), DataPath(u"baweb.ret"_s),
                           u"111Dravik\nA81107012345202401311\nB0045\n"_s, 730, {}, true);
    }

    TTestEnvironment env;
    QProcess m_peer;
    QString m_url;
};

} // namespace

TEST_F(SpynePeer, SendPassesThroughAThirdPartyStack)
{
    TScriptedUserPort port;
    EXPECT_TRUE(Send(kPassword));
    ASSERT_EQ(port.ListWindows().size(), 1);
    const QString receipt = port.ListWindows().first().lines.value(0);
    // The receipt is looked up with value(0), which gives an empty string for a window without
    // lines, so the comparison fails instead of reading out of range.
    EXPECT_TRUE(receipt.startsWith(u"SPYNE     12345 mottaget avanna    "_s)) << receipt.toStdString();
    EXPECT_TRUE(QFileInfo::exists(DataPath(u"baweb.ret"_s)));
}

TEST_F(SpynePeer, FetchPassesThroughAThirdPartyStack)
{
    TScriptedUserPort port;
    TZunWS ws(0);
    ws.FetchMethod = 0;
    EXPECT_TRUE(ws.FetchFile(m_url, u"anna"_s, kPassword, u"b86001.dat"_s, u"b86ca2.dat"_s, env.DataFolder(),
                             u"10107012345"_s, 17, {}, false, true));
    // One fetch leaves two files in the data folder: the data under the second file name passed
    // in, and in baweb.ret a receipt that mentions that name.
    EXPECT_TRUE(TTestEnvironment::ReadFile(DataPath(u"b86ca2.dat"_s)).startsWith("01207012345    2401"));
    EXPECT_TRUE(TTestEnvironment::ReadFile(DataPath(u"baweb.ret"_s)).startsWith("SPYNE    012345 b86ca2.dat"));
}

TEST_F(SpynePeer, AWrongPasswordIsToldWithoutThePassword)
{
    TScriptedUserPort port;
    port.Expect(u"Ogiltigt användarnamn eller felaktigt lösenord för anna"_s, TMsgDlgType::Error, TMsgDlgBtn::OK,
                TMsgDlgBtn::OK);
    EXPECT_FALSE(Send(u"Fel-Lösen-9"_s));
    // Goes through every recorded message, so that a second one besides the expected dialog cannot
    // show the password either.
    for (const auto& m : port.Messages())
        EXPECT_FALSE(m.text.contains(u"Fel-Lösen-9"_s));
}
