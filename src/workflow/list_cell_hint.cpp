/*
 * Picks the hover text of a grid cell by testing the field name against one column after another;
 * two columns answer from the row's own values, three with fixed text, and an unmatched name gives
 * a null string.
 */
#include "workflow/list_cell_hint.h"

#include "dataset/field.h"
#include "register/milking_tables.h"

using namespace Qt::StringLiterals;

QString ListCellHint(const QString& field, const TRecord& record, bool showAvgYieldCalcHint)
{
    if (field == ListField::CowId)
        return record.Value(ListField::Notes).AsText();
    if (field == ListField::AverageYield)
        return showAvgYieldCalcHint ? record.Value(ListField::Info).AsText() : QString();
    if (field == ListField::MilkingStatus)
        return u"Antal ofullständiga mjölkningar de senaste 4 dagarna"_s;
    if (field == ListField::Milkings)
        return u"Antal mjölkningar med prov"_s;
    if (field == ListField::Code1Date)
        return u"Datum för diversekod 1"_s;
    return {};
}
