#pragma once

// TTestMilking: every table of one test milking, the milking list among them, and the list's field
// names (ListField).

#include "dataset/cursor.h"
#include "register/scan_list.h"

#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <optional>

class TTable;

// The field names of the milking list `cdsData`, in the list's order (CreateDataTable defines the
// fields). Code names a field through these, so that a misspelt name fails to compile; the
// individual milkings `cdsMilkings` carry the same names for the fields they share with the list
// (CowId links the two). Filter and order texts ("CowId <= 9999", "LastId;...") are written out.
namespace ListField {
inline const QString CowId = QStringLiteral("CowId");
inline const QString StartDate = QStringLiteral("StartDate");
inline const QString StartTime = QStringLiteral("StartTime");
inline const QString Duration = QStringLiteral("Duration");
inline const QString MilkingUnit = QStringLiteral("MilkingUnit");
inline const QString Rack = QStringLiteral("Rack");
inline const QString Position = QStringLiteral("Position");
inline const QString Yield = QStringLiteral("Yield");
inline const QString AverageYield = QStringLiteral("AverageYield");
inline const QString MilkingStatus = QStringLiteral("MilkingStatus");
inline const QString Milkings = QStringLiteral("Milkings");
inline const QString BarCode = QStringLiteral("BarCode");
inline const QString Code1 = QStringLiteral("Code1");
inline const QString Code1Date = QStringLiteral("Code1Date");
inline const QString Code2 = QStringLiteral("Code2");
inline const QString Notes = QStringLiteral("Notes");
inline const QString LastId = QStringLiteral("LastId");
inline const QString Info = QStringLiteral("Info");
inline const QString EndTime = QStringLiteral("EndTime");
inline const QString TooManyMilkings = QStringLiteral("TooManyMilkings");
inline const QString Reclamed = QStringLiteral("Reclamed");
inline const QString Empty = QStringLiteral("Empty");
inline const QString Imported = QStringLiteral("Imported");
} // namespace ListField

// One count of a summary bar under the grid: the label and the number.
struct TSummaryCount
{
    int kind = 0; // 1..8, see TTestMilking::SummaryFilter
    QString label;
    int count = 0;
};

// The counts of the summary bar that a test milking shows: `pnlGridScanSummary` for an ordinary
// test milking, `pnlGridNoScanSummary` for one without analysis.
struct TSummary
{
    bool withoutAnalysis = false;
    QList<TSummaryCount> counts; // in the bar's order

    // Label/count pairs in the bar's order, as the main window shows them.
    QList<QPair<QString, int>> LabelCounts() const;
    // The count of a kind; -1 when the bar does not show that kind.
    int CountOf(int kind) const;
};

// Every table of one test milking and the work on them as a whole: the milking list `cdsData` (one
// row per sample vial, per cow added by hand or by the checks, and at most two tank samples),
// the individual milkings `cdsMilkings` (detail of the list by `CowId`), the import tables of the
// management-system fetch, the cow-recording tables, and the in-memory scan list with its racks.
// The list survives a restart as "data.xml" and the body-condition scores as "bcsdata.xml" in the
// data folder.
//
// Each table is reached through its main cursor, named as the table; other parts make their own
// cursors on the same data (CloneCursor) and may append, edit and delete rows.
class TTestMilking
{
public:
    // CowId of the two tank samples (shown "T1" and "T2"); cows are 1..9999.
    static constexpr int TankSample1 = 10001;
    static constexpr int TankSample2 = 10002;
    static constexpr int MaxCowId = 9999;

    TTestMilking();
    ~TTestMilking();
    TTestMilking(const TTestMilking&) = delete;
    TTestMilking& operator=(const TTestMilking&) = delete;

    // --- Tables (main cursors) ----------------------------------------------------------------------
    TCursor cdsData;     // the milking list; order "Primary" until built or loaded, then "LastId"
    TCursor cdsMilkings; // individual milkings, following cdsData's current CowId
    TCursor cdsImpMlk;   // imported milkings (7-day averages and individual milkings)
    TCursor cdsImpSinSj; // imported dryings-off
    TCursor cdsImpUtg;   // imported departures
    TCursor cdsImpHull;  // imported body-condition scores
    TCursor cdsImpKk;    // the herd's cow-recording data
    TCursor cdsUpdateKk; // the cows the cow-recording check adds
    // The rows of the list that still wait for a vial barcode, in "LastId" order (barcodes are read
    // into them in this order).
    TCursor PendingBarcodeView;

    // The table definitions (each call makes a new, empty table).
    static std::shared_ptr<TTable> CreateDataTable();
    static std::shared_ptr<TTable> CreateMilkingsTable();
    static std::shared_ptr<TTable> CreateImpKkTable();
    static std::shared_ptr<TTable> CreateUpdateKkTable();

    // The filter of PendingBarcodeView.
    static QString PendingBarcodeFilter();
    // Gives PendingBarcodeView its order and filter anew and puts it on its first row.
    void CreatePendingBarcodeView();

    // "Avk 7 d" in 7-day mode, "Avk 24 t" otherwise, as the label of AverageYield.
    void SetAverageYieldLabel(bool sevenDayMode);

