#pragma once

#include <QString>

// Columns of the fixed-width listings, written the way a printf-style format fills them: a width is
// a minimum, a longer text pushes the rest of the line to the right.
namespace TextColumns {

// "%Ns": right-aligned in at least `width` characters.
inline QString Right(const QString& text, int width)
{
    return text.rightJustified(width, QLatin1Char(' '));
}

// "%-Ns": left-aligned in at least `width` characters.
inline QString Left(const QString& text, int width)
{
    return text.leftJustified(width, QLatin1Char(' '));
}

// "%Nu": a whole number right-aligned.
inline QString Number(qint64 value, int width)
{
    return Right(QString::number(value), width);
}

// "%N.Df": a number with D decimals and the locale's decimal separator, right-aligned; halves
// round away from zero.
QString Fixed(double value, int width, int decimals);

} // namespace TextColumns
