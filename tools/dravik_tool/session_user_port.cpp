/*
 * Plays the user of a scripted session: answers and paths are queued beforehand, and each question
 * or file dialog takes the oldest entry of its queue. Both kinds of message end in Ask, which
 * orders the offered buttons, picks one and prints the outcome. An answer that does not fit is
 * used up and leaves a fault text for the caller to read and clear, while the question goes on
 * with its default button.
 */
#include "session_user_port.h"

#include <QCoreApplication>

#include <array>
#include <ostream>

namespace {

struct TButtonName
{
    TMsgDlgBtn button;
    const char* name;
};

// The buttons in the order a message box shows them; the first one is the default.
constexpr std::array<TButtonName, 4> kButtons{
    {{TMsgDlgBtn::Yes, "yes"}, {TMsgDlgBtn::No, "no"}, {TMsgDlgBtn::OK, "ok"}, {TMsgDlgBtn::Cancel, "cancel"}}};

QString KindName(TMsgDlgType kind)
{
    switch (kind) {
    case TMsgDlgType::Warning: return QStringLiteral("warning");
    case TMsgDlgType::Error: return QStringLiteral("error");
    case TMsgDlgType::Information: return QStringLiteral("information");
    case TMsgDlgType::Confirmation: return QStringLiteral("confirmation");
    }
    return {};
}

// Line breaks inside a message are written as "|".
QString OneLine(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("|")).replace(QLatin1Char('\r'), QLatin1Char('|'));
    return text.replace(QLatin1Char('\n'), QLatin1Char('|'));
}

// Turns the button set into a list in the order of kButtons, so that index 0 is the default:
// Cancel and No together give No, Cancel. An empty set gives OK, so the list always has an entry
// for Ask to return.
QList<TMsgDlgBtn> Offered(TMsgDlgButtons buttons)
{
    QList<TMsgDlgBtn> offered;
    for (const TButtonName& b : kButtons) {
        if (buttons.testFlag(b.button))
            offered.append(b.button);
    }
    if (offered.isEmpty())
        offered.append(TMsgDlgBtn::OK);
    return offered;
}

} // namespace

TSessionUserPort::TSessionUserPort(std::ostream& out)
    : m_out(out)
{}

bool TSessionUserPort::QueueAnswer(const QString& answer)
{
    static const QStringList words{QStringLiteral("yes"),    QStringLiteral("no"),    QStringLiteral("ok"),
                                   QStringLiteral("cancel"), QStringLiteral("first"), QStringLiteral("second")};
    // Only the word itself is checked here. Whether it fits is known first when the question
    // comes, in Ask.
    if (!words.contains(answer))
        return false;
    m_answers.append(answer);
    return true;
}

TMsgDlgBtn TSessionUserPort::ShowMessage(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons)
{
    return Ask(text, kind, buttons, 0);
}

TMsgDlgBtn TSessionUserPort::CellMessage(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons,
                                         const QStringList& captions)
{
    // Only the number of captions matters to Ask, since the output names such buttons by place and
    // not by their text.
    return Ask(text, kind, buttons, static_cast<int>(captions.size()));
}

TMsgDlgBtn TSessionUserPort::Ask(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons, int captioned)
{
    const QList<TMsgDlgBtn> offered = Offered(buttons);
    // A message with a single button is no question, so it takes nothing from the queue and the
    // next answer stays for the next real question.
    if (offered.size() == 1) {
        Print(QStringLiteral("message ") + KindName(kind) + QStringLiteral(": ") + OneLine(text));
        return offered.first();
    }
    qsizetype chosen = 0; // the default button
    if (!m_answers.isEmpty()) {
        const QString answer = m_answers.takeFirst();
        // -1 stands for an answer that does not fit. With OK and Cancel offered, "cancel" gives 1,
        // while "no" gives -1 because indexOf does not find it.
        qsizetype at = -1;
        if (answer == QLatin1String("first"))
            at = 0;
        else if (answer == QLatin1String("second"))
            at = offered.size() > 1 ? 1 : -1;
        for (const TButtonName& b : kButtons) {
            if (answer == QLatin1String(b.name))
                at = offered.indexOf(b.button);
        }
        // A later misfit overwrites an earlier fault text that was not cleared.
        if (at < 0)
            m_fault = QStringLiteral("the answer '%1' does not fit the question \"%2\"").arg(answer, OneLine(text));
        else
            chosen = at;
    }
    // A button with its own caption is named by its place.
    QString name;
    // With Yes and No offered and two captions, the answer "no" chooses index 1 and is printed as
    // "second"; without captions it is printed as "no".
    if (chosen < captioned)
        name = chosen == 0 ? QStringLiteral("first") : QStringLiteral("second");
    for (const TButtonName& b : kButtons) {
        if (name.isEmpty() && b.button == offered[chosen])
            name = QLatin1String(b.name);
    }
    Print(QStringLiteral("question: ") + OneLine(text) + QStringLiteral(" -> ") + name);
    return offered[chosen];
}

QString TSessionUserPort::NextFile()
{
    // Open and save dialogs share this one queue, so paths must be queued in the order the dialogs
    // appear.
    return m_files.isEmpty() ? QString() : m_files.takeFirst();
}

void TSessionUserPort::ShowTextWindow(const TTextWindowContent& content)
{
    PrintWindow(content.caption, content.erasedShown ? content.erasedLines : content.lines);
}

void TSessionUserPort::ShowListWindow(const TListWindowContent& content)
{
    PrintWindow(content.caption, content.lines);
}

void TSessionUserPort::PrintWindow(const QString& title, const QStringList& lines)
{
    Print(QStringLiteral("window ") + title);
    for (const QString& line : lines)
        Print(line);
}

void TSessionUserPort::ProcessEvents()
{
    QCoreApplication::processEvents();
}

void TSessionUserPort::Print(const QString& line)
{
    // std::endl flushes, so each line is out before the session goes on.
    m_out << line.toStdString() << std::endl;
}
