#include "platform/process_runner.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

namespace {

// The wait RunAndWait is in, for EndRunning.
struct TWait
{
    QProcess* process = nullptr;
    bool ended = false;
};
TWait* g_wait = nullptr;

// Windows paths in the settings use "\"; on this platform the file system wants "/".
QString LocalPath(QString path)
{
#ifndef Q_OS_WIN
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
#endif
    return path;
}

bool IsFile(const QString& path)
{
    const QFileInfo info(LocalPath(path));
    return info.exists() && info.isFile();
}

// Splits arguments the way the C runtime of Windows programs does: blanks and tabs separate outside
// quotes; 2n backslashes before a quote give n backslashes and the quote opens or closes a quoted
// part; 2n+1 backslashes before a quote give n backslashes and a literal quote; backslashes before
// anything else stay as they are; "" inside a quoted part is a literal quote. So "C:\data\\" is
// the folder C:\data\ and an empty "" is an empty argument.
QStringList SplitArguments(const QString& text)
{
    QStringList args;
    QString current;
    bool inQuotes = false;
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\\')) {
            qsizetype run = 0;
            while (i + run < text.size() && text[i + run] == QLatin1Char('\\'))
                ++run;
            const bool beforeQuote = i + run < text.size() && text[i + run] == QLatin1Char('"');
            current += QString(beforeQuote ? run / 2 : run, QLatin1Char('\\'));
            any = true;
            i += run - 1;
            if (beforeQuote && run % 2 == 1) {
                current += QLatin1Char('"');
                ++i; // the quote is taken
            }
        } else if (c == QLatin1Char('"')) {
            if (inQuotes && i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                current += QLatin1Char('"');
                ++i;
            } else {
                inQuotes = !inQuotes;
            }
            any = true;
        } else if ((c == QLatin1Char(' ') || c == QLatin1Char('\t')) && !inQuotes) {
            if (any)
                args.append(current);
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any)
        args.append(current);
    return args;
}

} // namespace

bool TProcessRunner::SplitCommandLine(const QString& commandLine, QString* program, QStringList* arguments)
{
    const QString line = commandLine.trimmed();
    if (line.isEmpty())
        return false;
    QString rest;
    if (line.startsWith(QLatin1Char('"'))) {
        const qsizetype close = line.indexOf(QLatin1Char('"'), 1);
        *program = close < 0 ? line.mid(1) : line.mid(1, close - 1);
        rest = close < 0 ? QString() : line.mid(close + 1);
    } else {
        // The longest blank-separated prefix that names an existing file is the program.
        qsizetype end = -1;
        for (qsizetype i = line.size(); i > 0; i = line.lastIndexOf(QLatin1Char(' '), i - 1)) {
            if (i == line.size() || line[i] == QLatin1Char(' ')) {
                if (IsFile(line.left(i))) {
                    end = i;
                    break;
                }
            }
            if (i <= 0)
                break;
        }
        if (end < 0) {
            end = line.indexOf(QLatin1Char(' '));
            if (end < 0)
                end = line.size();
        }
        *program = line.left(end);
        rest = line.mid(end);
    }
    *program = LocalPath(*program);
    *arguments = SplitArguments(rest);
    return !program->isEmpty();
}

bool TProcessRunner::RunAndWait(const QString& commandLine, int showWindow, const bool* keepWaiting, bool* ended)
{
    if (ended)
        *ended = false;
    Q_UNUSED(showWindow);
    QString program;
    QStringList arguments;
    if (!SplitCommandLine(commandLine, &program, &arguments))
        return false;

    // No parent: a program we stop waiting for must go on running, also after this program ends
    // (the application object would kill it with its children). The object goes when it ends.
    auto* process = new QProcess;
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start();
    if (!process->waitForStarted(10000)) {
        delete process;
        return false;
    }
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    TWait wait{process};
    TWait* const outer = g_wait;
    g_wait = &wait;
    while (!process->waitForFinished(100)) {
        if (process->state() == QProcess::NotRunning)
            break;
        if (keepWaiting && !*keepWaiting) {
            g_wait = outer;
            return true; // still running; its object goes when it ends
        }
        QCoreApplication::processEvents();
    }
    g_wait = outer;
    if (ended)
        *ended = wait.ended;
    process->deleteLater(); // ended (calling it twice is harmless)
    return true;
}

void TProcessRunner::EndRunning()
{
    if (!g_wait || g_wait->process->state() == QProcess::NotRunning)
        return;
    g_wait->ended = true;
    g_wait->process->kill();
}
