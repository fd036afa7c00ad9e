// One running copy of the program, and the reachability checks.
#include "platform/reachability.h"
#include "platform/single_instance.h"
#include "support/qt_print.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// A name no other test (or other run) uses.
QString UniqueName()
{
    static int counter = 0;
    return u"DravikTest-%1-%2"_s.arg(QCoreApplication::applicationPid()).arg(++counter);
}

} // namespace

TEST(SingleInstance, TheSecondStartAsksTheFirstToComeToTheFront)
{
    const QString name = UniqueName();
    {
        TSingleInstance first(name);
        QSignalSpy activations(&first, &TSingleInstance::activationRequested);
        EXPECT_FALSE(first.AnotherInstanceRunning());
        EXPECT_FALSE(first.AnotherInstanceRunning()); // it holds the name

        TSingleInstance second(name);
        EXPECT_TRUE(second.AnotherInstanceRunning());
        EXPECT_TRUE(activations.count() > 0 || activations.wait(5000));
        EXPECT_EQ(activations.count(), 1);

        TSingleInstance otherProgram(UniqueName());
        EXPECT_FALSE(otherProgram.AnotherInstanceRunning());
    }
    // The first has ended: the name is free again.
    TSingleInstance later(name);
    EXPECT_FALSE(later.AnotherInstanceRunning());
}

TEST(SingleInstance, ANameLeftByACrashedCopyIsTakenOver)
{
    const QString name = UniqueName();
    TSingleInstance next(name);
    // A socket bound and never cleaned up, as a crashed copy leaves it.
    const QByteArray path = QFile::encodeName(QDir::tempPath() + QLatin1Char('/') + next.ServerName());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(static_cast<std::size_t>(path.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);

    EXPECT_FALSE(next.AnotherInstanceRunning());
    TSingleInstance another(name); // and it really holds the name now
    EXPECT_TRUE(another.AnotherInstanceRunning());
}

TEST(Reachability, ResolvesHostNamesAndAnswersTheConnectionState)
{
    // The connection state has no fixed answer on a test machine; it must come back at all.
    const bool online = TReachability::IsOnline();
    EXPECT_EQ(TReachability::IsOnline(), online);
    EXPECT_TRUE(TReachability::ResolveHost(u"localhost"_s));
    EXPECT_FALSE(TReachability::ResolveHost(QString()));
    EXPECT_FALSE(TReachability::ResolveHost(u"  "_s));
}
