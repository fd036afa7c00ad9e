#pragma once

#include "register/barcode.h"

#include <QChar>
#include <QElapsedTimer>
#include <QString>

#include <cstdint>

// One key a keyboard barcode scanner types: a character, or the Enter or Tab with which most
// scanners end a code.
struct TScannerKey
{
    enum class TKind : std::uint8_t { Character, Enter, Tab };
    TKind kind = TKind::Character;
    QChar character;

    static TScannerKey Char(QChar c) { return {TKind::Character, c}; }
    static TScannerKey Enter() { return {TKind::Enter, QChar()}; }
    static TScannerKey Tab() { return {TKind::Tab, QChar()}; }
    bool EndsCode() const { return kind != TKind::Character; }
};

// The clock by which the barcode readers measure the pause between a scanner's keys, in
// milliseconds: a steady clock, or one that moves only when told (the headless session's "pause",
// tests).
class TScannerClock
{
public:
    TScannerClock();
    qint64 Msecs() const;
    // Manual: from now on time moves only through Advance.
    void SetManual(bool manual);
    // Lets time pass without waiting.
    void Advance(qint64 msecs);

private:
    QElapsedTimer m_elapsed;
    qint64 m_offset = 0;
    bool m_manual = false;
};

// The keys a scanner typed into one barcode reader, gathered into eight-character codes. The
// eighth digit completes a code. Enter or Tab ends a code early, a character that is not a digit
// and a pause of kPauseMsecs or more without a key start a new one: the digits typed until then
// are an incomplete code, which the reader refuses. So one lost or extra key spoils one code, never
// the codes after it. Once an Enter or Tab came right after a complete code, the scanner is known
// to end its codes with one: from then on a code is complete at its Enter, Tab, other character or
// pause with exactly eight digits, and more than eight are refused as a whole (Incomplete), so that
// an extra digit inside a code never makes a wrong code of its first eight.
class TScannerKeys
{
public:
    static constexpr int kCodeLength = kBarcodeLength;
    static constexpr int kPauseMsecs = 500;

    enum class TResult : std::uint8_t {
        None,       // nothing to read yet
        Complete,   // Code() holds eight digits
        Incomplete, // Code() holds the digits of a code that ended before its eighth (or, with an
                    // ending key, had more than eight: the first nine)
    };

    // The clock the pauses are measured by; none: a steady clock of its own.
    void SetClock(const TScannerClock* clock) { m_clock = clock; }
    // A key typed while the reader is active. After Incomplete the key itself may have begun the
    // next code.
    TResult Key(const TScannerKey& key);
    // No key came for a while: after a pause the digits so far are a code (with an ending key, eight
    // of them are complete), or an incomplete one.
    TResult Pause();
    // Whether an Enter or Tab ends the code completed just before (without a pause): it belongs to
    // that code even when the reader stopped with it.
    bool EndsLastCode(const TScannerKey& key) const;
    // The digits of the code being typed.
    const QString& Digits() const { return m_digits; }
    // The code of the last Complete or Incomplete.
    const QString& Code() const { return m_code; }
    // Forgets the digits typed (the Enter or Tab of a code just completed still belongs to it).
    void Clear();

private:
    qint64 Now() const;
    bool Paused(qint64 now) const { return now - m_lastKey >= kPauseMsecs; }
    TResult EndCode();

    TScannerClock m_ownClock;
    const TScannerClock* m_clock = nullptr;
    QString m_digits;
    QString m_code;
    qint64 m_lastKey = 0;
    bool m_justCompleted = false; // the last key completed a code
    bool m_endingKey = false;     // an Enter or Tab came right after a complete code
};
