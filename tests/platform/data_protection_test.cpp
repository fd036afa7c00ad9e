// Per-user data protection of the stored credentials.
#include "platform/data_protection.h"
#include "scoped_env.h"
#include "support/qt_print.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// The mask drops the file type, so a regular file with st_mode 0100600 gives 0600; set-id and
// sticky bits stay in and would fail an exact comparison. When stat fails the result is -1, which
// equals no mode.
int Mode(const QString& path)
{
    struct stat st
    {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mode & 07777);
}

} // namespace

TEST(DataProtection, RoundTripWithAKeyFileOnlyTheUserCanRead)
{
    TTestEnvironment env;
    ASSERT_FALSE(QFileInfo::exists(env.KeyFile()));
    EXPECT_EQ(TDataProtection::KeyFileName(), env.KeyFile());

    const QByteArray plain = QStringLiteral("hemligt lösenord").toUtf8();
    QByteArray sealed, again;
    ASSERT_TRUE(TDataProtection::Protect(plain, &sealed));
    ASSERT_TRUE(TDataProtection::Protect(plain, &again));
    EXPECT_EQ(Mode(env.KeyFile()), 0600);
    EXPECT_EQ(Mode(QFileInfo(env.KeyFile()).absolutePath()), 0700); // made here
    EXPECT_FALSE(sealed.contains(plain));
    EXPECT_NE(sealed, again); // a fresh nonce each time

    QByteArray opened;
    // Opened after the second Protect, so that call must have reused the key file; a new key would
    // have made this first value unreadable.
    ASSERT_TRUE(TDataProtection::Unprotect(sealed, &opened));
    EXPECT_EQ(opened, plain);
    ASSERT_TRUE(TDataProtection::Unprotect(again, &opened));
    EXPECT_EQ(opened, plain);

    ASSERT_TRUE(TDataProtection::Protect(QByteArray(), &sealed));
    // A non-empty start value, so the isEmpty check passes only if Unprotect replaces it with the
    // empty text.
    opened = "x";
    ASSERT_TRUE(TDataProtection::Unprotect(sealed, &opened));
    EXPECT_TRUE(opened.isEmpty());
}

TEST(DataProtection, AnExistingFolderKeepsItsMode)
{
    TTestEnvironment env;
    const QString folder = env.Root() + u"/shared"_s;
    // The mode mkpath gives depends on the umask, so chmod then sets 0755 outright as a known
    // state to compare with after Protect.
    ASSERT_TRUE(QDir().mkpath(folder));
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    TScopedEnv keyFile("DRAVIK_KEY_FILE", QFile::encodeName(folder + u"/key"_s));
    QByteArray sealed;
    ASSERT_TRUE(TDataProtection::Protect("x", &sealed));
    EXPECT_EQ(Mode(folder + u"/key"_s), 0600);
    EXPECT_EQ(Mode(folder), 0755);
}

TEST(DataProtection, AnotherKeyOrDamagedBytesDoNotUnprotect)
{
    TTestEnvironment env;
    const QByteArray plain = "user-4711";
    QByteArray sealed;
    ASSERT_TRUE(TDataProtection::Protect(plain, &sealed));

    // The failing calls below share this buffer; the marker still standing after them shows that a
    // failure writes nothing to it.
    QByteArray opened = "untouched";
    {
        // The block's end restores the variable, so the damaged values below meet the key that
        // sealed them and fail only because of the damage.
        TScopedEnv otherUser("DRAVIK_KEY_FILE", QFile::encodeName(env.Root() + u"/other/key"_s));
        EXPECT_FALSE(TDataProtection::Unprotect(sealed, &opened));
    }
    EXPECT_EQ(opened, QByteArray("untouched"));

    // One changed byte anywhere (nonce, tag, text), a shortened value or none at all.
    for (qsizetype at : {qsizetype(0), qsizetype(30), sealed.size() - 1}) {
        // Each pass starts from an intact copy, so exactly one byte differs; XOR with 0x01 flips
        // the lowest bit, for example 0x41 to 0x40.
        QByteArray damaged = sealed;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x01);
        EXPECT_FALSE(TDataProtection::Unprotect(damaged, &opened)) << at;
    }
    EXPECT_FALSE(TDataProtection::Unprotect(sealed.left(sealed.size() - 1), &opened));
    EXPECT_FALSE(TDataProtection::Unprotect(sealed.left(10), &opened));
    EXPECT_FALSE(TDataProtection::Unprotect(QByteArray(), &opened));
    EXPECT_EQ(opened, QByteArray("untouched"));

    ASSERT_TRUE(TDataProtection::Unprotect(sealed, &opened)); // the right key still works
    EXPECT_EQ(opened, plain);
}

TEST(DataProtection, ADamagedKeyFileIsNeitherUsedNorReplaced)
{
    TTestEnvironment env;
    env.WriteFile(env.KeyFile(), "too short");
    QByteArray sealed;
    EXPECT_FALSE(TDataProtection::Protect("x", &sealed));
    // A new key could not open values sealed under an earlier one, so the damaged file has to stay
    // as it was.
    EXPECT_EQ(TTestEnvironment::ReadFile(env.KeyFile()), QByteArray("too short"));
    EXPECT_EQ(TDataProtection::KeyState(), TDataProtection::TKeyState::Damaged);
    env.WriteFile(env.KeyFile(), QByteArray(33, 'k')); // one byte too many
    EXPECT_EQ(TDataProtection::KeyState(), TDataProtection::TKeyState::Damaged);
}

// Only a protection makes a missing key: reading with a missing key fails and makes none.
TEST(DataProtection, AMissingKeyIsMadeOnlyToProtect)
{
    TTestEnvironment env;
    EXPECT_EQ(TDataProtection::KeyState(), TDataProtection::TKeyState::Missing);
    QByteArray sealed, opened;
    ASSERT_TRUE(TDataProtection::Protect("x", &sealed));
    EXPECT_EQ(TDataProtection::KeyState(), TDataProtection::TKeyState::Present);
    ASSERT_TRUE(QFile::remove(env.KeyFile()));
    EXPECT_FALSE(TDataProtection::Unprotect(sealed, &opened));
    // A key made here would turn KeyState from Missing to Present, although it could not open what
    // was sealed before.
    EXPECT_FALSE(QFileInfo::exists(env.KeyFile()));
}
