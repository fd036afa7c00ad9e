#pragma once

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>

// The test-milking web API as the simulator plays it, over the demo herd:
// below the base address "/webapi":
//   POST v1/Authenticate            body {"userId":…,"password":…} → 200 {"token":…}, else 401
//   GET  v1/Departure/{herd}        header PYXSECTOKEN, parameters startDate and endDate
//   GET  v1/DryOff/{herd}           (yyyy-mm-dd) → 200 and a JSON array of the records in the
//   GET  v1/Milking/{herd}          range, 204 without a body when there are none
// A missing or unknown token gives 401, a herd not served 403, missing or malformed dates 400,
// any other path 404 with a text body.
class TSimWebApi
{
public:
    struct TReply
    {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json; charset=utf-8";
    };

    // herds: the herd numbers served; empty serves every herd. today: the day the demo herd is
    // dated from.
    TSimWebApi(QHash<QString, QString> users, QSet<int> herds, const QDate& today);
    // For tests of malformed records: the milkings answer carries, after its first record, eight
    // records that cannot be read (a serial number "12.0", "" and 1e12, a null element, a weight
    // "12,5", a start on 30 February and one as a number, an object as the unit), and writes the
    // times of cow 2 with an offset ("+01:00") and those of cow 3 with seven fraction digits.
    void SetMalformedRecords(bool on) { m_malformed = on; }

    // path: the request's path (without the query); query: its decoded parameters; token: the
    // PYXSECTOKEN header.
    TReply Handle(const QByteArray& method, const QString& path, const QHash<QString, QString>& query,
                  const QString& token, const QByteArray& body);

private:
    TReply Authenticate(const QByteArray& body);
    QByteArray Records(const QString& kind, int herd, const QDate& start, const QDate& end) const;

    QHash<QString, QString> m_users;
    QSet<int> m_herds;
    QDate m_today;
    QSet<QString> m_tokens;
    bool m_malformed = false;
};
