#pragma once

// Helpers of the register tests: typed values and rows appended through a cursor.

#include "dataset/cursor.h"
#include "register/milking_tables.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <initializer_list>
#include <utility>
#include <vector>

inline TValue Int(qint64 v)
{
    return TValue::FromInteger(v);
}
inline TValue Num(double v)
{
    return TValue::FromFloat(v);
}
inline TValue Txt(const char* v)
{
    return TValue::FromText(QString::fromUtf8(v));
}
inline TValue Day(int y, int m, int d)
{
    return TValue::FromDate(QDate(y, m, d));
}
inline TValue Clock(int h, int m, int s = 0)
{
    return TValue::FromTime(QTime(h, m, s));
}
inline TValue Stamp(int y, int mo, int d, int h, int mi)
{
    return TValue::FromDateTime(QDate(y, mo, d), QTime(h, mi));
}
inline TValue Flag(bool v)
{
    return TValue::FromBoolean(v);
}

using TCells = std::initializer_list<std::pair<const char*, TValue>>;

// Appends and posts one row; a tank sample's CowId goes the way the program assigns it.
inline void AddRow(TCursor& cursor, TCells cells)
{
    cursor.Append();
    for (const auto& [name, value] : cells) {
        const QString field = QString::fromLatin1(name);
        if (field == QLatin1String("CowId") && cursor.Table().Name() == QLatin1String("cdsData"))
            TTestMilking::AssignTankSampleCowId(cursor, static_cast<int>(value.AsInteger()));
        else
            cursor.Field(field).SetValue(value);
    }
    cursor.Post();
}

// The values of one field for every row the cursor shows, in its order; null reads as -1.
inline std::vector<qint64> Column(TCursor& cursor, const char* field)
{
    std::vector<qint64> values;
    for (cursor.First(); !cursor.Eof(); cursor.Next()) {
        const TValue v = cursor.Value(QString::fromLatin1(field));
        values.push_back(v.IsNull() ? -1 : v.AsInteger());
    }
    return values;
}
