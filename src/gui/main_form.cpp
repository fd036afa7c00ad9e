/*
 * Builds the main window in code and connects it to the controller, which receives the window as
 * its view. Clicks, dates and window events go to the controller or its rack scanner and steps,
 * and their answers come back through the Show and Set methods, with the list's share passed on to
 * the list panel. An event filter on the whole application sees keys before the focused control
 * and offers them first to the barcode reading, then to the grid. The filter also turns a resize
 * of the scrolled content into a new layout. Controls, then controller, then connections is the
 * order the constructor depends on.
 */
#include "gui/main_form.h"

#include "foundation/globals.h"
#include "foundation/user_port.h"
#include "foundation/utils.h"
#include "gui/date_edit.h"
#include "gui/komm_inst_dlg.h"
#include "gui/list_panel.h"
#include "gui/rack_view.h"
#include "gui/step_dialog_windows.h"
#include "services/send_file.h"
#include "widget_logic/window_fit.h"
#include "workflow/main_controller.h"
#include "workflow/milking_wizard.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QValidator>
#include <QWindow>

#include <algorithm>

namespace {

// Design size of the content. The work area gets what header and button bar leave: 650 - 59 - 41 =
// 550 pixels at the least height. FitToHeight works out the same with the real height.
constexpr int kClientWidth = 940;
constexpr int kClientHeight = 650;
constexpr int kHeaderHeight = 59;
constexpr int kButtonBarHeight = 41;

// A header box holds only what the send file accepts from it, however the text arrives: a paste
// or a drop that would make the text unacceptable is refused as a whole.
class THeaderBoxValidator : public QValidator
{
public:
    THeaderBoxValidator(SendFile::THeaderBox box, QObject* parent)
        : QValidator(parent)
        , m_box(box)
    {}
    // Answers Acceptable or Invalid and never Intermediate, so a half-typed text has to pass the
    // same test as a finished one. A rule in AcceptableHeaderText that demanded a full length
    // would block typing from the first character.
    State validate(QString& input, int&) const override
    {
        return SendFile::AcceptableHeaderText(m_box, input) ? Acceptable : Invalid;
    }

private:
    SendFile::THeaderBox m_box;
};

// The label belongs to its parent, which deletes it, so callers may drop the returned pointer. The
// same holds for the two helpers below.
QLabel* Label(const QString& text, QWidget* parent, const QRect& geometry)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(geometry);
    return label;
}

// A one-line label at a place, at least as wide as its text and 16 pixels high.
QLabel* FittingLabel(const QString& text, QWidget* parent, const QPoint& topLeft)
{
    // sizeHint measures with the font inherited from the parent, so the window's font must be set,
    // and the parent chain joined to the window, before a label is made here.
    auto* label = new QLabel(text, parent);
    label->setGeometry(QRect(topLeft, QSize(label->sizeHint().width(), 16)));
    return label;
}

// Each group is a parent of its own for its controls, and their geometry counts from the group's
// corner. The object name lets a group be found by findChild.
QFrame* Group(QWidget* parent, const QString& name, const QRect& geometry)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Sunken);
    frame->setGeometry(geometry);
    return frame;
}

// The program's logo, drawn: a milk-can silhouette and the program's name.
QPixmap Logo()
{
    // Everything outside the shapes stays transparent, so the work area's background shows
    // through. The neck of the can (y 22 to 46) reaches 6 pixels into the body that starts at y
    // 40, which hides the joint between the two rounded shapes.
    QPixmap pixmap(320, 150);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor green(46, 125, 50);
    p.setPen(Qt::NoPen);
    p.setBrush(green);
    p.drawRoundedRect(QRectF(20, 40, 56, 90), 10, 10);
    p.drawRoundedRect(QRectF(32, 22, 32, 24), 6, 6);
    p.setBrush(QColor(232, 245, 233));
    p.drawRect(QRectF(30, 70, 36, 10));
    QFont font(QStringLiteral("Sans Serif"), 40, QFont::Bold);
    p.setFont(font);
    p.setPen(green);
    p.drawText(QRectF(92, 30, 228, 100), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Dravik"));
    return pixmap;
}

} // namespace

