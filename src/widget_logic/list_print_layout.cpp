#include "widget_logic/list_print_layout.h"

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

QString TListPrintLayout::StatusText(const QString& pattern, int page)
{
    QString text = pattern;
    return text.replace(QStringLiteral("%p"), QString::number(page));
}
