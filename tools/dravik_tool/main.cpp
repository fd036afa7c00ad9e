// dravik-tool: the program's file and data operations for support staff and scripts. Every
// subcommand is a thin layer over the library code the windows use. Exit code 0 on success, 1 on a
// reported failure, 2 on bad usage, with a one-line error on stderr.
#include "console_user_port.h"
#include "tool.h"

#include <QCoreApplication>

#include <iostream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TConsoleUserPort port;
    TUserPort::SetCurrent(&port);

    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    TToolContext help{{}, std::cout, std::cerr};
    if (args.isEmpty() || args.first() == QLatin1String("help") || args.first() == QLatin1String("--help")) {
        std::ostream& stream = args.isEmpty() ? std::cerr : std::cout;
        stream << "usage: dravik-tool COMMAND [ARGS]\ncommands:\n";
        for (const TToolCommand& c : TToolRegistration::Commands())
            stream << "  " << c.usage.toStdString() << '\n';
        return args.isEmpty() ? ToolUsage : ToolOk;
    }
    const QString name = args.takeFirst();
    for (const TToolCommand& c : TToolRegistration::Commands()) {
        if (c.name == name) {
            TToolContext context{args, std::cout, std::cerr};
            try {
                return c.run(context);
            } catch (const std::exception& e) {
                return context.Fail(QString::fromUtf8(e.what()));
            }
        }
    }
    std::cerr << "dravik-tool: unknown command '" << name.toStdString() << "' (see dravik-tool help)" << std::endl;
    return ToolUsage;
}
