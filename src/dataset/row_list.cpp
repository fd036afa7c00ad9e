/*
 * Creates and frees stored rows, compares them by their key fields, and keeps row pointers sorted
 * in a list cut into blocks. A search first goes over the last row of the blocks and then inside
 * one block; m_offsets turns that place into a rank. The offsets are a cache that EnsureOffsets
 * rebuilds when m_offsetsValid is false. An order must be set before rows are searched or
 * inserted, and a row's key values must stay the same while it is listed, because the binary
 * searches rely on them. Clearing the list or erasing from it frees no row.
 */
#include "dataset/row_list.h"

#include <iterator>

TRow* TRow::Create(quint64 serial, std::vector<TValue>&& values)
{
    return new TRow{serial, std::move(values)};
}

TRow* TRow::Create(quint64 serial, TValue* values, std::size_t count)
{
    if (!values)
        return new TRow{serial, std::vector<TValue>(count)};
    // The caller keeps the source array, whose `count` elements are left moved-from.
    return new TRow{serial,
                    std::vector<TValue>(std::make_move_iterator(values), std::make_move_iterator(values + count))};
}

void TRow::Destroy(TRow* row)
{
    delete row;
}

TRowOrder::TRowOrder(std::vector<int> fields, std::vector<bool> descending, Qt::CaseSensitivity cs)
    : m_fields(std::move(fields))
    , m_descending(std::move(descending))
    , m_cs(cs)
{
    // Pads or cuts the flags to one a field, so that m_descending[i] can be read for every key
    // position: two fields with the flags {true} become {true, false}.
    m_descending.resize(m_fields.size(), false);
}

bool TRowOrder::UsesField(int fieldIndex) const
{
    return std::find(m_fields.begin(), m_fields.end(), fieldIndex) != m_fields.end();
}

// `count` may exceed neither the number of key fields nor the length of `key`. The serial number
// is not compared, so several rows can equal one key.
int TRowOrder::CompareRowToKey(const TRow* row, const TValue* key, int count, bool partialText) const
{
    for (int i = 0; i < count; ++i) {
        const TValue& v = row->values[m_fields[i]];
        const TValue& k = key[i];
        // Only the last key value may match as a prefix; the ones before it must be equal.
        // "Anders" against the key "And" gives 0 here.
        if (partialText && i == count - 1 && v.Kind() == TValue::TKind::Text && k.Kind() == TValue::TKind::Text
            && v.TextView().startsWith(k.TextView(), m_cs))
            return 0;
        const int c = TValue::Compare(v, k, m_cs);
        // In a descending field a row value of 7 against a key of 5 gives a negative result: the
        // row comes before the key.
        if (c != 0)
            return m_descending[i] ? -c : c;
    }
    return 0;
}

// The rows must already be sorted by m_order; nothing here checks it. Up to 1024 rows stay in one
// block, while 1025 become blocks of 512, 512 and 1.
void TSortedRowList::Assign(std::vector<TRow*> sortedRows)
{
    m_blocks.clear();
    m_size = static_cast<int>(sortedRows.size());
    if (sortedRows.size() <= kLoad * 2) {
        // No empty block is ever stored, because the searches call back() on blocks without
        // testing them.
        if (!sortedRows.empty())
            m_blocks.push_back(std::move(sortedRows));
    } else {
        for (std::size_t i = 0; i < sortedRows.size(); i += kLoad) {
            const std::size_t end = std::min(sortedRows.size(), i + kLoad);
            m_blocks.emplace_back(sortedRows.begin() + static_cast<std::ptrdiff_t>(i),
                                  sortedRows.begin() + static_cast<std::ptrdiff_t>(end));
        }
    }
    m_offsetsValid = false;
}

void TSortedRowList::Clear()
{
    m_blocks.clear();
    m_size = 0;
    m_offsetsValid = false;
}

// Sums up the block sizes: blocks of 3, 5 and 2 rows give the offsets 0, 3 and 8. The members are
// mutable, so a const call may write them.
void TSortedRowList::EnsureOffsets() const
{
    if (m_offsetsValid)
        return;
    m_offsets.resize(m_blocks.size());
    int rank = 0;
    for (std::size_t b = 0; b < m_blocks.size(); ++b) {
        m_offsets[b] = rank;
        rank += static_cast<int>(m_blocks[b].size());
    }
    m_offsetsValid = true;
}

