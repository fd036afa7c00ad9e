#include "platform/clock.h"

#include <QMutex>
#include <QMutexLocker>
#include <QTime>

namespace {

struct TClockState
{
    QMutex mutex;
    QDateTime fixed; // invalid: the wall clock
};

TClockState& State()
{
    static TClockState state;
    return state;
}

} // namespace

QDateTime TClock::Now()
{
    {
        TClockState& s = State();
        QMutexLocker lock(&s.mutex);
        if (s.fixed.isValid())
            return s.fixed;
    }
    // The local wall-clock reading, relabelled so that later arithmetic never applies a zone rule.
    const QDateTime local = QDateTime::currentDateTime();
    return QDateTime(local.date(), local.time(), Qt::UTC);
}

QDate TClock::Today()
{
    return Now().date();
}

void TClock::SetFixed(const QDateTime& now)
{
    TClockState& s = State();
    QMutexLocker lock(&s.mutex);
    s.fixed = QDateTime(now.date(), now.time(), Qt::UTC);
}

void TClock::SetFixed(const QDate& today)
{
    SetFixed(QDateTime(today, QTime(12, 0)));
}

void TClock::Reset()
{
    TClockState& s = State();
    QMutexLocker lock(&s.mutex);
    s.fixed = QDateTime();
}
