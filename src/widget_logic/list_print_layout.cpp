#include "widget_logic/list_print_layout.h"

#include <algorithm>
#include <cmath>

int TListPrintLayout::LinesPerPage(double printableHeight, double lineHeight)
{
    if (!(lineHeight > 0.0) || !(printableHeight > 0.0))
        return 1;
    // A hair of tolerance: a page that holds exactly n lines must not lose the last one to
    // rounding in the device-pixel arithmetic.
    const double fit = std::floor(printableHeight / lineHeight + 1e-9);
    if (fit < 1.0)
        return 1;
    return fit > 1e6 ? 1000000 : static_cast<int>(fit);
}

QList<QStringList> TListPrintLayout::SplitIntoPages(const QStringList& lines, double printableHeight, double lineHeight)
{
    const int perPage = LinesPerPage(printableHeight, lineHeight);
    QList<QStringList> pages;
    for (qsizetype first = 0; first < lines.size(); first += perPage)
        pages.append(lines.mid(first, perPage));
    if (pages.isEmpty())
        pages.append(QStringList());
    return pages;
}

QStringList TListPrintLayout::WrapLine(const QString& line, double width, const TTextWidth& textWidth)
{
    QStringList pieces;
    QString rest = line;
    while (!rest.isEmpty() && textWidth(rest) > width) {
        // The longest start that fits, at least one character (a page narrower than a character
        // still prints every character).
        qsizetype fits = 1;
        qsizetype tooLong = rest.size();
        while (tooLong - fits > 1) {
            const qsizetype middle = fits + (tooLong - fits) / 2;
            if (textWidth(rest.left(middle)) <= width)
                fits = middle;
            else
                tooLong = middle;
        }
        // A blank just after the part that fits is a break too: it hangs at the line's end.
        const qsizetype blank = rest.left(fits + 1).lastIndexOf(QLatin1Char(' '));
        if (blank > 0) {
            QString piece = rest.left(blank);
            while (piece.endsWith(QLatin1Char(' ')))
                piece.chop(1);
            pieces.append(piece);
            // The blanks at a break hang at the end of the line, as on the screen.
            qsizetype next = blank + 1;
            while (next < rest.size() && rest[next] == QLatin1Char(' '))
                ++next;
            rest = rest.mid(next);
        } else {
            pieces.append(rest.left(fits));
            rest = rest.mid(fits);
        }
    }
    if (!rest.isEmpty() || pieces.isEmpty())
        pieces.append(rest);
    return pieces;
}

QList<QStringList> TListPrintLayout::LayOut(const QStringList& lines, double width, double printableHeight,
                                            double lineHeight, const TTextWidth& textWidth)
{
    QStringList printed;
    for (const QString& line : lines)
        printed += WrapLine(line, width, textWidth);
    return SplitIntoPages(printed, printableHeight, lineHeight);
}

QString TListPrintLayout::PageNumberText(int page, int pageCount)
{
    return QStringLiteral("Sida %1 av %2").arg(page).arg(pageCount);
}

double TListPrintLayout::PageNumberTop(double printableHeight, double bottomMargin, double lineHeight)
{
    return printableHeight + std::max(0.0, (bottomMargin - lineHeight) / 2.0);
}

QString TListPrintLayout::StatusText(const QString& pattern, int page)
{
    QString text = pattern;
    return text.replace(QStringLiteral("%p"), QString::number(page));
}
