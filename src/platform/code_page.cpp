/*
 * Converts between Windows-1252 bytes and Unicode with a single 32-entry table, since the two
 * agree outside 0x80-0x9F. Decoding indexes the table; encoding and the encodability test search
 * it for the character. The text versions run the single-character ones along the string.
 */
#include "platform/code_page.h"

#include <array>

namespace {

// Unicode of the bytes 0x80-0x9F in Windows-1252; the undefined ones map to themselves.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

QChar TCodePage::ToUnicode(unsigned char byte)
{
    // Byte 0x80 takes entry 0 (0x20AC) and 0x9F entry 31 (0x0178); every other byte is its own
    // code point.
    if (byte >= 0x80 && byte <= 0x9F)
        return QChar(kHigh[byte - 0x80]);
    return QChar(static_cast<char16_t>(byte));
}

QString TCodePage::ToUnicode(const QByteArray& bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = ToUnicode(static_cast<unsigned char>(bytes[i]));
    return text;
}

bool TCodePage::CanEncode(QChar ch)
{
    const char16_t u = ch.unicode();
    // U+0080-U+009F go on to the table search: U+0081 is found there, U+0080 is not.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return true;
    for (char16_t h : kHigh) {
        if (h == u)
            return true;
    }
    return false;
}

unsigned char TCodePage::FromUnicode(QChar ch)
{
    const char16_t u = ch.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return static_cast<unsigned char>(u);
    for (std::size_t i = 0; i < kHigh.size(); ++i) {
        // The position gives the byte back: 0x2122 is entry 25, so it becomes 0x99.
        if (kHigh[i] == u)
            return static_cast<unsigned char>(0x80 + i);
    }
    return '?';
}

QByteArray TCodePage::FromUnicode(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A character beyond the basic plane is one character: one '?', not two.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        // After a pair, i stands on the low surrogate, which the table does not hold, so it yields
        // the one '?'.
        bytes += static_cast<char>(FromUnicode(text[i]));
    }
    return bytes;
}
