#include "mansys/man_sys.h"

#include "app/globals.h"
#include "app/utils.h"
#include "dataset/database_error.h"
#include "dataset/table.h"
#include "mansys/adis_scan.h"
#include "platform/clock.h"
#include "platform/day_count.h"
#include "platform/ini_file.h"
#include "register/import_tables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

namespace {

const QString kMainSection = QStringLiteral("Managementsystem");

// Below this many value lines an answer is read in turn with the storing, and below this many rows
// an earlier import is freed in turn: a second thread would cost more than it saves.
constexpr qsizetype kThreadedFrom = 4096;

// Dates the request uses for "as far back as there are records".
const QString kEarliestDate = QStringLiteral("19000101");

// The folder part of a path, with its final separator; empty when the path names no folder.
QString FolderPart(const QString& path)
{
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return cut >= 0 ? path.left(cut + 1) : QString();
}

// The path with its extension replaced (or, without one, appended).
QString ChangeExtension(const QString& path, const QString& extension)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0 && dot > FolderPart(path).size() - 1)
        return path.left(dot) + extension;
    return path + extension;
}

int StoredIndex(int kind)
{
    for (std::size_t i = 0; i < TManSys::kStoredKinds.size(); ++i) {
        if (TManSys::kStoredKinds[i] == kind)
            return static_cast<int>(i);
    }
    return -1;
}

// The value of an element as its column receives it: text kinds their text; dates, decimals and
// integer, code and sex elements their value (integers rounded); null when unset.
TValue ImportValue(TElementKind kind, double value, QStringView text)
{
    const bool set = value != -1.0;
    switch (kind) {
    case TElementKind::Text:
    case TElementKind::SeNumber:
    case TElementKind::NumericText: return TValue::FromText(text);
    case TElementKind::Date: return set ? TValue::FromDate(DayCount::ToDate(value)) : TValue();
    case TElementKind::Decimal:
    case TElementKind::DecimalZeroMissing: return set ? TValue::FromFloat(value) : TValue();
    case TElementKind::Integer:
    case TElementKind::Code:
    case TElementKind::Sex: break;
    }
    return set ? TValue::FromInteger(std::llround(value)) : TValue();
}

// The first and the last row of a chain of rows that share a search hash, by that hash: open
// addressing in one array, so that a look-up or an insertion allocates nothing.
//
// A search hash is made by Key(): its high bits come from the animal, its low bits from the rest
// of the key. A look-up starts near a place the animal's bits give, so the records of one animal,
// which an answer lists together, are found in a few neighbouring cache lines instead of all over
// the table.
class TChainMap
{
public:
    struct TChain
    {
        std::size_t hash = 0;
        int first = -1; // -1: a free slot
        int last = -1;
    };

    static std::size_t Key(std::size_t animal, std::size_t rest)
    {
        return (Mix(animal) << kRestBits) ^ (Mix(rest) & kRestMask);
    }

    TChain* Find(std::size_t hash)
    {
        if (m_slots.empty())
            return nullptr;
        for (std::size_t i = Start(hash);; i = (i + 1) & m_mask) {
            TChain& slot = m_slots[i];
            if (slot.first < 0)
                return nullptr;
            if (slot.hash == hash)
                return &slot;
        }
    }
    // The chain of the hash, a new empty one when there is none.
    TChain& Get(std::size_t hash)
    {
        if (TChain* chain = Find(hash))
            return *chain;
        if ((m_used + 1) * 2 > m_slots.size())
            Grow();
        ++m_used;
        for (std::size_t i = Start(hash);; i = (i + 1) & m_mask) {
            if (m_slots[i].first < 0) {
                m_slots[i].hash = hash;
                return m_slots[i];
            }
        }
    }

    // Room for `chains` chains without growing.
    void Reserve(std::size_t chains)
    {
        std::size_t size = 64;
        while (size < chains * 2)
            size *= 2;
        if (size > m_slots.size())
            Grow(size);
    }

private:
    static constexpr int kRestBits = 20;
    static constexpr std::size_t kRestMask = (std::size_t{1} << kRestBits) - 1;
    static constexpr std::size_t kWindow = 255; // the spread of one animal's records, in slots

    // The low bits of a hash of similar keys lie close together; mixed, they spread.
    static std::size_t Mix(std::size_t hash)
    {
        quint64 h = hash;
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        h *= 0xc4ceb9fe1a85ec53ULL;
        h ^= h >> 33;
        return static_cast<std::size_t>(h);
    }

    // The animal's place plus a step inside its window.
    std::size_t Start(std::size_t hash) const { return ((hash >> kRestBits) + (hash & kWindow)) & m_mask; }

    void Grow(std::size_t size = 0)
    {
        std::vector<TChain> old = std::move(m_slots);
        m_slots.assign(std::max<std::size_t>({64, old.size() * 2, size}), TChain{});
        m_mask = m_slots.size() - 1;
        for (const TChain& chain : old) {
            if (chain.first < 0)
                continue;
            std::size_t i = Start(chain.hash);
            while (m_slots[i].first >= 0)
                i = (i + 1) & m_mask;
            m_slots[i] = chain;
        }
    }

    std::vector<TChain> m_slots;
    std::size_t m_mask = 0;
    std::size_t m_used = 0;
};

// Frees the rows of tables, on a thread of its own when they are many. Finish (or the end of the
// scope) waits until they are freed.
class TRowDisposal
{
public:
    TRowDisposal() = default;
    ~TRowDisposal() { Finish(); }
    TRowDisposal(const TRowDisposal&) = delete;
    TRowDisposal& operator=(const TRowDisposal&) = delete;

    void Add(TRowBatch&& rows)
    {
        m_count += rows.Size();
        m_batches.push_back(std::move(rows));
    }
    // On a thread of its own from `threadedFrom` rows on.
    void Start(qsizetype threadedFrom)
    {
        if (m_count > 0 && m_count >= static_cast<std::size_t>(std::max<qsizetype>(threadedFrom, 0))
            && std::thread::hardware_concurrency() > 1)
            m_thread = std::thread([this] { m_batches.clear(); });
        else
            m_batches.clear();
    }
    void Finish()
    {
        if (m_thread.joinable())
            m_thread.join();
        m_batches.clear();
    }

private:
    std::vector<TRowBatch> m_batches;
    std::size_t m_count = 0;
    std::thread m_thread;
};

// Clears a flag when the scope ends, also by an error.
class TFlagGuard
{
public:
    explicit TFlagGuard(bool& flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    ~TFlagGuard() { m_flag = false; }
    TFlagGuard(const TFlagGuard&) = delete;
    TFlagGuard& operator=(const TFlagGuard&) = delete;

private:
    bool& m_flag;
};

} // namespace

// --- Import tables ------------------------------------------------------------------------------

TImportTableSet TImportTableSet::Create()
{
    return {ImportTables::CreateImpUtg(), ImportTables::CreateImpSinSj(), ImportTables::CreateImpMlk(),
            ImportTables::CreateImpHull()};
}

