#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Runs dravik-tool with the current environment (a TTestEnvironment points it at its folders).
struct TToolResult
{
    int exitCode = -1;
    QString out;
    QString err;
    QStringList OutLines() const;
};

TToolResult RunTool(const QStringList& arguments);
// The same with the bytes given on standard input.
TToolResult RunTool(const QStringList& arguments, const QByteArray& input);
