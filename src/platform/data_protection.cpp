/*
 * Encrypts and decrypts byte arrays with libsodium's secretbox under one key file per user.
 * Protect and Unprotect both load the key from disk through UserKey on each call; only Protect
 * lets it create a missing one. The nonce travels in front of the ciphertext, so the key file is
 * all that is needed to read the bytes back.
 */
#include "platform/data_protection.h"

#include "platform/folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sodium.h>

namespace {

bool SodiumReady()
{
    // sodium_init returns 1 when the library was already initialised, so only a negative result is
    // a failure. The static keeps the first outcome for the life of the process.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Reads the user's key; with create, a missing key is made (mode 0600, a new folder 0700).
bool UserKey(QByteArray* key, bool create)
{
    if (!SodiumReady())
        return false;
    const QString fileName = TDataProtection::KeyFileName();
    QFile existing(fileName);
    // One byte more than a key is requested so that an overlong file fails the size check: 33
    // bytes are read, not 32.
    if (existing.open(QIODevice::ReadOnly)) {
        *key = existing.read(crypto_secretbox_KEYBYTES + 1);
        return key->size() == crypto_secretbox_KEYBYTES;
    }
    // A file that exists but could not be opened is not replaced, since a new key would make
    // everything protected with the old one unreadable.
    if (!create || QFileInfo::exists(fileName))
        return false;
    // Only a folder made here is closed to others: the key file may be pointed into a shared folder.
    const QString folder = QFileInfo(fileName).absolutePath();
    if (!QFileInfo::exists(folder)) {
        if (!QDir().mkpath(folder))
            return false;
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QByteArray fresh(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(fresh.data()));
    // The key appears under its final name only at commit, so a failed write leaves no partial key
    // behind.
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (out.write(fresh) != fresh.size() || !out.commit())
        return false;
    QFile::setPermissions(fileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    *key = fresh;
    return true;
}

} // namespace

QString TDataProtection::KeyFileName()
{
    const QString fromEnv = qEnvironmentVariable("DRAVIK_KEY_FILE");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return TFolders::UserConfigFolder() + QStringLiteral("/key");
}

TDataProtection::TKeyState TDataProtection::KeyState()
{
    const QString fileName = KeyFileName();
    if (!QFileInfo::exists(fileName))
        return TKeyState::Missing;
    QByteArray key;
    return UserKey(&key, false) ? TKeyState::Present : TKeyState::Damaged;
}

bool TDataProtection::Protect(const QByteArray& plain, QByteArray* protectedBytes)
{
    QByteArray key;
    if (!UserKey(&key, true))
        return false;
    // Layout is nonce, MAC, ciphertext: 10 plain bytes give 24 + 16 + 10 = 50.
    QByteArray out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    // A nonce must not repeat under the same key, so each call draws a new one.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    if (crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                              reinterpret_cast<const unsigned char*>(plain.constData()),
                              static_cast<unsigned long long>(plain.size()), nonce,
                              reinterpret_cast<const unsigned char*>(key.constData()))
        != 0)
        return false;
    *protectedBytes = out;
    return true;
}

bool TDataProtection::Unprotect(const QByteArray& protectedBytes, QByteArray* plain)
{
    // Anything shorter would make the sizes below negative; exactly 40 bytes is valid and yields
    // empty plain text.
    if (protectedBytes.size() < static_cast<qsizetype>(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        return false;
    QByteArray key;
    if (!UserKey(&key, false))
        return false;
    const auto* nonce = reinterpret_cast<const unsigned char*>(protectedBytes.constData());
    const qsizetype cipherSize = protectedBytes.size() - crypto_secretbox_NONCEBYTES;
    QByteArray out(cipherSize - crypto_secretbox_MACBYTES, Qt::Uninitialized);
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(out.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   static_cast<unsigned long long>(cipherSize), nonce,
                                   reinterpret_cast<const unsigned char*>(key.constData()))
        != 0)
        return false;
    *plain = out;
    return true;
}
