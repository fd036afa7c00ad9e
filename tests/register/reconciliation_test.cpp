#include "platform/clock.h"
#include "platform/locale_formats.h"
#include "register/reconciliation.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(CategoryFilter, DatesAreQuotedInTheLocaleAndTheNoDateIsFixed)
{
    EXPECT_EQ(CategoryFilter(2, QDate(2024, 1, 31)),
              u"KDUT = 0 AND KDDIVMAS <> 4 AND LAKTNR = 1 AND KDAVKAST = 5 AND DASENKALV > '1899-12-31' AND "
              "DASENKALV <= '2024-01-27' AND (DAUTG = NULL OR DAUTG >= '2024-01-31') AND KDHKAT IN (1, 3)"_s);
    EXPECT_EQ(CategoryFilter(0, QDate(2024, 1, 31)), u"(DAUTG = NULL OR DAUTG >= '2024-01-31') AND KDHKAT IN (1, 3)"_s);
    EXPECT_EQ(CategoryFilter(9, QDate(2024, 1, 31)), CategoryFilter(0, QDate(2024, 1, 31)));

    // No test date: today.
    TClock::SetFixed(QDate(2024, 3, 2));
    EXPECT_EQ(CategoryFilter(7, QDate()),
              u"KDUT = 0 AND KDDIVMAS <> 4 AND DASENKALV > DASINDAT AND DASENKALV > '2024-02-27' AND (DAUTG = NULL "
              "OR DAUTG >= '2024-03-02') AND KDHKAT IN (1, 3)"_s);
    TClock::Reset();

    // Another short date format: T and R follow it, the missing date does not.
    TLocaleFormatSettings other = TLocaleFormats::Swedish();
    other.shortDateFormat = u"dd/MM/yyyy"_s;
    other.dateSeparator = u'/';
    TLocaleFormats::Set(other);
    const QString filter = CategoryFilter(6, QDate(2024, 1, 31));
    TLocaleFormats::Set(TLocaleFormats::Swedish());
    EXPECT_EQ(filter,
              u"KDUT = 0 AND KDDIVMAS = 2 AND KDAVKAST = 3 AND KDDIVMAS <> 4 AND KDDIV2 = 2 AND (DASINDAT < "
              "DASENKALV OR DASINDAT = '1899-12-31') AND (DAUTG = NULL OR DAUTG >= '31/01/2024') AND KDHKAT "
              "IN (1, 3)"_s);
}
