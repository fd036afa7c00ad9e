#pragma once

// Internal building blocks of the table engine (TTable and TCursor): stored rows, the order an
// index defines, and the sorted row list indexes and cursor views are made of. Other code uses
// TTable and TCursor.

#include "dataset/value.h"

#include <algorithm>
#include <vector>

// One stored row: a value for every field (calculated fields keep a null slot) and its serial
// number, which grows with every row added and orders rows that compare equal. Rows are made with
// Create and freed with Destroy.
struct TRow
{
    quint64 serial = 0;
    std::vector<TValue> values;

    static TRow* Create(quint64 serial, std::vector<TValue>&& values);
    // Moves `count` values from `values` into the new row; without values, `count` nulls.
    static TRow* Create(quint64 serial, TValue* values, std::size_t count);
    static void Destroy(TRow* row);
};

// The total order of an index: its key fields (each ascending or descending, texts optionally
// without regard to letter case), then the serial number. Empty values sort first in an ascending
// field. An order without fields is the order in which rows were added.
class TRowOrder
{
public:
    TRowOrder() = default;
    TRowOrder(std::vector<int> fields, std::vector<bool> descending, Qt::CaseSensitivity cs);

    const std::vector<int>& Fields() const { return m_fields; }
    bool IsDescending(int keyPosition) const { return m_descending[keyPosition]; }
    Qt::CaseSensitivity CaseSensitivity() const { return m_cs; }
    bool UsesField(int fieldIndex) const;

    // Compares the key fields of two row-shaped value arrays (one value per field).
    int CompareKeys(const TValue* a, const TValue* b) const
    {
        for (std::size_t i = 0; i < m_fields.size(); ++i) {
            const int f = m_fields[i];
            const int c = TValue::Compare(a[f], b[f], m_cs);
            if (c != 0)
                return m_descending[i] ? -c : c;
        }
        return 0;
    }
    bool Less(const TRow* a, const TRow* b) const
    {
        const int c = CompareKeys(a->values.data(), b->values.data());
        return c != 0 ? c < 0 : a->serial < b->serial;
    }
    // Compares the first `count` key fields of a row with key values given in key order. With
    // partialText, a text in the last key position that starts with the key's text compares equal.
    int CompareRowToKey(const TRow* row, const TValue* key, int count, bool partialText = false) const;

private:
    std::vector<int> m_fields;
    std::vector<bool> m_descending;
    Qt::CaseSensitivity m_cs = Qt::CaseSensitive;
};

// Rows kept sorted by a TRowOrder, in blocks of a few hundred, so that inserting or removing one
// row costs about the square root of the row count and finding a row by rank or by key is a binary
// search. A whole sorted vector is taken over at once with Assign.
class TSortedRowList
{
public:
    explicit TSortedRowList(const TRowOrder* order = nullptr)
        : m_order(order)
    {}

    void SetOrder(const TRowOrder* order) { m_order = order; }
    const TRowOrder* Order() const { return m_order; }

    void Assign(std::vector<TRow*> sortedRows);
    void Clear();
    int Size() const { return m_size; }
    bool IsEmpty() const { return m_size == 0; }
    TRow* At(int rank) const;
    int RankOf(const TRow* row) const; // -1 when the row is not in the list
    bool Contains(const TRow* row) const { return RankOf(row) >= 0; }
    int InsertPosition(const TRow* row) const;
    int Insert(TRow* row);      // returns the rank it got
    int Erase(const TRow* row); // returns the rank it had, -1 when it was not in the list
    // The first rank whose row is not "before" (before must be true for a prefix of the list).
    template <class Before>
    int PartitionPoint(Before before) const;
    // Calls f(row) for the ranks [from, to) in order.
    template <class F>
    void ForRange(int from, int to, F f) const;
    std::vector<TRow*> ToVector() const;

private:
    static constexpr std::size_t kLoad = 512;
    void EnsureOffsets() const;
    int BlockFor(const TRow* row) const; // first block whose last row is not less than row

    const TRowOrder* m_order;
    std::vector<std::vector<TRow*>> m_blocks;
    mutable std::vector<int> m_offsets; // rank of the first row of each block
    mutable bool m_offsetsValid = true;
    int m_size = 0;
};

template <class Before>
int TSortedRowList::PartitionPoint(Before before) const
{
    // Blocks whose last row is still "before" lie wholly before the point.
    std::size_t lo = 0, hi = m_blocks.size();
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (before(m_blocks[mid].back()))
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == m_blocks.size())
        return m_size;
    EnsureOffsets();
    const std::vector<TRow*>& block = m_blocks[lo];
    std::size_t a = 0, b = block.size();
    while (a < b) {
        const std::size_t mid = (a + b) / 2;
        if (before(block[mid]))
            a = mid + 1;
        else
            b = mid;
    }
    return m_offsets[lo] + static_cast<int>(a);
}

template <class F>
void TSortedRowList::ForRange(int from, int to, F f) const
{
    if (from >= to)
        return;
    EnsureOffsets();
    // the block holding `from`
    std::size_t b = static_cast<std::size_t>(std::upper_bound(m_offsets.begin(), m_offsets.end(), from)
                                             - m_offsets.begin() - 1);
    int rank = m_offsets[b];
    for (; b < m_blocks.size() && rank < to; ++b) {
        const std::vector<TRow*>& block = m_blocks[b];
        for (std::size_t i = 0; i < block.size() && rank < to; ++i, ++rank) {
            if (rank >= from)
                f(block[i]);
        }
    }
}