// The controls are built first because the controller is handed the window as its view and the
// connecting methods use both. The window flags leave out the maximize button; the height can
// still be changed by dragging.
TMainForm::TMainForm(TGlobals& globals, bool testMode, QWidget* parent)
    : QWidget(parent,
              Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                  | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmMain"));
    // The window's controls are laid out for a small dialog font.
    QFont small = font();
    // The families are tried in this order and the first one installed is used. Text widths differ
    // between them, which is why the header measures its labels instead of using fixed widths for
    // all of them.
    small.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                       QStringLiteral("DejaVu Sans Condensed")});
    small.setPointSize(8);
    setFont(small);
    // The width is fixed; the height may grow, and the work area grows with it. On a screen too
    // small for the window it is made smaller and its content scrolls (FitToScreen).
    setFixedWidth(kClientWidth);
    setMinimumHeight(kClientHeight);
    resize(kClientWidth, kClientHeight);
    sbxMain = new QScrollArea(this);
    sbxMain->setObjectName(QStringLiteral("sbxMain"));
    sbxMain->setFrameShape(QFrame::NoFrame);
    // Without a focus policy of its own the scroll area stays out of the Tab order, and a click
    // beside the controls does not take the focus from the box being edited.
    sbxMain->setFocusPolicy(Qt::NoFocus);
    // The content follows the size of the scroll area, but not below the minimum size set on
    // pnlMain. Below that the scroll bars appear instead of the controls being squeezed.
    sbxMain->setWidgetResizable(true);
    pnlMain = new QWidget;
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    pnlMain->setMinimumSize(kClientWidth, kClientHeight);
    pnlMain->resize(kClientWidth, kClientHeight);
    // The scroll area takes ownership of pnlMain here. Doing it before the header is built also
    // lets the window's small font reach the labels that are measured there.
    sbxMain->setWidget(pnlMain);
    sbxMain->setGeometry(rect());

    auto* header = new QWidget(pnlMain);
    header->setObjectName(QStringLiteral("pnlHeader"));
    header->setGeometry(0, 0, kClientWidth, kHeaderHeight);
    BuildHeader(header);

    pnlWork = new QWidget(pnlMain);
    pnlWork->setObjectName(QStringLiteral("pnlWork"));
    pnlWork->setGeometry(0, kHeaderHeight, kClientWidth, kClientHeight - kHeaderHeight - kButtonBarHeight);
    BuildWorkArea(pnlWork);

    pnlButtons = new QWidget(pnlMain);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    pnlButtons->setGeometry(0, kClientHeight - kButtonBarHeight, kClientWidth, kButtonBarHeight);
    BuildButtonBar(pnlButtons);
    // Called directly because the filter that answers a resize of pnlMain is not installed yet. It
    // needs the work area, both panels and the button bar, so it cannot come earlier.
    FitToHeight();

    // Key preview: the window sees every key before the focused control.
    qApp->installEventFilter(this);
    // With neither panel visible, the logo and the version text behind them show.
    ShowWorkPanel(TWorkPanel::None);

    m_controller = std::make_unique<TMainController>(globals, *this, testMode);
    pnlGrid->Connect(*m_controller);
    ConnectControls();
    ConnectBarcodeControls();
    ConnectStepActions();
    InstallStepDialogs();
    // Last, so that the view, the grid, the signals and the step dialogs are in place when the
    // controller starts its own work.
    m_controller->FormCreate();
}

TMainForm::~TMainForm()
{
    // The filter goes first, so the events caused by hiding the window no longer pass through
    // eventFilter. After this body the members are destroyed, and the child widgets only later by
    // the base class, so nothing in the panel may still lean on the controller by then.
    qApp->removeEventFilter(this);
    // The grid's editor lets go of the focus (and so of its model) while the models are still there.
    hide();
    // The models watch cursors of the controller's tables: they go first.
    pnlGrid->DropModels();
}

void TMainForm::ConnectControls()
{
    // Next and Back first take the focus, so that an open grid edit is finished.
    connect(btnNext, &QPushButton::clicked, this, [this] {
        btnNext->setFocus();
        m_controller->NextClick();
    });
    connect(btnBack, &QPushButton::clicked, this, [this] {
        btnBack->setFocus();
        m_controller->BackClick();
    });
    connect(btnHelp, &QPushButton::clicked, this, [this] { m_controller->HelpClick(); });
    connect(daeTestDate, &TDateEdit::OnDateChange, this, [this] {
        if (!m_showingHeader)
            m_controller->UpdateHomeConsumption();
    });
    // Acts on an emptied box alone; other texts are left to OnDateChange above. Both are silent
    // while ShowHeader fills the box, since those changes do not come from the user.
    connect(daeTestDate, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!m_showingHeader && text.isEmpty())
            m_controller->UpdateHomeConsumption();
    });
    // clicked is not emitted by setChecked, so this box and the two radio buttons below need no
    // m_showingHeader test: ShowHeader can set them without starting any work here.
    connect(chbNoAnalyzesLastMonth, &QCheckBox::clicked, this, [this] { m_controller->UpdateHomeConsumption(); });
    connect(rbnScan, &QRadioButton::clicked, this, &TMainForm::KindClicked);
    connect(rbnNoScan, &QRadioButton::clicked, this, &TMainForm::KindClicked);
}

