/*
 * Answers requests for herd data with the records of an invented herd, all computed from a seed. A
 * request's lines are parsed into entities, each with search criteria and the value groups wanted.
 * The answer then fixes the herd number and the days needed, simulates the cows, numbers the
 * samples of the last day, and for each entity builds records, filters them and prints them as
 * fixed-width lines. Samples must be numbered before records are built, because the records copy
 * rack and vial. No herd is kept between requests; the seed and the first day bring the same
 * milkings back.
 */
#include "demo_herd.h"

#include "platform/code_page.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace {

// --- ADED elements the demo management system knows -----------------------------------------

constexpr int kDeparture = 55025;
constexpr int kDryOff = 55034;
constexpr int kAverage7Days = 55042;
constexpr int kMilking = 55043;
constexpr int kBodyCondition = 55051;

// Element numbers as Digits reads them from a group: "00900042041" is element 900042 in its first
// eight digits, width 04 in the next two and 1 decimal in the last.
constexpr int eBirthId = 900080;
constexpr int eSerial = 900070;
constexpr int eDepartureDate = 900038;
constexpr int eDepartureKind = 50185;
constexpr int eCause1 = 50186;
constexpr int eCause2 = 50187;
constexpr int eReceiver = 50182;
constexpr int eHerd = 50011;
constexpr int eDryOffDate = 900044;
constexpr int eMilkingDate = 900054;
constexpr int eMilkingTime = 900078;
constexpr int eDuration = 900079;
constexpr int eAverage = 50178;
constexpr int eYield = 900042;
constexpr int eUnit = 900068;
constexpr int eRack = 900024;
constexpr int eVial = 900025;
constexpr int eStatus = 50151;
constexpr int eBcsDate = 50040;
constexpr int eBcsScore = 50041;

// The element whose range a search line restricts, per entity.
int DateElement(int entity)
{
    // An entity not listed gives 0, which Known reads as not kept here. A new entity needs a case
    // here and one in RecordsOf; with only this one, Answer would send its definition line and no
    // records.
    switch (entity) {
    case kDeparture: return eDepartureDate;
    case kDryOff: return eDryOffDate;
    case kAverage7Days:
    case kMilking: return eMilkingDate;
    case kBodyCondition: return eBcsDate;
    default: return 0;
    }
}

bool Known(int entity)
{
    return DateElement(entity) != 0;
}

// Header of an ADIS file: record type, version, date, time, program, its version, reserve,
// dictionary identifier.
const char* const kHeaderGroups[] = {"00000000080", "00900002080", "00900003080", "00900004060",
                                     "00900006240", "00900008080", "00900007240", "00900012080"};

// --- Random numbers ----------------------------------------------------------------------------

quint64 SplitMix(quint64 x)
{
    // The SplitMix64 step: shifts and multiplications spread each input bit over the result, so
    // neighbouring seeds such as those of cow 1 and cow 2 lead to unrelated sequences. It relies
    // on unsigned arithmetic wrapping around.
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

quint64 Mix(quint64 a, quint64 b)
{
    // `b` is mixed once before it meets `a`, so the order of the arguments matters and two equal
    // numbers do not cancel out as they would in a plain a ^ b.
    return SplitMix(a ^ SplitMix(b));
}

// The sequence depends on the seed alone. An added or removed draw changes the values drawn after
// it from the same object, and so the herd that a given seed produces.
class TRng
{
public:
    explicit TRng(quint64 seed)
        : m_state(seed)
    {}
    quint64 Next()
    {
        m_state += 0x9E3779B97F4A7C15ULL;
        return SplitMix(m_state);
    }
    // The upper 53 bits, as many as a double holds exactly, are scaled to 0 <= x < 1; 1 itself
    // never comes out.
    double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
    // Both ends are included: Range(0, 6) takes the remainder by 7 and gives 0 to 6. `hi` must not
    // be below `lo`; with hi = lo - 1 the divisor would be 0.
    int Range(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<quint64>(hi - lo + 1)); }

private:
    quint64 m_state;
};

// --- Values and fields -------------------------------------------------------------------------

struct TValue
{
    // The kind tells which of the members below counts. A default value is Missing and is sent as
    // question marks.
    enum class TKind { Missing, Text, Number, Date } kind = TKind::Missing;
    QString text;
    double number = 0;
    QDate date;

    static TValue Text(const QString& t) { return {TKind::Text, t, 0, {}}; }
    static TValue Number(double n) { return {TKind::Number, {}, n, {}}; }
    static TValue Date(const QDate& d) { return d.isValid() ? TValue{TKind::Date, {}, 0, d} : TValue{}; }
};

QString Missing(int width)
{
    return QString(width, QLatin1Char('?'));
}

QString FormatField(const TValue& value, int width, int decimals)
{
    // Each result is exactly `width` characters long, since a reader finds the next field by
    // counting. Text is padded or cut on the right.
    switch (value.kind) {
    case TValue::TKind::Missing: return Missing(width);
    case TValue::TKind::Text: return value.text.leftJustified(width, QLatin1Char(' '), true);
    case TValue::TKind::Date:
        return value.date.toString(QStringLiteral("yyyyMMdd")).leftJustified(width, QLatin1Char(' '), true);
    case TValue::TKind::Number: {
        // The decimal point is implied: 12.3 with one decimal and width 4 becomes 123, then
        // "0123". A negative number, or one with too many digits such as 123.4 in width 3, is sent
        // as missing, because a cut number would read as another value.
        const qint64 n = std::llround(value.number * std::pow(10.0, decimals));
        const QString digits = QString::number(n).rightJustified(width, QLatin1Char('0'));
        return digits.size() > width || n < 0 ? Missing(width) : digits;
    }
    }
    return Missing(width);
}

