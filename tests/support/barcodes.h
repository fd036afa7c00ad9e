#pragma once

#include <QString>

// A valid EAN-8 barcode for a vial number of up to seven digits: the number with leading zeros,
// then its check digit.
inline QString Ean8(int number)
{
    const QString digits = QStringLiteral("%1").arg(number, 7, 10, QLatin1Char('0'));
    int sum = 0;
    for (int i = 0; i < 7; ++i)
        sum += digits.at(i).digitValue() * (i % 2 == 0 ? 3 : 1);
    return digits + QString::number((10 - sum % 10) % 10);
}
