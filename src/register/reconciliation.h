#pragma once

#include <QDate>
#include <QString>

// The check of the milking list against the herd's cow-recording data ("kokontrollen"): the cows
// of cdsImpKk fall into eight categories by fixed filter expressions.

// The filter of a cow-recording category 1..8 on cdsImpKk: the category's own part, then only
// cows without a departure before the test date and with KDHKAT 1 or 3. Any other number gives the
// common part alone. testDate is T (invalid: today); R is four days before it.
QString CategoryFilter(int number, const QDate& testDate);