// The rows an import builds for one table, in the order they are stored. They are handed to the
// table at once when the whole answer has been read: one change for everybody who shows the
// table instead of one per record.
struct TManSys::TStaging
{
    explicit TStaging(std::shared_ptr<TTable> t)
        : table(std::move(t))
        , rows(static_cast<std::size_t>(table->FieldCount()), true)
    {}
    std::shared_ptr<TTable> table;
    TRowBatch rows;
    quint64 firstSerial = 0; // a row's serial number: this plus the index of its line in the answer
    std::vector<bool> live;  // false: replaced by a later record
    std::vector<int> next;   // the next row of the same search chain, -1 for none
    // The milkings' table: the columns of a vial's rack, number and place.
    int rackField = -1;
    int vialField = -1;
    int positionField = -1;

    std::size_t RowCount() const { return live.size(); }
    TValue* Row(std::size_t row) { return rows.Row(row); }
};

struct TManSys::TSearchKey
{
    bool valid = false; // false: the record has no equal (identity or key date missing)
    QStringView identity;
    qint64 date = 0;  // Julian day
    QStringView time; // as the column keeps it
    std::size_t hash = 0;
    TChainMap::TChain* chain = nullptr; // the rows with this hash, when there are any
};

namespace {

// The Julian day of a date element's value (a whole day count); 0 for the count's day 0, which
// stands for "no date".
qint64 JulianDayOf(double dayCount)
{
    constexpr qint64 kJulianDayOfDayZero = 2415019; // 1899-12-30
    return dayCount == 0 ? 0 : static_cast<qint64>(std::floor(dayCount)) + kJulianDayOfDayZero;
}

// Whether two texts hold the same characters.
bool SameText(QStringView a, QStringView b)
{
    return a.size() == b.size()
        && std::memcmp(a.utf16(), b.utf16(), static_cast<std::size_t>(a.size()) * sizeof(char16_t)) == 0;
}

// A quick hash of a short text (FNV-1a over its characters, folded): the texts hashed here are
// a few characters long and hashed for nearly every record.
std::size_t TextHash(QStringView text)
{
    quint64 h = 0xcbf29ce484222325ULL;
    for (const QChar ch : text) {
        h ^= ch.unicode();
        h *= 0x100000001b3ULL;
    }
    return static_cast<std::size_t>(h ^ (h >> 29));
}

// How an element's value goes into its column. The common pairs are put directly; any other
// takes the column's general conversion.
enum class TPutMode : quint8 {
    Converted, // through TField::Convert
    Text,      // a text element into a text column (cut to its size)
    Date,      // a date element into a date column
    Float,     // a number into a float column
    Integer,   // a number into an integer column (rounded)
};

struct TElementColumn
{
    int element = 0;
    TElementKind kind = TElementKind::Text; // the element's
    bool whole = false;                     // a whole-number kind: rounded for a float column too
    int column = -1;
    int size = 0; // characters a text column keeps; 0: no limit
    TPutMode mode = TPutMode::Converted;
    bool checkRange = false; // the column has bounds (its own or its type's)
    double low = 0;          // ... within which every value passes
    double high = 0;
};

// How a value of the kind goes into the column.
TElementColumn PlanColumn(const TField& field, TElementKind kind)
{
    TElementColumn plan;
    plan.kind = kind;
    plan.whole = kind != TElementKind::Decimal && kind != TElementKind::DecimalZeroMissing;
    plan.column = field.Index();
    plan.size = field.Type() == TFieldType::Text ? field.Size() : 0;
    const bool integerColumn = field.Type() == TFieldType::Integer || field.Type() == TFieldType::SmallInt;
    switch (kind) {
    case TElementKind::Text:
    case TElementKind::SeNumber:
    case TElementKind::NumericText:
        if (field.Type() == TFieldType::Text)
            plan.mode = TPutMode::Text;
        break;
    case TElementKind::Date:
        if (field.Type() == TFieldType::Date)
            plan.mode = TPutMode::Date;
        break;
    case TElementKind::Decimal:
    case TElementKind::DecimalZeroMissing:
        if (field.Type() == TFieldType::Float)
            plan.mode = TPutMode::Float;
        break;
    case TElementKind::Integer:
    case TElementKind::Code:
    case TElementKind::Sex:
        if (field.Type() == TFieldType::Float)
            plan.mode = TPutMode::Float;
        else if (integerColumn)
            plan.mode = TPutMode::Integer;
        break;
    }
    plan.checkRange = field.MinValue() || field.MaxValue() || integerColumn;
    std::tie(plan.low, plan.high) = field.PassingRange();
    return plan;
}

// A number into its column as planned; false when the plan has no direct way for it.
bool PutNumber(const TTable& table, const TElementColumn& plan, TValue* row, double number)
{
    TValue& cell = row[plan.column];
    double stored = number;
    switch (plan.mode) {
    case TPutMode::Float: cell.SetFloat(number); break;
    case TPutMode::Integer: {
        const qint64 whole = RoundToInteger(number);
        cell.SetInteger(whole);
        stored = static_cast<double>(whole);
        break;
    }
    default: return false;
    }
    // The column's own check only for a value that may lie outside (it raises the message).
    if (plan.checkRange && !(stored >= plan.low && stored <= plan.high))
        table.Field(plan.column).CheckRange(cell);
    return true;
}

} // namespace

// Where the records of one stored entity go, and the look-up of an equal row: the rows of the
// entity chained by a hash of the columns the search compares (all but the serial number, which
// a 7-day average may lack), so that finding an equal row costs a hash look-up and never a pass
// over the table. The chains keep table order; the values themselves are compared on the way.
struct TManSys::TStoreTarget
{
    int kind = 0;
    TStaging* staging = nullptr;
    bool hasDate = false; // the search compares the key date
    bool hasTime = false; // ... and the milking time (individual milkings)
    int kindField = -1;
    int identityField = -1;
    int serialField = -1;
    int importField = -1;
    int errorField = -1;
    int dateField = -1; // the column holding the key date
    int timeField = -1;
    int timeSize = 0;           // characters the time column keeps
    int identitySize = 0;       // characters the identity column keeps; 0: no limit
    int errorSize = 0;          // ... and the error column
    TValue importDate;          // the import date as its column keeps it
    bool importRefused = false; // ... or its column refuses it
    int scoreField = -1;
    int timeElement = -1; // the handler's milking-time element
    int scoreElement = -1;
    std::vector<TElementColumn> columns; // the handler's elements that have a column
    TElementColumn kindColumn;           // the entity kind, a whole number
    TElementColumn serialColumn;         // the serial number, a whole number
    std::vector<int> required;           // columns that must not stay empty
    TChainMap chains;
};

// The longer texts of one import's values (error texts and the like), each once, found by their
// characters: open addressing in one array, as the chains above. Short texts need no sharing: a
// value holds them itself.
struct TManSys::TTextPool
{
    TValue Get(QStringView text)
    {
        const std::size_t hash = TextHash(text);
        if ((m_used + 1) * 2 > m_slots.size())
            Grow();
        std::size_t i = hash & m_mask;
        for (;; i = (i + 1) & m_mask) {
            TSlot& slot = m_slots[i];
            if (slot.value.IsNull())
                break;
            if (slot.hash == hash && slot.value.TextView() == text)
                return slot.value;
        }
        ++m_used;
        m_slots[i] = {hash, TValue::FromText(text)};
        return m_slots[i].value;
    }

private:
    struct TSlot
    {
        std::size_t hash = 0;
        TValue value; // null: a free slot
    };