// Runs after a click on either kind and from ShowPanels. Going back to an ordinary test does not
// bring back an earlier choice of "Före"; the order stays at "Efter" until it is chosen again.
void TMainForm::KindClicked()
{
    // A test without analysis scans the other cows afterwards; the order is chosen only in an
    // ordinary test while no work panel is shown.
    if (rbnNoScan->isChecked() && rbnScanBefore->isChecked())
        rbnScanAfter->setChecked(true);
    // For example, an ordinary test with the grid showing gives false, and both order buttons are
    // greyed but keep their choice, which ReadHeader still reads.
    const bool choosable = rbnScan->isChecked() && !m_workPanelShown;
    rbnScanBefore->setEnabled(choosable);
    rbnScanAfter->setEnabled(choosable);
}

void TMainForm::SetCaption(const QString& caption)
{
    setWindowTitle(caption);
}

void TMainForm::SetVersionText(const QString& text)
{
    lblVersion->setText(text);
}

void TMainForm::ShowPanels(const TPanelState& state)
{
    ShowWorkPanel(state.workPanel);
    // Must be set before KindClicked below, which reads it to decide whether the scanning order
    // may be chosen.
    m_workPanelShown = state.workPanel != TWorkPanel::None;
    rbnScan->setEnabled(state.kindEnabled);
    rbnNoScan->setEnabled(state.kindEnabled);
    KindClicked();
    btnFake->setVisible(state.fakeVisible);
    btnBack->setEnabled(state.backEnabled);
    btnNext->setEnabled(state.nextEnabled);
    // The rack buttons belong to the rack view and are reached by object name. A name that is not
    // found is passed over, so renaming one there would silently leave it out of this switch.
    for (const char* name : {"sbnPrevRack", "sbnNextRack"}) {
        if (auto* b = pnlScan->findChild<QToolButton*>(QLatin1String(name)))
            b->setVisible(state.rackButtonsVisible);
    }
    pnlGrid->ShowPanels(state);
}

// Mode 1 selects the test without analysis and other values the ordinary one; order 0 selects
// "Före" and other values "Efter". Setting the buttons does not run KindClicked, so which of them
// are enabled is left to ShowPanels.
void TMainForm::ShowHeader(const THeaderValues& h)
{
    // Holds back the date box's handlers while values are filled in. Clearing the date, for
    // instance, emits an empty text, which would otherwise update the home consumption with half
    // of the header still holding old values.
    m_showingHeader = true;
    edtIdFor->setText(h.forNr);
    edtIdBes->setText(h.besNr);
    (h.testMilkingMode == 1 ? rbnNoScan : rbnScan)->setChecked(true);
    (h.scanOrder == 0 ? rbnScanBefore : rbnScanAfter)->setChecked(true);
    if (h.testDate.isValid())
        daeTestDate->SetDate(h.testDate);
    else
        daeTestDate->clear();
    chbNoAnalyzesLastMonth->setChecked(h.noAnalyzesLastMonth);
    cboHfMan1->setCurrentIndex(h.hfMan1);
    edtHfKg1->setText(h.hfKg1);
    cboHfMan2->setCurrentIndex(h.hfMan2);
    edtHfKg2->setText(h.hfKg2);
    pnlGrid->SetHighlightEditColumns(h.highlightEditColumns);
    m_showingHeader = false;
}

// The counterpart of ShowHeader, reading straight from the controls, so what is on screen is what
// counts. The buttons come back as 0 or 1, whatever other number was shown.
THeaderValues TMainForm::ReadHeader() const
{
    THeaderValues h;
    h.forNr = edtIdFor->text();
    h.besNr = edtIdBes->text();
    h.testMilkingMode = rbnNoScan->isChecked() ? 1 : 0;
    h.scanOrder = rbnScanBefore->isChecked() ? 0 : 1;
    // An empty box gives an invalid date, which ShowHeader turns back into an empty box, so "no
    // date" survives the round trip.
    h.testDate = daeTestDate->text().isEmpty() ? QDate() : daeTestDate->Date();
    h.noAnalyzesLastMonth = chbNoAnalyzesLastMonth->isChecked();
    h.hfMan1 = cboHfMan1->currentIndex();
    h.hfKg1 = edtHfKg1->text();
    h.hfMan2 = cboHfMan2->currentIndex();
    h.hfKg2 = edtHfKg2->text();
    h.highlightEditColumns = pnlGrid->HighlightEditColumns();
    return h;
}

