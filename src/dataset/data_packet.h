#pragma once

#include <QString>

class TTable;

// Data packets: a table saved as a self-describing UTF-8 XML file and read back exactly.
//
//   <DATAPACKET format="dravik-table" version="1" table="cdsData">
//     <FIELDS><FIELD name="CowId" type="Integer" required="true" min="1" max="9999" .../>...</FIELDS>
//     <INDEXES><INDEX name="Primary" fields="LastId;..." unique="true" .../></INDEXES>
//     <ROWS count="2"><ROW CowId="12" StartDate="2024-03-15" Notes="" .../>...</ROWS>
//   </DATAPACKET>
//
// Every stored field of every row is written, hidden ones included; calculated fields are not
// stored. A missing attribute is null, an empty one an empty text. Values: integers in decimal,
// floats as the shortest text that reads back to the same number, dates yyyy-MM-dd, times
// HH:mm:ss.zzz, date-times yyyy-MM-ddTHH:mm:ss.zzz, booleans true/false. A text holding characters
// XML cannot carry (control characters, lone surrogate halves) is written as its UTF-16LE code
// units, base64-encoded, in a <TEXT field="..." utf16le="..."/> element of its row.
namespace DataPacket {

// Writes the table atomically (QSaveFile): a failure leaves an existing file as it was. Raises
// EDatabaseError with the reason.
void Save(const TTable& table, const QString& fileName);

// Reads a file written by Save into the table. A table without fields takes the file's field and
// index definitions; a table with fields keeps its own and takes the file's values by field name
// (letter case ignored): every field of the file must exist in the table with the same type,
// fields the file lacks stay empty. A file that cannot be read, is damaged or foreign, or breaks a
// unique index is refused with EDatabaseError naming the file, and the table is left empty: never
// half-loaded.
void Load(TTable& table, const QString& fileName);

} // namespace DataPacket
