#pragma once

// Helpers of the register tests: rows of the import tables as a fetch leaves them.

#include "dataset/cursor.h"

#include <QDate>
#include <QString>

#include <optional>

// One imported individual milking (KDHANDTYP 13). An unset status is what the import leaves for
// the code 00, a complete milking.
struct TImpMilking
{
    int cow;
    QDate day;
    const char* time; // compact "hhmmss"
    double kilograms;
    int unit = 1;
    int rack = 0;
    int sampleNumber = 0;
    int position = 0;
    std::optional<int> status = std::nullopt;
    const char* duration = "000700";
};

inline void AddImpMilking(TCursor& imp, const TImpMilking& m)
{
    imp.Append();
    imp.Field(QStringLiteral("KDHANDTYP")).SetInteger(13);
    imp.Field(QStringLiteral("IDLOPNR")).SetFloat(m.cow);
    imp.Field(QStringLiteral("DAMJLKN")).SetDate(m.day);
    if (m.time)
        imp.Field(QStringLiteral("TIMJLKN")).SetString(QString::fromLatin1(m.time));
    if (m.duration)
        imp.Field(QStringLiteral("TIMLKDUR")).SetString(QString::fromLatin1(m.duration));
    imp.Field(QStringLiteral("VIMLK")).SetFloat(m.kilograms);
    imp.Field(QStringLiteral("IDUNITNR")).SetInteger(m.unit);
    if (m.status)
        imp.Field(QStringLiteral("KDSTMJLKN")).SetInteger(*m.status);
    if (m.rack)
        imp.Field(QStringLiteral("IDRACKNR")).SetInteger(m.rack);
    if (m.sampleNumber)
        imp.Field(QStringLiteral("IDPROVKNR")).SetInteger(m.sampleNumber);
    if (m.position)
        imp.Field(QStringLiteral("IDPROVKPOS")).SetInteger(m.position);
    imp.Post();
}

// A 7-day average (KDHANDTYP 12) of a cow and a day.
inline void AddImpAverage(TCursor& imp, int cow, const QDate& day, double kilograms, const char* time = "060000")
{
    imp.Append();
    imp.Field(QStringLiteral("KDHANDTYP")).SetInteger(12);
    imp.Field(QStringLiteral("IDLOPNR")).SetFloat(cow);
    imp.Field(QStringLiteral("DAMJLKN")).SetDate(day);
    imp.Field(QStringLiteral("TIMJLKN")).SetString(QString::fromLatin1(time));
    imp.Field(QStringLiteral("VIMLK")).SetFloat(kilograms);
    imp.Post();
}

// A dry-off (cdsImpSinSj) or a departure (cdsImpUtg) of a cow; an invalid day leaves DAHAND empty.
inline void AddImpEvent(TCursor& events, int kind, int cow, const QDate& day)
{
    events.Append();
    events.Field(QStringLiteral("KDHANDTYP")).SetInteger(kind);
    events.Field(QStringLiteral("IDLOPNR")).SetFloat(cow);
    if (day.isValid())
        events.Field(QStringLiteral("DAHAND")).SetDate(day);
    events.Post();
}
