#pragma once

// Small tables shaped like the program's own (the milking list, the milkings, the cow-recording
// data) for the engine's tests, and a few helpers to fill and read them.

#include "dataset/cursor.h"
#include "dataset/table.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

// A milking list: CowId required 1..9999 shown "T1"/"T2" for the tank samples, the usual
// display settings, hidden fields and the three indexes.
inline std::shared_ptr<TTable> MakeMilkingList()
{
    auto t = std::make_shared<TTable>(u"cdsData"_s);
    t->AddField(u"CowId"_s, TFieldType::Integer)
        .SetRequired(true)
        .SetRange(1, 9999)
        .SetDisplayLabel(u"Löpnr"_s)
        .SetDisplayWidth(4)
        .SetGetTextHook([](const TValue& v, const TRecord&, bool) {
            if (v.Raw() == 10001 || v.Raw() == 10002)
                return v.Raw() == 10001 ? u"T1"_s : u"T2"_s;
            return v.IsNull() ? QString() : QString::number(v.Raw());
        });
    t->AddField(u"StartDate"_s, TFieldType::Date).SetDisplayLabel(u"Startdatum"_s).SetDisplayWidth(9);
    t->AddField(u"StartTime"_s, TFieldType::Time).SetDisplayLabel(u"Starttid"_s).SetDisplayWidth(8);
    t->AddField(u"Duration"_s, TFieldType::Time)
        .SetDisplayLabel(u"Tid"_s)
        .SetDisplayWidth(5)
        .SetDisplayFormat(u"nn:ss"_s);
    t->AddField(u"MilkingUnit"_s, TFieldType::Float).SetDisplayLabel(u"Enhet"_s).SetDisplayWidth(5);
    t->AddField(u"Position"_s, TFieldType::Integer).SetDisplayLabel(u"Position"_s).SetDisplayWidth(6);
    t->AddField(u"Yield"_s, TFieldType::Float)
        .SetMaxValue(99.9)
        .SetDisplayLabel(u"Avk"_s)
        .SetDisplayWidth(5)
        .SetDisplayFormat(u"#0.0"_s);
    t->AddField(u"AverageYield"_s, TFieldType::Float)
        .SetMaxValue(99.9)
        .SetDisplayLabel(u"Avk 24 t"_s)
        .SetDisplayWidth(7)
        .SetDisplayFormat(u"#0.0"_s);
    t->AddField(u"BarCode"_s, TFieldType::Integer)
        .SetDisplayLabel(u"Streckkod"_s)
        .SetDisplayWidth(9)
        .SetAlignment(TAlignment::Left);
    t->AddField(u"Code1"_s, TFieldType::Integer).SetDisplayLabel(u"Div kod 1"_s).SetDisplayWidth(15);
    t->AddField(u"Code2"_s, TFieldType::Integer).SetDisplayLabel(u"Div kod 2"_s).SetDisplayWidth(15);
    t->AddField(u"Notes"_s, TFieldType::Text, 50).SetDisplayLabel(u"Information"_s).SetDisplayWidth(20);
    t->AddField(u"LastId"_s, TFieldType::Integer).SetVisible(false).SetDisplayWidth(10);
    t->AddField(u"Empty"_s, TFieldType::Boolean).SetVisible(false).SetDisplayWidth(4);
    t->AddIndex({u"Primary"_s, u"LastId;MilkingUnit;Position;CowId"_s, {}, true, false});
    t->AddIndex({u"CowId"_s, u"CowId"_s, {}, false, false});
    t->AddIndex({u"BarCode"_s, u"BarCode"_s, {}, false, false});
    return t;
}

// The milkings: detail rows of the list by CowId, with the calculated hours between milkings.
inline std::shared_ptr<TTable> MakeMilkings()
{
    auto t = std::make_shared<TTable>(u"cdsMilkings"_s);
    t->AddField(u"CowId"_s, TFieldType::Integer).SetRequired(true);
    t->AddField(u"Yield"_s, TFieldType::Float).SetDisplayFormat(u"#0.0"_s);
    t->AddField(u"MilkingDateTime"_s, TFieldType::DateTime);
    t->AddField(u"PrevMilkingDateTime"_s, TFieldType::DateTime);
    t->AddCalculatedField(u"TimeBetweenMilkings"_s, TFieldType::Float, [](const TRecord& r) {
         const TValue now = r.Value(u"MilkingDateTime"_s);
         const TValue before = r.Value(u"PrevMilkingDateTime"_s);
         if (now.IsNull() || before.IsNull())
             return TValue();
         return TValue::FromFloat((now.Raw() - before.Raw()) / 3600000.0);
     }).SetDisplayFormat(u"#0.0"_s);
    t->AddIndex({u"CowId"_s, u"CowId"_s, {}, false, false});
    return t;
}

// Appends one row through the cursor: pairs of field name and value, then Post.
inline void AddRow(TCursor& cursor, std::initializer_list<std::pair<QString, TValue>> values)
{
    cursor.Append();
    for (const auto& [name, value] : values)
        cursor.Field(name).SetValue(value);
    cursor.Post();
}

inline TValue Int(qint64 v)
{
    return TValue::FromInteger(v);
}
inline TValue Num(double v)
{
    return TValue::FromFloat(v);
}
inline TValue Txt(const QString& v)
{
    return TValue::FromText(v);
}
inline TValue Day(int y, int m, int d)
{
    return TValue::FromDate(QDate(y, m, d));
}
inline TValue Clock(int h, int m, int s = 0, int ms = 0)
{
    return TValue::FromTime(QTime(h, m, s, ms));
}
inline TValue Stamp(int y, int mo, int d, int h, int mi, int s = 0)
{
    return TValue::FromDateTime(QDate(y, mo, d), QTime(h, mi, s));
}
inline TValue Flag(bool v)
{
    return TValue::FromBoolean(v);
}

// The values of one field for every row the cursor shows, in its order (the cursor ends past its
// last row). Null values read as -1.
inline std::vector<qint64> Column(TCursor& cursor, const QString& field)
{
    std::vector<qint64> result;
    for (cursor.First(); !cursor.Eof(); cursor.Next()) {
        const TValue v = cursor.Value(field);
        result.push_back(v.IsNull() ? -1 : v.AsInteger());
    }
    return result;
}
