#pragma once

// The in-memory table engine: the tables of a test milking (the milking list, the milkings, the
// import tables, the cow-recording tables) live here.
//
// Concepts
// - TTable (table.h) is the shared data of one table: field definitions (TField: type, size,
//   required, minimum/maximum, label, width, display format, alignment, visible, read-only,
//   calculated, get-text/set-text hooks), named index definitions (TIndexDef), a new-record hook
//   for defaults and the rows. Create it with std::make_shared and define its fields first.
// - TCursor (cursor.h) reads and changes the rows. Each cursor has its own order (a named index or
//   an ad hoc field list "A;B;C"), filter expression, range and current row, and its own
//   browse/edit/insert state. Any number of cursors work on one table; a row posted, appended or
//   deleted through one is seen by all at once. CloneCursor makes a second cursor with or without
//   the first one's settings; SetMasterSource makes a detail that follows its master's row.
// - TValue (value.h) is one typed value or null (null differs from an empty text). Dates and times
//   are wall-clock values without time zone.
// - Field checks: a value is converted and range-checked when assigned (refused at once, the row
//   stays open); required fields and unique indexes are checked at Post (a
//   refused post raises and leaves the row open). Every refusal is an EDatabaseError
//   (database_error.h) with a message for the user.
// - Filters (filter_expression.h) are parsed once per setting and evaluated per row; values put
//   into expressions go through FilterLiteral. Indexes are built once and kept up to date as rows
//   change; FindKey, FindNearest, Locate and ranges are binary searches.
// - Views: TCursorObserver tells of every change a cursor shows; DisableControls/EnableControls
//   hold them back and tell once. TTableModel (table_model.h, library dravik_dataset_model) shows a
//   cursor in a Qt item view.
// - Files: DataPacket (data_packet.h) saves and loads a table as self-describing XML, atomically
//   and never half-loaded; Csv (csv.h) writes and reads rows as CSV.
// - Tables and their cursors belong to one thread (the user-interface thread).
// - Speed: a filter pass over 150 000 rows takes a few milliseconds; appending, posting and
//   deleting a row cost about the square root of the row count per index and cursor, so nothing
//   turns quadratic (bench/dataset_bench.cpp).
//
// A typical use:
//
//     auto table = std::make_shared<TTable>(u"cdsData"_s);
//     table->AddField(u"CowId"_s, TFieldType::Integer).SetRequired(true).SetRange(1, 9999);
//     table->AddField(u"Notes"_s, TFieldType::Text, 50);
//     table->AddIndex({ u"CowId"_s, u"CowId"_s });
//     TCursor list(table);
//     list.Append();
//     list.Field(u"CowId"_s).SetInteger(12);
//     list.Post();
//     TCursor pending;
//     pending.CloneCursor(list, true);
//     pending.SetFilter(u"Notes = NULL"_s);
//     pending.SetFiltered(true);
//     for (pending.First(); !pending.Eof(); pending.Next()) { ... }

#include "dataset/csv.h"
#include "dataset/cursor.h"
#include "dataset/data_packet.h"
#include "dataset/database_error.h"
#include "dataset/display_format.h"
#include "dataset/field.h"
#include "dataset/filter_expression.h"
#include "dataset/table.h"
#include "dataset/value.h"
