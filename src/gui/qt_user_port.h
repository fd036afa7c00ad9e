#pragma once

#include "app/user_port.h"

#include <QPointer>

class QWidget;

// The user port with real windows. Message boxes are centred on the main window when one is set.
class TQtUserPort final : public TUserPort
{
public:
    void SetMainWindow(QWidget* window) { m_mainWindow = window; }

    TMsgDlgBtn ShowMessage(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons) override;
    QString ChooseOpenFile(const QString& title, const QString& folder, const QString& filter) override;
    QString ChooseSaveFile(const QString& title, const QString& proposedPath, const QString& filter,
                           bool askOverwrite) override;
    void ShowTextWindow(const TTextWindowContent& content) override;
    void ShowListWindow(const TListWindowContent& content) override;
    void SetBusy(bool busy) override;
    void Beep() override;
    void ProcessEvents() override;
    bool OpenWithDesktop(const QString& pathOrUrl) override;
    void RequestQuit() override;

    // The caption of a message kind ("Varning", "Fel", "Information", "Bekräfta").
    static QString Caption(TMsgDlgType kind);

private:
    QPointer<QWidget> m_mainWindow;
};