    void Grow()
    {
        std::vector<TSlot> old = std::move(m_slots);
        m_slots.assign(std::max<std::size_t>(256, old.size() * 2), TSlot{});
        m_mask = m_slots.size() - 1;
        for (TSlot& slot : old) {
            if (slot.value.IsNull())
                continue;
            std::size_t i = slot.hash & m_mask;
            while (!m_slots[i].value.IsNull())
                i = (i + 1) & m_mask;
            m_slots[i] = std::move(slot);
        }
    }

    std::vector<TSlot> m_slots;
    std::size_t m_mask = 0;
    std::size_t m_used = 0;
};

// --- Reading the records ahead -----------------------------------------------------------------

// One "VN" line as the reader read it: its entity, what ReadValueLine gave and the handler left
// behind (its elements lie in the batch from firstElement on). A line that was skipped (all values
// missing) or refused before it was decoded (no definition) keeps no values.
struct TManSys::TReadRecord
{
    qsizetype line = 0;
    int kind = kdNoEntity;
    bool accepted = false;
    bool hasValues = false;
    quint8 status = dsOk;
    QString errorText;
    std::size_t firstElement = 0;
};

// The records of one run of lines of the answer.
struct TManSys::TReadBatch
{
    std::vector<TReadRecord> records;
    std::vector<TDDHandelsItems::TSavedElement> elements;
    std::vector<char16_t> texts;

    void Clear()
    {
        records.clear();
        elements.clear();
        texts.clear();
    }
};

// A record of a batch with the layout of its entity: what storing it reads.
struct TManSys::TRecordValues
{
    const TDDHandelsItems& handler;
    const TReadRecord& record;
    const TDDHandelsItems::TSavedElement* elements;
    const char16_t* texts;

    TRecordValues(const TDDHandelsItems& h, const TReadRecord& r, const TReadBatch& batch)
        : handler(h)
        , record(r)
        , elements(batch.elements.data() + r.firstElement)
        , texts(batch.texts.data())
    {}
    double Value(int index) const { return elements[index].value; }
    bool IsSet(int index) const { return elements[index].value != -1.0; }
    QStringView Text(int index) const
    {
        const TDDHandelsItems::TSavedElement& element = elements[index];
        return element.textLength > 0 ? QStringView(texts + element.textStart, element.textLength) : QStringView();
    }
    // As the handler gives them for the record.
    int SerialNumber() const
    {
        const int index = handler.IndexOf(TDDElement::SerialNumber);
        return index >= 0 && IsSet(index) ? static_cast<int>(RoundToInteger(Value(index))) : -1;
    }
    double KeyDate() const
    {
        const int index = handler.SearchElementIndex();
        return index >= 0 ? Value(index) : -1.0;
    }
};

// Reads the "VN" records of an answer, a run of lines at a time, with handler sets of its own that
// take over the definitions of the exchange's handlers. Reading a record does not depend on the
// records before it, so the runs can be read in any order and by anybody: for a large answer a
// second thread reads runs ahead while the exchange stores the records of the runs already read,
// and the exchange reads a run itself when the thread has not got to it. The runs are handed out
// in file order, so the records are stored in file order, and they are the same either way.
class TManSys::TRecordReader
{
public:
    TRecordReader(const TAdisLineFile& lines, const TDDHandlerSet& layout, qsizetype firstLine, bool threaded)
        : m_lines(lines)
        , m_firstLine(firstLine < 0 ? lines.Size() : firstLine)
        , m_reader(layout)
    {
        const qsizetype count = lines.Size() - m_firstLine;
        m_ready.resize(static_cast<std::size_t>((count + kRunLines - 1) / kRunLines));
        if (threaded && m_ready.size() > 1) {
            m_helper = std::make_unique<TDecoder>(layout);
            m_thread = std::thread([this] { Run(); });
        }
    }

    ~TRecordReader()
    {
        if (!m_thread.joinable())
            return;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    TRecordReader(const TRecordReader&) = delete;
    TRecordReader& operator=(const TRecordReader&) = delete;

    // The batch of the next run in file order, nullptr after the last; valid until the next call.
    // An error of the reading thread is thrown here.
    const TReadBatch* Next()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_taken) {
            m_free.push_back(std::move(m_taken));
            m_changed.notify_all();
        }
        for (;;) {
            if (m_error)
                std::rethrow_exception(m_error);
            if (m_wanted >= m_ready.size())
                return nullptr;
            if (m_ready[m_wanted]) {
                m_taken = std::move(m_ready[m_wanted++]);
                m_changed.notify_all();
                return m_taken.get();
            }
            if (m_claimed < m_ready.size()) {
                // Nothing to store yet: read the next run meanwhile.
                const std::size_t run = m_claimed++;
                std::unique_ptr<TReadBatch> batch = FreeBatch();
                lock.unlock();
                m_reader.Read(m_lines, RunStart(run), RunEnd(run), *batch);
                lock.lock();
                m_ready[run] = std::move(batch);
                continue;
            }
            m_changed.wait(lock);
        }
    }

private:
    static constexpr qsizetype kRunLines = 256;
    static constexpr std::size_t kRunsAhead = 16; // runs read but not yet stored, at most

    // A handler set of its own and what reading a line needs besides.
    struct TDecoder
    {
        explicit TDecoder(const TDDHandlerSet& layout)
        {
            const auto& own = handlers.All();
            const auto& theirs = layout.All();
            for (std::size_t i = 0; i < own.size() && i < theirs.size(); ++i)
                own[i]->CopyLayout(*theirs[i]);
        }

        void Read(const TAdisLineFile& lines, qsizetype from, qsizetype to, TReadBatch& batch)
        {
            batch.Clear();
            for (qsizetype index = from; index < to; ++index) {
                lines.DecodeLine(index, &text);
                if (TAdis::LineCode(text) != TAdisLineCode::VN)
                    continue;
                TReadRecord record;
                record.line = index;
                record.kind = kinds.KindOf(text);
                if (TDDHandelsItems* handler = record.kind == kdNoEntity ? nullptr : handlers.ByKind(record.kind)) {
                    record.accepted = handler->ReadValueLine(text);
                    record.status = handler->Status();
                    record.errorText = handler->ErrorText();
                    // A line skipped or refused undecoded leaves the values of an earlier line.
                    record.hasValues = handler->Decoded();
                    if (record.hasValues) {
                        record.firstElement = batch.elements.size();
                        handler->SaveRecord(&batch.elements, &batch.texts);
                    }
                }
                batch.records.push_back(std::move(record));
            }
        }

        TDDHandlerSet handlers;
        TDDLineKinds kinds;
        QString text; // the line being read
    };

    qsizetype RunStart(std::size_t run) const { return m_firstLine + static_cast<qsizetype>(run) * kRunLines; }
    qsizetype RunEnd(std::size_t run) const { return std::min(RunStart(run) + kRunLines, m_lines.Size()); }

    // Under the lock.
    std::unique_ptr<TReadBatch> FreeBatch()
    {
        if (m_free.empty())
            return std::make_unique<TReadBatch>();
        std::unique_ptr<TReadBatch> batch = std::move(m_free.back());
        m_free.pop_back();
        return batch;
    }

    // The reading thread: the next run not yet claimed, as long as it is not too far ahead.
    void Run()
    {
        try {
            std::unique_lock<std::mutex> lock(m_mutex);
            for (;;) {
                m_changed.wait(lock, [this] {
                    return m_stop || m_claimed >= m_ready.size() || m_claimed < m_wanted + kRunsAhead;
                });
                if (m_stop || m_claimed >= m_ready.size())
                    break;
                const std::size_t run = m_claimed++;
                std::unique_ptr<TReadBatch> batch = FreeBatch();
                lock.unlock();
                m_helper->Read(m_lines, RunStart(run), RunEnd(run), *batch);
                lock.lock();
                m_ready[run] = std::move(batch);
                m_changed.notify_all();
            }
        } catch (...) {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_error = std::current_exception();
        }
        m_changed.notify_all();
    }

    const TAdisLineFile& m_lines;
    const qsizetype m_firstLine;
    TDecoder m_reader;                  // the exchange's own
    std::unique_ptr<TDecoder> m_helper; // the thread's

    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::unique_ptr<TReadBatch>> m_ready; // by run: read and not yet stored
    std::vector<std::unique_ptr<TReadBatch>> m_free;  // stored, for reuse
    std::unique_ptr<TReadBatch> m_taken;              // the batch being stored
    std::size_t m_wanted = 0;                         // the next run to store
    std::size_t m_claimed = 0;                        // the next run nobody reads yet
    std::exception_ptr m_error;
    bool m_stop = false;
};

