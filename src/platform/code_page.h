#pragma once

#include <QByteArray>
#include <QString>

// Windows-1252 <-> Unicode by table. Every file written for a peer is Windows-1252.
class TCodePage
{
public:
    // Characters that Windows-1252 cannot hold become '?' (one per character, also beyond the
    // basic plane).
    static QByteArray FromUnicode(const QString& text);
    // The five undefined bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control characters of the
    // same value, as Windows does.
    static QString ToUnicode(const QByteArray& bytes);
    static QChar ToUnicode(unsigned char byte);
    // The byte of a character, or '?' when it has none.
    static unsigned char FromUnicode(QChar ch);
    static bool CanEncode(QChar ch);
};
