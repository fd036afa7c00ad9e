#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// How the list window lays a list out on paper: one text line per list line, top to bottom, a
// new page when the next line no longer fits above the bottom margin. Lengths are in any one unit
// (the printer's device pixels in practice).
class TListPrintLayout
{
public:
    // Margins of the printout in millimetres. The right margin is not set: long lines run to the
    // printer's own limit.
    static constexpr double LeftMarginMm = 15.0;
    static constexpr double TopMarginMm = 8.0;
    static constexpr double RightMarginMm = 0.0;
    static constexpr double BottomMarginMm = 12.0;

    // Whole lines that fit in the printable height; at least one, so that a line taller than the
    // page still gets a page of its own instead of none.
    static int LinesPerPage(double printableHeight, double lineHeight);

    // The lines page by page. An empty list still gives one (blank) page: a printout has at
    // least one page.
    static QList<QStringList> SplitIntoPages(const QStringList& lines, double printableHeight, double lineHeight);

    // The print status texts; "%p" stands for the page number.
    static QString CreatingPagePattern() { return QStringLiteral("Skapar sidan %p"); }
    static QString PrintingPagePattern() { return QStringLiteral("Skriver sidan %p"); }
    static QString StatusText(const QString& pattern, int page);
};