// --- Construction -------------------------------------------------------------------------------

TManSys::TManSys(const TGlobals& globals)
    : m_globals(globals)
    , m_created(TClock::Now())
    , m_testDate(TClock::Today())
    , m_today(TClock::Today())
    , m_threadedFrom(kThreadedFrom)
{
    // Until configured the exchange files lie in the data folder.
    const QString folder = m_globals.DataFolder() + QDir::separator();
    m_answerFile = folder + QStringLiteral("isoin.dat");
    m_requestFile = folder + QStringLiteral("isoout.dat");
    m_logFile = folder + QStringLiteral("iso.log");
}

TManSys::~TManSys() = default;

// --- Configuration ------------------------------------------------------------------------------

void TManSys::LoadSettings()
{
    TIniFile ini(m_globals.SettingsFileName());
    m_systemNumber = ini.ReadInteger(kMainSection, QStringLiteral("Id"), 0);
    const QString section = kMainSection + QString::number(m_systemNumber);

    if (m_systemNumber < 1) {
        // No management system: the events come from the web API.
        m_limitDaysBack = ini.ReadBool(section, QStringLiteral("LimitDaysBack"), true);
        m_systemName.clear();
        m_linkProgram.clear();
        m_linkParameters.clear();
        return;
    }

    // A bare file name lies in the data folder.
    const auto inDataFolder = [this](const QString& name) {
        return FolderPart(name).isEmpty() ? m_globals.DataFolder() + QDir::separator() + name : name;
    };
    m_answerFile = inDataFolder(ini.ReadString(section, QStringLiteral("InFile"), QString()));
    m_requestFile = inDataFolder(ini.ReadString(section, QStringLiteral("OutFile"), QString()));
    if (!IsBlank(m_requestFile))
        m_logFile = FolderPart(m_requestFile) + QStringLiteral("iso.log");

    if (ini.ReadInteger(kMainSection, QStringLiteral("Method"), 0) == 0) {
        m_systemName = ini.ReadString(section, QStringLiteral("Name"), QString());
        m_linkProgram = ini.ReadString(section, QStringLiteral("Path"), QString());
        m_linkParameters = ini.ReadString(section, QStringLiteral("Params"), QString()).toUpper();
    }

    QString ignored;
    m_linkProgram = ExpandPathMacro(m_linkProgram, &ignored);
    m_answerFile = ExpandPathMacro(m_answerFile, &ignored);
    m_requestFile = ExpandPathMacro(m_requestFile, &ignored);
    m_logFile = ExpandPathMacro(m_logFile, &ignored);

    // The link program's output is this program's answer; its input is this program's request.
    ReplaceFirst(m_linkParameters, QStringLiteral("%OUTFILE%"), m_answerFile);
    ReplaceFirst(m_linkParameters, QStringLiteral("%INFILE%"), m_requestFile);
    ReplaceFirst(m_linkParameters, QStringLiteral("%LOGFILE%"), m_logFile);

    m_showProgramWindow = ini.ReadBool(section, QStringLiteral("ShowExecution"), true);
    m_import7DaysAverage = ini.ReadBool(section, QStringLiteral("Import7DaysAverage"), false);

    // Earlier versions called "LimitDaysBack" "LimitDryOff".
    if (!ini.ReadString(section, QStringLiteral("LimitDryOff"), QString()).isEmpty()) {
        m_limitDaysBack = ini.ReadBool(section, QStringLiteral("LimitDryOff"), false);
        ini.WriteBool(section, QStringLiteral("LimitDaysBack"), m_limitDaysBack);
        ini.DeleteKey(section, QStringLiteral("LimitDryOff"));
    } else {
        m_limitDaysBack = ini.ReadBool(section, QStringLiteral("LimitDaysBack"), false);
    }
    m_herdFilter = ini.ReadBool(section, QStringLiteral("FilterOnHerdId"), false);
}

// --- Dates ----------------------------------------------------------------------------------------

void TManSys::SetDates(const QDate& testDate, int daysBack, const QDate& today)
{
    m_testDate = testDate;
    m_daysBack = daysBack;
    m_today = today;
}

int TManSys::DaysBackFromText(const QString& text)
{
    bool ok = false;
    const int days = TrimSpaces(text).toInt(&ok);
    return ok ? days : 80;
}

QDate TManSys::DaysBackStart() const
{
    return m_testDate.addDays(-m_daysBack);
}

QDate TManSys::FirstMilkingDate() const
{
    int days = m_globals.MilkTestDays;
    if (days < 0 || days > 15)
        days = 5;
    // Without the management system's 7-day averages the yields are computed from the milkings,
    // which needs five more days of them.
    return m_testDate.addDays(1 - days - (m_import7DaysAverage ? 0 : 5));
}

QDate TManSys::FirstBodyConditionDate() const
{
    int days = m_globals.BCSDays;
    if (days < 0 || days > 14)
        days = 14;
    return Yesterday().addDays(1 - days);
}

// --- Lines ----------------------------------------------------------------------------------------

QString TManSys::HeaderDefinitionLine()
{
    return QStringLiteral("DH") + m_handlers.Header().DefinitionGroups();
}

QString TManSys::HeaderValueLine() const
{
    return QStringLiteral("VH") + TDDHeader::ValueGroups(m_created.date(), m_created.time());
}

QString TManSys::SearchLine(int kind) const
{
    const TDDHandelsItems* handler = m_handlers.ByKind(kind);
    if (!handler)
        return {};
    return QStringLiteral("SN") + handler->EntityNumberText() + handler->SearchGroup();
}

QString TManSys::RequestLine(int kind)
{
    TDDHandelsItems* handler = m_handlers.ByKind(kind);
    if (!handler)
        return {};
    return QStringLiteral("RN") + handler->DefinitionGroups();
}

