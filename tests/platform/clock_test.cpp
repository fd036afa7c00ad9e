#include "platform/clock.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(Clock, FixedForTestsThenBackToTheWallClock)
{
    TClock::SetFixed(QDateTime(QDate(2024, 3, 31), QTime(12, 30), Qt::LocalTime));
    EXPECT_EQ(TClock::Today(), QDate(2024, 3, 31));
    // Wall-clock values keep their reading and carry no zone rule.
    EXPECT_EQ(TClock::Now().time(), QTime(12, 30));
    EXPECT_EQ(TClock::Now().timeSpec(), Qt::UTC);
    EXPECT_EQ(TClock::Now().addSecs(3600).time(), QTime(13, 30));

    TClock::SetFixed(QDate(2023, 1, 1));
    EXPECT_EQ(TClock::Today(), QDate(2023, 1, 1));

    TClock::Reset();
    const QDateTime local = QDateTime::currentDateTime();
    const QDateTime now = TClock::Now();
    EXPECT_EQ(now.timeSpec(), Qt::UTC);
    // The same reading as the local clock, apart from the moment between the two calls.
    EXPECT_LE(std::abs(QDateTime(local.date(), local.time(), Qt::UTC).secsTo(now)), 60);
}

} // namespace
