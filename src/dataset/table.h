#pragma once

#include "dataset/field.h"
#include "dataset/row_list.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TCursor;

// A named index of a table. Fields are a list like "LastId;MilkingUnit;Rack;Position;CowId";
// descendingFields names those of them that sort in descending order (empty values then come
// last in that field); caseInsensitive compares texts without regard to letter case. A unique
// index refuses, at post, a row whose key equals that of another row (empty values count as equal).
struct TIndexDef
{
    TIndexDef() = default;
    TIndexDef(QString name_, QString fields_, QString descendingFields_ = QString(), bool unique_ = false,
              bool caseInsensitive_ = false)
        : name(std::move(name_))
        , fields(std::move(fields_))
        , descendingFields(std::move(descendingFields_))
        , unique(unique_)
        , caseInsensitive(caseInsensitive_)
    {}

    QString name;
    QString fields;
    QString descendingFields;
    bool unique = false;
    bool caseInsensitive = false;
};

// Rows built outside a table and handed to it at once (TTable::ReplaceRows), for loaders that
// make many rows: each row is made where the table will keep it, so handing the rows over
// copies nothing. The values must already be of their fields' types.
class TRowBatch
{
public:
    // width: values a row, the table's field count.
    explicit TRowBatch(std::size_t width);
    ~TRowBatch();
    TRowBatch(TRowBatch&& other) noexcept;
    TRowBatch& operator=(TRowBatch&& other) noexcept;
    TRowBatch(const TRowBatch&) = delete;
    TRowBatch& operator=(const TRowBatch&) = delete;

    std::size_t Width() const { return m_width; }
    std::size_t Size() const { return m_rows.size(); }
    // A new last row of null values.
    TValue* Append();
    void RemoveLast();
    TValue* Row(std::size_t index);
    const TValue* Row(std::size_t index) const;
    // Removes the rows for which keep(index) is false; the others keep their order.
    template <class Keep>
    void Compact(Keep keep)
    {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < m_rows.size(); ++i) {
            if (keep(i))
                m_rows[kept++] = m_rows[i];
            else
                DestroyRow(m_rows[i]);
        }
        m_rows.resize(kept);
    }
    void Clear();

private:
    friend class TTable;
    static void DestroyRow(TRow* row);
    std::size_t m_width = 0;
    std::vector<TRow*> m_rows;
};

// The shared data of one in-memory table: field definitions, index definitions, hooks and rows.
// Rows are read and changed through cursors (TCursor); every cursor on a table sees the changes
// made through any other at once. Create tables with std::make_shared; cursors keep their table
// alive.
class TTable
{
public:
    // Called on every new row (Append or Insert on any cursor) after the fields were emptied and
    // the master-detail link fields were set: the cursor is in insert state, so the hook assigns
    // the defaults through it. A hook that needs the table uses cursor.TablePtr(): a hook holding
    // its own table's shared pointer would keep the table alive for ever.
    using TNewRecordHook = std::function<void(TCursor& cursor)>;

    explicit TTable(const QString& name = QString());
    ~TTable();
    TTable(const TTable&) = delete;
    TTable& operator=(const TTable&) = delete;