QStringList TManSys::RequestLines()
{
    QStringList lines;
    lines << HeaderDefinitionLine() << HeaderValueLine() << TAdis::AnswerPathLine(m_answerFile);

    // Only the selected herd (production site) when the herd filter is on; a herd number of 0
    // gives empty bounds.
    QString herdCriterion;
    if (m_herdFilter) {
        const QString herd = TDDItems::SeNumberText(m_globals.BesNr);
        herdCriterion = TAdis::SearchCriterion(TDDItems::ElementGroup(TDDElement::HerdId), herd, herd);
    }
    // The search line with its date criterion (the entity's search element, 8 characters wide),
    // any further criterion and the herd criterion, then the request line.
    const auto add = [&](int kind, const QString& from, const QString& to, const QString& further = QString()) {
        lines << SearchLine(kind) + PadRight(from, 8) + PadRight(to, 8) + further + herdCriterion;
        lines << RequestLine(kind);
    };
    const QString testDate = TAdis::DateField(m_testDate);
    const QString daysBackStart = TAdis::DateField(DaysBackStart());
    const QString firstMilking = TAdis::DateField(FirstMilkingDate());

    if (m_limitDaysBack)
        add(kdDeparture, daysBackStart, testDate);
    add(kdDryOff, m_limitDaysBack ? daysBackStart : kEarliestDate, testDate);
    if (m_import7DaysAverage) {
        add(kdAverage7Days, firstMilking, testDate,
            TAdis::SearchCriterion(TDDItems::ElementGroup(TDDElement::AverageYield7Days), QStringLiteral("001"),
                                   QStringLiteral("999")));
    }
    // With 7-day averages only the sampled milkings are needed: those with a vial number.
    add(kdMilking, firstMilking, testDate,
        m_import7DaysAverage
            ? TAdis::SearchCriterion(TDDItems::ElementGroup(TDDElement::SampleVialNumber),
                                     QStringLiteral("000000000000001"), QStringLiteral("999999999999999"))
            : QString());
    add(kdBodyCondition, TAdis::DateField(FirstBodyConditionDate()), TAdis::DateField(Yesterday()));
    lines << TAdis::EndLine();
    return lines;
}

bool TManSys::WriteRequestFile()
{
    TBusyCursor busy;
    const QStringList lines = RequestLines();
    // The ".bak" copy keeps the request after an import has written the error file over it.
    for (const QString& path : {ChangeExtension(m_requestFile, QStringLiteral(".bak")), m_requestFile}) {
        if (!TAdis::WriteLines(path, lines)) {
            ShowMessageDialog(QStringLiteral("Kan inte skapa filen ") + path, TMsgDlgType::Error, TMsgDlgBtn::OK);
            return false;
        }
    }
    return true;
}

// --- Link program ----------------------------------------------------------------------------------

bool TManSys::RunLinkProgram()
{
    TBusyCursor busy;
    if (!QFileInfo(m_linkProgram).isFile()) {
        ShowMessageDialog(QStringLiteral("Hittar ej programmet:\r") + m_linkProgram
                              + QStringLiteral("\rÖverföringen avbruten!"),
                          TMsgDlgType::Error, TMsgDlgBtn::OK);
        return false;
    }
    // The parameters hold the file paths as they are, without quotes, as the link programs expect.
    return RunAndWait(m_linkProgram + QLatin1Char(' ') + m_linkParameters, m_showProgramWindow ? 1 : 0);
}

bool TManSys::FetchViaLinkProgram(TImportTableSet& tables)
{
    // The user interface keeps running while the link program runs; a second start meanwhile
    // would move the answer being written.
    if (m_fetching)
        return false;
    TFlagGuard fetching(m_fetching);

    const QString saved = FolderPart(m_answerFile) + QStringLiteral("~infile.tmp");
    bool moved = false;
    bool result = false;
    QString error;
    try {
        if (QFileInfo(m_answerFile).isFile()) {
            CopyFileTo(m_answerFile, saved, false);
            QFile::remove(m_answerFile);
            moved = QFileInfo::exists(saved) && !QFileInfo::exists(m_answerFile);
        }
        if (RunLinkProgram())
            result = ImportAnswerFile(m_answerFile, tables);
    } catch (const EDravikError& e) {
        error = e.Message();
    }
    if (!result && moved) {
        try {
            CopyFileTo(saved, m_answerFile, false);
            QFile::remove(saved);
        } catch (const EDravikError& e) {
            if (error.isEmpty())
                error = e.Message();
        }
    }
    if (!error.isEmpty())
        ShowMessageDialog(error, TMsgDlgType::Error, TMsgDlgBtn::OK);
    return result;
}

// --- Import --------------------------------------------------------------------------------------

int TManSys::ImportedCount(int kind) const
{
    const int index = StoredIndex(kind);
    return index >= 0 ? m_importedCounts[static_cast<std::size_t>(index)] : 0;
}

void TManSys::Progress(int position, int maximum) const
{
    if (m_progress)
        m_progress(position, maximum);
}

bool TManSys::ImportAnswerFile(const QString& path, TImportTableSet& tables)
{
    const QString file = IsBlank(path) ? m_answerFile : path;
    if (!QFileInfo(file).isFile()) {
        ShowMessageDialog(QStringLiteral("Filen saknas: ") + file, TMsgDlgType::Error, TMsgDlgBtn::OK);
        return false;
    }

    // The tables start empty; the cursors of this import hold no filter.
    if (!tables.impUtg)
        tables.impUtg = ImportTables::CreateImpUtg();
    if (!tables.impSinSj)
        tables.impSinSj = ImportTables::CreateImpSinSj();
    if (!tables.impMlk)
        tables.impMlk = ImportTables::CreateImpMlk();
    if (!tables.impHull)
        tables.impHull = ImportTables::CreateImpHull();
    // The rows of an earlier import are freed on the side while the answer is read and scanned.
    TRowDisposal disposal;
    for (const std::shared_ptr<TTable>& table : {tables.impUtg, tables.impSinSj, tables.impMlk, tables.impHull})
        disposal.Add(table->TakeRows());
    disposal.Start(m_threadedFrom);
    m_importedCounts.fill(0);
    m_errorLines.clear();
    m_identityErrors.clear();
    m_identitySerials.clear();
    m_answerAccepted = false;
    m_firstValueLine = -1;
    m_valueLineCount = 0;

    bool failed = false;
    try {
        TAdisLineFile lines;
        if (!lines.Read(file))
            throw EDravikError(file);
        m_handlers.ResetEntities();
        ScanAnswer(lines);
        // Done before the records are stored, which allocate as much again.
        disposal.Finish();

        if (m_answerAccepted) {
            m_texts = std::make_unique<TTextPool>();
            // "Today" stays the same day for the whole answer, even across midnight.
            m_handlers.SetToday(TClock::Today());
            PrepareTargets(tables, lines.Size());
            m_lastBirthIdKnown = false;
            const int maximum = static_cast<int>(m_valueLineCount);
            int position = 0;
            Progress(0, maximum);
            const bool threaded = m_valueLineCount >= m_threadedFrom && std::thread::hardware_concurrency() > 1;
            TRecordReader reader(lines, m_handlers, m_firstValueLine, threaded);
            while (const TReadBatch* batch = reader.Next()) {
                for (const TReadRecord& record : batch->records) {
                    Progress(++position, maximum);
                    ImportValueLine(record, *batch, lines);
                    // The count grows for every line of the entity once one of its records was
                    // stored.
                    const int index = StoredIndex(record.kind);
                    if (index >= 0 && m_handlers.ByKind(record.kind)->StoredCount() > 0)
                        ++m_importedCounts[static_cast<std::size_t>(index)];
                }
            }
            Progress(0, maximum);
            PublishRows();
        }

        // The error file takes the place of the request.
        QStringList errorFile;
        errorFile << HeaderDefinitionLine() << HeaderValueLine() << m_errorLines << TAdis::EndLine();
        if (!TAdis::WriteLines(m_requestFile, errorFile))
            throw EDravikError(m_requestFile);
    } catch (const std::exception&) {
        failed = true;
    }
    m_handlers.SetToday(QDate());
    m_targets = {};
    m_staging = {};
    m_texts.reset();
    m_lastIdentityValue = TValue();
    m_lastBirthIdKnown = false;
    if (failed) {
        ShowMessageDialog(QStringLiteral("Fel vid inläsning av fil"), TMsgDlgType::Error, TMsgDlgBtn::OK);
        return false;
    }
    return std::any_of(m_importedCounts.begin(), m_importedCounts.end(), [](int n) { return n > 0; });
}

