#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <iosfwd>

// Exit codes of every subcommand.
enum TToolExit { ToolOk = 0, ToolFailed = 1, ToolUsage = 2 };

// What a subcommand gets: its arguments (without the subcommand's name) and the two streams.
struct TToolContext
{
    QStringList args;
    std::ostream& out;
    std::ostream& err;

    void Print(const QString& line) const;  // a line to stdout (UTF-8)
    int Fail(const QString& message) const; // a one-line error to stderr; returns ToolFailed
    int Usage(const QString& usage) const;  // "usage: ..." to stderr; returns ToolUsage
};

struct TToolCommand
{
    QString name;
    QString usage; // shown by "dravik-tool help"
    std::function<int(const TToolContext&)> run;
};

// Each source file of a group of subcommands registers them with a static TToolRegistration.
class TToolRegistration
{
public:
    explicit TToolRegistration(TToolCommand command);
    static const QList<TToolCommand>& Commands();
};
