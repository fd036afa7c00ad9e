#pragma once

#include <QString>

class TRecord;

// The hint of a cell of the milking list's grid, read from the row under the mouse: the cow's
// note on CowId, the yield's formula on AverageYield (only while the formula hint is switched on),
// fixed explanations on MilkingStatus, Milkings and Code1Date; other columns have none.
QString ListCellHint(const QString& field, const TRecord& record, bool showAvgYieldCalcHint);