void TManSys::ScanAnswer(TAdisLineFile& lines)
{
    TAdisScan scan;
    m_firstValueLine = -1;
    m_valueLineCount = 0;
    TDDLineKinds kinds;
    std::array<char16_t, TAdisLineFile::kHeadSize> buffer;
    for (qsizetype i = 0; i < lines.Size(); ++i) {
        // The line code and the entity number are all this pass needs of a value line.
        const QStringView head = lines.Head(i, buffer);
        const TAdisLineCode code = TAdis::LineCode(head);
        scan.AddLine(i, head, code);
        switch (code) {
        case TAdisLineCode::DH:
        case TAdisLineCode::DN:
            if (TDDHandelsItems* handler = m_handlers.ByKind(TDDEventItems::EntityKind(head.mid(2, 6))))
                handler->SetDefinition(lines.Line(i).toString(), i, true);
            break;
        case TAdisLineCode::VH:
        case TAdisLineCode::VN:
            if (TDDHandelsItems* handler = m_handlers.ByKind(kinds.KindOf(head)))
                handler->NoteValueLine(i);
            if (code == TAdisLineCode::VN) {
                ++m_valueLineCount;
                if (m_firstValueLine < 0)
                    m_firstValueLine = i;
            }
            break;
        default: break;
        }
    }
    m_answerAccepted = scan.Accepted();
    m_handlers.ClearCounts();
    m_errorLines.clear();
    m_identityErrors.clear();
    m_identitySerials.clear();
}

void TManSys::ImportValueLine(const TReadRecord& record, const TReadBatch& batch, TAdisLineFile& lines)
{
    const int kind = record.kind;
    TDDHandelsItems* handler = m_handlers.ByKind(kind);
    if (kind == kdNoEntity || !handler)
        return;
    // The handler itself takes the record over only where a fault is reported from it; the
    // records that are stored are read where the reader left them.
    const auto load = [&] {
        handler->LoadRecord(record.hasValues ? batch.elements.data() + record.firstElement : nullptr,
                            batch.texts.data(), record.status, record.errorText);
    };
    // The line itself is needed only for the error file.
    const auto line = [&] { return lines.Line(record.line).toString(); };

    if (kind == kdHeader) {
        // A header inside the records: refused when its dictionary is too old.
        load();
        if (!record.accepted && handler->Rejected())
            m_errorLines << QStringLiteral("F") + line().mid(1);
        return;
    }
    // Cow-recording entities are read and checked, but neither kept nor reported.
    if (!TDDHandlerSet::IsReportedKind(kind))
        return;
    if (record.accepted) {
        // A value the table cannot hold (for example a vial number beyond its column): the line is
        // listed with the faulty ones rather than lost without a word.
        if (StoreRecord(*handler, record, batch))
            m_errorLines << TAdis::ErrorDefinitionLine(handler->DefinitionLine()) << TAdis::ErrorValueLine(line());
    } else if (record.status != dsAllMissing) {
        load();
        m_errorLines << TAdis::ErrorDefinitionLine(handler->DefinitionLine()) << TAdis::ErrorValueLine(line());
        AddIdentityError(*handler);
    }
}

void TManSys::AddIdentityError(const TDDHandelsItems& handler)
{
    // A line of an entity without definition was never decoded: the values the handler holds are
    // those of an earlier record and name another animal.
    if (handler.DefinitionLine().isEmpty())
        return;
    const int serial = handler.SerialNumber();
    if (serial < 0 || m_identitySerials.contains(serial))
        return;
    m_identitySerials.insert(serial);
    const QString birthId = handler.BirthId();
    if (IsBlank(birthId)) {
        m_identityErrors << QStringLiteral("Identitet saknas för löpnummer: ") + QString::number(serial);
    } else {
        m_identityErrors << QStringLiteral("Felaktigt identitet: ") + birthId + QStringLiteral(" för löpnummer: ")
                + QString::number(serial);
    }
}

