#pragma once

#include <QString>

#include <memory>

class TTable;

// The tables that a fetch from the management system fills (by ADIS file or web API). Their column
// sets are fixed; columns that a source does not deliver stay null. Column names compare without
// regard to letter case (the body-condition table's are in lower case).
namespace ImportTables {

// Entity kinds (KDHANDTYP) of the imported rows.
enum TEntityKind { KindDeparture = 3, KindDryOff = 9, KindSevenDayAverage = 12, KindMilking = 13, KindBcs = 22 };

std::shared_ptr<TTable> CreateImpUtg();   // cdsImpUtg: departures
std::shared_ptr<TTable> CreateImpSinSj(); // cdsImpSinSj: dryings-off
std::shared_ptr<TTable> CreateImpMlk();   // cdsImpMlk: individual milkings and 7-day averages
std::shared_ptr<TTable> CreateImpHull();  // cdsImpHull: body-condition scores

} // namespace ImportTables

// The four import tables that a fetch fills. The fetch dialog's owner keeps them; a null table is
// created empty by the import.
struct TImportTableSet
{
    std::shared_ptr<TTable> impUtg;   // cdsImpUtg: departures
    std::shared_ptr<TTable> impSinSj; // cdsImpSinSj: dryings-off
    std::shared_ptr<TTable> impMlk;   // cdsImpMlk: individual milkings and 7-day averages
    std::shared_ptr<TTable> impHull;  // cdsImpHull: body-condition scores

    // Four new, empty tables.
    static TImportTableSet Create();
    // Creates the tables that are null.
    void CreateMissing();
};
