#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// How the list window lays a list out on paper: each list line wrapped to the page's width as the
// window wraps it on the screen, the text lines top to bottom, a new page when the next line no
// longer fits above the bottom margin, and the page number ("Sida 2 av 5") in the middle of the
// bottom margin. Lengths are in any one unit (the printer's device pixels in practice).
class TListPrintLayout
{
public:
    // Margins of the printout in millimetres. Long lines wrap at the right margin.
    static constexpr double LeftMarginMm = 15.0;
    static constexpr double TopMarginMm = 8.0;
    static constexpr double RightMarginMm = 10.0;
    static constexpr double BottomMarginMm = 12.0;

    // The width of a text in the page's unit.
    using TTextWidth = std::function<double(const QString&)>;

    // Whole lines that fit in the printable height; at least one, so that a line taller than the
    // page still gets a page of its own instead of none.
    static int LinesPerPage(double printableHeight, double lineHeight);

    // The lines page by page. An empty list still gives one (blank) page: a printout has at
    // least one page.
    static QList<QStringList> SplitIntoPages(const QStringList& lines, double printableHeight, double lineHeight);

    // A list line as printed on a page of the given width: one text line when it fits, otherwise
    // broken after the last blank that lets a piece fit (the blank itself dropped), or inside a
    // word wider than the page. Every character but the dropped blanks is kept, in order.
    static QStringList WrapLine(const QString& line, double width, const TTextWidth& textWidth);

    // Every line wrapped to the width, then split into pages of the printable height.
    static QList<QStringList> LayOut(const QStringList& lines, double width, double printableHeight, double lineHeight,
                                     const TTextWidth& textWidth);

    // The page number printed on each page, and the top of its line below the printable height:
    // in the middle of the bottom margin.
    static QString PageNumberText(int page, int pageCount);
    static double PageNumberTop(double printableHeight, double bottomMargin, double lineHeight);

    // The print status texts; "%p" stands for the page number.
    static QString CreatingPagePattern() { return QStringLiteral("Skapar sidan %p"); }
    static QString PrintingPagePattern() { return QStringLiteral("Skriver sidan %p"); }
    static QString StatusText(const QString& pattern, int page);
};