void TMainForm::ShowSummary(bool withoutAnalysis, const QList<QPair<QString, int>>& counts)
{
    pnlGrid->ShowSummary(withoutAnalysis, counts);
}

// Each month, its kilogram box and their labels are switched together. The values are left alone,
// so a disabled pair still comes back from ReadHeader.
void TMainForm::SetHomeConsumptionEnabled(bool first, bool second)
{
    cboHfMan1->setEnabled(first);
    edtHfKg1->setEnabled(first);
    cboHfMan2->setEnabled(second);
    edtHfKg2->setEnabled(second);
    for (QLabel* l : m_homeLabels1)
        l->setEnabled(first);
    for (QLabel* l : m_homeLabels2)
        l->setEnabled(second);
}

// The five groups stand side by side with 2 pixels between them: the first ends at 2 + 126 = 128
// and the next starts at 130, and the last ends at 666 + 272 = 938 of 940. Widening one means
// moving those after it.
void TMainForm::BuildHeader(QWidget* header)
{
    // Herd identity.
    QFrame* herd = Group(header, QStringLiteral("gbxHerd"), QRect(2, 2, 126, 55));
    Label(QStringLiteral("Besättningsnummer:"), herd, QRect(6, 5, 118, 16));
    edtIdFor = new QLineEdit(herd);
    edtIdFor->setObjectName(QStringLiteral("edtIdFor"));
    edtIdFor->setMaxLength(2);
    edtIdFor->setValidator(new THeaderBoxValidator(SendFile::THeaderBox::ForNr, edtIdFor));
    edtIdFor->setGeometry(6, 25, 28, 22);
    Label(QStringLiteral("-"), herd, QRect(38, 28, 8, 16));
    edtIdBes = new QLineEdit(herd);
    edtIdBes->setObjectName(QStringLiteral("edtIdBes"));
    edtIdBes->setMaxLength(6);
    edtIdBes->setValidator(new THeaderBoxValidator(SendFile::THeaderBox::BesNr, edtIdBes));
    edtIdBes->setGeometry(48, 25, 66, 22);

    // Kind of test milking.
    QFrame* kind = Group(header, QStringLiteral("gbxKind"), QRect(130, 2, 142, 55));
    // Radio buttons exclude each other within one parent. Kind and scanning order therefore sit in
    // separate frames; in a shared one, choosing an order would clear the kind.
    rbnScan = new QRadioButton(QStringLiteral("Ordinarie provning"), kind);
    rbnScan->setObjectName(QStringLiteral("rbnScan"));
    rbnScan->setGeometry(6, 6, 134, 20);
    rbnScan->setChecked(true);
    rbnNoScan = new QRadioButton(QStringLiteral("Provning utan analys"), kind);
    rbnNoScan->setObjectName(QStringLiteral("rbnNoScan"));
    rbnNoScan->setGeometry(6, 29, 134, 20);

    // Order of scanning.
    QFrame* order = Group(header, QStringLiteral("gbxScanOrder"), QRect(274, 2, 112, 55));
    Label(QStringLiteral("Skanna övriga kor:"), order, QRect(6, 5, 104, 16));
    rbnScanBefore = new QRadioButton(QStringLiteral("Före"), order);
    rbnScanBefore->setObjectName(QStringLiteral("rbnScanBefore"));
    rbnScanBefore->setGeometry(6, 27, 50, 20);
    rbnScanBefore->setChecked(true);
    rbnScanAfter = new QRadioButton(QStringLiteral("Efter"), order);
    rbnScanAfter->setObjectName(QStringLiteral("rbnScanAfter"));
    rbnScanAfter->setGeometry(56, 27, 54, 20);

    // Test date.
    QFrame* date = Group(header, QStringLiteral("gbxTestDate"), QRect(388, 2, 276, 55));
    QLabel* dateLabel = FittingLabel(QStringLiteral("Provmjölkningsdatum:"), date, QPoint(8, 5));
    daeTestDate = new TDateEdit(date);
    daeTestDate->setObjectName(QStringLiteral("daeTestDate"));
    daeTestDate->setGeometry(8, 25, 100, 22);
    // A check box cannot wrap its caption: the caption is a word-wrapping label beside the box,
    // and a click on it ticks the box (see eventFilter).
    const QString noAnalyses = QStringLiteral("Föregående månad = provningsfri");
    chbNoAnalyzesLastMonth = new QCheckBox(date);
    chbNoAnalyzesLastMonth->setObjectName(QStringLiteral("chbNoAnalyzesLastMonth"));
    chbNoAnalyzesLastMonth->setAccessibleName(noAnalyses);
    // The tick box starts 8 pixels past whichever reaches further right, the label or the date
    // box. The date box ends at 8 + 100 - 1 = 107; a label 130 wide ends at 137, which puts the
    // tick box at 145.
    const int boxLeft = std::max(dateLabel->geometry().right(), daeTestDate->geometry().right()) + 8;
    chbNoAnalyzesLastMonth->setGeometry(boxLeft, 8, chbNoAnalyzesLastMonth->sizeHint().width(), 20);
    lblNoAnalyzesLastMonth = new QLabel(noAnalyses, date);
    lblNoAnalyzesLastMonth->setObjectName(QStringLiteral("lblNoAnalyzesLastMonth"));
    lblNoAnalyzesLastMonth->setWordWrap(true);
    lblNoAnalyzesLastMonth->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblNoAnalyzesLastMonth->setBuddy(chbNoAnalyzesLastMonth);
    const int captionLeft = chbNoAnalyzesLastMonth->geometry().right() + 3;
    // The caption takes the rest of the group up to 3 pixels from its right edge, so a wider font
    // leaves it less width and it wraps sooner. With captionLeft at 165 the width is 276 - 3 - 165
    // = 108.
    lblNoAnalyzesLastMonth->setGeometry(captionLeft, 10, date->width() - 3 - captionLeft, date->height() - 12);

    // Home consumption: the first and the last month with their kilograms.
    QFrame* home = Group(header, QStringLiteral("gbxHomeConsumption"), QRect(666, 2, 272, 55));
    const int monthLeft = FittingLabel(QStringLiteral("Hemmaförbrukning:"), home, QPoint(6, 5))->geometry().right() + 3;
    // The empty first entry makes the index equal the month number: index 3 is "03". THeaderValues
    // carries this index, so the entries must keep their order.
    QStringList months{QString()};
    for (int m = 1; m <= 12; ++m)
        months.append(QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')));
    auto makePair = [&](const QString& monthName, const QString& hint, const QString& kgName, int top) {
        // The row's position decides which label list it joins: top 4 goes to the first pair, top
        // 29 to the second. SetHomeConsumptionEnabled relies on this, so a first row moved to 20
        // or below would be greyed with the wrong pair.
        QList<QLabel*>& labels = top < 20 ? m_homeLabels1 : m_homeLabels2;
        // Each label as wide as its text in the font in use, each box after its label.
        QLabel* monthLabel = FittingLabel(QStringLiteral("Månad:"), home, QPoint(monthLeft, top + 3));
        labels.append(monthLabel);
        auto* month = new QComboBox(home);
        month->setObjectName(monthName);
        month->addItems(months);
        // Adding items to an empty combo box selects the first one; -1 takes that back, so nothing
        // is chosen until ShowHeader sets an index.
        month->setCurrentIndex(-1);
        month->setToolTip(hint);
        month->setGeometry(monthLabel->geometry().right() + 3, top, 48, 22);
        month->setEnabled(false);
        QLabel* kgLabel = FittingLabel(QStringLiteral("Kg:"), home, QPoint(month->geometry().right() + 5, top + 3));
        labels.append(kgLabel);
        for (QLabel* l : labels)
            l->setEnabled(false);
        auto* kg = new QLineEdit(home);
        kg->setObjectName(kgName);
        kg->setMaxLength(5);
        kg->setValidator(new THeaderBoxValidator(SendFile::THeaderBox::HfKg, kg));
        const int kgLeft = kgLabel->geometry().right() + 3;
        // Fills the row up to 4 pixels from the group's edge but is never narrower than 36. With
        // kgLeft at 225 it becomes 272 - 4 - 225 = 43; from 232 on it stays at 36.
        kg->setGeometry(kgLeft, top, std::max(36, home->width() - 4 - kgLeft), 22);
        kg->setEnabled(false);
        return std::make_pair(month, kg);
    };
    std::tie(cboHfMan1, edtHfKg1) = makePair(QStringLiteral("cboHfMan1"), QStringLiteral("Första månad"),
                                             QStringLiteral("edtHfKg1"), 4);
    std::tie(cboHfMan2, edtHfKg2) = makePair(QStringLiteral("cboHfMan2"), QStringLiteral("Sista månad"),
                                             QStringLiteral("edtHfKg2"), 29);
    // The herd and kilogram boxes take digits only: the window's filter on the application sees
    // their keys (a filter of their own as well would run the key preview twice per key).
}

void TMainForm::BuildWorkArea(QWidget* area)
{
    // Logo and version text are made before the two panels, so they lie beneath them in the
    // stacking order and are covered as soon as a panel is shown.
    auto* logo = new QLabel(area);
    logo->setObjectName(QStringLiteral("imgLogo"));
    logo->setPixmap(Logo());
    logo->setAlignment(Qt::AlignCenter);
    logo->setGeometry(0, 150, area->width(), 160);
    lblVersion = new QLabel(area);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setAlignment(Qt::AlignCenter);
    lblVersion->setGeometry(0, 320, area->width(), 20);

    pnlScan = new TRackView(area);
    pnlScan->NumberRackPositions();

    pnlGrid = new TListPanel(area);
}

void TMainForm::BuildButtonBar(QWidget* bar)
{
    auto* line = new QFrame(bar);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(0, 0, bar->width(), 2);
    pnlInfo = new QLabel(bar);
    pnlInfo->setObjectName(QStringLiteral("pnlInfo"));
    QFont bold = pnlInfo->font();
    bold.setBold(true);
    pnlInfo->setFont(bold);
    pnlInfo->setGeometry(8, 6, 430, 30);
    pnlInfo->setWordWrap(true);
    auto makeButton = [&](const QString& name, const QString& text, int left) {
        auto* button = new QPushButton(text, bar);
        button->setObjectName(name);
        button->setGeometry(left, 8, 86, 26);
        return button;
    };
    btnFake = makeButton(QStringLiteral("btnFake"), QStringLiteral("Simulera"), 460);
    // Stays hidden until a panel state asks for it in ShowPanels.
    btnFake->hide();
    btnHelp = makeButton(QStringLiteral("btnHelp"), QStringLiteral("&Hjälp"), 560);
    btnBack = makeButton(QStringLiteral("btnBack"), QStringLiteral("< &Tillbaka"), 660);
    btnBack->setEnabled(false);
    btnNext = makeButton(QStringLiteral("btnNext"), QStringLiteral("&Nästa >"), 748);
    btnNext->setDefault(true);
    btnNext->setAutoDefault(true);
    btnClose = makeButton(QStringLiteral("btnClose"), QStringLiteral("&Stäng"), 846);
    // Closing by the button takes the same way as the window's own close button, through
    // closeEvent and its questions to the controller.
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    btnHelp->setAutoDefault(false);
    btnBack->setAutoDefault(false);
    btnClose->setAutoDefault(false);
}

// Shares out the height of pnlMain, not of the window, because the content can be taller than the
// window when it scrolls. At 750 pixels the work area gets 750 - 59 - 41 = 650 and the button bar
// moves to y 709.
void TMainForm::FitToHeight()
{
    const int areaHeight = pnlMain->height() - kHeaderHeight - kButtonBarHeight;
    pnlWork->setGeometry(0, kHeaderHeight, kClientWidth, areaHeight);
    pnlScan->setGeometry(0, 0, kClientWidth, areaHeight);
    pnlGrid->FitToHeight(areaHeight);
    pnlButtons->move(0, pnlMain->height() - kButtonBarHeight);
}

// True when the window was shrunk and also placed on the screen; false when it fits, with its
// normal limits restored and its position left to the caller.
bool TMainForm::FitToScreen(const QRect& workArea)
{
    // The margins come from the native window. Before that exists they count as zero, one reason
    // why the fitting is repeated after the window has been shown.
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, sbxMain);
    const TWindowFit fit = FitWindowToScreen(QSize(kClientWidth, kClientHeight), frame, workArea, scrollBar);
    if (!fit.scrolls) {
        // Needed when a window shrunk for a small screen comes to a larger one: the fixed width
        // goes back to 940 and the minimum pushes the height up to at least 650.
        setFixedWidth(kClientWidth);
        setMinimumHeight(kClientHeight);
        return false;
    }
    // The limits are lowered before the geometry is set; with the old ones still in force the
    // window would be held at 940 by 650 and the smaller size refused.
    setFixedWidth(fit.client.width());
    setMinimumHeight(fit.client.height());
    setGeometry(fit.client);
    return true;
}

