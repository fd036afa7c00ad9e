/*
 * Chooses a cell's hint by its field name, taking it from another field of the same row or from a
 * fixed text, and gives an empty string when there is none.
 */
#include "workflow/list_cell_hint.h"

#include "dataset/field.h"

using namespace Qt::StringLiterals;

QString ListCellHint(const QString& field, const TRecord& record, bool showAvgYieldCalcHint)
{
    if (field == "CowId"_L1)
        return record.Value(u"Notes"_s).AsText();
    if (field == "AverageYield"_L1)
        return showAvgYieldCalcHint ? record.Value(u"Info"_s).AsText() : QString();
    if (field == "MilkingStatus"_L1)
        return u"Antal ofullständiga mjölkningar de senaste 4 dagarna"_s;
    if (field == "Milkings"_L1)
        return u"Antal mjölkningar med prov"_s;
    if (field == "Code1Date"_L1)
        return u"Datum för diversekod 1"_s;
    return {};
}