// One record: its values by element number.
using TRecord = std::vector<std::pair<int, TValue>>;

const TValue* Find(const TRecord& record, int element)
{
    // The pointer leads into the record and lasts only while the record is unchanged. nullptr
    // means that the entity lacks the element, which Matches treats differently from an element
    // whose value is Missing.
    for (const auto& [number, value] : record) {
        if (number == element)
            return &value;
    }
    return nullptr;
}

int Digits(QStringView text, bool* ok)
{
    *ok = !text.isEmpty();
    // A sign, blank or letter anywhere gives 0 with `ok` false, as does empty text, so callers
    // must look at `ok` to tell this from a real 0.
    int n = 0;
    for (QChar ch : text) {
        if (!ch.isDigit()) {
            *ok = false;
            return 0;
        }
        n = n * 10 + ch.digitValue();
    }
    return n;
}

// --- The herd ----------------------------------------------------------------------------------

struct TMilking
{
    QDate date;
    int minute = 0; // start, minutes after midnight
    int durationSeconds = 0;
    double yield = 0;
    bool incomplete = false;
    // NumberSamples fills rack and vial; while they are 0 the records carry a missing value for
    // them.
    int rack = 0; // sampled milkings only
    int vial = 0;
};

struct TCow
{
    int serial = 0;
    QString birthId;
    int unit = 1;
    double rate = 1;           // kg of milk per hour since the previous milking
    double meanInterval = 480; // minutes
    QDate departure;
    int departureKind = 0;
    int cause1 = 0;
    int cause2 = 0;
    QString receiver;
    QDate dryOff;        // dried off lately: no milkings from that day on
    QDate earlierDryOff; // dried off in the previous lactation
    QDate bcsDate;
    int bcsScore = 0; // hundredths
    std::vector<TMilking> milkings;
    QDate StopDate() const
    {
        // The earlier date ends the milkings. With neither set the result is an invalid date,
        // which SimulateHerd reads as a cow still being milked.
        if (departure.isValid() && dryOff.isValid())
            return std::min(departure, dryOff);
        return departure.isValid() ? departure : dryOff;
    }
};

// A check digit of the identity's digits (weights 1 and 2 alternating, digits of products summed).
int CheckDigit(const QString& digits)
{
    // The doubling starts at the rightmost digit. For 1234561037 the contributions from the right
    // are 5, 3, 0, 1, 3, 5, 8, 3, 4 and 1, together 33, so the check digit is 7. The last
    // remainder turns a 10 into 0.
    int sum = 0;
    bool two = true;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        int d = digits[i].digitValue() * (two ? 2 : 1);
        sum += d / 10 + d % 10;
        two = !two;
    }
    return (10 - sum % 10) % 10;
}

// The milkings of one cow from the first to the last day. The times follow one another at
// intervals of 5 to 16 hours, with 2 to 4 milkings on every day: a day that has 4 ends with its
// fourth, a day with only one takes another before midnight, and a day's first milking comes by
// 19:00 so that a second one fits.
std::vector<TMilking> MilkingsOf(const TCow& cow, quint64 seed, const QDate& first, const QDate& last)
{
    std::vector<TMilking> milkings;
    // The generator depends on the seed, the cow and the first day, but not on the last day. A cow
    // that stops early therefore has the same milkings up to then as if she had gone on, while
    // another first day gives other milkings.
    TRng rng(Mix(Mix(seed, static_cast<quint64>(cow.serial) * 7919u), static_cast<quint64>(first.toJulianDay())));
    const qint64 days = first.daysTo(last) + 1;
    // `t` counts minutes from midnight of the first day: 1520 is the second day (1520 / 1440 = 1)
    // at minute 80, or 01:20. The start by 05:00 leaves room for a second milking that day.
    qint64 t = rng.Range(0, 300);
    int countToday = 1;
    // There is no previous milking to measure from, so the first yield uses the cow's mean
    // interval.
    double interval = cow.meanInterval;
    while (t / 1440 < days) {
        TMilking m;
        m.date = first.addDays(t / 1440);
        m.minute = static_cast<int>(t % 1440);
        // A longer wait gives more milk: 1.2 kg an hour over 480 minutes is 9.6 kg, varied by up
        // to 8 percent either way. The clamp holds for complete milkings; an incomplete one is
        // reduced after it and can end below 4 kg.
        double yield = cow.rate * interval / 60.0 * (0.92 + 0.16 * rng.Unit());
        yield = std::clamp(yield, 4.0, 20.0);
        if (rng.Unit() < 0.02) {
            m.incomplete = true;
            yield *= 0.15 + 0.35 * rng.Unit();
        }
        m.yield = std::round(yield * 10) / 10;
        m.durationSeconds = 240 + static_cast<int>(m.yield * 25) + rng.Range(0, 120);
        milkings.push_back(m);

        const int tm = m.minute;
        const double desired = cow.meanInterval * (0.7 + 0.6 * rng.Unit());
        // Intervals allowed: the same day (up to the fourth milking), or the next day (from the
        // second milking of this one on, by 18:59 there).
        double best = -1;
        // The allowed interval nearest to the desired one wins, and the same day wins a tie. At
        // 17:00 with two milkings done and 500 minutes desired, the same day offers 300 to 419 and
        // misses by 81, while the next day offers 420 to 960 and fits exactly, so the cow comes at
        // 01:20.
        double bestDistance = 1e9;
        const auto consider = [&](int lo, int hi) {
            if (lo > hi)
                return;
            const double x = std::clamp(desired, static_cast<double>(lo), static_cast<double>(hi));
            if (std::fabs(x - desired) < bestDistance) {
                bestDistance = std::fabs(x - desired);
                best = x;
            }
        };
        // 1139 is 1439 - 300: after 18:59 no milking at least five hours later fits into the same
        // day.
        if (countToday < 4 && tm <= 1139)
            consider(300, std::min(960, 1439 - tm));
        // 480 is 1440 - 960: before 08:00 the next midnight is more than 16 hours away. 2579 is
        // 1440 + 1139, the next day's 18:59, which keeps the same-day branch open for that day's
        // second milking.
        if (countToday >= 2 && tm >= 480)
            consider(std::max(300, 1440 - tm), std::min(960, 2579 - tm));
        const int x = best < 0 ? std::max(300, 1440 - tm) : static_cast<int>(std::lround(best));
        const qint64 next = t + x;
        // The count starts again at 1 when the next milking falls on another day. No day is
        // skipped, because the allowed intervals end at 960 minutes.
        countToday = next / 1440 == t / 1440 ? countToday + 1 : 1;
        t = next;
        interval = x;
    }
    return milkings;
}

