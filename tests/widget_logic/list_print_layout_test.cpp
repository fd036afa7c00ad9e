// How a list is cut into printed pages.
#include "support/qt_print.h"
#include "widget_logic/list_print_layout.h"

#include <gtest/gtest.h>

namespace {

// The lines are numbered so that a lost, repeated or swapped one shows up when the pages are
// joined again.
QStringList Numbered(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines.append(QStringLiteral("Rad %1").arg(i));
    return lines;
}

TEST(ListPrintLayout, StartsANewPageOnlyWhenTheNextLineNoLongerFits)
{
    struct Case
    {
        const char* name;
        int lineCount;
        double pageHeight;
        double lineHeight;
        QList<int> pageSizes;
    };
    // In binary doubles 0.3 / 0.1 is slightly below 3, so cutting off the fraction would give 2
    // lines on a page instead of 3. Any tolerance must stay small: 99.9 / 10 is 9.99 and still
    // means 9 lines. A line taller than the page counts as one per page, otherwise the splitting
    // could not advance.
    const Case cases[] = {
        {"several pages, the last one partly filled", 25, 100.0, 10.0, {10, 10, 5}},
        {"pages exactly full: no blank page after them", 20, 100.0, 10.0, {10, 10}},
        {"a line that would reach into the bottom margin goes over", 10, 99.9, 10.0, {9, 1}},
        {"exact fit despite binary fractions (0.3 / 0.1)", 4, 0.3, 0.1, {3, 1}},
        {"a line taller than the page still gets a page", 3, 5.0, 10.0, {1, 1, 1}},
        {"an empty list prints one blank page", 0, 100.0, 10.0, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList lines = Numbered(c.lineCount);
        const QList<QStringList> pages = TListPrintLayout::SplitIntoPages(lines, c.pageHeight, c.lineHeight);
        QList<int> sizes;
        QStringList joined;
        for (const QStringList& page : pages) {
            sizes.append(static_cast<int>(page.size()));
            joined += page;
        }
        // For the empty list this is one page of size 0, not an empty list of pages.
        EXPECT_EQ(sizes, c.pageSizes);
        EXPECT_EQ(joined, lines); // every line once, in order
    }
}

TEST(ListPrintLayout, StatusTextsNameThePage)
{
    EXPECT_EQ(TListPrintLayout::StatusText(TListPrintLayout::CreatingPagePattern(), 1),
              QStringLiteral("Skapar sidan 1"));
    EXPECT_EQ(TListPrintLayout::StatusText(TListPrintLayout::PrintingPagePattern(), 12),
              QStringLiteral("Skriver sidan 12"));
}

} // namespace