TRow* TSortedRowList::At(int rank) const
{
    if (rank < 0 || rank >= m_size)
        return nullptr;
    if (m_blocks.size() == 1)
        return m_blocks.front()[static_cast<std::size_t>(rank)];
    EnsureOffsets();
    // The block is the last one whose offset is not above the rank. With offsets 0, 3 and 8, rank
    // 5 finds the 8, steps back to block 1 and reads position 2.
    const std::size_t b = static_cast<std::size_t>(std::upper_bound(m_offsets.begin(), m_offsets.end(), rank)
                                                   - m_offsets.begin() - 1);
    return m_blocks[b][static_cast<std::size_t>(rank - m_offsets[b])];
}

// Returns the number of blocks when `row` sorts after every listed row, so callers must test for
// that before indexing.
int TSortedRowList::BlockFor(const TRow* row) const
{
    std::size_t lo = 0, hi = m_blocks.size();
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (m_order->Less(m_blocks[mid].back(), row))
            lo = mid + 1;
        else
            hi = mid;
    }
    return static_cast<int>(lo);
}

int TSortedRowList::RankOf(const TRow* row) const
{
    const int b = BlockFor(row);
    if (b >= static_cast<int>(m_blocks.size()))
        return -1;
    const std::vector<TRow*>& block = m_blocks[static_cast<std::size_t>(b)];
    const auto it = std::lower_bound(block.begin(), block.end(), row,
                                     [this](const TRow* a, const TRow* r) { return m_order->Less(a, r); });
    // Serial numbers break ties, so a listed row can only be at the lower bound; any other pointer
    // there means it is absent.
    if (it == block.end() || *it != row)
        return -1;
    EnsureOffsets();
    return m_offsets[static_cast<std::size_t>(b)] + static_cast<int>(it - block.begin());
}

// Counts the rows that sort before `row` and leaves the list unchanged.
int TSortedRowList::InsertPosition(const TRow* row) const
{
    return PartitionPoint([this, row](const TRow* r) { return m_order->Less(r, row); });
}

int TSortedRowList::Insert(TRow* row)
{
    if (m_blocks.empty()) {
        m_blocks.push_back({row});
        m_size = 1;
        m_offsetsValid = false;
        return 0;
    }
    int b = BlockFor(row);
    if (b == static_cast<int>(m_blocks.size()))
        b = static_cast<int>(m_blocks.size()) - 1; // after every row: into the last block
    std::vector<TRow*>& block = m_blocks[static_cast<std::size_t>(b)];
    const auto it = std::lower_bound(block.begin(), block.end(), row,
                                     [this](const TRow* a, const TRow* r) { return m_order->Less(a, r); });
    // Taken before the insertion, which may invalidate the iterator.
    const int inBlock = static_cast<int>(it - block.begin());
    block.insert(it, row);
    ++m_size;
    EnsureOffsets();
    const int rank = m_offsets[static_cast<std::size_t>(b)] + inBlock;
    if (block.size() > kLoad * 2) {
        // A block that reaches 1025 rows is split into 512 and 513.
        std::vector<TRow*> upper(block.begin() + static_cast<std::ptrdiff_t>(kLoad), block.end());
        block.resize(kLoad);
        // This may move the blocks in memory, so `block` must not be used afterwards.
        m_blocks.insert(m_blocks.begin() + b + 1, std::move(upper));
        m_offsetsValid = false;
    } else {
        for (std::size_t i = static_cast<std::size_t>(b) + 1; i < m_offsets.size(); ++i)
            ++m_offsets[i];
    }
    return rank;
}

int TSortedRowList::Erase(const TRow* row)
{
    const int b = BlockFor(row);
    if (b >= static_cast<int>(m_blocks.size()))
        return -1;
    std::vector<TRow*>& block = m_blocks[static_cast<std::size_t>(b)];
    const auto it = std::lower_bound(block.begin(), block.end(), row,
                                     [this](const TRow* a, const TRow* r) { return m_order->Less(a, r); });
    if (it == block.end() || *it != row)
        return -1;
    // The offsets must be current before the row leaves, because the loop below takes one off the
    // later blocks: 0, 3, 8 becomes 0, 3, 7 after erasing from block 1.
    EnsureOffsets();
    const int rank = m_offsets[static_cast<std::size_t>(b)] + static_cast<int>(it - block.begin());
    block.erase(it);
    --m_size;
    // An emptied block must go, or back() would be called on it. Blocks that merely shrink are not
    // merged.
    if (block.empty()) {
        m_blocks.erase(m_blocks.begin() + b);
        m_offsetsValid = false;
    } else {
        for (std::size_t i = static_cast<std::size_t>(b) + 1; i < m_offsets.size(); ++i)
            --m_offsets[i];
    }
    return rank;
}

std::vector<TRow*> TSortedRowList::ToVector() const
{
    std::vector<TRow*> result;
    result.reserve(static_cast<std::size_t>(m_size));
    for (const auto& block : m_blocks)
        result.insert(result.end(), block.begin(), block.end());
    return result;
}