// An open end leaves its date invalid; `valid` says only that the request has a date criterion for
// the entity.
struct TBounds
{
    QDate from;
    QDate to;
    bool valid = false;
};

QDate ParseDate(const QString& text)
{
    return QDate::fromString(text.trimmed(), QStringLiteral("yyyyMMdd"));
}

// The range of the entity's date criterion.
TBounds DateBounds(const TDemoEntityRequest* entity)
{
    TBounds bounds;
    if (!entity)
        return bounds;
    for (const TDemoCriterion& c : entity->criteria) {
        // When the date criterion is repeated the last one counts here, whereas Matches applies
        // them all.
        if (c.element == DateElement(entity->entity)) {
            bounds.from = ParseDate(c.lower);
            bounds.to = ParseDate(c.upper);
            bounds.valid = true;
        }
    }
    return bounds;
}

bool Matches(const TRecord& record, const QList<TDemoCriterion>& criteria, const QString& herd)
{
    // A record must meet all the criteria. Values are compared as text after formatting to the
    // criterion's own width and decimals; with bounds padded the same way, text order is number
    // order, so "0123" lies between "0100" and "0200". Dates as yyyyMMdd sort correctly too.
    for (const TDemoCriterion& c : criteria) {
        const bool lowOpen = c.lower.trimmed().isEmpty();
        const bool highOpen = c.upper.trimmed().isEmpty();
        if (lowOpen && highOpen)
            continue;
        // The records do not carry the herd, so this criterion is tested against the number of the
        // whole herd.
        TValue herdValue = TValue::Text(herd);
        const TValue* value = c.element == eHerd ? &herdValue : Find(record, c.element);
        if (!value)
            continue; // a criterion on an element this entity does not have restricts nothing
        const QString field = FormatField(*value, c.width, c.decimals);
        // A missing value cannot lie in a range, so the record is left out once either bound is
        // given.
        if (field.contains(QLatin1Char('?')))
            return false;
        if ((!lowOpen && field < c.lower) || (!highOpen && field > c.upper))
            return false;
    }
    return true;
}

QString TimeText(int minute, int seconds = 0)
{
    // Durations pass 0 minutes and their seconds: 610 seconds give "001010". Hours start again at
    // 00 after 24.
    const int total = minute * 60 + seconds;
    return QStringLiteral("%1%2%3")
        .arg(total / 3600 % 24, 2, 10, QLatin1Char('0'))
        .arg(total / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(total % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

// --- Configuration ------------------------------------------------------------------------------

bool TDemoHerdConfig::Set(const QString& key, const QString& value, QString* error)
{
    // A refused value leaves the configuration unchanged. The number is parsed before the key is
    // looked at, but an unknown key is reported as such even when its value is no number. `error`
    // must point to a string.
    bool ok = false;
    const qlonglong n = value.trimmed().toLongLong(&ok);
    const QString k = key.trimmed().toLower();
    const auto bad = [&](const char* range) {
        *error = QStringLiteral("%1: '%2' is not a number %3").arg(k, value.trimmed(), QLatin1String(range));
        return false;
    };
    if (k == QLatin1String("cows")) {
        // Up to 9999 cows the animal numbers that SimulateHerd derives stay distinct within their
        // four digits.
        if (!ok || n < 1 || n > 9999)
            return bad("from 1 to 9999");
        cows = static_cast<int>(n);
    } else if (k == QLatin1String("units")) {
        // At least 1, since SimulateHerd takes a remainder by the number of units.
        if (!ok || n < 1 || n > 99)
            return bad("from 1 to 99");
        units = static_cast<int>(n);
    } else if (k == QLatin1String("seed")) {
        if (!ok || n < 0)
            return bad("of 0 or more");
        seed = static_cast<quint64>(n);
    } else if (k == QLatin1String("herd")) {
        // 0 is allowed and means that the herd number is taken from the request, see HerdNumberOf.
        if (!ok || n < 0 || n > 999999)
            return bad("from 0 to 999999");
        herdNumber = static_cast<int>(n);
    } else {
        *error = QStringLiteral("unknown key '%1'").arg(k);
        return false;
    }
    return true;
}

bool TDemoHerdConfig::ReadFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // Reading stops at the first bad line, and the values from the lines before it stay set.
    // Section headings in brackets are skipped like comments.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';'))
            || line.startsWith(QLatin1Char('[')))
            continue;
        // The line is split at its first '='; Set trims both parts, so "cows = 80" works.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        QString reason;
        if (eq < 0)
            reason = QStringLiteral("no '=' in the line");
        if (eq < 0 || !Set(line.left(eq), line.mid(eq + 1), &reason)) {
            *error = QStringLiteral("%1 line %2: %3").arg(path).arg(i + 1).arg(reason);
            return false;
        }
    }
    return true;
}

