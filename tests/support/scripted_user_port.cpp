/*
 * Plays the user for logic under test: the test queues answers first, then the logic's calls to
 * the port are recorded or answered from the head of a queue. Messages, open-file choices and
 * save-file choices have separate queues, so order is checked within a queue but not between them.
 * A request that finds its queue empty adds a test failure and returns a fallback, which lets the
 * logic run on. Expected messages left over fail the test at destruction; unused file answers do
 * not.
 */
#include "support/scripted_user_port.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

const char* MsgKindName(TMsgDlgType kind)
{
    switch (kind) {
    case TMsgDlgType::Warning: return "warning";
    case TMsgDlgType::Error: return "error";
    case TMsgDlgType::Information: return "information";
    case TMsgDlgType::Confirmation: return "confirmation";
    }
    return "?";
}

TScriptedUserPort::TScriptedUserPort()
{
    TUserPort::SetCurrent(this);
}

TScriptedUserPort::~TScriptedUserPort()
{
    // The current port becomes null, not the one set before, so lifetimes of two such ports should
    // not overlap.
    TUserPort::SetCurrent(nullptr);
    for (const TExpectation& e : m_expected)
        ADD_FAILURE() << "expected message never shown: " << e.text.toStdString();
}

TScriptedUserPort& TScriptedUserPort::Expect(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons,
                                             TMsgDlgBtn answer)
{
    m_expected.append({text, kind, buttons, answer});
    return *this;
}

TScriptedUserPort& TScriptedUserPort::AnswerOpenFile(const QString& path)
{
    m_openAnswers.append(path);
    return *this;
}

TScriptedUserPort& TScriptedUserPort::AnswerSaveFile(const QString& path)
{
    m_saveAnswers.append(path);
    return *this;
}

TMsgDlgBtn TScriptedUserPort::ShowMessage(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons)
{
    // Recorded before any check, so an unexpected message is listed too and CellMessage can rely
    // on the last entry.
    m_messages.append({text, kind, buttons, false, {}});
    if (m_expected.isEmpty()) {
        ADD_FAILURE() << "unexpected message (" << MsgKindName(kind) << "): " << text.toStdString();
        return TMsgDlgBtn::Cancel;
    }
    // The expectation is used up and its answer given even when the comparisons below fail.
    const TExpectation e = m_expected.takeFirst();
    EXPECT_EQ(e.text.toStdString(), text.toStdString());
    EXPECT_STREQ(MsgKindName(e.kind), MsgKindName(kind)) << "for message " << text.toStdString();
    EXPECT_EQ(e.buttons.toInt(), buttons.toInt()) << "buttons of message " << text.toStdString();
    return e.answer;
}

TMsgDlgBtn TScriptedUserPort::CellMessage(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons,
                                          const QStringList& captions)
{
    // ShowMessage has just appended this message, so last() is the record to complete.
    const TMsgDlgBtn answer = ShowMessage(text, kind, buttons);
    m_messages.last().atCell = true;
    m_messages.last().captions = captions;
    return answer;
}

QString TScriptedUserPort::ChooseOpenFile(const QString& title, const QString&, const QString&)
{
    if (m_openAnswers.isEmpty()) {
        ADD_FAILURE() << "unexpected open-file choice: " << title.toStdString();
        return {};
    }
    return m_openAnswers.takeFirst();
}

QString TScriptedUserPort::ChooseSaveFile(const QString& title, const QString&, const QString&, bool)
{
    if (m_saveAnswers.isEmpty()) {
        ADD_FAILURE() << "unexpected save-file choice: " << title.toStdString();
        return {};
    }
    return m_saveAnswers.takeFirst();
}

void TScriptedUserPort::ShowTextWindow(const TTextWindowContent& content)
{
    m_textWindows.append(content);
}
void TScriptedUserPort::ShowListWindow(const TListWindowContent& content)
{
    m_listWindows.append(content);
}

void TScriptedUserPort::SetBusy(bool busy)
{
    // Calls may nest: true, true, false leaves a depth of 1, and balanced calls end at 0.
    m_busyDepth += busy ? 1 : -1;
}

void TScriptedUserPort::Beep()
{
    ++m_beeps;
}
void TScriptedUserPort::ProcessEvents()
{
    QCoreApplication::processEvents();
}

bool TScriptedUserPort::OpenWithDesktop(const QString& pathOrUrl)
{
    m_opened.append(pathOrUrl);
    return m_desktopOpenResult;
}

void TScriptedUserPort::RequestQuit()
{
    m_quitRequested = true;
}
