#pragma once

#include <QString>

class TTestMilking;

// Appends the rows of a CSV file of cdsData fields (the form list-import reads) to the milking
// list. Every row goes through the list's own checks; rows without a LastId get the next one in
// file order. Raises EDatabaseError with the reason.
void AppendListRows(TTestMilking& milking, const QString& fileName);
