/*
 * Shows a read-only list of lines and prints it. PrintBtnClick runs the print setup, then hands
 * the same QPrinter to PrintTo or ShowPreview; both set the margins and rely on RenderPages, which
 * lays the lines out for the printer it is given and draws them. The preview reaches RenderPages
 * through a signal, once more when its own print button is used, and a flag shared with a small
 * event filter chooses the status text. All of it runs on the user-interface thread, so the status
 * window handles pending events at each page.
 */
#include "gui/dlg_show_strlist.h"

#include "foundation/utils.h"
#include "gui/memo_text.h"
#include "widget_logic/list_print_layout.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFont>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMarginsF>
#include <QPageLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QString PrintSetupTitle()
{
    return QStringLiteral("Skriv ut");
}

// The preview's own print button opens a print dialog of the toolkit. This gives it the program's
// title and notes when the user confirmed it, so that the pages then drawn count as printed
// rather than as built for the preview.
class TPreviewPrintWatcher : public QObject
{
public:
    // The preview owns the watcher as its parent. The flag belongs to the caller and must outlive
    // the preview.
    TPreviewPrintWatcher(QPrintPreviewDialog* preview, bool* printing)
        : QObject(preview)
        , m_printing(printing)
    {
        preview->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // ChildPolished comes after the child is fully constructed; at ChildAdded the cast to
        // QPrintDialog could still fail.
        if (event->type() == QEvent::ChildPolished) {
            if (auto* dialog = qobject_cast<QPrintDialog*>(static_cast<QChildEvent*>(event)->child())) {
                dialog->setWindowTitle(PrintSetupTitle());
                bool* printing = m_printing;
                // The flag is set while the print dialog is being accepted, before the preview
                // asks for its pages again, this time for the printer.
                connect(dialog, &QDialog::accepted, this, [printing] { *printing = true; });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool* m_printing;
};

} // namespace

TPrintStatusDlg::TPrintStatusDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("dlgPrintStatus"));
    setWindowTitle(QStringLiteral("Utskriftsstatus"));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(m_status);
    setFixedSize(260, 80);
}

void TPrintStatusDlg::SetStatus(const QString& text)
{
    m_status->setText(text);
    if (!isVisible())
        show();
    // The printout runs on the user-interface thread: let the window paint, but take no input.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QString TPrintStatusDlg::Status() const
{
    return m_status->text();
}

TDlgShowStrlist::TDlgShowStrlist(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DlgShowStrlist"));
    setSizeGripEnabled(true);
    setFont(WindowFormFont());

    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("Memo1"));
    m_memo->setReadOnly(true);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);

    m_closeBtn = new QPushButton(QStringLiteral("&Stäng"), this);
    m_closeBtn->setObjectName(QStringLiteral("CloseBtn"));
    m_closeBtn->setDefault(true);
    m_printBtn = new QPushButton(QStringLiteral("Skriv ut "), this);
    m_printBtn->setObjectName(QStringLiteral("PrintBtn"));
    // Push buttons in a dialog are auto-default. Without this, Enter on a focused print button
    // would print; now it closes the window.
    m_printBtn->setAutoDefault(false);
    for (QPushButton* button : {m_closeBtn, m_printBtn})
        button->setMinimumSize(75, 25);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_closeBtn);
    buttons->addWidget(m_printBtn);
    buttons->addStretch(1);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    layout->addWidget(m_memo, 1);
    layout->addLayout(buttons);

    // One status window serves every printout of this object; it stays hidden until the first
    // SetStatus.
    m_status = new TPrintStatusDlg(this);

    connect(m_closeBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_printBtn, &QPushButton::clicked, this, &TDlgShowStrlist::PrintBtnClick);

    resize(537, 371);
}

void TDlgShowStrlist::SetContent(const TListWindowContent& content)
{
    setWindowTitle(content.caption);
    SetMemoLines(m_memo, content.lines);
    // Starting from the memo's present font keeps whatever the content leaves open: size 12
    // without a family changes the size and keeps the face.
    if (!content.fontFamily.isEmpty() || content.fontPointSize > 0) {
        QFont font = m_memo->font();
        if (!content.fontFamily.isEmpty()) {
            font.setFamily(content.fontFamily);
            font.setStyleHint(QFont::AnyStyle);
        }
        if (content.fontPointSize > 0)
            font.setPointSize(content.fontPointSize);
        m_memo->setFont(font);
    }
    if (content.bothScrollBars) {
        m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
        m_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    // Both measures are needed; with just one of them the constructor's 537 by 371 stays.
    if (content.width > 0 && content.height > 0)
        resize(content.width, content.height);
}

QStringList TDlgShowStrlist::Lines() const
{
    return MemoLines(m_memo);
}

void TDlgShowStrlist::PrintBtnClick()
{
    QPrinter printer(QPrinter::HighResolution);
    // Set before the setup dialog opens, so that it starts from these margins. PrintTo and
    // ShowPreview set them again, since the user may have changed the page there.
    SetPrintMargins(printer);

    QPrintDialog setup(&printer, this);
    setup.setObjectName(QStringLiteral("dlgPrintSetup"));
    setup.setWindowTitle(PrintSetupTitle());
    // Printer, copies, collation and duplex; the list is printed whole.
    setup.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize
                     | QAbstractPrintDialog::PrintCollateCopies);

    // Where the output goes: straight to the printer (the default) or to the preview first. A
    // print dialog of the desktop that takes no extra tabs leaves this hidden and prints.
    auto* output = new QWidget(&setup);
    output->hide();
    output->setObjectName(QStringLiteral("tabOutput"));
    output->setWindowTitle(QStringLiteral("Utmatning"));
    auto* toPrinter = new QRadioButton(QStringLiteral("Skrivare"), output);
    toPrinter->setObjectName(QStringLiteral("rbnPrinter"));
    toPrinter->setChecked(true);
    auto* toPreview = new QRadioButton(QStringLiteral("Förhandsgranska"), output);
    toPreview->setObjectName(QStringLiteral("rbnPreview"));
    auto* outputLayout = new QVBoxLayout(output);
    outputLayout->addWidget(toPrinter);
    outputLayout->addWidget(toPreview);
    outputLayout->addStretch(1);
    setup.setOptionTabs({output});
    // The preview in one step: a button beside "Skriv ut" that goes there at once.
    if (auto* buttons = setup.findChild<QDialogButtonBox*>()) {
        QPushButton* preview = buttons->addButton(QStringLiteral("&Förhandsgranska"), QDialogButtonBox::ActionRole);
        preview->setObjectName(QStringLiteral("btnPreview"));
        connect(preview, &QPushButton::clicked, &setup, [&setup, toPreview] {
            // The two radio buttons share a parent and exclude each other, so checking this one
            // clears the printer choice. The accepted dialog then leads to the preview branch
            // below.
            toPreview->setChecked(true);
            setup.accept();
        });
    }

    if (setup.exec() != QDialog::Accepted)
        return;
    if (toPreview->isChecked())
        ShowPreview(printer);
    else
        PrintTo(printer);
}

