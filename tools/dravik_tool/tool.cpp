/*
 * Holds the list of subcommands that main searches, and gives them common output and exit codes.
 */
#include "tool.h"

#include <ostream>

namespace {
QList<TToolCommand>& Registry()
{
    // Created at the first call, so registrations from other source files can append during static
    // initialisation, whichever file comes first.
    static QList<TToolCommand> commands;
    return commands;
}
} // namespace

void TToolContext::Print(const QString& line) const
{
    out << line.toStdString() << '\n';
}

int TToolContext::Fail(const QString& message) const
{
    QString oneLine = message;
    oneLine.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    err << oneLine.toStdString() << std::endl;
    return ToolFailed;
}

int TToolContext::Usage(const QString& usage) const
{
    err << "usage: dravik-tool " << usage.toStdString() << std::endl;
    return ToolUsage;
}

TToolRegistration::TToolRegistration(TToolCommand command)
{
    Registry().append(std::move(command));
}

const QList<TToolCommand>& TToolRegistration::Commands()
{
    return Registry();
}
