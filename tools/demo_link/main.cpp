// dravik-demo-link: a management system's link program for tests and for trying Dravik out.
//
//   dravik-demo-link -f REQUEST -o ANSWER -l LOG
//
// The options may be written in any letter case ("-F"), and the letter may stand apart from the
// dash ("- o"), as the management-system presets write them. Paths come without quotes, so a path
// runs up to the next option, blanks included. It reads the ADIS request, answers
// it from the demo herd (demo_herd.h) and writes a short log. Without "-o" the answer goes where
// the request's "ON" line says.
//
// The herd: the file named by DRAVIK_DEMO_HERD_FILE, else "demo_herd.ini" beside the program (or
// beside the link it was started through) when it exists (keys cows, units, seed, herd), then the variables DRAVIK_DEMO_COWS, DRAVIK_DEMO_UNITS,
// DRAVIK_DEMO_SEED and DRAVIK_DEMO_HERD. Defaults: 60 cows, 2 milking units.
//
// For tests of a faulty link program, DRAVIK_DEMO_ANSWER=garbage writes a text that is no ADIS
// answer, =empty an empty answer file and =none no answer file at all (each with exit code 0);
// =hang writes the first half of the answer, notes its process id in the log ("Hanging: pid N")
// and then hangs (it gives up after five minutes, exit code 1).
//
// Exit code 0 when the answer was written, 1 otherwise (the reason in the log and on stderr),
// 2 on bad usage.

#include "demo_herd.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <iostream>

namespace {

void WriteLog(const QString& path, const QStringList& lines)
{
    if (path.isEmpty())
        return;
    QString error;
    WriteDemoLines(path, lines, &error); // a log that cannot be written does not fail the answer
}

int Fail(const QString& logPath, QStringList log, const QString& reason)
{
    log << QStringLiteral("Error: ") + reason;
    WriteLog(logPath, log);
    std::cerr << "dravik-demo-link: " << reason.toStdString() << std::endl;
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();

    // A path given without quotes may hold blanks: it runs up to the next option.
    const auto optionAt = [&](qsizetype i, qsizetype* used) -> QString {
        QString option = args[i];
        *used = 1;
        if (option == QLatin1String("-") && i + 1 < args.size()) {
            option += args[i + 1];
            *used = 2;
        }
        option = option.toLower();
        return option == QLatin1String("-f") || option == QLatin1String("-o") || option == QLatin1String("-l")
            ? option
            : QString();
    };
    QString requestPath;
    QString answerPath;
    QString logPath;
    for (qsizetype i = 0; i < args.size();) {
        qsizetype used = 0;
        const QString option = optionAt(i, &used);
        if (option.isEmpty()) {
            std::cerr << "usage: dravik-demo-link -f REQUEST -o ANSWER -l LOG" << std::endl;
            return 2;
        }
        i += used;
        QStringList parts;
        while (i < args.size() && optionAt(i, &used).isEmpty())
            parts << args[i++];
        QString& target = option == QLatin1String("-f") ? requestPath
            : option == QLatin1String("-o")             ? answerPath
                                                        : logPath;
        target = parts.join(QLatin1Char(' '));
    }
    if (requestPath.isEmpty()) {
        std::cerr << "usage: dravik-demo-link -f REQUEST -o ANSWER -l LOG" << std::endl;
        return 2;
    }

    QStringList log{QStringLiteral("Dravik demo link program"), QStringLiteral("Request: ") + requestPath};

    TDemoHerdConfig config;
    QString error;
    QString herdFile = qEnvironmentVariable("DRAVIK_DEMO_HERD_FILE");
    if (herdFile.isEmpty()) {
        // Beside the name the program was started by (an installed link), else beside the program.
        for (const QString& folder :
             {QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath(), QCoreApplication::applicationDirPath()}) {
            const QString beside = QDir(folder).filePath(QStringLiteral("demo_herd.ini"));
            if (herdFile.isEmpty() && QFileInfo(beside).isFile())
                herdFile = beside;
        }
    }
    if (!herdFile.isEmpty()) {
        log << QStringLiteral("Herd file: ") + herdFile;
        if (!config.ReadFile(herdFile, &error))
            return Fail(logPath, log, error);
    }
    if (!config.ReadEnvironment(&error))
        return Fail(logPath, log, error);

    QStringList requestLines;
    if (!ReadDemoLines(requestPath, &requestLines, &error))
        return Fail(logPath, log, error);
    TDemoRequest request;
    if (!TDemoRequest::Parse(requestLines, &request, &error))
        return Fail(logPath, log, error);
    if (answerPath.isEmpty())
        answerPath = request.answerPath;
    if (answerPath.isEmpty())
        return Fail(logPath, log, QStringLiteral("no answer file: neither -o nor an ON line"));
    log << QStringLiteral("Answer: ") + answerPath;

    const QString faulty = qEnvironmentVariable("DRAVIK_DEMO_ANSWER");
    if (faulty == QLatin1String("none") || faulty == QLatin1String("empty") || faulty == QLatin1String("garbage")) {
        QStringList lines;
        if (faulty == QLatin1String("garbage"))
            lines << QStringLiteral("<html><body>Internal error</body></html>") << QStringLiteral("\x01\x02 no answer");
        if (faulty != QLatin1String("none") && !WriteDemoLines(answerPath, lines, &error))
            return Fail(logPath, log, error);
        log << QStringLiteral("Faulty answer written on request: ") + faulty;
        WriteLog(logPath, log);
        return 0;
    }
    const QStringList answer = TDemoHerd(config).Answer(request, &log);
    if (faulty == QLatin1String("hang")) {
        if (!WriteDemoLines(answerPath, answer.mid(0, answer.size() / 2), &error))
            return Fail(logPath, log, error);
        log << QStringLiteral("Hanging: pid %1").arg(QCoreApplication::applicationPid());
        WriteLog(logPath, log);
        QThread::sleep(300);
        return Fail(logPath, log, QStringLiteral("gave up hanging"));
    }
    if (!WriteDemoLines(answerPath, answer, &error))
        return Fail(logPath, log, error);
    log << QStringLiteral("Done: %1 lines written").arg(answer.size());
    WriteLog(logPath, log);
    return 0;
}
