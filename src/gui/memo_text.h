#pragma once

#include <QFont>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>

// Lists in the read-only memos of the text and list windows: one text line per list line, a line
// break inside a line starting a new one.

inline void SetMemoLines(QPlainTextEdit* memo, const QStringList& lines)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r"));
    QString text = lines.join(QLatin1Char('\n'));
    memo->setPlainText(text.replace(lineBreak, QStringLiteral("\n")));
}

// The memo's text lines, not the lines it wraps them into on screen; none for an empty memo.
inline QStringList MemoLines(const QPlainTextEdit* memo)
{
    const QTextDocument* document = memo->document();
    QStringList lines;
    if (document->isEmpty())
        return lines;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        lines.append(block.text());
    return lines;
}

// The font of the text and list windows. "MS Sans Serif" exists on Windows only; elsewhere the
// style hint picks the desktop's sans-serif face at the same size.
inline QFont WindowFormFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    return font;
}