void TMainForm::ShowWorkPanel(TWorkPanel panel)
{
    // Remembered for BarcodeKey, which tells the controller which panel a scanned key arrived in.
    m_workPanel = panel;
    pnlScan->setVisible(panel == TWorkPanel::Scan);
    pnlGrid->SetShown(panel == TWorkPanel::Grid);
}

void TMainForm::SetInstruction(const QString& text)
{
    pnlInfo->setText(text);
}

QString TMainForm::Instruction() const
{
    return pnlInfo->text();
}

void TMainForm::BringToFront()
{
    // Raising and activating do not restore a minimized window, so that is done first.
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    // The new height is already in force when the resize event is delivered, so FitToHeight can
    // read it from pnlMain.
    if (watched == pnlMain && event->type() == QEvent::Resize)
        FitToHeight();
    if (watched == lblNoAnalyzesLastMonth && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && chbNoAnalyzesLastMonth->isEnabled()) {
        // click() acts like the user's own click: it toggles the box and emits clicked, so the
        // home consumption is updated too. setChecked would leave that out.
        chbNoAnalyzesLastMonth->click();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Qt offers one key press to the native window, then to the focused control, then to its
        // parents if it was ignored. The cast drops the first of these, and the comparison with
        // the focus widget below drops the parents.
        auto* widget = qobject_cast<QWidget*>(watched);
        // Key preview: only keys on their way to a control of this window, once per key.
        if (widget && widget->window() == this && widget == QApplication::focusWidget()) {
            // Barcode reading comes before the grid: the Enter or Tab that ends a scanner's code
            // must reach the controller before GridKey can take it as a move to the next cell.
            if (BarcodeKey(widget, key))
                return true;
        }
        if (widget && widget == QApplication::focusWidget() && pnlGrid->GridKey(widget, key))
            return true;
        // Digits and control characters only in the herd and kilogram boxes; others beep.
        if (watched == edtIdFor || watched == edtIdBes || watched == edtHfKg1 || watched == edtHfKg2) {
            const QString text = key->text();
            // Keys without text, such as the arrows, and combinations with Ctrl or Alt pass, so
            // moving, copying and pasting keep working. Backspace passes below as a control
            // character, "7" as a digit, while "a" beeps and goes no further. Pasted text is left
            // to the box's validator.
            if (!text.isEmpty() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                const QChar c = text.front();
                if (!c.isDigit() && c.category() != QChar::Other_Control) {
                    TUserPort::Current().Beep();
                    return true;
                }
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // Two steps, each of which can keep the window open: the query first, and FormClose with its
    // saving only when the query agreed.
    if (!m_controller->FormCloseQuery()) {
        event->ignore();
        return;
    }
    if (!m_controller->FormClose()) {
        event->ignore(); // the save failed and was told: nothing is lost unseen
        return;
    }
    event->accept();
}

void TMainForm::resizeEvent(QResizeEvent* event)
{
    // The scroll area is in no layout, so it is sized by hand below. Qt holds back the resize
    // event of a hidden widget until it is shown, so the constructor's own resize does not arrive
    // here before sbxMain exists.
    QWidget::resizeEvent(event);
    // The content follows through the scroll area (see eventFilter).
    sbxMain->setGeometry(rect());
}

void TMainForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window can be shown more than once, for example after being minimized. The two flags keep
    // the placing, the connection to the native window and the start of the controller to the
    // first time.
    if (!m_centred) {
        m_centred = true;
        if (QScreen* screen = this->screen()) {
            // A window that fits is centred: on 1920 by 1040 free pixels the centres are (959,
            // 519) and (469, 324), so it moves to (490, 195). One that had to shrink was already
            // placed by FitToScreen.
            const QRect available = screen->availableGeometry();
            if (!FitToScreen(available))
                move(available.center() - rect().center());
        }
        // Moved to another screen: fitted to that one once the move is done.
        if (QWindow* handle = windowHandle()) {
            connect(handle, &QWindow::screenChanged, this, [this] {
                QTimer::singleShot(0, this, [this] {
                    if (QScreen* screen = this->screen())
                        FitToScreen(screen->availableGeometry());
                });
            });
        }
    }
    if (!m_activated) {
        // Set before the timer runs, so that a second show in between does not queue the
        // activation twice.
        m_activated = true;
        // After the window is on screen: the news and the resumption may show windows of their own.
        QTimer::singleShot(0, this, [this] {
            // Fitted again once the window system's frame is known (it may make the window too
            // large for its screen after all); on a screen that holds it nothing changes.
            if (QScreen* screen = this->screen())
                FitToScreen(screen->availableGeometry());
            m_controller->FormActivate(TGlobals::GetProductVersion());
            // After FormActivate, so that the toolbar shows the state the activation left behind.
            m_controller->RefreshToolbar();
        });
    }
}

// --- Barcodes ---------------------------------------------------------------------------------------

void TMainForm::ConnectBarcodeControls()
{
    // The lambdas refer to the scanner object itself and not to this local name, so they stay
    // valid after the method returns, for as long as the controller keeps that object.
    TRackScanner& rack = m_controller->RackScanner();
    rack.SetView(this);
    connect(pnlScan, &TRackView::positionClicked, this, [&rack](int position) { rack.SquareClicked(position); });
    connect(pnlScan, &TRackView::positionDoubleClicked, this,
            [&rack](int position) { rack.SquareDoubleClicked(position); });
    connect(pnlScan, &TRackView::prevRackClicked, this, [&rack] { rack.PrevRack(); });
    connect(pnlScan, &TRackView::nextRackClicked, this, [&rack] { rack.NextRack(); });
    connect(btnFake, &QPushButton::clicked, this, [&rack] { rack.Simulate(); });

    // A scanner's code left without its last digits is refused as soon as the pause is over.
    m_scannerPause = new QTimer(this);
    m_scannerPause->setObjectName(QStringLiteral("tmrScannerPause"));
    m_scannerPause->setSingleShot(true);
    // Qt's default timers may be off by about five percent in either direction, which could end
    // the wait before the pause is over.
    m_scannerPause->setTimerType(Qt::PreciseTimer);
    m_scannerPause->setInterval(TScannerKeys::kPauseMsecs + 10);
    connect(m_scannerPause, &QTimer::timeout, this, [this] { m_controller->ScannerPaused(); });
}

// Translates a key press into a scanner key and returns true when the controller took it, in which
// case eventFilter stops it from reaching the control. Shift is let through; other keys than
// Enter, Tab and single printable characters are not offered.
bool TMainForm::BarcodeKey(QWidget* widget, QKeyEvent* key)
{
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    const QString text = key->text();
    TScannerKey scannerKey;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        scannerKey = TScannerKey::Enter();
    else if (key->key() == Qt::Key_Tab)
        scannerKey = TScannerKey::Tab();
    else if (text.size() == 1 && text.front().isPrint())
        scannerKey = TScannerKey::Char(text.front());
    else
        return false;
    // The controller judges by the visible panel and by whether the key was meant for the list's
    // hidden barcode box. A refused key goes on as ordinary typing and leaves the timer alone.
    if (!m_controller->ScannerKeyTyped(m_workPanel, widget == pnlGrid->BarcodeBox(), scannerKey))
        return false;
    // Starting a running timer begins its wait anew, so ScannerPaused is called once after the
    // last key taken and not between the characters of a code.
    m_scannerPause->start();
    return true;
}

void TMainForm::ShowRackState(const TRackScanState& state)
{
    pnlScan->ShowState(state);
}

void TMainForm::ConnectStepActions()
{
    connect(pnlGrid, &TListPanel::importKkClicked, this, &TMainForm::ImportKkClick);
}

void TMainForm::InstallStepDialogs()
{
    // The step dialogs get the communication settings as a callback into this window, so they can
    // open them without knowing the window's class.
    const TStepDialogContext context{m_controller->Globals(), m_controller->TestMilking(), m_controller->TestModeOn(),
                                     this, [this](bool directPage) { return OpenCommSettings(directPage); }};
    TTestMilkingWizard& steps = m_controller->Steps();
    steps.SetFetchDialog(std::make_unique<TEventDataFetchWindow>(context));
    steps.SetSendDialog(std::make_unique<TSendWindow>(context));
    steps.SetKkFetchDialog(std::make_unique<TKkFetchWindow>(context));
}

// Returns false when the settings dialog does, and then nothing is saved. Otherwise the header
// settings are stored before the caller is told to go on.
bool TMainForm::OpenCommSettings(bool directPage)
{
    if (!TKommInstDlg::Execute(m_controller->Globals(), this, directPage ? TKommPage::WebService : TKommPage::ManSys))
        return false;
    m_controller->SaveHeaderSettings(true);
    return true;
}

void TMainForm::ImportKkClick()
{
    // The check works on the list, so a value still open in the grid is posted first. If that is
    // refused, the check does not start.
    if (m_controller->PostOpenEdit())
        m_controller->Steps().CheckAgainstKk();
}

void TMainForm::FocusHeaderBox(const QString& name)
{
    // Searches all controls of the window by object name, so the names given in the Build methods
    // must match those the caller uses. An unknown name changes nothing.
    if (auto* box = findChild<QWidget*>(name))
        box->setFocus();
}

// This and the methods below hand the controller's requests on to the list panel, which keeps the
// grid's state; the window holds no copy of it.
bool TMainForm::FinishGridEdit()
{
    return pnlGrid->FinishGridEdit();
}

void TMainForm::FocusGridCell(const QString& field)
{
    pnlGrid->FocusGridCell(field);
}

void TMainForm::ShowToolbar(const TToolbarState& state)
{
    pnlGrid->ShowToolbar(state);
}

bool TMainForm::DetailsViewOn() const
{
    return pnlGrid->DetailsViewOn();
}

void TMainForm::ShowYieldInfoColumn()
{
    pnlGrid->ShowYieldInfoColumn();
}