bool TDemoHerdConfig::ReadEnvironment(QString* error)
{
    const std::pair<const char*, const char*> variables[] = {{"DRAVIK_DEMO_COWS", "cows"},
                                                             {"DRAVIK_DEMO_UNITS", "units"},
                                                             {"DRAVIK_DEMO_SEED", "seed"},
                                                             {"DRAVIK_DEMO_HERD", "herd"}};
    for (const auto& [variable, key] : variables) {
        // An unset variable keeps the present value, but one that is set and empty reaches Set and
        // is an error. A value taken here replaces one read earlier.
        if (!qEnvironmentVariableIsSet(variable))
            continue;
        QString reason;
        if (!Set(QLatin1String(key), qEnvironmentVariable(variable), &reason)) {
            *error = QLatin1String(variable) + QStringLiteral(": ") + reason;
            return false;
        }
    }
    return true;
}

// --- Request ------------------------------------------------------------------------------------

TDemoEntityRequest* TDemoRequest::Entity(int entity)
{
    for (TDemoEntityRequest& e : entities) {
        if (e.entity == entity)
            return &e;
    }
    return nullptr;
}

const TDemoEntityRequest* TDemoRequest::Entity(int entity) const
{
    return const_cast<TDemoRequest*>(this)->Entity(entity);
}

bool TDemoRequest::Parse(const QStringList& lines, TDemoRequest* request, QString* error)
{
    *request = TDemoRequest();
    // A line starts with a two-letter code and, except for ON, a six-digit entity. Lines that are
    // too short or have something else there are skipped, so a missing DH header is the only
    // reason for failure.
    QStringList headerGroups;
    QString headerValues;
    bool header = false;
    for (const QString& line : lines) {
        const QStringView code = QStringView(line).left(2);
        if (code == u"ON") {
            request->answerPath = line.mid(2).trimmed();
            continue;
        }
        bool ok = false;
        const int entity = line.size() >= 8 ? Digits(QStringView(line).mid(2, 6), &ok) : 0;
        if (!ok)
            continue;
        if (code == u"DH" && entity == 990001) {
            header = true;
            for (qsizetype at = 8; at + 11 <= line.size(); at += 11)
                headerGroups << line.mid(at, 11);
        } else if (code == u"VH" && entity == 990001) {
            headerValues = line;
        } else if (code == u"SN" || code == u"RN") {
            // The SN and RN lines of one entity meet in one entry, whichever comes first. The
            // pointer leads into the list and is used only until the next line, before another
            // append can move the entries.
            TDemoEntityRequest* e = request->Entity(entity);
            if (!e) {
                request->entities.append(TDemoEntityRequest{});
                e = &request->entities.last();
                e->entity = entity;
            }
            if (code == u"RN") {
                // Only an entity with an RN line is answered; one with SN alone still lends its
                // dates to DaysOf. A further RN line replaces the groups, while the criteria of
                // several SN lines add up.
                e->answered = true;
                e->groups.clear();
                for (qsizetype at = 8; at + 11 <= line.size(); at += 11)
                    e->groups << line.mid(at, 11);
                continue;
            }
            // Criteria: a group, then the lower and the upper bound, each as wide as the group.
            qsizetype at = 8;
            // A criterion with an 8-character date takes 11 + 8 + 8 = 27 characters, so the next
            // one starts at 8 + 27 = 35.
            while (at + 11 <= line.size()) {
                TDemoCriterion c;
                c.group = line.mid(at, 11);
                bool widthOk = false;
                bool numberOk = false;
                c.element = Digits(QStringView(c.group).left(8), &numberOk);
                c.width = Digits(QStringView(c.group).mid(8, 2), &widthOk);
                c.decimals = c.group[10].isDigit() ? c.group[10].digitValue() : 0;
                // A damaged or cut-off criterion ends the line, because the start of the next one
                // is then unknown. The criteria before it are kept.
                if (!numberOk || !widthOk || at + 11 + 2 * c.width > line.size())
                    break;
                c.lower = line.mid(at + 11, c.width);
                c.upper = line.mid(at + 11 + c.width, c.width);
                e->criteria << c;
                at += 11 + 2 * c.width;
            }
        }
    }
    if (!header) {
        *error = QStringLiteral("the request has no header (DH990001)");
        return false;
    }
    // The request's creation date and time, located through its header definition.
    int position = 8;
    // The values follow one another without separators, so each width moves the position on, even
    // for groups that are not used. With the layout of kHeaderGroups the date starts at 8 + 8 + 8
    // = 24 and the time at 32. Without a VH line both stay invalid and Answer falls back on its
    // defaults.
    for (const QString& group : headerGroups) {
        bool ok = false;
        const int width = Digits(QStringView(group).mid(8, 2), &ok);
        if (!ok)
            break;
        const QString value = headerValues.mid(position, width);
        if (group == QLatin1String("00900003080"))
            request->created = ParseDate(value);
        else if (group == QLatin1String("00900004060"))
            request->createdTime = QTime::fromString(value, QStringLiteral("HHmmss"));
        position += width;
    }
    return true;
}

