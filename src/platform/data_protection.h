#pragma once

#include <QByteArray>
#include <QString>

// Per-user data protection (the stand-in for DPAPI): libsodium's secretbox with a key file of the
// user, created with mode 0600 on first use (<UserConfigFolder>/key, or $DRAVIK_KEY_FILE).
// Protected bytes are nonce + ciphertext; callers store them as hexadecimal text.
class TDataProtection
{
public:
    enum class TKeyState { Present, Missing, Damaged };

    static QString KeyFileName();
    // Present: a key of the right size can be read; Damaged: the file is there but is no key (or
    // cannot be read). Creates nothing.
    static TKeyState KeyState();
    // Creates the key when it is missing; false when it is damaged (the caller sets it aside
    // first) or cannot be made.
    static bool Protect(const QByteArray& plain, QByteArray* protectedBytes);
    // False when the bytes were protected with another key, or are damaged, or the key is missing
    // or damaged (a missing key is never made here).
    static bool Unprotect(const QByteArray& protectedBytes, QByteArray* plain);
};
