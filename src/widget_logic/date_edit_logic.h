#pragma once

#include <QChar>
#include <QDate>
#include <QString>

// The text rules of the date box: which typed characters it takes, which part it selects on entry
// and how the compact forms farmers type ("20240115", "240115", "24-01-15") become a date.
class TDateEditLogic
{
public:
    // Digits, Backspace and the date separator; every other character is swallowed.
    static bool IsAcceptedChar(QChar c, QChar dateSeparator);

    // The text with every character removed that IsAcceptedChar would swallow.
    static QString AcceptedText(const QString& text, QChar dateSeparator);

    // Length of the first part of the text: up to, not including, the first separator (the whole
    // text when there is none).
    static int FirstPartLength(const QString& text, QChar dateSeparator);

    // The compact forms written out:
    //  - 8 digits "yyyymmdd"  -> "yyyy-mm-dd";
    //  - 8 characters with "-" as the 6th ("yy-mm-dd") -> "20yy-mm-dd";
    //  - 6 digits "yymmdd"    -> "20yy-mm-dd".
    // Any other text is returned as it stands. A text with separators in it ("2024-1-5", "24-1-5")
    // is no compact form even when it has 8 or 6 characters.
    static QString ExpandCompact(const QString& text);

    // The date the user meant: the compact forms written out, then read in the locale's short
    // date format. Invalid QDate when the text is no date.
    static QDate ToDate(const QString& text);
};
