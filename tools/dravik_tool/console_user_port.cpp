/*
 * Sends messages and window texts to stderr, which keeps stdout for a subcommand's results, and
 * answers questions without waiting for input.
 */
#include "console_user_port.h"

#include <QCoreApplication>

#include <iostream>

namespace {
QString OneLine(QString text)
{
    // The pair goes first, or a Windows line break would become two blanks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text.replace(QLatin1Char('\n'), QLatin1Char(' '));
}
} // namespace

TMsgDlgBtn TConsoleUserPort::ShowMessage(const QString& text, TMsgDlgType, TMsgDlgButtons buttons)
{
    std::cerr << OneLine(text).toStdString() << std::endl;
    // No is tested before Cancel, so Yes/No/Cancel gives No and OK/Cancel gives Cancel.
    if (buttons.testFlag(TMsgDlgBtn::No))
        return TMsgDlgBtn::No;
    if (buttons.testFlag(TMsgDlgBtn::Cancel))
        return TMsgDlgBtn::Cancel;
    return TMsgDlgBtn::OK;
}

void TConsoleUserPort::ShowTextWindow(const TTextWindowContent& content)
{
    for (const QString& line : content.lines)
        std::cerr << line.toStdString() << '\n';
}

void TConsoleUserPort::ShowListWindow(const TListWindowContent& content)
{
    for (const QString& line : content.lines)
        std::cerr << line.toStdString() << '\n';
}

void TConsoleUserPort::ProcessEvents()
{
    QCoreApplication::processEvents();
}
