#include "gui/qt_user_port.h"

#include "gui/dlg_show_strlist.h"
#include "gui/error_form.h"
#include "widget_logic/cell_message_geometry.h"

#include <QApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QUrl>

namespace {

// The widths of a window's frame on each side; none while the window system has not framed it.
QMargins FrameOf(const QWidget& window)
{
    const QRect outer = window.frameGeometry();
    const QRect inner = window.geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

// Places a message box at a grid cell once it is shown, and again when the window system frames
// it with another frame than the one it was placed with (a frame is known only after showing; until
// then the main window's frame stands for it), so that the box never comes to lie over the cell.
class TCellBoxPlacer : public QObject
{
public:
    TCellBoxPlacer(QMessageBox* box, const QRect& cell, const QMargins& likelyFrame)
        : QObject(box)
        , m_box(box)
        , m_cell(cell)
        , m_likelyFrame(likelyFrame)
    {
        box->installEventFilter(this);
        QTimer::singleShot(0, this, [this] { Place(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_box && m_placed && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
            QTimer::singleShot(0, this, [this] { Place(); });
        return QObject::eventFilter(watched, event);
    }

private:
    void Place()
    {
        QMargins frame = FrameOf(*m_box);
        if (frame.isNull())
            frame = m_likelyFrame;
        if (m_placed && frame == m_frame)
            return; // placed with this frame already (a move by the user stays)
        m_placed = true;
        m_frame = frame;
        const QScreen* screen = m_box->screen();
        const QRect workArea = screen ? screen->availableGeometry() : QRect();
        m_box->move(CellMessagePosition(m_cell, m_box->size().grownBy(frame), frame.left() + frame.right(), workArea));
    }

    QMessageBox* m_box;
    QRect m_cell;
    QMargins m_likelyFrame;
    QMargins m_frame;
    bool m_placed = false;
};

// A box raised by a barcode scanner's code opens while the scanner still types (the Enter that
// ends the code, the next digits): keys coming in such a burst are not the farmer's answer. The
// box takes a key only after a moment without any.
class TKeyBurstGuard : public QObject
{
public:
    explicit TKeyBurstGuard(QWidget* box)
        : m_box(box)
    {
        m_sinceLastKey.start();
        qApp->installEventFilter(this);
    }
    ~TKeyBurstGuard() override { qApp->removeEventFilter(this); }
    TKeyBurstGuard(const TKeyBurstGuard&) = delete;
    TKeyBurstGuard& operator=(const TKeyBurstGuard&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || (widget != m_box && !m_box->isAncestorOf(widget)))
            return false;
        if (m_sinceLastKey.elapsed() >= kQuietMsecs)
            return false;
        if (type == QEvent::KeyPress)
            m_sinceLastKey.restart();
        return true;
    }

private:
    // Far below a person's reaction to a new box, far above the time between a scanner's keys.
    static constexpr qint64 kQuietMsecs = 150;
    QWidget* m_box;
    QElapsedTimer m_sinceLastKey;
};

} // namespace

QString TQtUserPort::Caption(TMsgDlgType kind)
{
    switch (kind) {
    case TMsgDlgType::Warning: return QStringLiteral("Varning");
    case TMsgDlgType::Error: return QStringLiteral("Fel");
    case TMsgDlgType::Information: return QStringLiteral("Information");
    case TMsgDlgType::Confirmation: return QStringLiteral("Bekräfta");
    }
    return {};
}

TMsgDlgBtn TQtUserPort::ShowMessage(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons)
{
    return MessageBox(text, kind, buttons, {}, false);
}

TMsgDlgBtn TQtUserPort::CellMessage(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons,
                                    const QStringList& captions)
{
    return MessageBox(text, kind, buttons, captions, true);
}

// Gives a null rectangle when there is no visible grid or no current cell, and MessageBox then
// leaves the placing to Qt. The grid is found by its object name, so that name must stay in step
// with the main window.
QRect TQtUserPort::CellBelowCurrent() const
{
    // The cell in the current column one row below the current row, on the screen.
    const auto* grid = m_mainWindow ? m_mainWindow->findChild<QTableView*>(QStringLiteral("dbgData")) : nullptr;
    if (!grid || !grid->isVisible() || !grid->currentIndex().isValid())
        return {};
    QRect cell = grid->visualRect(grid->currentIndex());
    // Shifting the current cell also works on the last row, where no index exists below: a cell at
    // y 40 in a row 20 high gives y 60.
    cell.translate(0, grid->rowHeight(grid->currentIndex().row())); // the row's height with its grid line
    return QRect(grid->viewport()->mapToGlobal(cell.topLeft()), cell.size());
}

TMsgDlgBtn TQtUserPort::MessageBox(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons,
                                   const QStringList& captions, bool atCell)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (kind) {
    case TMsgDlgType::Warning: icon = QMessageBox::Warning; break;
    case TMsgDlgType::Error: icon = QMessageBox::Critical; break;
    case TMsgDlgType::Information: icon = QMessageBox::Information; break;
    case TMsgDlgType::Confirmation: icon = QMessageBox::Question; break;
    }
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox box(icon, Caption(kind), shown, QMessageBox::NoButton, m_mainWindow.data());

    struct TButton
    {
        TMsgDlgBtn which;
        QString caption;
        QMessageBox::ButtonRole role;
    };
    const TButton all[] = {
        {TMsgDlgBtn::Yes, QStringLiteral("&Ja"), QMessageBox::YesRole},
        {TMsgDlgBtn::No, QStringLiteral("&Nej"), QMessageBox::NoRole},
        {TMsgDlgBtn::OK, QStringLiteral("OK"), QMessageBox::AcceptRole},
        {TMsgDlgBtn::Cancel, QStringLiteral("Avbryt"), QMessageBox::RejectRole},
    };
    QList<QPair<QAbstractButton*, TMsgDlgBtn>> added;
    for (const TButton& b : all) {
        if (buttons.testFlag(b.which)) {
            const QString caption = added.size() < captions.size() ? captions[added.size()] : b.caption;
            added.append({box.addButton(caption, b.role), b.which});
        }
    }
    if (added.isEmpty())
        added.append({box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole), TMsgDlgBtn::OK});
    box.setDefaultButton(qobject_cast<QPushButton*>(added.first().first));
    // Escape and the close box count as Cancel; QMessageBox needs an escape button to allow closing.
    QPushButton* hiddenCancel = nullptr;
    if (!buttons.testFlag(TMsgDlgBtn::Cancel)) {
        hiddenCancel = box.addButton(QStringLiteral("Avbryt"), QMessageBox::RejectRole);
        hiddenCancel->hide();
    }
    const QRect cell = atCell ? CellBelowCurrent() : QRect();
    if (cell.isValid())
        new TCellBoxPlacer(&box, cell, m_mainWindow ? FrameOf(*m_mainWindow) : QMargins());
    if (cell.isValid()) {
        // Placed once the box is shown and its frame is known.
        QTimer::singleShot(0, &box, [&box, cell] {
            const QScreen* screen = box.screen();
            const QRect workArea = screen ? screen->availableGeometry() : QRect();
            const int frame = box.frameGeometry().width() - box.geometry().width();
            box.move(CellMessagePosition(cell, box.frameGeometry().size(), frame, workArea));
        });
    }
    const TKeyBurstGuard guard(&box);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (const auto& [button, which] : added) {
        if (button == clicked)
            return which;
    }
    return TMsgDlgBtn::Cancel;
}

QString TQtUserPort::ChooseOpenFile(const QString& title, const QString& folder, const QString& filter)
{
    return QFileDialog::getOpenFileName(m_mainWindow.data(), title.isEmpty() ? OpenFileTitle() : title, folder, filter);
}

QString TQtUserPort::ChooseSaveFile(const QString& title, const QString& proposedPath, const QString& filter,
                                    bool askOverwrite)
{
    const QFileDialog::Options options = askOverwrite ? QFileDialog::Options() : QFileDialog::DontConfirmOverwrite;
    return QFileDialog::getSaveFileName(m_mainWindow.data(), title.isEmpty() ? SaveFileTitle() : title, proposedPath,
                                        filter, nullptr, options);
}

void TQtUserPort::ShowTextWindow(const TTextWindowContent& content)
{
    TErrorForm form(m_mainWindow.data());
    form.SetContent(content);
    form.exec();
}

void TQtUserPort::ShowListWindow(const TListWindowContent& content)
{
    TDlgShowStrlist dialog(m_mainWindow.data());
    dialog.SetContent(content);
    dialog.exec();
}

// Calls nest: two calls with true need two with false before the normal cursor returns. A false
// with no override cursor set does nothing.
void TQtUserPort::SetBusy(bool busy)
{
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void TQtUserPort::Beep()
{
    QApplication::beep();
}

// Pending event handlers run before this returns, so state the caller relies on may have changed.
void TQtUserPort::ProcessEvents()
{
    QApplication::processEvents();
}

bool TQtUserPort::OpenWithDesktop(const QString& pathOrUrl)
{
    // An existing path must become a file URL first, since parsing "C:/a.txt" as a URL would take
    // "C" for the scheme.
    const QUrl url = QFileInfo::exists(pathOrUrl) ? QUrl::fromLocalFile(pathOrUrl) : QUrl(pathOrUrl);
    return QDesktopServices::openUrl(url);
}

void TQtUserPort::RequestQuit()
{
    // The zero timer delays quitting until an event loop runs again, so the caller can finish its
    // work first.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}