// --- Answer -------------------------------------------------------------------------------------

// --- The herd simulation -------------------------------------------------------------------------

namespace {

// The days the herd is simulated for, from the request.
struct TDays
{
    QDate reference;    // the last day of the milkings asked for (the test date)
    QDate bcsReference; // the last day of the body-condition scores asked for
    QDate firstDay;     // the first day whose milkings are needed
    bool milkingsWanted = false;
};

// The herd: the one configured, else the one the herd filter asks for.
int HerdNumberOf(const TDemoHerdConfig& config, const TDemoRequest& request)
{
    int herdNumber = config.herdNumber;
    for (const TDemoEntityRequest& e : request.entities) {
        for (const TDemoCriterion& c : e.criteria) {
            bool ok = false;
            // The first two characters are skipped, so "SE004711" gives 4711. The first usable
            // number other than 0 wins, and a configured number is never replaced.
            const int asked = Digits(QStringView(c.lower).mid(2).trimmed(), &ok);
            if (herdNumber == 0 && c.element == eHerd && ok)
                herdNumber = asked;
        }
    }
    return herdNumber <= 0 ? 123456 : herdNumber;
}

TDays DaysOf(const TDemoRequest& request, const QDate& created)
{
    TDays days;
    // The day the herd's events are counted back from: the last day of the milkings asked for
    // (the test date), else the latest day of any date range, else today.
    const TBounds milkingBounds = DateBounds(request.Entity(kMilking));
    const TBounds averageBounds = DateBounds(request.Entity(kAverage7Days));
    QDate reference = milkingBounds.to.isValid() ? milkingBounds.to : averageBounds.to;
    if (!reference.isValid()) {
        for (const TDemoEntityRequest& e : request.entities) {
            const TBounds b = DateBounds(&e);
            // Body-condition ranges are left out: they do not follow the test date and would shift
            // the departures and dry-offs away from it.
            if (b.to.isValid() && e.entity != kBodyCondition && (!reference.isValid() || b.to > reference))
                reference = b.to;
        }
    }
    if (!reference.isValid())
        reference = created;
    days.reference = reference;
    // Body-condition scores are asked for up to yesterday, whatever the test date.
    const TBounds bcsBounds = DateBounds(request.Entity(kBodyCondition));
    days.bcsReference = bcsBounds.to.isValid() ? bcsBounds.to : reference;

    // The days whose milkings are needed: those asked for, and six before them for the 7-day
    // averages; never more than 400 days.
    QDate firstDay = reference;
    for (const TBounds& b : {milkingBounds, averageBounds}) {
        if (b.valid && b.from.isValid() && b.from < firstDay)
            firstDay = b.from;
    }
    // The six days come off after the limit, so the earliest possible day is 406 days before the
    // reference. For milkings from 2024-03-01 to 2024-03-15 the simulation starts on 2024-02-24,
    // which gives March 1 a full seven days for its average.
    days.firstDay = std::max(firstDay, reference.addDays(-400)).addDays(-6);
    days.milkingsWanted = milkingBounds.valid || averageBounds.valid;
    return days;
}

// The cows of the herd with their events and milkings.
std::vector<TCow> SimulateHerd(const TDemoHerdConfig& config, int herdNumber, const TDays& days)
{
    // Which cows left the herd lately, which were dried off lately and which had their body
    // condition scored: a few of each, at least one, chosen by the seed.
    std::vector<int> order(static_cast<std::size_t>(config.cows));
    for (int i = 0; i < config.cows; ++i)
        order[static_cast<std::size_t>(i)] = i;
    TRng shuffle(Mix(config.seed, 0xC0FFEEu));
    // A Fisher-Yates shuffle: each place from the end gets a cow from those not yet placed. Its
    // own generator keeps it apart from the draws of the single cows.
    for (std::size_t i = order.size(); i > 1; --i)
        std::swap(order[i - 1], order[static_cast<std::size_t>(shuffle.Next() % i)]);
    // With 100 cows this gives 3 departures, 6 dry-offs and, further down, 20 scored cows. The
    // dry-offs are limited to the cows that remain, so a herd of one has a departure and no
    // dry-off.
    const auto share = [&](double part) { return std::max(1, static_cast<int>(std::lround(config.cows * part))); };
    const int departures = share(0.03);
    const int dryOffs = std::min(share(0.06), std::max(0, config.cows - departures));
    std::vector<int> fate(static_cast<std::size_t>(config.cows), 0); // 1 departed, 2 dried off lately
    // The front of the shuffled order departs and the next places dry off, so no cow gets both
    // fates.
    for (int k = 0; k < config.cows; ++k)
        fate[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])] = k < departures ? 1
            : k < departures + dryOffs                                                      ? 2
                                                                                            : 0;
    // The scored cows are spread over the herd by the same shuffle, from its end.
    std::vector<bool> scored(static_cast<std::size_t>(config.cows), false);
    // Counting from the other end keeps the scored cows apart from those with a fate, except in
    // herds of one or two cows, where they must overlap.
    for (int k = 0; k < std::min(share(0.2), config.cows); ++k)
        scored[static_cast<std::size_t>(order[order.size() - 1 - static_cast<std::size_t>(k)])] = true;

    std::vector<TCow> cows(static_cast<std::size_t>(config.cows));
    static const int kDepartureKinds[] = {1, 32, 46, 51, 52, 53, 54};
    for (int i = 0; i < config.cows; ++i) {
        TCow& cow = cows[static_cast<std::size_t>(i)];
        // Each cow has a generator of her own, so a different number of draws for one cow leaves
        // the others as they were.
        TRng rng(Mix(config.seed, static_cast<quint64>(i + 1)));
        cow.serial = i + 1;
        // Units are dealt out in turn: with 3 units, cows 1 to 4 get units 1, 2, 3 and 1.
        cow.unit = 1 + i % config.units;
        // Cow 1 gets 1000 + 37 = 1037 and, in herd 123456, the identity "SE-123456-1037-7". The
        // step 37 shares no factor with 10000, so numbers do not repeat within the permitted herd
        // size.
        const int individual = (1000 + cow.serial * 37) % 10000;
        const QString digits =
            QStringLiteral("%1%2").arg(herdNumber, 6, 10, QLatin1Char('0')).arg(individual, 4, 10, QLatin1Char('0'));
        cow.birthId = QStringLiteral("SE-%1-%2-%3")
                          .arg(herdNumber, 6, 10, QLatin1Char('0'))
                          .arg(individual, 4, 10, QLatin1Char('0'))
                          .arg(CheckDigit(digits));
        // This gives 0.85 to 1.6 kg an hour and 2.2 to 3.6 milkings a day, which is a mean
        // interval of 400 to about 655 minutes.
        cow.rate = 0.85 + 0.75 * rng.Unit();
        cow.meanInterval = 1440.0 / (2.2 + 1.4 * rng.Unit());
        // At least one day back, so a cow with a fate is never milked on the reference day and
        // gets no sample. It is drawn for each cow, also when it is not used.
        const int daysAgo = rng.Range(1, 45);
        if (fate[static_cast<std::size_t>(i)] == 1) {
            cow.departure = days.reference.addDays(-daysAgo);
            // The range must match the seven entries of kDepartureKinds. Only kinds 1 and 32 get a
            // receiver; the others send it as missing.
            cow.departureKind = kDepartureKinds[rng.Range(0, 6)];
            cow.cause1 = rng.Range(1, 9) * 10 + rng.Range(0, 9);
            if (cow.departureKind == 1 || cow.departureKind == 32)
                cow.receiver = QStringLiteral("SE%1").arg(rng.Range(100000, 999999));
        } else if (fate[static_cast<std::size_t>(i)] == 2) {
            cow.dryOff = days.reference.addDays(-daysAgo);
        }
        if (rng.Unit() < 0.5)
            cow.earlierDryOff = days.reference.addDays(-rng.Range(300, 360));
        if (scored[static_cast<std::size_t>(i)]) {
            cow.bcsDate = days.bcsReference.addDays(-rng.Range(0, 13));
            // Scores run from 200 to 450 in steps of 25 and are sent as 2.00 to 4.50.
            cow.bcsScore = 200 + 25 * rng.Range(0, 10);
        }
        if (days.milkingsWanted) {
            const QDate stop = cow.StopDate();
            // The day before the stop is the last one with milkings: a departure on March 10 ends
            // them on March 9. If that lies before the first day needed, the cow has none.
            const QDate lastDay = stop.isValid() ? std::min(days.reference, stop.addDays(-1)) : days.reference;
            if (lastDay >= days.firstDay)
                cow.milkings = MilkingsOf(cow, config.seed, days.firstDay, lastDay);
        }
    }
    return cows;
}

