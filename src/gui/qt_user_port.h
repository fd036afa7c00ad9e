#pragma once

#include "foundation/user_port.h"

#include <QPointer>
#include <QRect>

class QWidget;

// The user port with real windows. Message boxes are centred on the main window when one is set.
class TQtUserPort final : public TUserPort
{
public:
    void SetMainWindow(QWidget* window) { m_mainWindow = window; }

    TMsgDlgBtn ShowMessage(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons) override;
    // Placed at the current cell of the main window's grid "dbgData" (the ordinary place when the
    // grid is not shown).
    TMsgDlgBtn CellMessage(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons,
                           const QStringList& captions) override;
    // The file dialogs are titled "Öppna" and "Spara som" when the caller gives no title.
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

    // The titles of the file dialogs whose caller gives none.
    static QString OpenFileTitle() { return QStringLiteral("Öppna"); }
    static QString SaveFileTitle() { return QStringLiteral("Spara som"); }

    // The caption of a message kind ("Varning", "Fel", "Information", "Bekräfta").
    static QString Caption(TMsgDlgType kind);

private:
    TMsgDlgBtn MessageBox(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons, const QStringList& captions,
                          bool atCell);
    QRect CellBelowCurrent() const;

    QPointer<QWidget> m_mainWindow;
};
