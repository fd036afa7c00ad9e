#pragma once

// The demo management system: a made-up herd on a farm with milking robots, and the ADIS answer
// its link program gives to a request. Everything is derived from a seed, so the same request and
// the same herd give the same answer byte for byte.
//
// The herd: cows with serial numbers 1..N and birth identities of the herd; each cow is milked by
// one milking unit (robot) 2-4 times a day at irregular intervals of 5-16 hours, 4-20 kg a milking,
// now and then incompletely. On the last day of the milkings asked for, one milking of every cow
// is sampled: the vials of a unit are numbered in the order the cows came, through racks of 60.
// A few cows left the herd or were dried off lately, many were dried off in their previous
// lactation, and some had their body condition scored in the last weeks.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

struct TDemoHerdConfig
{
    int cows = 60;
    int units = 2;
    quint64 seed = 1;
    int herdNumber = 0; // 0: the herd the request's herd filter names, else 123456

    // A small herd file: lines "key=value" with the keys cows, units, seed and herd; blank lines,
    // lines starting with "#" or ";" and section lines are ignored. False with a reason when a
    // value is not usable.
    bool ReadFile(const QString& path, QString* error);
    // DRAVIK_DEMO_COWS, DRAVIK_DEMO_UNITS, DRAVIK_DEMO_SEED, DRAVIK_DEMO_HERD override the values.
    bool ReadEnvironment(QString* error);

private:
    bool Set(const QString& key, const QString& value, QString* error);
};

// One criterion of a search ("SN") line: the element's range.
struct TDemoCriterion
{
    QString group; // 11 characters
    int element = 0;
    int width = 0;
    int decimals = 0;
    QString lower;
    QString upper;
};

// What the request asks of one entity.
struct TDemoEntityRequest
{
    int entity = 0;
    QStringList groups;             // from the "RN" line: the elements wanted, in order
    QList<TDemoCriterion> criteria; // from the "SN" line
    bool answered = false;          // an "RN" line was given
};

struct TDemoRequest
{
    QDate created; // of the request's header; the answer's header repeats it
    QTime createdTime;
    QString answerPath;                 // the "ON" line
    QList<TDemoEntityRequest> entities; // in the order of their first line

    // Reads the lines of a request. False with a reason when it has no header.
    static bool Parse(const QStringList& lines, TDemoRequest* request, QString* error);
    TDemoEntityRequest* Entity(int entity);
    const TDemoEntityRequest* Entity(int entity) const;
};

class TDemoHerd
{
public:
    explicit TDemoHerd(const TDemoHerdConfig& config);

    // The answer: the header, then for every entity asked for (and known to the demo) its
    // definition built from the request's groups and the records within the search bounds, then
    // the end line. Notes for the log are added to `log`.
    QStringList Answer(const TDemoRequest& request, QStringList* log) const;

private:
    TDemoHerdConfig m_config;
};

// Windows-1252 text with CR LF line ends, written atomically. False with a reason on failure.
bool WriteDemoLines(const QString& path, const QStringList& lines, QString* error);
// Lines of a Windows-1252 file; CR, LF and CR LF end a line.
bool ReadDemoLines(const QString& path, QStringList* lines, QString* error);
