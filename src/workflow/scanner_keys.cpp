#include "workflow/scanner_keys.h"

TScannerClock::TScannerClock()
{
    m_elapsed.start();
}

qint64 TScannerClock::Msecs() const
{
    return m_manual ? m_offset : m_offset + m_elapsed.elapsed();
}

void TScannerClock::SetManual(bool manual)
{
    if (manual == m_manual)
        return;
    // The reading goes on from where it stood.
    m_offset = manual ? Msecs() : m_offset - m_elapsed.elapsed();
    m_manual = manual;
}

void TScannerClock::Advance(qint64 msecs)
{
    m_offset += msecs;
}

qint64 TScannerKeys::Now() const
{
    return (m_clock ? *m_clock : m_ownClock).Msecs();
}

TScannerKeys::TResult TScannerKeys::Key(const TScannerKey& key)
{
    const qint64 now = Now();
    TResult result = TResult::None;
    if (Paused(now))
        result = EndCode();
    else if (key.EndsCode() && m_justCompleted)
        m_endingKey = true; // this scanner ends its codes with Enter or Tab
    m_lastKey = now;
    m_justCompleted = false;
    const bool digit = !key.EndsCode() && key.character.isDigit() && key.character.unicode() < 128;
    if (!digit) {
        // Enter, Tab or another character: whatever was typed is over.
        return result == TResult::None ? EndCode() : result;
    }
    // With an ending key a code is whole at its Enter or Tab: a ninth digit spoils it. The digits
    // kept stop at the ninth.
    if (!m_endingKey || m_digits.size() <= kCodeLength)
        m_digits.append(key.character);
    if (m_digits.size() < kCodeLength || m_endingKey)
        return result;
    m_code = m_digits;
    m_digits.clear();
    m_justCompleted = true;
    return TResult::Complete;
}

TScannerKeys::TResult TScannerKeys::Pause()
{
    return Paused(Now()) ? EndCode() : TResult::None;
}

TScannerKeys::TResult TScannerKeys::EndCode()
{
    if (m_digits.isEmpty())
        return TResult::None;
    m_code = m_digits;
    m_digits.clear();
    return m_code.size() == kCodeLength ? TResult::Complete : TResult::Incomplete;
}

bool TScannerKeys::EndsLastCode(const TScannerKey& key) const
{
    return key.EndsCode() && m_justCompleted && !Paused(Now());
}

void TScannerKeys::Clear()
{
    m_digits.clear();
    m_code.clear();
}