void TManSys::PrepareTargets(TImportTableSet& tables, qsizetype lineCount)
{
    const std::shared_ptr<TTable> staged[] = {tables.impUtg, tables.impSinSj, tables.impMlk, tables.impHull};
    for (std::size_t i = 0; i < m_staging.size(); ++i) {
        m_staging[i] = std::make_unique<TStaging>(staged[i]);
        // Rows are numbered by their lines, in the order of which they are stored.
        m_staging[i]->firstSerial = staged[i]->ReserveSerials(static_cast<quint64>(lineCount));
    }
    TStaging& milkings = *m_staging[2];
    milkings.rackField = milkings.table->FindField(QStringLiteral("IDRACKNR"));
    milkings.vialField = milkings.table->FindField(QStringLiteral("IDPROVKNR"));
    milkings.positionField = milkings.table->FindField(QStringLiteral("IDPROVKPOS"));
    for (std::size_t i = 0; i < kStoredKinds.size(); ++i) {
        const int kind = kStoredKinds[i];
        auto target = std::make_unique<TStoreTarget>();
        target->kind = kind;
        QString dateColumn = QStringLiteral("DAHAND");
        switch (kind) {
        case kdDeparture: target->staging = m_staging[0].get(); break;
        case kdDryOff: target->staging = m_staging[1].get(); break;
        case kdBodyCondition: target->staging = m_staging[3].get(); break;
        case kdAverage7Days:
            target->staging = m_staging[2].get();
            dateColumn = QStringLiteral("DAMJLKN");
            break;
        default: // individual milkings
            target->staging = m_staging[2].get();
            dateColumn = QStringLiteral("DAMJLKN");
            target->hasTime = true;
            break;
        }
        // A 7-day average replaces the cow's earlier one whatever its date.
        target->hasDate = kind != kdAverage7Days;
        const TTable& table = *target->staging->table;
        target->kindField = table.FindField(QStringLiteral("KDHANDTYP"));
        target->identityField = table.FindField(QStringLiteral("IDFODID"));
        target->serialField = table.FindField(QStringLiteral("IDLOPNR"));
        target->importField = table.FindField(QStringLiteral("DAIMPORT"));
        target->errorField = table.FindField(QStringLiteral("FELTEXT"));
        target->dateField = table.FindField(dateColumn);
        target->timeField = table.FindField(QStringLiteral("TIMJLKN"));
        target->timeSize = target->timeField >= 0 ? table.Field(target->timeField).Size() : 0;
        target->scoreField = table.FindField(QStringLiteral("KDHULL"));
        target->identitySize = target->identityField >= 0 ? table.Field(target->identityField).Size() : 0;
        target->errorSize = target->errorField >= 0 ? table.Field(target->errorField).Size() : 0;
        // Every row gets the same import date: converted and checked once.
        if (target->importField >= 0 && !table.Field(target->importField).IsCalculated()) {
            try {
                const TField& field = table.Field(target->importField);
                const TValue today = TValue::FromDate(m_today);
                target->importDate = today.IsNull() ? TValue() : field.Convert(today);
                field.CheckRange(target->importDate);
            } catch (const EDatabaseError&) {
                target->importRefused = true;
            }
        }

        const TDDHandelsItems& handler = *m_handlers.ByKind(kind);
        target->timeElement = handler.IndexOf(TDDElement::MilkingTime);
        target->scoreElement = handler.IndexOf(TDDElement::BodyConditionScore);
        for (int e = 2; e <= handler.HighestElementIndex(); ++e) {
            const QString& name = handler.Element(e).fieldName;
            const int column = name.isEmpty() ? -1 : table.FindField(name);
            if (column < 0 || table.Field(column).IsCalculated())
                continue;
            const TField& field = table.Field(column);
            TElementColumn plan = PlanColumn(field, handler.Element(e).kind);
            plan.element = e;
            target->columns.push_back(plan);
        }
        if (target->kindField >= 0 && !table.Field(target->kindField).IsCalculated())
            target->kindColumn = PlanColumn(table.Field(target->kindField), TElementKind::Integer);
        if (target->serialField >= 0 && !table.Field(target->serialField).IsCalculated())
            target->serialColumn = PlanColumn(table.Field(target->serialField), TElementKind::Integer);
        for (int c = 0; c < table.FieldCount(); ++c) {
            if (table.Field(c).Required() && !table.Field(c).IsCalculated())
                target->required.push_back(c);
        }
        // Room for every record of the entity at once.
        TStaging& staging = *target->staging;
        const std::size_t records = static_cast<std::size_t>(handler.ValueLineCount());
        staging.rows.Reserve(staging.live.capacity() + records);
        staging.live.reserve(staging.live.capacity() + records);
        staging.next.reserve(staging.next.capacity() + records);
        target->chains.Reserve(records);
        m_targets[i] = std::move(target);
    }
}

TManSys::TStoreTarget* TManSys::TargetOf(int kind)
{
    const int index = StoredIndex(kind);
    return index >= 0 ? m_targets[static_cast<std::size_t>(index)].get() : nullptr;
}

void TManSys::PutSharedText(TValue& cell, QStringView text, int size)
{
    if (size > 0 && text.size() > size)
        text = text.first(size);
    // A short text lies in the value itself: nothing to share.
    if (text.size() <= TValue::kShortText)
        cell.SetText(text);
    else
        cell = m_texts->Get(text);
}

bool TManSys::StoreRecord(TDDHandelsItems& handler, const TReadRecord& record, const TReadBatch& batch)
{
    const TRecordValues values(handler, record, batch);
    // ReadValueLine ran the entity's checks on exactly these values; running them again would
    // give the same status.
    if (values.record.status == dsRejected)
        return false;
    const int kind = handler.EntityKind();
    TStoreTarget* target = TargetOf(kind);
    if (!target)
        return false;
    TStaging& staging = *target->staging;

    // The identity is compared in the form rows are stored with: normalised. Departures and
    // body-condition scores are normalised by their checks already; dryings-off, milkings and
    // 7-day averages arrive as read (a 16-character field with blanks or a check digit), which
    // would never equal a stored identity.
    // An answer lists a cow's records together: the last identity is remembered.
    const int birthIdIndex = handler.IndexOf(TDDElement::BirthId);
    const QStringView birthId = birthIdIndex >= 0 ? values.Text(birthIdIndex) : QStringView();
    if (!m_lastBirthIdKnown || !SameText(birthId, m_lastBirthId)) {
        m_lastBirthId = birthId.toString();
        m_lastBirthIdKnown = true;
        m_lastIdentity.clear();
        m_lastIdentityValid = TDDItems::NormaliseBirthId(m_lastBirthId, &m_lastIdentity);
        m_lastIdentityValue = m_lastIdentityValid ? TValue::FromText(m_lastIdentity) : TValue();
        m_lastIdentityHash = TextHash(m_lastIdentity);
    }
    const int serial = values.SerialNumber();
    const double keyDate = values.KeyDate();

    // An empty column equals nothing: a record without usable identity or key date has no equal.
    TSearchKey key;
    int equal = -1;
    if (m_lastIdentityValid && (!target->hasDate || keyDate > 0)) {
        key.identity = m_lastIdentity;
        if (target->hasDate)
            key.date = JulianDayOf(keyDate);
        if (target->hasTime) {
            // The milking time as the column keeps it.
            key.time = target->timeElement >= 0 ? values.Text(target->timeElement) : QStringView();
            if (target->timeSize > 0 && key.time.size() > target->timeSize)
                key.time = key.time.first(target->timeSize);
        }
        key.hash = TChainMap::Key(m_lastIdentityHash, TextHash(key.time) ^ static_cast<std::size_t>(key.date));
        key.valid = true;
        key.chain = target->chains.Find(key.hash);
        const TChainMap::TChain* chain = key.chain;
        // The first row in table order; the serial number counts when the record has one.
        for (int row = chain ? chain->first : -1; row >= 0; row = staging.next[static_cast<std::size_t>(row)]) {
            if (!staging.live[static_cast<std::size_t>(row)])
                continue;
            const TValue* values = staging.Row(static_cast<std::size_t>(row));
            const TValue& stored = values[target->serialField];
            if ((!target->hasDate || values[target->dateField].Raw() == key.date)
                && (!target->hasTime || SameText(values[target->timeField].TextView(), key.time))
                && SameText(values[target->identityField].TextView(), key.identity)
                && (serial == -1 || (!stored.IsNull() && stored.AsFloat() == serial))) {
                equal = row;
                break;
            }
        }
    }

    if (equal < 0) {
        handler.AddStored();
        return StageRow(values, *target, serial, key) == TStageResult::ValueRefused;
    }

    const TValue* old = staging.Row(static_cast<std::size_t>(equal));
    bool replace = false;
    if (kind == kdBodyCondition) {
        // A record without score cannot be stored; it must not remove the score already there.
        const int score = target->scoreElement;
        const TValue& stored = old[target->scoreField];
        replace = score >= 0 && values.IsSet(score) && (stored.IsNull() || stored.AsFloat() != values.Value(score));
    } else if (kind == kdAverage7Days) {
        const TValue& stored = old[target->dateField];
        replace = keyDate > 0 && !stored.IsNull() && DayCount::ToDate(keyDate) >= stored.AsDate();
    }
    if (!replace) {
        handler.AddDuplicate();
        return false;
    }
    // The newer record takes the place of the older one: the older row goes once the newer one
    // could be stored, so that a record the table refuses loses nothing.
    handler.AddStored();
    const TStageResult result = StageRow(values, *target, serial, key);
    if (result == TStageResult::Staged) {
        staging.live[static_cast<std::size_t>(equal)] = false;
        staging.rows.Release(static_cast<std::size_t>(equal));
    }
    return result == TStageResult::ValueRefused;
}

