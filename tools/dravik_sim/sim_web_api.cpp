/*
 * Answers the requests of a small JSON web API from the cows in kDemoHerd. Handle takes a request
 * through its path, token, herd and dates in that order, and the first check that fails decides
 * the status. A client has to go through Authenticate first, since that puts into m_tokens the
 * token Handle looks for. Records then walks the herd and builds the JSON, with days counted back
 * from m_today and milking values computed from cow number, day and milking rather than drawn at
 * random, so repeated requests agree.
 */
#include "sim_web_api.h"

#include "sim_demo_herd.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTime>
#include <QUuid>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The last group is the final digit of herd plus cow: herd 123456 and cow 7 give
// "SE-123456-0007-3".
QString AnimalId(int herd, int cow)
{
    return u"SE-%1-%2-%3"_s.arg(herd, 6, 10, QLatin1Char('0')).arg(cow, 4, 10, QLatin1Char('0')).arg((herd + cow) % 10);
}

// With milliseconds the text ends in "Z"; without them it carries no zone at all.
QString DateTimeText(const QDate& day, const QTime& time, bool withMilliseconds)
{
    const QString text = day.toString(u"yyyy-MM-dd"_s) + u'T' + time.toString(u"HH:mm:ss"_s);
    return withMilliseconds ? text + u'.' + time.toString(u"zzz"_s) + u'Z' : text;
}

// Both ends count, so a range of one day works; a start after the end matches nothing.
bool Within(const QDate& day, const QDate& start, const QDate& end)
{
    return day >= start && day <= end;
}

// Three milkings a day of a cow: the start times, a few minutes apart from cow to cow.
QTime MilkingStart(int cow, int milking)
{
    // The index must be 0 to 2. Cow 9 at milking 2 starts at 21:09:57.333: (63 + 6) % 60 minutes,
    // 117 % 60 seconds, 333 milliseconds.
    const int hours[] = {5, 13, 21};
    return QTime(hours[milking], (cow * 7 + milking * 3) % 60, (cow * 13) % 60, (cow * 37) % 1000);
}

// The position of a cow's vial in its unit's rack: the cows of a unit sampled in serial order.
int BottlePosition(int cow)
{
    // Counts the milked cows of the same parity up to and including this one, so positions start
    // at 1 and do not depend on the order of the herd table. The parity must match the one that
    // chooses milkingBoxNumber in Milking.
    int position = 0;
    for (const TDemoCow& c : kDemoHerd) {
        if (c.milked && c.cow % 2 == cow % 2 && c.cow <= cow)
            ++position;
    }
    return position;
}

QJsonObject Milking(int herd, const TDemoCow& c, const QDate& day, int milking, bool sampled)
{
    const QTime start = MilkingStart(c.cow, milking);
    // Lasts 6 to 9 minutes and 17 seconds, by cow number. QTime wraps at midnight, so an end
    // before the start is the sign that the day has changed.
    const QTime end = start.addSecs(60 * (6 + c.cow % 4) + 17);
    QJsonObject m;
    m[u"animalId"_s] = AnimalId(herd, c.cow);
    m[u"serialNumberInHerd"_s] = c.cow;
    m[u"milkingStartTime"_s] = DateTimeText(day, start, true);
    // A milking that runs past midnight ends on the next day.
    m[u"milkingEndTime"_s] = DateTimeText(end < start ? day.addDays(1) : day, end, true);
    m[u"milkingBoxNumber"_s] = 1 + c.cow % 2;
    // A milking without a sample keeps both vial members, with null as their value.
    m[u"rackNumber"_s] = sampled ? QJsonValue(1) : QJsonValue(QJsonValue::Null);
    m[u"bottlePosition"_s] = sampled ? QJsonValue(BottlePosition(c.cow)) : QJsonValue(QJsonValue::Null);
    // Cow 9's robot does not report whether a milking was complete.
    if (c.cow == 9)
        m[u"milkingSuccess"_s] = QJsonValue(QJsonValue::Null);
    else
        m[u"milkingSuccess"_s] = (c.cow + day.day() + milking) % 13 != 0;
    // Runs from 7.5 to 11.5 in steps of 0.5: cow 9 on the 14th at milking 1 gives 106 % 9 = 7,
    // hence 11.0.
    m[u"milkingMilkWeight"_s] = 7.5 + ((c.cow * 7 + day.day() * 3 + milking) % 9) * 0.5;
    return m;
}