    // --- Row identities -------------------------------------------------------------------------------
    // 1 for an empty list, otherwise the largest LastId plus 1 (the current row does not move).
    int NextLastId();
    // 10001 while no row has it, else 10002 while no row has that, else -1 (no more tank samples).
    int NextTankSampleId();
    // Assigns a tank sample's CowId (10001 or 10002) to the cursor's open row: the field's maximum
    // is raised for this one assignment and set back afterwards. Other values get the field's
    // ordinary check.
    static void AssignTankSampleCowId(TCursor& cursor, int cowId);
    // "T1" / "T2" for the tank samples, the number otherwise, empty for no value.
    static QString CowLabel(const TValue& cowId);

    // --- Files --------------------------------------------------------------------------------------
    static QString DataFolder();
    static QString MilkingListFileName(); // "data.xml" in the data folder
    static QString BcsDataFileName();     // "bcsdata.xml" in the data folder

    // Writes a list that has rows to "data.xml", atomically (a failed write keeps the previous
    // file). The file follows the list: once the list was read from "data.xml" (or found none
    // there) or written to it, an empty list removes the file, so that the next start does not
    // resume rows the list no longer has. An empty list that never was the file's (nothing read,
    // or a damaged file that could not be moved aside) writes nothing and keeps an older file.
    // False only when writing or removing failed.
    bool SaveMilkingList();
    // Replaces the list with "data.xml": ordered by "LastId", PendingBarcodeView created anew.
    // True when the list then has rows. A missing file gives false and leaves the list as it was;
    // an unreadable one gives false and leaves the list empty; that file is set aside with a
    // message (ReportDamagedFile), so that no later save overwrites it.
    bool LoadMilkingList();
    // Moves "data.xml" to "data.001" after moving the older generations up ("data.003" is
    // deleted). True when "data.xml" existed and was moved; false otherwise and on any error.
    bool RotateMilkingListBackup();
    // Writes cdsImpHull to "bcsdata.xml" (atomically) when it has rows; true when written.
    bool SaveBcsData();
    // Reads "bcsdata.xml" into cdsImpHull when it exists, then orders it by "IDLOPNR"; true when
    // it has rows. An unreadable file leaves the scores empty and is set aside with a message.
    bool LoadBcsData();
    // Deletes "bcsdata.xml"; true when a file was deleted.
    bool DeleteBcsData();

    // The same for any file name; they raise EDatabaseError with the reason. Loading leaves the
    // list empty on failure; a file whose values break their fields' limits (ListValueFault) is
    // refused like an unreadable one.
    void SaveMilkingListFile(const QString& fileName) const;
    void LoadMilkingListFile(const QString& fileName);

    // The first value of the list its field does not hold, as a text (empty when none): a number
    // outside the field's range (the tank samples' CowIds aside) or not finite, or a required
    // field without a value.
    QString ListValueFault();

    // Empties cdsImpMlk, cdsImpSinSj, cdsImpUtg, cdsImpKk, cdsImpHull, cdsData and cdsMilkings.
    void ClearAllTables();

    // --- Summary counts -------------------------------------------------------------------------------
    // The number of distinct CowId values among the list's rows that pass the filter.
    int CountDistinctCows(const QString& filter);
    // The number of the list's rows that pass the filter.
    int CountRows(const QString& filter);
    // The filter of a summary count kind 1..8; empty for any other kind.
    static QString SummaryFilter(int kind);
    // The counts of the bar of an ordinary test milking or of one without analysis.
    TSummary SummaryCounts(bool withoutAnalysis);

    // --- Scan list ------------------------------------------------------------------------------------
    // Null while no scan list has been built.
    TScanList* ScanList() { return m_scanList ? &*m_scanList : nullptr; }
    const TScanList* ScanList() const { return m_scanList ? &*m_scanList : nullptr; }
    TRackList& RackList() { return m_rackList; }
    const TRackList& RackList() const { return m_rackList; }
    // Frees the previous scan list and racks and starts an empty scan list.
    TScanList& NewScanList();
    // Frees the scan list and the racks (no scan list exists afterwards).
    void FreeScanList();

    // --- List building ----------------------------------------------------------------------------
    // The list is being built (the grid does not react to scrolling meanwhile).
    bool ListBuilding() const { return m_listBuilding; }
    void SetListBuilding(bool building) { m_listBuilding = building; }
    // The latest build produced rows.
    bool ListBuilt() const { return m_listBuilt; }
    void SetListBuilt(bool built) { m_listBuilt = built; }
    // The LastId of the first row the latest build took from the scan list; none when it took none.
    std::optional<int> FirstScanLastId() const { return m_firstScanLastId; }
    void SetFirstScanLastId(std::optional<int> lastId) { m_firstScanLastId = lastId; }

private:
    void SetNewRowDefaults(TCursor& cursor);

    TCursor m_lastIds; // the list ordered by LastId, for NextLastId
    std::optional<TScanList> m_scanList;
    TRackList m_rackList;
    bool m_listFileFollows = false; // "data.xml" holds (or held) this list; see SaveMilkingList
    bool m_listBuilding = false;
    bool m_listBuilt = false;
    std::optional<int> m_firstScanLastId;
};
