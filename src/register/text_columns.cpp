/*
 * Formats a number through a pattern built from its decimals, then pads it left.
 */
#include "register/text_columns.h"

#include "dataset/display_format.h"

namespace TextColumns {

QString Fixed(double value, int width, int decimals)
{
    QString format = QStringLiteral("0");
    // Two decimals give "0.00"; zero or fewer keep "0".
    if (decimals > 0)
        format += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
    return Right(DisplayFormat::FormatFloat(format, value), width);
}

} // namespace TextColumns
