#include "platform/clock.h"

#include <QMutex>
#include <QMutexLocker>
#include <QTime>

#include <limits>

namespace {

struct TClockState
{
    QMutex mutex;
    QDateTime fixed; // invalid: the wall clock
    // The local zone's offset from UTC, as last asked, and the UTC minute it was asked for. Asking
    // the zone reads the zone file every time; an offset only ever changes at a whole minute.
    qint64 offsetMinute = std::numeric_limits<qint64>::min();
    qint64 offsetMs = 0;
};

TClockState& State()
{
    static TClockState state;
    return state;
}

} // namespace

QDateTime TClock::Now()
{
    const qint64 utcMs = QDateTime::currentMSecsSinceEpoch();
    const qint64 minute = utcMs >= 0 ? utcMs / 60000 : (utcMs - 59999) / 60000;
    qint64 offsetMs = 0;
    {
        TClockState& s = State();
        QMutexLocker lock(&s.mutex);
        if (s.fixed.isValid())
            return s.fixed;
        if (s.offsetMinute != minute) {
            s.offsetMs = static_cast<qint64>(QDateTime::fromMSecsSinceEpoch(utcMs).offsetFromUtc()) * 1000;
            s.offsetMinute = minute;
        }
        offsetMs = s.offsetMs;
    }
    // The local wall-clock reading, labelled UTC so that later arithmetic never applies a zone rule.
    return QDateTime::fromMSecsSinceEpoch(utcMs + offsetMs, Qt::UTC);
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
