#pragma once

#include <QString>

// A UTF-8 literal as a QString: S("Fel vid inläsning av fil").
inline QString S(const char* text)
{
    return QString::fromUtf8(text);
}
