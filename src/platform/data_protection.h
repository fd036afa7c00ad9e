#pragma once

#include <QByteArray>
#include <QString>

// Per-user data protection (the stand-in for DPAPI): libsodium's secretbox with a key file of the
// user, created with mode 0600 on first use (<UserConfigFolder>/key, or $DRAVIK_KEY_FILE).
// Protected bytes are nonce + ciphertext; callers store them as hexadecimal text.
class TDataProtection
{
public:
    static QString KeyFileName();
    static bool Protect(const QByteArray& plain, QByteArray* protectedBytes);
    // False when the bytes were protected with another key, or are damaged.
    static bool Unprotect(const QByteArray& protectedBytes, QByteArray* plain);
};