// --- The sample numbering ---------------------------------------------------------------------------

// The samples of the last day: every cow's first complete milking, numbered per unit in the order
// the cows came, 60 vials to a rack.
void NumberSamples(std::vector<TCow>& cows, const QDate& reference)
{
    // The pointers lead into the cows' own milkings, so neither vector may grow or shrink until
    // the numbering is done.
    std::map<int, std::vector<TMilking*>> samples;
    for (TCow& cow : cows) {
        for (TMilking& m : cow.milkings) {
            // An incomplete milking is passed over for the next one of that day. A cow whose
            // milkings that day are all incomplete gets no sample.
            if (m.date == reference && !m.incomplete) {
                samples[cow.unit].push_back(&m);
                break;
            }
        }
    }
    for (auto& [unit, list] : samples) {
        // Cows milked in the same minute keep their serial order, so the numbering is repeatable.
        std::stable_sort(list.begin(), list.end(),
                         [](const TMilking* a, const TMilking* b) { return a->minute < b->minute; });
        for (std::size_t v = 0; v < list.size(); ++v) {
            // Vial numbers run on across the racks: the 60th sample is vial 60 in rack 1, the 61st
            // is vial 61 in rack 2. Each unit starts again at 1.
            list[v]->vial = static_cast<int>(v) + 1;
            list[v]->rack = static_cast<int>(v) / 60 + 1;
        }
    }
}

