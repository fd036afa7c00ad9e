#pragma once

// The import of an ADIS answer into the four import tables, one line after another. The answer is
// scanned first (acceptance rules, the entities' layouts); an accepted answer then has each value
// line read by its entity's handler, and every accepted record of a stored entity becomes a row of
// its table unless an equal row (the same animal, day and milking time) is there already. The rows
// of each table are built in a TRowBatch and handed over at the end (TTable::ReplaceRows).
// Rejected lines go to the error lines and, when their serial number is known, to the identity
// errors.

#include "dataset/table.h"
#include "dataset/value.h"
#include "mansys/handler_set.h"
#include "register/import_tables.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class TAnswerImport
{
public:
    // Told the progress of an import: position 0 … maximum (the number of "VN" lines).
    using TProgressCallback = std::function<void(int position, int maximum)>;

    // The stored entities in the order their counts are reported.
    static constexpr std::array<int, 5> kStoredKinds = {kdDeparture, kdDryOff, kdAverage7Days, kdMilking,
                                                        kdBodyCondition};

    struct TResult
    {
        bool accepted = false;
        qsizetype firstValueLine = -1; // -1 for none
        qsizetype valueLineCount = 0;
        std::array<int, 5> importedCounts{}; // by kStoredKinds
        QStringList errorLines;
        QStringList identityErrors;
    };

    // importDate: the day written into the rows (DAIMPORT).
    TAnswerImport(TDDHandlerSet& handlers, const QDate& importDate, TProgressCallback progress);
    ~TAnswerImport();
    TAnswerImport(const TAnswerImport&) = delete;
    TAnswerImport& operator=(const TAnswerImport&) = delete;

    // Imports the lines of an answer into the tables, which must exist and be empty. The handlers
    // are reset first; "today" of their checks is fixed for the import (SetToday) and left so.
    void Import(const QStringList& lines, TImportTableSet& tables);
    const TResult& Result() const { return m_result; }

    // The index of a stored kind in kStoredKinds; -1 for the others.
    static int StoredIndex(int kind);

private:
    struct TStaging;
    struct TTarget;
    // What an equal row must share with the record: the normalised identity, the Julian day of
    // the key date (0 without one) and the milking time as its column keeps it (empty without one).
    // Compared day first: keys met in the same place of the hash seldom share it.
    struct TEqualKey
    {
        qint64 day = 0;
        QString time;
        QString identity;
        bool operator==(const TEqualKey& other) const = default;
    };
    friend size_t qHash(const TEqualKey& key, size_t seed) { return qHashMulti(seed, key.identity, key.day, key.time); }
    enum class TStageResult { Staged, MissingRequired, ValueRefused };

    // The steps.
    void Scan(const QStringList& lines);
    void PrepareTargets(TImportTableSet& tables);
    void ImportValueLine(const QString& line);
    // Stores an accepted record of a stored entity; true when a value does not fit its column (the
    // line is then listed as faulty).
    bool StoreRecord(TDDHandelsItems& handler, TTarget& target);
    // Completes the key of a record with a normalised identity; false when the record has no
    // equal (its key date is missing).
    bool EqualKeyOf(const TDDHandelsItems& handler, const TTarget& target, TEqualKey* key) const;
    // The first live row equal to the record, in table order; -1 for none.
    int FindEqual(const TTarget& target, const TEqualKey& key, int serial) const;
    // Whether the record takes the place of the equal row.
    bool Replaces(const TDDHandelsItems& handler, const TTarget& target, int equal) const;
    // Adds the record's row (with the identity of m_identity); key: where the row is found again
    // (none without a key).
    TStageResult StageRow(const TDDHandelsItems& handler, TTarget& target, const TEqualKey* key);
    // The one rule that puts a value into its column: converted to the column's type and checked
    // against its range, as a post through a cursor would (raises EDatabaseError). A calculated
    // column and column -1 take nothing.
    static TValue ColumnValue(const TField& field, const TValue& value);
    static void PutValue(const TTable& table, TValue* row, int column, const TValue& value);
    static void SetSamplePosition(const TStaging& impMlk, TValue* row);
    void PublishRows();
    void AddIdentityError(const TDDHandelsItems& handler);
    void Progress(int position, int maximum) const;

    TDDHandlerSet& m_handlers;
    QDate m_importDate;
    TProgressCallback m_progress;
    TResult m_result;
    QSet<int> m_identitySerials; // serial numbers that already have an identity error
    // The birth identity of the last record stored, normalised (empty when it is not valid).
    struct TIdentity
    {
        bool known = false;
        QString birthId;
        QString normalised;
        TValue value; // normalised, as the rows share it; null when empty
    } m_identity;
    std::array<std::unique_ptr<TStaging>, 4> m_staging; // by import table
    std::array<std::unique_ptr<TTarget>, 5> m_targets;  // by kStoredKinds
};
