// How a list is cut into printed pages.
#include "support/qt_print.h"
#include "widget_logic/list_print_layout.h"

#include <gtest/gtest.h>

#include <vector>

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

// One unit per character: a fixed-pitch font.
double CharacterCount(const QString& text)
{
    return static_cast<double>(text.size());
}

TEST(ListPrintLayout, WrapsALineWiderThanThePageAsTheScreenDoes)
{
    struct Case
    {
        const char* line;
        double width;
        std::vector<const char*> printed;
    };
    const Case cases[] = {
        {"ryms", 4, {"ryms"}},
        {"", 4, {""}},
        {"aaa bbb ccc", 7, {"aaa bbb", "ccc"}},
        {"aaaa bbbb", 4, {"aaaa", "bbbb"}},        // the blank right after a full line is the break
        {"aa   bb", 3, {"aa", "bb"}},              // the blanks at a break hang at the line's end
        {"abcdefghij", 4, {"abcd", "efgh", "ij"}}, // a word wider than the page is cut
        {"ab cdefghij", 4, {"ab", "cdef", "ghij"}},
        {"  SE-012345 finns inte", 12, {"  SE-012345", "finns inte"}},
        {"abc", 0, {"a", "b", "c"}}, // narrower than a character: one per line, none lost
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        QStringList expected;
        for (const char* piece : c.printed)
            expected.append(QString::fromUtf8(piece));
        EXPECT_EQ(TListPrintLayout::WrapLine(QString::fromUtf8(c.line), c.width, CharacterCount), expected);
    }
}

// A long list line takes as many printed lines as it wraps into, and the pages count those.
TEST(ListPrintLayout, WrappedLinesFillThePages)
{
    const QString longLine = QStringLiteral("Ko 1234 saknar prov i kassett 3 position 17 och har ingen avkastning");
    const QStringList lines{QStringLiteral("Rad 1"), longLine, QStringLiteral("Rad 3")};
    const QList<QStringList> pages = TListPrintLayout::LayOut(lines, 20, 30, 10, CharacterCount);
    QStringList printed;
    for (const QStringList& page : pages) {
        EXPECT_LE(page.size(), 3);
        printed += page;
    }
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(printed.first(), QStringLiteral("Rad 1"));
    EXPECT_EQ(printed.last(), QStringLiteral("Rad 3"));
    for (const QString& piece : printed)
        EXPECT_LE(piece.size(), 20) << piece.toStdString();
    EXPECT_EQ(printed.mid(1, printed.size() - 2).join(QLatin1Char(' ')), longLine);
}

TEST(ListPrintLayout, PageNumberInTheMiddleOfTheBottomMargin)
{
    EXPECT_EQ(TListPrintLayout::PageNumberText(2, 5), QStringLiteral("Sida 2 av 5"));
    EXPECT_EQ(TListPrintLayout::PageNumberText(1, 1), QStringLiteral("Sida 1 av 1"));
    EXPECT_DOUBLE_EQ(TListPrintLayout::PageNumberTop(1000, 120, 40), 1040);
    // A margin lower than a line: the number right below the printable height.
    EXPECT_DOUBLE_EQ(TListPrintLayout::PageNumberTop(1000, 20, 40), 1000);
}

TEST(ListPrintLayout, StatusTextsNameThePage)
{
    EXPECT_EQ(TListPrintLayout::StatusText(TListPrintLayout::CreatingPagePattern(), 1),
              QStringLiteral("Skapar sidan 1"));
    EXPECT_EQ(TListPrintLayout::StatusText(TListPrintLayout::PrintingPagePattern(), 12),
              QStringLiteral("Skriver sidan 12"));
}

} // namespace