// --- The records of an entity -------------------------------------------------------------------------

// The 7-day averages of a cow: the average daily yield of the last 7 days, on every day the cow
// was milked.
std::vector<TRecord> AveragesOf(const TCow& cow, const TRecord& base)
{
    std::vector<TRecord> records;
    std::map<QDate, double> daily;
    std::map<QDate, const TMilking*> lastOfDay;
    const TMilking* sampled = nullptr;
    for (const TMilking& m : cow.milkings) {
        // Incomplete milkings count towards the day as well. The milkings are in order of time, so
        // the last assignment below leaves the day's latest one.
        daily[m.date] += m.yield;
        lastOfDay[m.date] = &m;
        if (m.vial > 0)
            sampled = &m;
    }
    for (const auto& day : daily) {
        const QDate& date = day.first;
        double sum = 0;
        int n = 0;
        // The window holds the date and the six days before it, and the sum is divided by the days
        // found. Daily yields of 30 and 33 kg on the first two days give 31.5 on the second. The
        // extra days at the start get records too, which Matches drops when the request gives a
        // first date.
        for (auto it = daily.lower_bound(date.addDays(-6)); it != daily.end() && it->first <= date; ++it) {
            sum += it->second;
            ++n;
        }
        // On the day of the sample the record names the sampled milking, so that its time, rack
        // and vial belong together; on other days it names the last one.
        const TMilking* m = sampled && sampled->date == date ? sampled : lastOfDay[date];
        TRecord r = base;
        r.push_back({eMilkingDate, TValue::Date(date)});
        r.push_back({eMilkingTime, TValue::Text(TimeText(m->minute))});
        r.push_back({eAverage, TValue::Number(std::round(sum / n * 10) / 10)});
        r.push_back({eUnit, TValue::Number(cow.unit)});
        r.push_back({eRack, m->rack > 0 ? TValue::Number(m->rack) : TValue()});
        r.push_back({eVial, m->vial > 0 ? TValue::Number(m->vial) : TValue()});
        records.push_back(std::move(r));
    }
    return records;
}

// The records of one cow for an entity, in the order they are sent.
std::vector<TRecord> RecordsOf(int entity, const TCow& cow)
{
    // A record holds all the elements known for its entity, whatever was asked for. Matches can
    // then test elements that are not sent, and ValueLine picks those that are.
    const TRecord base{{eBirthId, TValue::Text(cow.birthId)}, {eSerial, TValue::Number(cow.serial)}};
    std::vector<TRecord> records;
    switch (entity) {
    case kDeparture:
        if (cow.departure.isValid()) {
            TRecord r = base;
            r.push_back({eDepartureDate, TValue::Date(cow.departure)});
            r.push_back({eDepartureKind, TValue::Number(cow.departureKind)});
            r.push_back({eCause1, TValue::Number(cow.cause1)});
            r.push_back({eCause2, TValue::Number(cow.cause2)});
            r.push_back({eReceiver, cow.receiver.isEmpty() ? TValue() : TValue::Text(cow.receiver)});
            records.push_back(std::move(r));
        }
        break;
    case kDryOff:
        // The earlier dry-off lies at least 300 days back and the recent one at most 45, so this
        // order is chronological. An unset date gives no record.
        for (const QDate& date : {cow.earlierDryOff, cow.dryOff}) {
            if (date.isValid()) {
                TRecord r = base;
                r.push_back({eDryOffDate, TValue::Date(date)});
                records.push_back(std::move(r));
            }
        }
        break;
    case kBodyCondition:
        if (cow.bcsDate.isValid()) {
            TRecord r = base;
            r.push_back({eBcsDate, TValue::Date(cow.bcsDate)});
            r.push_back({eBcsScore, TValue::Number(cow.bcsScore / 100.0)});
            records.push_back(std::move(r));
        }
        break;
    case kMilking:
        for (const TMilking& m : cow.milkings) {
            TRecord r = base;
            r.push_back({eMilkingDate, TValue::Date(m.date)});
            r.push_back({eMilkingTime, TValue::Text(TimeText(m.minute))});
            r.push_back({eDuration, TValue::Text(TimeText(0, m.durationSeconds))});
            r.push_back({eYield, TValue::Number(m.yield)});
            r.push_back({eUnit, TValue::Number(cow.unit)});
            r.push_back({eRack, m.rack > 0 ? TValue::Number(m.rack) : TValue()});
            r.push_back({eVial, m.vial > 0 ? TValue::Number(m.vial) : TValue()});
            r.push_back({eStatus, TValue::Number(m.incomplete ? 1 : 0)});
            records.push_back(std::move(r));
        }
        break;
    case kAverage7Days: return AveragesOf(cow, base);
    default: break;
    }
    return records;
}

// --- The formatting ------------------------------------------------------------------------------------

struct TGroup
{
    int element;
    int width;
    int decimals;
};

