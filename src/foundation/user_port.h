#pragma once

#include <QFlags>
#include <QString>
#include <QStringList>

// The one way logic talks to the user. Logic never opens a window itself: it calls the current
// port. The program installs the Qt port (real windows); tests install a scripted port that records
// every message and answers from a script.

enum class TMsgDlgType { Warning, Error, Information, Confirmation };

enum class TMsgDlgBtn { None = 0, Yes = 0x1, No = 0x2, OK = 0x4, Cancel = 0x8 };
Q_DECLARE_FLAGS(TMsgDlgButtons, TMsgDlgBtn)
Q_DECLARE_OPERATORS_FOR_FLAGS(TMsgDlgButtons)

// What the text window (a read-only memo with a save button) shows.
struct TTextWindowContent
{
    QString caption;      // window title; also the first line of a saved file
    QString saveFileName; // proposed file name when the user saves
    QStringList lines;
    QString fontFamily;    // empty: the window's default font
    int fontPointSize = 0; // 0: the window's default size
    // The removed-samples list: with erasedShown it stands in a second memo in place of `lines`,
    // and saving writes it instead of them.
    QStringList erasedLines;
    bool erasedShown = false;
};

// What the list window (a printable list of lines) shows.
struct TListWindowContent
{
    QString caption;
    QStringList lines;
    QString fontFamily;    // empty: the window's default font
    int fontPointSize = 0; // 0: the window's default size
    int width = 0;         // 0: the window's default size
    int height = 0;
    bool bothScrollBars = false; // horizontal scroll bar too, lines not wrapped
};

class TUserPort
{
public:
    virtual ~TUserPort() = default;

    // The modal message box; the answer is the button pressed, Cancel when the box was closed.
    virtual TMsgDlgBtn ShowMessage(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons) = 0;
    // The same box placed at the current cell of the list's grid instead of the middle of the
    // window; captions, when given, replace the captions of the first buttons in their order. A
    // port without a grid shows an ordinary message.
    virtual TMsgDlgBtn CellMessage(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons,
                                   const QStringList& captions = {})
    {
        Q_UNUSED(captions);
        return ShowMessage(text, kind, buttons);
    }
    // A file to open or save; empty when the user cancelled. filter in Qt's notation.
    virtual QString ChooseOpenFile(const QString& title, const QString& folder, const QString& filter) = 0;
    // askOverwrite: the dialog itself asks before an existing file is chosen; callers that ask their
    // own question pass false, so that the user is not asked twice.
    virtual QString ChooseSaveFile(const QString& title, const QString& proposedPath, const QString& filter,
                                   bool askOverwrite) = 0;
    // The text window and the list window, modal.
    virtual void ShowTextWindow(const TTextWindowContent& content) = 0;
    virtual void ShowListWindow(const TListWindowContent& content) = 0;
    // Hourglass on/off; calls nest.
    virtual void SetBusy(bool busy) = 0;
    virtual void Beep() = 0;
    // Let the user interface handle its pending events during a long operation.
    virtual void ProcessEvents() = 0;
    // Open a file or link with the desktop's handler; false when that failed.
    virtual bool OpenWithDesktop(const QString& pathOrUrl) = 0;
    // Ask the application to end as soon as its event loop runs.
    virtual void RequestQuit() = 0;

    // The port in use. Never null: until one is installed a silent port answers Cancel/empty.
    static TUserPort& Current();
    // Installs a port (not owned); nullptr restores the silent port.
    static void SetCurrent(TUserPort* port);
};

// A port without windows: messages are answered Cancel, file dialogs cancelled, windows, the
// hourglass, beeps and the desktop ignored; a quit request is remembered. Ports of the command-line
// tools and the silent default derive from it and replace what they show.
class TQuietUserPort : public TUserPort
{
public:
    TMsgDlgBtn ShowMessage(const QString&, TMsgDlgType, TMsgDlgButtons) override { return TMsgDlgBtn::Cancel; }
    QString ChooseOpenFile(const QString&, const QString&, const QString&) override { return {}; }
    QString ChooseSaveFile(const QString&, const QString&, const QString&, bool) override { return {}; }
    void ShowTextWindow(const TTextWindowContent&) override {}
    void ShowListWindow(const TListWindowContent&) override {}
    void SetBusy(bool) override {}
    void Beep() override {}
    void ProcessEvents() override {}
    bool OpenWithDesktop(const QString&) override { return false; }
    void RequestQuit() override { m_quitRequested = true; }

    bool QuitRequested() const { return m_quitRequested; }

private:
    bool m_quitRequested = false;
};

// Shows the hourglass for the lifetime of the object, also when an error leaves the scope.
class TBusyCursor
{
public:
    TBusyCursor() { TUserPort::Current().SetBusy(true); }
    ~TBusyCursor() { TUserPort::Current().SetBusy(false); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};
