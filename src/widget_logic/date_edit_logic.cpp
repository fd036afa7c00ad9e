/*
 * Turns typed text into a date in two steps: ToDate lets ExpandCompact write out a compact form,
 * then hands the result to the locale's parser. The other functions filter characters and measure
 * the first part; none of them keeps state.
 */
#include "widget_logic/date_edit_logic.h"

#include "platform/locale_formats.h"

namespace {

bool AllDigits(const QString& text)
{
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace

bool TDateEditLogic::IsAcceptedChar(QChar c, QChar dateSeparator)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('\b') || c == dateSeparator;
}

QString TDateEditLogic::AcceptedText(const QString& text, QChar dateSeparator)
{
    QString accepted;
    for (QChar c : text) {
        // Backspace is an accepted key but no text, so it is dropped here.
        if (c != QLatin1Char('\b') && IsAcceptedChar(c, dateSeparator))
            accepted.append(c);
    }
    return accepted;
}

int TDateEditLogic::FirstPartLength(const QString& text, QChar dateSeparator)
{
    const qsizetype separator = text.indexOf(dateSeparator);
    return static_cast<int>(separator < 0 ? text.size() : separator);
}

QString TDateEditLogic::ExpandCompact(const QString& text)
{
    const QChar dash = QLatin1Char('-');
    // Index 5 tells the two eight-character forms apart: "24-01-15" has a dash there and becomes
    // "2024-01-15", while "20240115" has a digit and becomes "2024-01-15" by cutting after 4 and
    // 6.
    if (text.size() == 8 && text[5] != dash && AllDigits(text))
        return text.left(4) + dash + text.mid(4, 2) + dash + text.mid(6, 2);
    if (text.size() == 8 && text[5] == dash)
        return QLatin1String("20") + text;
    if (text.size() == 6 && AllDigits(text))
        return QLatin1String("20") + text.left(2) + dash + text.mid(2, 2) + dash + text.mid(4, 2);
    return text;
}

QDate TDateEditLogic::ToDate(const QString& text)
{
    return TLocaleFormats::ParseDate(ExpandCompact(text));
}
