/*
 * Builds the import tables as new, empty TTable objects, each with a fixed name and a fixed list
 * of fields. The departure and dry-off tables take their first nine fields from one shared helper
 * and then add their own, while the milking and body-condition tables list all theirs.
 * TImportTableSet calls these functions for pointers that are still null, so completing a set
 * never replaces a table it already holds.
 */
#include "register/import_tables.h"

#include "dataset/table.h"

namespace ImportTables {

namespace {
// Birth identity, serial number, import day and the event date: the common head of the event tables.
void AddEventColumns(TTable& t)
{
    // A change here reaches both cdsImpUtg and cdsImpSinSj. These nine are added first, so KDUTGH
    // is the tenth field of the one and KDDIAGN the tenth of the other.
    t.AddField(QStringLiteral("IDNUMMER"), TFieldType::Float);
    t.AddField(QStringLiteral("KDHANDTYP"), TFieldType::Integer);
    t.AddField(QStringLiteral("IDFODID"), TFieldType::Text, 16);
    t.AddField(QStringLiteral("IDLOPNR"), TFieldType::Float);
    t.AddField(QStringLiteral("DAIMPORT"), TFieldType::Date);
    t.AddField(QStringLiteral("DAHAND"), TFieldType::Date);
    t.AddField(QStringLiteral("DAOVERF"), TFieldType::Date);
    t.AddField(QStringLiteral("FELTEXT"), TFieldType::Text, 40);
    t.AddField(QStringLiteral("KDFELSTAT"), TFieldType::Integer);
}
} // namespace

std::shared_ptr<TTable> CreateImpUtg()
{
    auto t = std::make_shared<TTable>(QStringLiteral("cdsImpUtg"));
    AddEventColumns(*t);
    t->AddField(QStringLiteral("KDUTGH"), TFieldType::SmallInt);
    t->AddField(QStringLiteral("KDUTGB1"), TFieldType::SmallInt);
    t->AddField(QStringLiteral("KDUTGB2"), TFieldType::SmallInt);
    t->AddField(QStringLiteral("KOPSENR"), TFieldType::Text, 8).SetWide(true);
    return t;
}

std::shared_ptr<TTable> CreateImpSinSj()
{
    auto t = std::make_shared<TTable>(QStringLiteral("cdsImpSinSj"));
    AddEventColumns(*t);
    t->AddField(QStringLiteral("KDDIAGN"), TFieldType::Integer);
    t->AddField(QStringLiteral("BETJM"), TFieldType::Text, 6).SetWide(true);
    return t;
}

std::shared_ptr<TTable> CreateImpMlk()
{
    auto t = std::make_shared<TTable>(QStringLiteral("cdsImpMlk"));
    t->AddField(QStringLiteral("DAIMPORT"), TFieldType::Date);
    t->AddField(QStringLiteral("DAMJLKN"), TFieldType::Date);
    t->AddField(QStringLiteral("DAOVERF"), TFieldType::Date);
    t->AddField(QStringLiteral("FELTEXT"), TFieldType::Text, 40);
    t->AddField(QStringLiteral("IDFODID"), TFieldType::Text, 16);
    t->AddField(QStringLiteral("IDLOPNR"), TFieldType::Float);
    t->AddField(QStringLiteral("IDNUMMER"), TFieldType::Float);
    t->AddField(QStringLiteral("IDPROVKNR"), TFieldType::Integer);
    t->AddField(QStringLiteral("IDUNITNR"), TFieldType::Integer);
    t->AddField(QStringLiteral("IDRACKNR"), TFieldType::Integer);
    t->AddField(QStringLiteral("IDPROVKPOS"), TFieldType::Integer);
    // Both row kinds lie in this table, so this field tells them apart: 13 for a single milking,
    // 12 for a seven-day average.
    t->AddField(QStringLiteral("KDHANDTYP"), TFieldType::Integer);
    t->AddField(QStringLiteral("KDSTMJLKN"), TFieldType::Integer);
    t->AddField(QStringLiteral("TIMJLKN"), TFieldType::Text, 6);
    t->AddField(QStringLiteral("TIMLKDUR"), TFieldType::Text, 6);
    t->AddField(QStringLiteral("VIMLK"), TFieldType::Float);
    return t;
}

std::shared_ptr<TTable> CreateImpHull()
{
    auto t = std::make_shared<TTable>(QStringLiteral("cdsImpHull"));
    // Not built with AddEventColumns because the types differ: kdhandtyp and kdfelstat are
    // SmallInt here, idfodid is wide, and feltext is wide with room for 70 characters instead of
    // 40.
    t->AddField(QStringLiteral("idnummer"), TFieldType::Float);
    t->AddField(QStringLiteral("kdhandtyp"), TFieldType::SmallInt);
    t->AddField(QStringLiteral("idfodid"), TFieldType::Text, 16).SetWide(true);
    t->AddField(QStringLiteral("idlopnr"), TFieldType::Float);
    t->AddField(QStringLiteral("daimport"), TFieldType::Date);
    t->AddField(QStringLiteral("dahand"), TFieldType::Date);
    t->AddField(QStringLiteral("daoverf"), TFieldType::Date);
    t->AddField(QStringLiteral("feltext"), TFieldType::Text, 70).SetWide(true);
    t->AddField(QStringLiteral("kdfelstat"), TFieldType::SmallInt);
    // A score is required in every row; the format shows one decimal, so 3 appears as 3.0.
    t->AddField(QStringLiteral("kdhull"), TFieldType::Float).SetRequired(true).SetDisplayFormat(QStringLiteral("#0.0"));
    return t;
}

} // namespace ImportTables

TImportTableSet TImportTableSet::Create()
{
    // The pointers of a new set start out null, so CreateMissing fills all four.
    TImportTableSet tables;
    tables.CreateMissing();
    return tables;
}

void TImportTableSet::CreateMissing()
{
    // Each pointer is tested by itself, so a table that exists keeps its rows and stays the same
    // object for everyone sharing it. A second call changes nothing.
    if (!impUtg)
        impUtg = ImportTables::CreateImpUtg();
    if (!impSinSj)
        impSinSj = ImportTables::CreateImpSinSj();
    if (!impMlk)
        impMlk = ImportTables::CreateImpMlk();
    if (!impHull)
        impHull = ImportTables::CreateImpHull();
}
