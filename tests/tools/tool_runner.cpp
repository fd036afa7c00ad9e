/*
 * Starts the tool as a child process, feeds its standard input, waits for its end and returns the
 * exit code and both outputs decoded as UTF-8.
 */
#include "tool_runner.h"

#include <QProcess>

QStringList TToolResult::OutLines() const
{
    QStringList lines = out.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

TToolResult RunTool(const QStringList& arguments)
{
    return RunTool(arguments, QByteArray());
}

TToolResult RunTool(const QStringList& arguments, const QByteArray& input)
{
    QProcess p;
    p.start(QStringLiteral(DRAVIK_TOOL_PATH), arguments);
    p.write(input);
    p.closeWriteChannel();
    TToolResult r;
    // A failed start or a timeout leaves the defaults: exit code -1 and empty texts.
    if (!p.waitForFinished(60000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}
