#pragma once

#include "dataset/cursor.h"
#include "dataset/value.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Table rows as CSV, the form the command-line tool prints and reads: UTF-8, comma-separated,
// RFC 4180 quoting (a cell with a comma, quote or line break is quoted, quotes doubled), a header
// row of field names, an empty cell is null. Values: integers in decimal; floats as the shortest
// text that reads back to the same value, with a point ("12.3", "24.85"); dates yyyy-mm-dd; times
// HH:MM:SS; date-times "yyyy-mm-dd HH:MM:SS" (with ".zzz" only when the milliseconds are not
// zero, also for times); booleans 0/1; texts as they are.
namespace Csv {

QString QuoteCell(const QString& cell);
// The cells joined with commas, each quoted where needed (no line end).
QString Line(const QStringList& cells);
// The records of CSV text (LF or CR LF line ends, a leading byte-order mark ignored; a last empty
// line is no record). Raises EDatabaseError naming the line of an unterminated quote or of text
// after a closing quote.
QList<QStringList> Parse(const QString& text);

QString FormatValue(const TValue& value);
// The value of a cell for a field of the type; an empty cell is null. Raises EDatabaseError
// naming the cell when it is not in the form above.
TValue ParseValue(const QString& cell, TFieldType type);

// The header and the rows of the cursor, from its first row in its order (the cursor ends past its
// last row). fieldNames empty: every stored field in field order; calculated fields may be named.
QString Write(TCursor& cursor, const QStringList& fieldNames = {}, const QString& lineEnd = QStringLiteral("\n"));

// Assigns one cell's value to a field of a new row; the default writes it with
// TFieldRef::ForceValue (range checks apply, read-only flags do not).
using TAssign = std::function<void(const TFieldRef& field, const TValue& value)>;
// Appends the records of CSV text through the cursor, in file order: for each record Append (the
// table's new-record hook fills fields the file lacks), every cell assigned, Post. The header names
// fields in any order and any subset (letter case ignored). A faulty record raises EDatabaseError
// starting "row N: " (N counts the records after the header from 1); its row is cancelled and the
// rows before it stay. Returns the number of rows appended.
int Append(TCursor& cursor, const QString& text, const TAssign& assign = {});

} // namespace Csv