QStringList HeaderLines(const QDate& created, const QTime& createdTime)
{
    // The values must follow kHeaderGroups in order and width: 8, 8, 8, 6, 24, 8, 24 and 8
    // characters. A change in only one of the two shifts the fields after it for the reader.
    QString definition = QStringLiteral("DH990001");
    for (const char* group : kHeaderGroups)
        definition += QLatin1String(group);
    return {definition,
            QStringLiteral("VH990001") + FormatField(TValue::Text(QStringLiteral("DD")), 8, 0)
                + FormatField(TValue::Text(QStringLiteral("2000")), 8, 0) + created.toString(QStringLiteral("yyyyMMdd"))
                + createdTime.toString(QStringLiteral("HHmmss"))
                + FormatField(TValue::Text(QStringLiteral("Dravik demo link")), 24, 0)
                + FormatField(TValue::Text(QStringLiteral("1.0.0.0")), 8, 0) + QString(24, QLatin1Char(' '))
                + FormatField(TValue::Text(QStringLiteral("ZUNPM22")), 8, 0)};
}

// The usable groups of the request line (the others are left out) and the definition line of them.
std::vector<TGroup> GroupsOf(const TDemoEntityRequest& e, QString* definition)
{
    std::vector<TGroup> groups;
    *definition = QStringLiteral("DN%1").arg(e.entity, 6, 10, QLatin1Char('0'));
    for (const QString& g : e.groups) {
        bool okNumber = false;
        bool okWidth = false;
        // Parse stores only groups of 11 characters, so the access to the last one stays in range.
        // A group enters the list and the definition together, which keeps the value lines in step
        // with it.
        const int element = Digits(QStringView(g).left(8), &okNumber);
        const int width = Digits(QStringView(g).mid(8, 2), &okWidth);
        if (!okNumber || !okWidth)
            continue;
        groups.push_back({element, width, g[10].isDigit() ? g[10].digitValue() : 0});
        *definition += g;
    }
    return groups;
}

QString ValueLine(int entity, const std::vector<TGroup>& groups, const TRecord& record)
{
    QString line = QStringLiteral("VN%1").arg(entity, 6, 10, QLatin1Char('0'));
    for (const TGroup& g : groups) {
        const TValue* value = Find(record, g.element);
        // An element this entity does not have still takes up its width in question marks, so the
        // fields after it stay in place.
        line += value ? FormatField(*value, g.width, g.decimals) : Missing(g.width);
    }
    return line;
}

} // namespace

// --- The answer ---------------------------------------------------------------------------------------

TDemoHerd::TDemoHerd(const TDemoHerdConfig& config)
    : m_config(config)
{}

QStringList TDemoHerd::Answer(const TDemoRequest& request, QStringList* log) const
{
    // A request without a creation date or time is answered as of today and 12:00; the date can
    // also become the reference day in DaysOf.
    const QDate created = request.created.isValid() ? request.created : QDate::currentDate();
    const QTime createdTime = request.createdTime.isValid() ? request.createdTime : QTime(12, 0);
    const int herdNumber = HerdNumberOf(m_config, request);
    const QString herd = QStringLiteral("SE%1").arg(herdNumber, 6, 10, QLatin1Char('0'));
    const TDays days = DaysOf(request, created);
    std::vector<TCow> cows = SimulateHerd(m_config, herdNumber, days);
    // Comes after the simulation, which supplies the milkings, and before the loop below, where
    // the records copy rack and vial.
    NumberSamples(cows, days.reference);

    QStringList lines = HeaderLines(created, createdTime);
    if (log)
        *log << QStringLiteral("Herd %1: %2 cows, %3 milking units").arg(herd).arg(m_config.cows).arg(m_config.units);
    for (const TDemoEntityRequest& e : request.entities) {
        if (!e.answered)
            continue;
        // An unknown entity does not even get a definition line, whereas a known one without
        // matching records gets its definition and nothing else.
        if (!Known(e.entity)) {
            if (log)
                *log << QStringLiteral("%1: not kept by this management system, nothing sent")
                            .arg(e.entity, 6, 10, QLatin1Char('0'));
            continue;
        }
        QString definition;
        const std::vector<TGroup> groups = GroupsOf(e, &definition);
        lines << definition;
        int count = 0;
        for (const TCow& cow : cows) {
            for (const TRecord& record : RecordsOf(e.entity, cow)) {
                // The filter works on the full record and before formatting, so a criterion may
                // concern an element that no group asks for.
                if (!Matches(record, e.criteria, herd))
                    continue;
                lines << ValueLine(e.entity, groups, record);
                ++count;
            }
        }
        if (log)
            *log << QStringLiteral("%1: %2 records").arg(e.entity, 6, 10, QLatin1Char('0')).arg(count);
    }
    lines << QStringLiteral("ZN");
    return lines;
}

// --- Files --------------------------------------------------------------------------------------

bool WriteDemoLines(const QString& path, const QStringList& lines, QString* error)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += TCodePage::FromUnicode(line) + QByteArrayLiteral("\r\n");
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and puts it in place at commit, so a failure at any
    // step leaves an existing file at the path as it was and a reader never meets half an answer.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

bool ReadDemoLines(const QString& path, QStringList* lines, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    const QString text = TCodePage::ToUnicode(file.readAll());
    // The list is cleared only after the file could be opened, so a failed call leaves it alone.
    lines->clear();
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        // CR LF, a single CR and a single LF each end one line, and blank lines are kept:
        // "a\r\n\nb" gives "a", "" and "b".
        if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n')) {
            lines->append(text.mid(start, i - start));
            if (ch == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    // A last line without an ending is still taken, while an ending at the very end of the file
    // adds no empty line.
    if (start < text.size())
        lines->append(text.mid(start));
    return true;
}
