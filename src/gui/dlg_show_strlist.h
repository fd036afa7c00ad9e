#pragma once

#include "foundation/user_port.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QPlainTextEdit;
class QPrinter;
class QPushButton;

// The small window that tells how far a printout has come ("Skriver sidan 3").
class TPrintStatusDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TPrintStatusDlg(QWidget* parent = nullptr);

    // Shows the text at once, also while the printout keeps the event loop busy.
    void SetStatus(const QString& text);
    QString Status() const;

private:
    QLabel* m_status = nullptr;
};

// The list window: a list the farmer can read and print. Used modally, one showing per object.
// Printing asks for the printer in "Skriv ut", where the output can also go to the preview
// "Förhandsgranska" first (its button beside "Skriv ut", or the choice among the options), and
// shows its progress in "Utskriftsstatus". Lines wider than the page wrap as on the screen; each
// page carries its number ("Sida 1 av 3").
class TDlgShowStrlist : public QDialog
{
    Q_OBJECT

public:
    explicit TDlgShowStrlist(QWidget* parent = nullptr);

    // Caption, lines, and where a caller asks for them, the memo's font, the window's size and a
    // horizontal scroll bar.
    void SetContent(const TListWindowContent& content);

    QPlainTextEdit* Memo1() const { return m_memo; }
    QPushButton* CloseBtn() const { return m_closeBtn; }
    QPushButton* PrintBtn() const { return m_printBtn; }
    TPrintStatusDlg* PrintStatus() const { return m_status; }

    // The text lines of Memo1 (not the lines it wraps them into on screen).
    QStringList Lines() const;

    // "Skriv ut ": the print setup, then the printout or its preview.
    void PrintBtnClick();

    // The margins of the printout, set before anything is printed.
    static void SetPrintMargins(QPrinter& printer);
    // Prints every line on printer with the status window, margins first. False after reporting
    // a printer that could not print.
    bool PrintTo(QPrinter& printer);
    // The preview of the printout on printer, modal; its print button prints on that printer.
    void ShowPreview(QPrinter& printer);

private:
    bool RenderPages(QPrinter& printer, const QString& statusPattern);

    QPlainTextEdit* m_memo = nullptr;
    QPushButton* m_closeBtn = nullptr;
    QPushButton* m_printBtn = nullptr;
    TPrintStatusDlg* m_status = nullptr;
};