// The same instant in the other ISO 8601 shapes a web service may write: with an offset, or with
// seven fraction digits.
QJsonObject OtherTimeShapes(QJsonObject m, int cow)
{
    // Relies on the form Milking writes, with three fraction digits and a "Z". The first 19
    // characters reach to the seconds, so cow 2 loses its fraction; four zeros turn ".111" into
    // ".1110000" for the other cow.
    for (const QString& member : {u"milkingStartTime"_s, u"milkingEndTime"_s}) {
        const QString text = m[member].toString().chopped(1); // without the "Z"
        m[member] = cow == 2 ? QString(text.left(19) + u"+01:00"_s) : QString(text + u"0000"_s);
    }
    return m;
}

// Eight records that cannot be read, made from a good one.
QJsonArray MalformedRecords(const QJsonObject& good)
{
    // Each call changes one member of a fresh copy, so a record has a single reason to be refused.
    const auto with = [&good](const QString& member, const QJsonValue& value) {
        QJsonObject m = good;
        m[member] = value;
        return QJsonValue(m);
    };
    return QJsonArray{
        with(u"serialNumberInHerd"_s, u"12.0"_s), QJsonValue(QJsonValue::Null),
        with(u"serialNumberInHerd"_s, u""_s),     with(u"serialNumberInHerd"_s, 1e12),
        with(u"milkingMilkWeight"_s, u"12,5"_s),  with(u"milkingStartTime"_s, u"2024-02-30T05:00:00"_s),
        with(u"milkingStartTime"_s, 20240314),    with(u"milkingBoxNumber"_s, QJsonObject{{u"number"_s, 1}})};
}

} // namespace

// The day is fixed for the life of the object, so the herd's dates stay put when the simulator
// runs past midnight.
TSimWebApi::TSimWebApi(QHash<QString, QString> users, QSet<int> herds, const QDate& today)
    : m_users(std::move(users))
    , m_herds(std::move(herds))
    , m_today(today)
{}

TSimWebApi::TReply TSimWebApi::Handle(const QByteArray& method, const QString& path,
                                      const QHash<QString, QString>& query, const QString& token,
                                      const QByteArray& body)
{
    const TReply notFound{404, "Not Found", "text/plain; charset=utf-8"};
    const QString prefix = u"/webapi/v1/"_s;
    if (!path.startsWith(prefix))
        return notFound;
    const QStringList parts = path.mid(prefix.size()).split(u'/');
    if (parts == QStringList{u"Authenticate"_s})
        return method == "POST" ? Authenticate(body) : notFound;
    static const QStringList kinds{u"Departure"_s, u"DryOff"_s, u"Milking"_s};
    bool isHerd = false;
    // value(1) gives an empty string when the path has no second part, which fails the conversion
    // and ends in the 404 below.
    const int herd = parts.value(1).toInt(&isHerd);
    if (method != "GET" || parts.size() != 2 || !kinds.contains(parts[0]) || !isHerd)
        return notFound;
    if (!m_tokens.contains(token))
        return {401, R"({"message":"Unauthorized"})"};
    if (!m_herds.isEmpty() && !m_herds.contains(herd))
        return {403, R"({"message":"Forbidden"})"};
    // A missing parameter reads as an empty string and so becomes an invalid date, answered with
    // 400 like a malformed one. A start after the end passes here and ends in 204.
    const QDate start = QDate::fromString(query.value(u"startDate"_s), u"yyyy-MM-dd"_s);
    const QDate end = QDate::fromString(query.value(u"endDate"_s), u"yyyy-MM-dd"_s);
    if (!start.isValid() || !end.isValid())
        return {400, R"x({"message":"startDate and endDate are required (yyyy-mm-dd)"})x"};
    const QByteArray records = Records(parts[0], herd, start, end);
    if (records.isEmpty())
        return {204, QByteArray()};
    return {200, records};
}