TManSys::TStageResult TManSys::StageRow(const TRecordValues& values, TStoreTarget& target, int serial,
                                        const TSearchKey& key)
{
    const TDDHandelsItems& handler = values.handler;
    TStaging& staging = *target.staging;
    const TTable& table = *staging.table;
    // The row is built in place at the end of the table's rows and taken back when the table
    // would refuse it.
    TValue* row = staging.rows.Append(staging.firstSerial + static_cast<quint64>(values.record.line));
    const auto drop = [&](TStageResult result) {
        staging.rows.RemoveLast();
        return result;
    };
    // As a post through a cursor would: each value converted to its column and checked against its
    // range, then the required columns.
    const auto put = [&](int column, const TValue& value) {
        if (column < 0 || table.Field(column).IsCalculated())
            return;
        const TField& field = table.Field(column);
        TValue converted = value.IsNull() ? TValue() : field.Convert(value);
        field.CheckRange(converted);
        row[column] = std::move(converted);
    };
    try {
        if (target.kindColumn.column >= 0 && !PutNumber(table, target.kindColumn, row, handler.EntityKind()))
            put(target.kindField, TValue::FromInteger(handler.EntityKind()));
        if (target.importRefused)
            return drop(TStageResult::ValueRefused);
        if (target.importField >= 0)
            row[target.importField] = target.importDate;
        const TValue& identity = m_lastIdentityValue;
        if (!identity.IsNull() && !identity.TextView().isEmpty()) {
            const int size = target.identitySize;
            if (target.identityField >= 0 && (size == 0 || identity.TextView().size() <= size))
                row[target.identityField] = identity;
            else
                put(target.identityField, identity);
        }
        if (serial >= 0 && target.serialColumn.column >= 0 && !PutNumber(table, target.serialColumn, row, serial))
            put(target.serialField, TValue::FromInteger(serial));
        const QString& errorText = values.record.errorText;
        if (target.errorField >= 0 && (!IsBlank(errorText) || values.record.status != dsOk))
            PutSharedText(row[target.errorField], errorText, target.errorSize);
        for (const TElementColumn& plan : target.columns) {
            const double value = values.Value(plan.element);
            const bool set = values.IsSet(plan.element);
            TValue& cell = row[plan.column];
            switch (plan.mode) {
            case TPutMode::Text: PutSharedText(cell, values.Text(plan.element), plan.size); continue;
            case TPutMode::Date:
                // A day count of 0 is no date.
                if (set && value != 0)
                    cell.SetJulianDay(JulianDayOf(value));
                else
                    cell.SetNull();
                continue;
            case TPutMode::Float:
            case TPutMode::Integer: {
                if (!set) {
                    cell.SetNull();
                    continue;
                }
                // Whole-number kinds are rounded for a float column too.
                PutNumber(table, plan, row, plan.whole ? static_cast<double>(RoundToInteger(value)) : value);
                continue;
            }
            case TPutMode::Converted:
                put(plan.column, ImportValue(plan.kind, value, values.Text(plan.element)));
                continue;
            }
        }
        for (const int column : target.required) {
            if (row[column].IsNull())
                return drop(TStageResult::MissingRequired);
        }
        if (&staging == m_staging[2].get())
            SetSamplePosition(staging, row);
    } catch (const EDatabaseError&) {
        return drop(TStageResult::ValueRefused);
    }
    const int index = static_cast<int>(staging.RowCount());
    staging.live.push_back(true);
    staging.next.push_back(-1);
    if (key.valid) {
        // The chain found by the search is still where it was: nothing was added since.
        TChainMap::TChain& chain = key.chain ? *key.chain : target.chains.Get(key.hash);
        if (chain.last >= 0)
            staging.next[static_cast<std::size_t>(chain.last)] = index;
        else
            chain.first = index;
        chain.last = index;
    }
    return TStageResult::Staged;
}

void TManSys::SetSamplePosition(const TStaging& impMlk, TValue* row)
{
    // A vial's place in its 60-place rack: vials are numbered on through the racks of a milking
    // unit, so vial 75 is place 15 of rack 2. A vial number that does not belong to the row's rack
    // gives no place.
    if (impMlk.rackField < 0 || impMlk.vialField < 0 || impMlk.positionField < 0)
        return;
    const qint64 rack = row[impMlk.rackField].AsInteger();
    const qint64 vial = row[impMlk.vialField].AsInteger();
    qint64 position = 0;
    if (vial <= 60)
        position = vial;
    else if (rack == (vial - 1) / 60 + 1)
        position = vial % 60 == 0 ? 60 : vial % 60;
    if (position > 0)
        row[impMlk.positionField].SetInteger(position);
}

void TManSys::PublishRows()
{
    for (const std::unique_ptr<TStaging>& staging : m_staging) {
        if (!staging)
            continue;
        // The replaced rows leave; the others keep their order.
        staging->rows.Compact([&](std::size_t row) { return static_cast<bool>(staging->live[row]); });
        staging->table->ReplaceRows(std::move(staging->rows));
    }
}

QStringList TManSys::ResultLines() const
{
    struct TText
    {
        int kind;
        QString one;
        QString many;
    };
    static const TText texts[] = {
        {kdDeparture, QStringLiteral(" utgång inläst"), QStringLiteral(" utgångar inlästa")},
        {kdDryOff, QStringLiteral(" sinläggning inläst"), QStringLiteral(" sinläggningar inlästa")},
        {kdAverage7Days, QStringLiteral(" 7-dygnsmedelvärde inläst"), QStringLiteral(" 7-dygnsmedelvärden inlästa")},
        {kdMilking, QStringLiteral(" individuell mjölkning inläst"),
         QStringLiteral(" individuella mjölkningar inlästa")},
        {kdBodyCondition, QStringLiteral(" hullbedömning inläst"), QStringLiteral(" hullbedömningar inlästa")},
    };
    QStringList lines;
    for (const TText& text : texts) {
        const int n = ImportedCount(text.kind);
        if (n > 0)
            lines << QString::number(n) + (n == 1 ? text.one : text.many);
    }
    if (lines.isEmpty())
        lines << QStringLiteral("Inga poster inlästa");
    const qsizetype faulty = m_errorLines.size() / 2;
    if (faulty == 1)
        lines << QStringLiteral("1 felaktig rad");
    else if (faulty > 1)
        lines << QString::number(faulty) + QStringLiteral(" felaktiga rader");
    const qsizetype identities = m_identityErrors.size();
    if (identities == 1)
        lines << QStringLiteral("1 felaktig identitet");
    else if (identities > 1)
        lines << QString::number(identities) + QStringLiteral(" felaktiga identiteter");
    return lines;
}