    const QString& Name() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }

    // --- Field definitions ----------------------------------------------------------------------
    // Fields can be added only while the table has no rows. A name starts with a letter or "_"
    // and goes on with letters, digits and "_"; names are unique without regard to letter case.
    // size: characters of a text field (0 = no limit); ignored for other types.
    TField& AddField(const QString& name, TFieldType type, int size = 0);
    TField& AddCalculatedField(const QString& name, TFieldType type, TField::TCalculation calculation, int size = 0);
    int FieldCount() const { return static_cast<int>(m_fields.size()); }
    TField& Field(int index) { return *m_fields[static_cast<std::size_t>(index)]; }
    const TField& Field(int index) const { return *m_fields[static_cast<std::size_t>(index)]; }
    int FindField(const QString& name) const; // -1 when there is no such field
    TField& FieldByName(const QString& name); // raises EDatabaseError when there is no such field
    const TField& FieldByName(const QString& name) const;
    QStringList FieldNames() const;
    // Field indexes of a list like "A;B;C" (blanks around names ignored); raises for unknown names.
    std::vector<int> FieldList(const QString& names) const;

    // --- Index definitions ----------------------------------------------------------------------
    void AddIndex(const TIndexDef& def); // raises for a repeated name or an unknown or calculated field
    const std::vector<TIndexDef>& Indexes() const { return m_indexDefs; }
    const TIndexDef* FindIndex(const QString& name) const; // letter case ignored

    // --- Hooks ----------------------------------------------------------------------------------
    void SetNewRecordHook(TNewRecordHook hook) { m_newRecordHook = std::move(hook); }
    const TNewRecordHook& NewRecordHook() const { return m_newRecordHook; }

    // --- Rows -----------------------------------------------------------------------------------
    int RecordCount() const { return m_rows.Size(); }
    // Removes every row; every cursor leaves edit or insert state and shows the empty table.
    void EmptyTable();
    // Removes every row, field and index definition (hooks stay). Cursors show the empty table.
    void ClearDefinitions();
    // Replaces all rows at once (loaders): each row holds one value per field in field order,
    // already of the field's type (calculated fields null). Unique indexes are checked; on a
    // violation the table is left empty and EDatabaseError raised. Cursors show the new rows from
    // their first row.
    void ReplaceRows(std::vector<std::vector<TValue>> rows);
    // The same with rows built in a batch for this table; the batch is left empty.
    void ReplaceRows(TRowBatch&& batch);
    // Calls f for every row in the order the rows were added.
    void ForEachRecord(const std::function<void(const TRecord& record)>& f) const;

    // --- For cursors ------------------------------------------------------------------------------
    // The shared, built and maintained data of an order (an index). Cursors hold it while they use
    // it; the table keeps a few unused ones for later lookups and drops the rest.
    struct TIndexData
    {
        TRowOrder order;
        TSortedRowList rows;
        QString key;
        quint64 lastUse = 0;
        bool pinned = false; // unique indexes: kept for the checks at post
    };
    std::shared_ptr<TIndexData> AcquireIndex(const std::vector<int>& fields, const std::vector<bool>& descending,
                                             Qt::CaseSensitivity cs);
    std::shared_ptr<TIndexData> AcquireIndex(const TIndexDef& def);
    const TRowOrder& NaturalOrder() const { return m_naturalOrder; }
    const TSortedRowList& NaturalRows() const { return m_rows; }
    // The row with a serial number, or null.
    TRow* FindRowBySerial(quint64 serial) const;
    // Raises EDatabaseError when a row other than `self` has the same key as `values` (row-shaped)
    // in one of the unique indexes.
    void CheckUnique(const std::vector<TValue>& values, const TRow* self);

private:
    friend class TCursor;
    TField& NewField(const QString& name, TFieldType type, int size);
    void Attach(TCursor* cursor);
    void Detach(TCursor* cursor);
    TRow* InsertRow(std::vector<TValue> values);
    void UpdateRow(TRow* row, std::vector<TValue> values, const std::vector<bool>& changed);
    void DeleteRow(TRow* row);
    void DeleteAllRows();
    void ReplaceRows(std::size_t count, const std::function<TRow*(std::size_t i, quint64 serial)>& create);
    void DropIdleIndexes();

    QString m_name;
    std::vector<std::unique_ptr<TField>> m_fields;
    QHash<QString, int> m_fieldByName;      // lower-case name -> index
    QHash<QString, int> m_fieldByExactName; // the name as defined -> index (the common lookup)
    std::vector<TIndexDef> m_indexDefs;
    TNewRecordHook m_newRecordHook;

    TRowOrder m_naturalOrder;
    TSortedRowList m_rows{&m_naturalOrder}; // owns the rows
    quint64 m_nextSerial = 1;
    std::vector<std::shared_ptr<TIndexData>> m_indexes;
    quint64 m_useClock = 0;
    std::vector<TCursor*> m_cursors;
};