TSimWebApi::TReply TSimWebApi::Authenticate(const QByteArray& body)
{
    // A body that is not a JSON object gives an empty object, hence an empty user and a 401.
    const QJsonObject request = QJsonDocument::fromJson(body).object();
    const QString user = request.value(u"userId"_s).toString();
    // The contains test matters: value() returns an empty string for an unknown user, which would
    // equal an empty or missing password.
    if (user.isEmpty() || !m_users.contains(user) || m_users.value(user) != request.value(u"password"_s).toString())
        return {401, R"({"message":"Invalid user or password"})"};
    const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Tokens are not removed, so earlier logins stay valid beside the new one.
    m_tokens.insert(token);
    return {200, QJsonDocument(QJsonObject{{u"token"_s, token}}).toJson(QJsonDocument::Compact)};
}

// The records of the range as a JSON array; empty when there are none.
QByteArray TSimWebApi::Records(const QString& kind, int herd, const QDate& start, const QDate& end) const
{
    QJsonArray records;
    for (const TDemoCow& c : kDemoHerd) {
        // A day count of 0 means that the cow has not departed; driedDaysAgo is read the same way.
        if (kind == u"Departure"_s && c.departedDaysAgo > 0) {
            const QDate day = m_today.addDays(-c.departedDaysAgo);
            if (Within(day, start, end))
                records.append(QJsonObject{{u"animalID"_s, AnimalId(herd, c.cow)},
                                           {u"serialNumberInHerd"_s, c.cow},
                                           {u"date"_s, DateTimeText(day, QTime(0, 0), false)},
                                           {u"departureCode"_s, 2},
                                           {u"departureSubCauseCode1"_s, 21},
                                           {u"departureSubCauseCode2"_s, QJsonValue(QJsonValue::Null)}});
        } else if (kind == u"DryOff"_s && c.driedDaysAgo > 0) {
            const QDate day = m_today.addDays(-c.driedDaysAgo);
            if (Within(day, start, end))
                records.append(QJsonObject{{u"animalID"_s, AnimalId(herd, c.cow)},
                                           {u"serialNumberInHerd"_s, c.cow},
                                           {u"dryingOffDate"_s, DateTimeText(day, QTime(0, 0), true)}});
        } else if (kind == u"Milking"_s && c.milked) {
            // Milked since the day after calving, up to today; the first milking of the last day
            // asked for is sampled.
            const QDate first = std::max(start, m_today.addDays(1 - c.calvedDaysAgo));
            // With today 14 March, a cow that calved 10 days ago starts on 5 March, or on the
            // start date if that is later.
            for (QDate day = first; day <= end && day <= m_today; day = day.addDays(1)) {
                for (int milking = 0; milking < 3; ++milking) {
                    // The sample hangs on the requested end date itself: if it lies after today,
                    // the loop stops earlier and no milking is sampled.
                    const QJsonObject m = Milking(herd, c, day, milking, day == end && milking == 0);
                    records.append(m_malformed && (c.cow == 2 || c.cow == 3) ? OtherTimeShapes(m, c.cow) : m);
                }
            }
        }
    }
    // The bad records are copies of the first good one, so an empty answer stays empty.
    if (m_malformed && kind == u"Milking"_s && !records.isEmpty()) {
        const QJsonArray bad = MalformedRecords(records.first().toObject());
        // Inserting at 1 + i keeps their order and leaves the good record in front.
        for (qsizetype i = 0; i < bad.size(); ++i)
            records.insert(1 + i, bad[i]);
    }
    // No records gives empty bytes instead of "[]", which Handle turns into 204.
    return records.isEmpty() ? QByteArray() : QJsonDocument(records).toJson(QJsonDocument::Compact);
}