void TDlgShowStrlist::SetPrintMargins(QPrinter& printer)
{
    printer.setPageMargins(QMarginsF(TListPrintLayout::LeftMarginMm, TListPrintLayout::TopMarginMm,
                                     TListPrintLayout::RightMarginMm, TListPrintLayout::BottomMarginMm),
                           QPageLayout::Millimeter);
}

bool TDlgShowStrlist::PrintTo(QPrinter& printer)
{
    SetPrintMargins(printer);
    return RenderPages(printer, TListPrintLayout::PrintingPagePattern());
}

void TDlgShowStrlist::ShowPreview(QPrinter& printer)
{
    SetPrintMargins(printer);
    QPrintPreviewDialog preview(&printer, this);
    preview.setObjectName(QStringLiteral("dlgPrintPreview"));
    preview.setWindowTitle(QStringLiteral("Förhandsgranska"));
    // The signal handler and the watcher both use this local variable; that works because exec()
    // returns only after the preview has closed.
    bool printing = false;
    new TPreviewPrintWatcher(&preview, &printing);
    // Each request draws the whole list anew on the printer passed in, so a changed paper size or
    // orientation gives a fresh layout.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this, &printing](QPrinter* target) {
        RenderPages(*target,
                    printing ? TListPrintLayout::PrintingPagePattern() : TListPrintLayout::CreatingPagePattern());
    });
    if (auto* view = preview.findChild<QPrintPreviewWidget*>())
        view->setZoomFactor(1.0);
    preview.exec();
}

// Lays out the whole list before drawing, because each page states the total number of pages.
// Positions are in device pixels from the top left corner of the area inside the margins. A
// failure at the start, at a page change or at the end is reported once and gives false.
bool TDlgShowStrlist::RenderPages(QPrinter& printer, const QString& statusPattern)
{
    // The status window is hidden before the message opens. The message names the output file when
    // printing to one, otherwise the printer.
    const auto fail = [&] {
        m_status->hide();
        const QString target = printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
        ShowMessageDialog(QStringLiteral("Kan inte skriva ut till %1").arg(target), TMsgDlgType::Error, TMsgDlgBtn::OK);
        return false;
    };

    QPainter painter;
    if (!painter.begin(&printer))
        return fail();
    const QFont font = m_memo->font();
    painter.setFont(font);
    // Measured for the printer, not the screen, so text widths and page width share one unit: 10
    // points are about 167 pixels at 1200 dpi but 13 at 96 dpi.
    const QFontMetricsF metrics(font, &printer);
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    const auto textWidth = [&metrics](const QString& text) { return metrics.horizontalAdvance(text); };
    const QList<QStringList> pages = TListPrintLayout::LayOut(Lines(), page.width(), page.height(),
                                                              metrics.lineSpacing(), textWidth);
    const double bottomMargin = printer.pageLayout().marginsPixels(printer.resolution()).bottom();
    // drawText takes a baseline, not a top edge, so the ascent is added to the top position.
    const double numberBaseline = TListPrintLayout::PageNumberTop(page.height(), bottomMargin, metrics.lineSpacing())
        + metrics.ascent();

    for (int p = 0; p < pages.size(); ++p) {
        // begin() has already opened the first page, so three pages need two calls of newPage().
        if (p > 0 && !printer.newPage()) {
            // Painting ends before the message box opens, so the print job is not held open while
            // the user reads.
            painter.end();
            return fail();
        }
        m_status->SetStatus(TListPrintLayout::StatusText(statusPattern, p + 1));
        // The first baseline lies one ascent down so that the line's top touches the margin. With
        // ascent 140 and spacing 180 the baselines are 140, 320 and 500.
        qreal baseline = metrics.ascent();
        for (const QString& line : pages[p]) {
            painter.drawText(QPointF(0, baseline), line);
            baseline += metrics.lineSpacing();
        }
        const QString number = TListPrintLayout::PageNumberText(p + 1, static_cast<int>(pages.size()));
        // Centred in the printable width: a number 600 wide on a page 4000 wide starts at 1700.
        painter.drawText(QPointF((page.width() - textWidth(number)) / 2.0, numberBaseline), number);
    }
    // Finishing the job can fail after each page has been drawn, and that also counts as a failed
    // printout.
    if (!painter.end())
        return fail();
    m_status->hide();
    return true;
}
