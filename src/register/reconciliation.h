#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

class TTestMilking;

// The check of the milking list against the herd's cow-recording data ("kokontrollen"): the cows
// of cdsImpKk fall into eight categories by fixed filter expressions; the cows of categories 2-8
// that the list lacks are collected into cdsUpdateKk, listed for the user and added to the list.
// A cow already in the list is never added again, so the check can be repeated.

// The filter of a cow-recording category 1..8 on cdsImpKk: the category's own part, then only
// cows without a departure before the test date and with KDHKAT 1 or 3. Any other number gives the
// common part alone. testDate is T (invalid: today); R is four days before it.
QString CategoryFilter(int number, const QDate& testDate);

class TReconciliation
{
public:
    // testDate: the test-milking date of the header; invalid means today.
    TReconciliation(TTestMilking& testMilking, const QDate& testDate);

    // Fills cdsUpdateKk (emptied first) with the cows of categories 2..8 that the list lacks, each
    // under the lowest category it matches. False when cdsImpKk has no rows.
    bool Collect();
    // The lines of the window that lists the cows to be added, category by category, then a line
    // for each cow of the answer whose number the list cannot hold (left out by Collect); empty
    // when there are none.
    QStringList ShowLines();
    // Shows them in the text window "Information", or "Alla kor i kokontrollen finns med i
    // listan!" when no cow is missing.
    void Show();
    // Adds one row per cow of cdsUpdateKk that the list still lacks, with the note and codes of its
    // category. Returns true.
    bool Apply();

private:
    TTestMilking& m_testMilking;
    QDate m_testDate;
    QStringList m_leftOut; // the cows Collect left out, as lines
};
