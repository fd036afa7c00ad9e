#include "gui/main_form.h"

#include "app/globals.h"
#include "app/user_port.h"
#include "app/utils.h"
#include "dataset/table_model.h"
#include "gui/date_edit.h"
#include "gui/find_dlg.h"
#include "gui/frozen_column.h"
#include "gui/komm_inst_dlg.h"
#include "gui/list_grid.h"
#include "gui/list_grid_delegate.h"
#include "gui/rack_view.h"
#include "gui/sort_dlg.h"
#include "gui/step_dialog_windows.h"
#include "services/send_file.h"
#include "widget_logic/window_fit.h"
#include "workflow/list_cell_hint.h"
#include "workflow/main_controller.h"
#include "workflow/test_milking_wizard.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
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
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QValidator>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace {

constexpr int kClientWidth = 940;
constexpr int kClientHeight = 650;
constexpr int kHeaderHeight = 59;
constexpr int kButtonBarHeight = 41;
constexpr int kGridToolbarHeight = 30;
constexpr int kSummaryBarHeight = 26;

// A header box holds only what the send file accepts from it, however the text arrives: a paste
// or a drop that would make the text unacceptable is refused as a whole.
class THeaderBoxValidator : public QValidator
{
public:
    THeaderBoxValidator(SendFile::THeaderBox box, QObject* parent)
        : QValidator(parent)
        , m_box(box)
    {}
    State validate(QString& input, int&) const override
    {
        return SendFile::AcceptableHeaderText(m_box, input) ? Acceptable : Invalid;
    }

private:
    SendFile::THeaderBox m_box;
};

QLabel* Label(const QString& text, QWidget* parent, const QRect& geometry)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(geometry);
    return label;
}

// A one-line label at a place, at least as wide as its text and 16 pixels high.
QLabel* FittingLabel(const QString& text, QWidget* parent, const QPoint& topLeft)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(QRect(topLeft, QSize(label->sizeHint().width(), 16)));
    return label;
}

QFrame* Group(QWidget* parent, const QString& name, const QRect& geometry)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Sunken);
    frame->setGeometry(geometry);
    return frame;
}

QToolButton* ToolButton(QWidget* parent, const QString& name, const QString& text, const QString& hint = QString())
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(hint.isEmpty() ? text : hint);
    button->setAutoRaise(true);
    return button;
}

// The program's logo, drawn: a milk-can silhouette and the program's name.
QPixmap Logo()
{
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

TMainForm::TMainForm(TGlobals& globals, bool testMode, QWidget* parent)
    : QWidget(parent,
              Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                  | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmMain"));
    // The window's controls are laid out for a small dialog font.
    QFont small = font();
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
    sbxMain->setFocusPolicy(Qt::NoFocus);
    sbxMain->setWidgetResizable(true);
    pnlMain = new QWidget;
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    pnlMain->setMinimumSize(kClientWidth, kClientHeight);
    pnlMain->resize(kClientWidth, kClientHeight);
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
    FitToHeight();

    // Key preview: the window sees every key before the focused control.
    qApp->installEventFilter(this);
    ShowWorkPanel(TWorkPanel::None);

    m_controller = std::make_unique<TMainController>(globals, *this, testMode);
    m_listModel = new TTableModel(m_controller->TestMilking().cdsData, this);
    dbgData->setModel(m_listModel);
    // A value the list refuses is reported where it is refused; the window remembers it until
    // the list accepts data again, so that a close or a step does not go on as if it were saved.
    connect(m_listModel, &TTableModel::EditRefused, this, [this](const QString& message) {
        m_gridEditRefused = true;
        ShowMessageDialog(message, TMsgDlgType::Error, TMsgDlgBtn::OK);
    });
    connect(m_listModel, &QAbstractItemModel::dataChanged, this, [this] { m_gridEditRefused = false; });
    m_listModel->SetCellColourHook(
        [this](int row, const TField& field, const TRecord&) { return GridCellColours(row, field.Name()); });
    connect(sbnHighlightEditColumns, &QToolButton::toggled, m_listModel, &TTableModel::RepaintAll);
    // Only the input columns take input, and those by the kind of row.
    m_listModel->SetCellEditableHook(
        [](const TField& field, const TRecord& record) { return TListEditing::FieldEditable(field.Name(), record); });
    // The grid's current row and the list's current row follow each other. The list moves once
    // the grid has settled: a row the grid makes current while the list itself is changing (a
    // new row starting, a row going) must not move the list in the middle of that change.
    // The view's own submit on every change of its current row is left out: the move below posts
    // (once, reported once when refused), and the grid's way back to the open row posts nothing.
    QObject::disconnect(dbgData->selectionModel(), nullptr, m_listModel, nullptr);
    connect(dbgData->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (m_showingCursorRow || !current.isValid())
            return;
        QTimer::singleShot(0, this, [this, target = QPersistentModelIndex(current)] {
            if (!target.isValid() || dbgData->currentIndex() != target)
                return;
            if (!m_listModel->SetCurrentRow(target.row()))
                ShowCursorRow(); // refused (reported): back to the row that stays open
        });
    });
    connect(dbgData->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { QTimer::singleShot(0, this, &TMainForm::ShowGridEditor); });
    connect(m_listModel, &TTableModel::CurrentRowChanged, this, [this] {
        ShowCursorRow();
        UpdateRowButtons();
        ShowDetailCalculation();
    });
    connect(qApp, &QApplication::focusChanged, this, &TMainForm::GridFocusChanged);
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_listModel, signal, this, &TMainForm::ScheduleSummary);
    connect(m_listModel, &QAbstractItemModel::dataChanged, this, &TMainForm::ScheduleSummary);
    connect(m_listModel, &QAbstractItemModel::modelReset, this, &TMainForm::ScheduleSummary);
    connect(m_listModel, &QAbstractItemModel::modelReset, this, [this] { UpdateRowButtons(); });
    // The code columns are edited with the pick lists dbcCode1 and dbcCode2.
    TListGridDelegate::THooks hooks;
    hooks.codeColumn = [this](int column) -> std::optional<TListEditing::TCodeColumn> {
        const QString field = m_listModel->headerData(column, Qt::Horizontal, TTableModel::FieldNameRole).toString();
        if (field == QStringLiteral("Code1"))
            return TListEditing::TCodeColumn::Code1;
        if (field == QStringLiteral("Code2"))
            return TListEditing::TCodeColumn::Code2;
        return std::nullopt;
    };
    hooks.offer = [this](TListEditing::TCodeColumn column, int row) {
        m_listModel->SetCurrentRow(row);
        m_controller->ListEditing().SetOrdinaryTest(ReadHeader().testMilkingMode == 0);
        return m_controller->ListEditing().CodeOffer(column);
    };
    hooks.leave = [this](const QString& text, const QStringList& offer) {
        return m_controller->ListEditing().LeavePickList(text, offer);
    };
    hooks.store = [this](TListEditing::TCodeColumn column, const QString& text) {
        const TListEditing::TFollowUp followUp = m_controller->ListEditing().StoreCode(column, text);
        if (followUp.updateBarcodeButtons)
            UpdateBarcodeButtons();
    };
    hooks.isCode1Date = [this](int column) {
        return m_listModel->headerData(column, Qt::Horizontal, TTableModel::FieldNameRole).toString()
            == QStringLiteral("Code1Date");
    };
    hooks.enterCode1Date = [this](int row, const QString& text) {
        if (m_listModel->SetCurrentRow(row))
            m_controller->ListEditing().EnterCode1Date(text);
    };
    auto* delegate = new TListGridDelegate(std::move(hooks), dbgData);
    dbgData->setItemDelegate(delegate);
    // The pick list takes the focus back after a code not on offer.
    connect(delegate, &TListGridDelegate::CodeRefused, this, [this](const QModelIndex& index) {
        QTimer::singleShot(0, this, [this, target = QPersistentModelIndex(index)] {
            if (target.isValid() && dbgData->isVisible()) {
                dbgData->setCurrentIndex(target);
                dbgData->edit(target);
            }
        });
    });
    connect(m_listModel, &TTableModel::EditAccepted, this, [this](const QModelIndex& index) {
        const QString field =
            m_listModel->headerData(index.column(), Qt::Horizontal, TTableModel::FieldNameRole).toString();
        if (m_controller->GridFieldEdited(field).updateBarcodeButtons)
            UpdateBarcodeButtons();
    });
    m_milkingsModel = new TTableModel(m_controller->TestMilking().cdsMilkings, this);
    dbgMilkings->setModel(m_milkingsModel);
    for (auto [view, model] : {std::pair{dbgData, m_listModel}, std::pair{dbgMilkings, m_milkingsModel}}) {
        const auto fit = [view, model] {
            // Column widths follow the fields' display widths (in characters).
            const int charWidth = view->fontMetrics().averageCharWidth();
            for (int c = 0; c < model->columnCount(); ++c) {
                const int chars = model->headerData(c, Qt::Horizontal, TTableModel::DisplayWidthRole).toInt();
                const int title = view->fontMetrics().horizontalAdvance(
                    model->headerData(c, Qt::Horizontal).toString());
                view->setColumnWidth(c, qMax(chars * charWidth, title) + 10);
            }
        };
        connect(model, &QAbstractItemModel::modelReset, view, fit);
        fit();
    }
    ConnectControls();
    ConnectBarcodeControls();
    ConnectStepActions();
    InstallStepDialogs();
    m_controller->FormCreate();
}

TMainForm::~TMainForm()
{
    qApp->removeEventFilter(this);
    // The grid's editor lets go of the focus (and so of its model) while the models are still there.
    hide();
    // The models watch cursors of the controller's tables: they go first.
    delete m_listModel;
    delete m_milkingsModel;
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
    connect(sbnFind, &QToolButton::clicked, this, &TMainForm::FindClick);
    connect(sbnSort, &QToolButton::clicked, this, &TMainForm::SortClick);
    connect(sbnAddRow, &QToolButton::clicked, this, &TMainForm::AddRowClick);
    connect(sbnDeleteRow, &QToolButton::clicked, this, &TMainForm::DeleteRowClick);
    connect(nvgFirst, &QToolButton::clicked, this, [this] { MoveGridRow(0); });
    connect(nvgPrior, &QToolButton::clicked, this, [this] { MoveGridRow(m_listModel->CurrentRow() - 1); });
    connect(nvgNext, &QToolButton::clicked, this, [this] { MoveGridRow(m_listModel->CurrentRow() + 1); });
    connect(nvgLast, &QToolButton::clicked, this, [this] { MoveGridRow(m_listModel->rowCount() - 1); });
    connect(sbnCalculationDetails, &QToolButton::toggled, this, &TMainForm::CalculationDetailsToggled);
    connect(daeTestDate, &TDateEdit::OnDateChange, this, [this] {
        if (!m_showingHeader)
            m_controller->UpdateHomeConsumption();
    });
    connect(daeTestDate, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!m_showingHeader && text.isEmpty())
            m_controller->UpdateHomeConsumption();
    });
    connect(chbNoAnalyzesLastMonth, &QCheckBox::clicked, this, [this] { m_controller->UpdateHomeConsumption(); });
    connect(rbnScan, &QRadioButton::clicked, this, &TMainForm::KindClicked);
    connect(rbnNoScan, &QRadioButton::clicked, this, &TMainForm::KindClicked);
}

void TMainForm::KindClicked()
{
    // A test without analysis scans the other cows afterwards; the order is chosen only in an
    // ordinary test while no work panel is shown.
    if (rbnNoScan->isChecked() && rbnScanBefore->isChecked())
        rbnScanAfter->setChecked(true);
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
    m_workPanelShown = state.workPanel != TWorkPanel::None;
    rbnScan->setEnabled(state.kindEnabled);
    rbnNoScan->setEnabled(state.kindEnabled);
    KindClicked();
    btnFake->setVisible(state.fakeVisible);
    btnBack->setEnabled(state.backEnabled);
    btnNext->setEnabled(state.nextEnabled);
    for (const char* name : {"sbnPrevRack", "sbnNextRack"}) {
        if (auto* b = pnlScan->findChild<QToolButton*>(QLatin1String(name)))
            b->setVisible(state.rackButtonsVisible);
    }
    m_withoutAnalysisSummary = state.withoutAnalysisSummary;
    ShowGridBottomBar();
    sbnImportKk->setEnabled(state.importKkEnabled && !sbnCalculationDetails->isChecked());
}

void TMainForm::ShowHeader(const THeaderValues& h)
{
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
    sbnHighlightEditColumns->setChecked(h.highlightEditColumns);
    m_showingHeader = false;
}

THeaderValues TMainForm::ReadHeader() const
{
    THeaderValues h;
    h.forNr = edtIdFor->text();
    h.besNr = edtIdBes->text();
    h.testMilkingMode = rbnNoScan->isChecked() ? 1 : 0;
    h.scanOrder = rbnScanBefore->isChecked() ? 0 : 1;
    h.testDate = daeTestDate->text().isEmpty() ? QDate() : daeTestDate->Date();
    h.noAnalyzesLastMonth = chbNoAnalyzesLastMonth->isChecked();
    h.hfMan1 = cboHfMan1->currentIndex();
    h.hfKg1 = edtHfKg1->text();
    h.hfMan2 = cboHfMan2->currentIndex();
    h.hfKg2 = edtHfKg2->text();
    h.highlightEditColumns = sbnHighlightEditColumns->isChecked();
    return h;
}

void TMainForm::ShowSummary(bool withoutAnalysis, const QList<QPair<QString, int>>& counts)
{
    SetSummary(withoutAnalysis ? TSummaryBar::NoScan : TSummaryBar::Scan, counts);
}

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
    const int boxLeft = std::max(dateLabel->geometry().right(), daeTestDate->geometry().right()) + 8;
    chbNoAnalyzesLastMonth->setGeometry(boxLeft, 8, chbNoAnalyzesLastMonth->sizeHint().width(), 20);
    lblNoAnalyzesLastMonth = new QLabel(noAnalyses, date);
    lblNoAnalyzesLastMonth->setObjectName(QStringLiteral("lblNoAnalyzesLastMonth"));
    lblNoAnalyzesLastMonth->setWordWrap(true);
    lblNoAnalyzesLastMonth->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblNoAnalyzesLastMonth->setBuddy(chbNoAnalyzesLastMonth);
    const int captionLeft = chbNoAnalyzesLastMonth->geometry().right() + 3;
    lblNoAnalyzesLastMonth->setGeometry(captionLeft, 10, date->width() - 3 - captionLeft, date->height() - 12);

    // Home consumption: the first and the last month with their kilograms.
    QFrame* home = Group(header, QStringLiteral("gbxHomeConsumption"), QRect(666, 2, 272, 55));
    const int monthLeft = FittingLabel(QStringLiteral("Hemmaförbrukning:"), home, QPoint(6, 5))->geometry().right() + 3;
    QStringList months{QString()};
    for (int m = 1; m <= 12; ++m)
        months.append(QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')));
    auto makePair = [&](const QString& monthName, const QString& hint, const QString& kgName, int top) {
        QList<QLabel*>& labels = top < 20 ? m_homeLabels1 : m_homeLabels2;
        // Each label as wide as its text in the font in use, each box after its label.
        QLabel* monthLabel = FittingLabel(QStringLiteral("Månad:"), home, QPoint(monthLeft, top + 3));
        labels.append(monthLabel);
        auto* month = new QComboBox(home);
        month->setObjectName(monthName);
        month->addItems(months);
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

    pnlGrid = new QFrame(area);
    pnlGrid->setObjectName(QStringLiteral("pnlGrid"));
    pnlGrid->setGeometry(0, 0, area->width(), area->height());
    pnlGrid->setAutoFillBackground(true);
    BuildGridPanel(pnlGrid);
}

void TMainForm::BuildGridPanel(QFrame* grid)
{
    const int width = grid->width();
    auto* toolbar = new QFrame(grid);
    toolbar->setObjectName(QStringLiteral("tlbGrid"));
    toolbar->setGeometry(0, 0, width, kGridToolbarHeight);
    sbnFind = ToolButton(toolbar, QStringLiteral("sbnFind"), QStringLiteral("Sök"));
    sbnSort = ToolButton(toolbar, QStringLiteral("sbnSort"), QStringLiteral("Sortera"));
    nvgFirst = ToolButton(toolbar, QStringLiteral("nvgFirst"), QStringLiteral("|◀"), QStringLiteral("Första raden"));
    nvgPrior = ToolButton(toolbar, QStringLiteral("nvgPrior"), QStringLiteral("◀"), QStringLiteral("Föregående rad"));
    nvgNext = ToolButton(toolbar, QStringLiteral("nvgNext"), QStringLiteral("▶"), QStringLiteral("Nästa rad"));
    nvgLast = ToolButton(toolbar, QStringLiteral("nvgLast"), QStringLiteral("▶|"), QStringLiteral("Sista raden"));
    sbnAddRow = ToolButton(toolbar, QStringLiteral("sbnAddRow"), QStringLiteral("Lägg till rad"));
    sbnDeleteRow = ToolButton(toolbar, QStringLiteral("sbnDeleteRow"), QStringLiteral("Ta bort rad"));
    sbnAddTankSample = ToolButton(toolbar, QStringLiteral("sbnAddTankSample"), QStringLiteral("Tankprov"));
    sbnReadBarCode = ToolButton(toolbar, QStringLiteral("sbnReadBarCode"), QStringLiteral("Läs streckkoder"));
    sbnReadBarCode->setCheckable(true);
    sbnEraseBarCode = ToolButton(toolbar, QStringLiteral("sbnEraseBarCode"), QStringLiteral("Ta bort streckkod"));
    sbnImportKk = ToolButton(toolbar, QStringLiteral("sbnImportKk"), QStringLiteral("Kontrollera mot kokontrollen"));
    sbnHighlightEditColumns = ToolButton(toolbar, QStringLiteral("sbnHighlightEditColumns"),
                                         QStringLiteral("Markera inmatningsfält"));
    sbnHighlightEditColumns->setCheckable(true);
    sbnCalculationDetails = ToolButton(toolbar, QStringLiteral("sbnCalculationDetails"),
                                       QStringLiteral("Underlag avk 24 t"));
    sbnCalculationDetails->setCheckable(true);
    toolbar->setStyleSheet(QStringLiteral("QToolButton { padding: 1px 2px; }"));
    int x = 2;
    for (QToolButton* b :
         {sbnFind, sbnSort, nvgFirst, nvgPrior, nvgNext, nvgLast, sbnAddRow, sbnDeleteRow, sbnAddTankSample,
          sbnReadBarCode, sbnEraseBarCode, sbnImportKk, sbnHighlightEditColumns, sbnCalculationDetails}) {
        const int w = b->fontMetrics().horizontalAdvance(b->text()) + 9;
        b->setGeometry(x, 3, w, 24);
        x += w + ((b == sbnSort || b == nvgLast || b == sbnDeleteRow) ? 5 : 0);
    }

    dbgData = new TListGrid(grid);
    dbgData->setObjectName(QStringLiteral("dbgData"));
    dbgData->verticalHeader()->setDefaultSectionSize(20);
    dbgData->setSelectionBehavior(QAbstractItemView::SelectItems);
    // No selection colour: the current cell is shown by its editor and its own colours.
    dbgData->setSelectionMode(QAbstractItemView::NoSelection);
    // The hints follow the mouse over the cells and the titles.
    dbgData->viewport()->setMouseTracking(true);
    dbgData->horizontalHeader()->viewport()->setMouseTracking(true);
    dbgMilkings = new QTableView(grid);
    dbgMilkings->setObjectName(QStringLiteral("dbgMilkings"));
    dbgMilkings->verticalHeader()->setDefaultSectionSize(20);
    dbgMilkings->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgMilkings->hide();

    // The summary bars share the bottom of the panel; one at a time is shown.
    auto makeBar = [&](const QString& name) {
        auto* bar = new QFrame(grid);
        bar->setObjectName(name);
        bar->setFrameShape(QFrame::StyledPanel);
        bar->resize(width, kSummaryBarHeight);
        return bar;
    };
    pnlGridScanSummary = makeBar(QStringLiteral("pnlGridScanSummary"));
    pnlGridNoScanSummary = makeBar(QStringLiteral("pnlGridNoScanSummary"));
    pnlGridDetailCalculation = makeBar(QStringLiteral("pnlGridDetailCalculation"));
    const int formulaLeft =
        FittingLabel(QStringLiteral("Avk 24 t:"), pnlGridDetailCalculation, QPoint(6, 5))->geometry().right() + 6;
    lblDetailCalculation = Label(QString(), pnlGridDetailCalculation,
                                 QRect(formulaLeft, 4, width - 6 - formulaLeft, 18));
    lblDetailCalculation->setObjectName(QStringLiteral("lblDetailCalculation"));

    // Hidden helpers of the grid: the barcode box sits left of the visible area.
    edtBarCode = new QLineEdit(grid);
    edtBarCode->setObjectName(QStringLiteral("edtBarCode"));
    edtBarCode->setGeometry(-80, 0, 80, 22);
    ShowSummaryBar(TSummaryBar::Scan);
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
    btnFake->hide();
    btnHelp = makeButton(QStringLiteral("btnHelp"), QStringLiteral("&Hjälp"), 560);
    btnBack = makeButton(QStringLiteral("btnBack"), QStringLiteral("< &Tillbaka"), 660);
    btnBack->setEnabled(false);
    btnNext = makeButton(QStringLiteral("btnNext"), QStringLiteral("&Nästa >"), 748);
    btnNext->setDefault(true);
    btnNext->setAutoDefault(true);
    btnClose = makeButton(QStringLiteral("btnClose"), QStringLiteral("&Stäng"), 846);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    btnHelp->setAutoDefault(false);
    btnBack->setAutoDefault(false);
    btnClose->setAutoDefault(false);
}

void TMainForm::FitToHeight()
{
    const int areaHeight = pnlMain->height() - kHeaderHeight - kButtonBarHeight;
    pnlWork->setGeometry(0, kHeaderHeight, kClientWidth, areaHeight);
    pnlScan->setGeometry(0, 0, kClientWidth, areaHeight);
    pnlGrid->setGeometry(0, 0, kClientWidth, areaHeight);
    // In the grid panel the toolbar stays on top and the summary bars at the bottom; the grids
    // take the height between them.
    const QRect grids(0, kGridToolbarHeight, kClientWidth, areaHeight - kGridToolbarHeight - kSummaryBarHeight);
    dbgData->setGeometry(grids);
    dbgMilkings->setGeometry(grids);
    for (TSummaryBar bar : {TSummaryBar::Scan, TSummaryBar::NoScan, TSummaryBar::DetailCalculation})
        SummaryBar(bar)->move(0, areaHeight - kSummaryBarHeight);
    pnlButtons->move(0, pnlMain->height() - kButtonBarHeight);
}

bool TMainForm::FitToScreen(const QRect& workArea)
{
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, sbxMain);
    const TWindowFit fit = FitWindowToScreen(QSize(kClientWidth, kClientHeight), frame, workArea, scrollBar);
    if (!fit.scrolls) {
        setFixedWidth(kClientWidth);
        setMinimumHeight(kClientHeight);
        return false;
    }
    setFixedWidth(fit.client.width());
    setMinimumHeight(fit.client.height());
    setGeometry(fit.client);
    return true;
}

void TMainForm::ShowWorkPanel(TWorkPanel panel)
{
    m_workPanel = panel;
    pnlScan->setVisible(panel == TWorkPanel::Scan);
    pnlGrid->setVisible(panel == TWorkPanel::Grid);
}

QFrame* TMainForm::SummaryBar(TSummaryBar bar) const
{
    switch (bar) {
    case TSummaryBar::Scan: return pnlGridScanSummary;
    case TSummaryBar::NoScan: return pnlGridNoScanSummary;
    case TSummaryBar::DetailCalculation: return pnlGridDetailCalculation;
    }
    return nullptr;
}

void TMainForm::ShowSummaryBar(TSummaryBar bar)
{
    for (TSummaryBar b : {TSummaryBar::Scan, TSummaryBar::NoScan, TSummaryBar::DetailCalculation})
        SummaryBar(b)->setVisible(b == bar);
}

void TMainForm::SetSummary(TSummaryBar bar, const QList<QPair<QString, int>>& counts)
{
    QFrame* frame = SummaryBar(bar);
    const QList<QLabel*> old = frame->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    qDeleteAll(old);
    int x = 6;
    for (const auto& [label, count] : counts) {
        auto* text = new QLabel(label + QLatin1Char(' ') + QString::number(count), frame);
        text->setObjectName(QStringLiteral("lblSummary") + QString::number(frame->children().size()));
        text->adjustSize();
        text->move(x, 5);
        text->show();
        x += text->width() + 18;
    }
}

void TMainForm::SetInstruction(const QString& text)
{
    pnlInfo->setText(text);
}

QString TMainForm::Instruction() const
{
    return pnlInfo->text();
}

void TMainForm::ShowCursorRow()
{
    const int row = m_listModel->CurrentRow();
    const QModelIndex current = dbgData->currentIndex();
    if (row < 0 || current.row() == row)
        return;
    m_showingCursorRow = true;
    dbgData->setCurrentIndex(m_listModel->index(row, std::max(current.column(), 0)));
    m_showingCursorRow = false;
}

void TMainForm::UpdateBarcodeButtons()
{
    const TListEditing::TBarcodeButtons buttons = m_controller->BarcodeButtons(sbnCalculationDetails->isChecked());
    sbnReadBarCode->setEnabled(buttons.readEnabled);
    sbnEraseBarCode->setEnabled(buttons.eraseEnabled);
}

void TMainForm::UpdateRowButtons()
{
    const TToolbarState toolbar = m_controller->ToolbarState(sbnCalculationDetails->isChecked());
    sbnAddRow->setEnabled(toolbar.addRow);
    sbnDeleteRow->setEnabled(toolbar.deleteRow);
}

void TMainForm::AddRowClick()
{
    dbgData->setFocus();
    if (!FinishGridEdit() || !m_controller->ListEditing().AppendRow())
        return;
    ShowNewRow();
}

void TMainForm::FindClick()
{
    if (!m_controller->PostOpenEdit())
        return;
    TFindDlg dialog(m_controller->TestMilking().cdsData, TMainController::ListFindSettings(), this);
    dialog.exec();
    ShowCursorRow();
}

void TMainForm::SortClick()
{
    if (!m_controller->PostOpenEdit())
        return;
    TSortDlg dialog(m_controller->TestMilking().cdsData, TMainController::ListSortChoices(),
                    TMainController::ListSortIndexNames(), this);
    dialog.exec();
    ShowCursorRow();
}

void TMainForm::DeleteRowClick()
{
    if (m_controller->ListEditing().DeleteRow(sbnDeleteRow->isEnabled())) {
        ShowCursorRow();
        UpdateRowButtons();
        m_controller->UpdateSummary();
    }
}

void TMainForm::MoveGridRow(int row)
{
    const int rows = m_listModel->rowCount();
    if (rows == 0 || !FinishGridEdit())
        return;
    m_listModel->SetCurrentRow(std::clamp(row, 0, rows - 1));
}

bool TMainForm::GridRowKey(QKeyEvent* key)
{
    if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier && sbnAddRow->isEnabled()) {
        AddRowClick();
        return true;
    }
    if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier) {
        DeleteRowClick();
        return true;
    }
    return false;
}

void TMainForm::GridFocusChanged(QWidget* old, QWidget* now)
{
    const auto inGrid = [this](const QWidget* w) { return w && (w == dbgData || dbgData->isAncestorOf(w)); };
    // Focus taken by another window (a message, a dialog, a pick list's drop-down) is no leaving.
    if (!inGrid(old) || inGrid(now) || !now || now->window() != this)
        return;
    // The editor has put its text into the row as it lost the focus. A refusal there or here is
    // reported once; the button that asks next stays where it is without asking again.
    if (!m_gridEditRefused && !m_controller->ListEditing().PostOpenRow())
        m_gridEditRefused = true;
}

void TMainForm::ShowGridEditor()
{
    const QModelIndex current = dbgData->currentIndex();
    if (!dbgData->hasFocus() || !current.isValid() || dbgData->indexWidget(current))
        return;
    if (m_listModel->flags(current) & Qt::ItemIsEditable)
        dbgData->edit(current);
}

TTableModel::TCellColours TMainForm::GridCellColours(int row, const QString& field) const
{
    // "Markera inmatningsfält": every column but the input columns in the titles' colour, so that
    // only the cells the farmer types into stay white. The current cell is never painted as
    // selected: it keeps the grid's colour in an input column and the titles' colour in the others.
    const QModelIndex current = dbgData->currentIndex();
    const bool currentCell = current.isValid() && current.row() == row
        && m_listModel->headerData(current.column(), Qt::Horizontal, TTableModel::FieldNameRole).toString() == field;
    TTableModel::TCellColours colours;
    // The blink of the BarCode cell while barcodes are read into the grid.
    if (BarcodeCellRed(row, field)) {
        colours.background = Qt::red;
        return colours;
    }
    if (TListEditing::InputColumns().contains(field))
        return colours;
    if (currentCell || sbnHighlightEditColumns->isChecked())
        colours.background = dbgData->horizontalHeader()->palette().color(QPalette::Button);
    return colours;
}

TGridCells TMainForm::GridCells() const
{
    // In the grid's coordinates: the row titles (indicator) and the shown columns from the left, the
    // column titles and the shown rows from the top.
    TGridCells cells;
    const QRect viewport = dbgData->viewport()->geometry();
    const QHeaderView* titles = dbgData->horizontalHeader();
    const QHeaderView* indicator = dbgData->verticalHeader();
    cells.indicator = indicator->isVisible();
    if (cells.indicator)
        cells.columnEdges.append(indicator->geometry().left());
    cells.columnEdges.append(viewport.left());
    for (int c = std::max(dbgData->columnAt(0), 0); c >= 0 && c < m_listModel->columnCount(); ++c) {
        const int right = viewport.left() + dbgData->columnViewportPosition(c) + dbgData->columnWidth(c);
        cells.columnEdges.append(std::min(right, viewport.right() + 1));
        if (right > viewport.right())
            break;
    }
    cells.rowEdges = {titles->geometry().top(), viewport.top()};
    for (int r = std::max(dbgData->rowAt(0), 0); r >= 0 && r < m_listModel->rowCount(); ++r) {
        const int bottom = viewport.top() + dbgData->rowViewportPosition(r) + dbgData->rowHeight(r);
        cells.rowEdges.append(std::min(bottom, viewport.bottom() + 1));
        if (bottom > viewport.bottom())
            break;
    }
    return cells;
}

void TMainForm::GridMouseMove(const QPoint& pos)
{
    int row = -1;
    int column = -1;
    switch (m_hintCell.Hit(GridCells(), pos, &row, &column)) {
    case TGridHintCell::DataCell: {
        // The hint of the row under the mouse, which need not be the current row.
        row += std::max(dbgData->rowAt(0), 0);
        column += std::max(dbgData->columnAt(0), 0);
        const QString field = m_listModel->headerData(column, Qt::Horizontal, TTableModel::FieldNameRole).toString();
        QToolTip::hideText();
        dbgData->viewport()->setToolTip(
            ListCellHint(field, m_listModel->RecordOfRow(row), m_controller->Globals().ShowAvgYieldCalcHint));
        break;
    }
    case TGridHintCell::NoCell:
        QToolTip::hideText();
        dbgData->viewport()->setToolTip(QString());
        break;
    default: break;
    }
}

void TMainForm::CalculationDetailsToggled(bool on)
{
    if (on && !m_controller->PostOpenEdit()) {
        const QSignalBlocker block(sbnCalculationDetails);
        sbnCalculationDetails->setChecked(false);
        return;
    }
    dbgData->setVisible(!on);
    dbgMilkings->setVisible(on);
    ShowDetailCalculation();
    ShowGridBottomBar();
    RefreshGridToolbar();
}

void TMainForm::ShowDetailCalculation()
{
    const TCursor& data = *m_listModel->Cursor();
    lblDetailCalculation->setText(data.IsEmpty() ? QString() : data.Value(QStringLiteral("Info")).AsText());
}

void TMainForm::ShowGridBottomBar()
{
    if (sbnCalculationDetails->isChecked())
        ShowSummaryBar(TSummaryBar::DetailCalculation);
    else
        ShowSummaryBar(m_withoutAnalysisSummary ? TSummaryBar::NoScan : TSummaryBar::Scan);
}

void TMainForm::ScheduleSummary()
{
    if (std::exchange(m_summaryPending, true))
        return;
    QTimer::singleShot(0, this, [this] {
        m_summaryPending = false;
        if (m_workPanel == TWorkPanel::Grid)
            m_controller->UpdateSummary();
    });
}

void TMainForm::RefreshGridToolbar()
{
    m_controller->RefreshToolbar();
}

bool TMainForm::FinishGridEdit()
{
    // Refused while the editor lost the focus (to the button that asks now): already reported.
    const bool refusedBefore = std::exchange(m_gridEditRefused, false);
    // The grid holds no index widgets of its own: a widget at the current cell is its editor.
    QWidget* editor = dbgData->indexWidget(dbgData->currentIndex());
    if (!editor)
        return !refusedBefore;
    QAbstractItemDelegate* delegate = dbgData->itemDelegateForIndex(dbgData->currentIndex());
    emit delegate->commitData(editor);
    if (std::exchange(m_gridEditRefused, false)) {
        editor->setFocus();
        return false;
    }
    emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

void TMainForm::BringToFront()
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == pnlMain && event->type() == QEvent::Resize)
        FitToHeight();
    if (watched == lblNoAnalyzesLastMonth && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && chbNoAnalyzesLastMonth->isEnabled()) {
        chbNoAnalyzesLastMonth->click();
        return true;
    }
    // Entering the grid of an empty list in its CowId column starts the first row.
    if (watched == dbgData && event->type() == QEvent::FocusIn && m_listModel->rowCount() == 0) {
        const int column = dbgData->currentIndex().isValid() ? dbgData->currentIndex().column() : 0;
        const QString field = m_listModel->headerData(column, Qt::Horizontal, TTableModel::FieldNameRole).toString();
        if (m_controller->ListEditing().EnterGrid(field))
            QTimer::singleShot(0, this, [this] { ShowNewRow(); });
    }
    if (event->type() == QEvent::MouseMove
        && (watched == dbgData->viewport() || watched == dbgData->horizontalHeader()->viewport())) {
        const auto* move = static_cast<QMouseEvent*>(event);
        GridMouseMove(static_cast<QWidget*>(watched)->mapTo(dbgData, move->position().toPoint()));
    }
    // The grid's hint is the one set for the cell under the mouse.
    if (watched == dbgData->viewport() && event->type() == QEvent::ToolTip) {
        const QString hint = dbgData->viewport()->toolTip();
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), hint, dbgData->viewport());
        return true;
    }
    // Leaving the hidden barcode box ends the reading into the grid (a message box over the
    // window does not).
    if (watched == edtBarCode && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            m_controller->GridScan().Stop();
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        // Key preview: only keys on their way to a control of this window, once per key.
        if (widget && widget->window() == this && widget == QApplication::focusWidget()) {
            if (BarcodeKey(widget, key) || (m_keyPreview && m_keyPreview(key)))
                return true;
        }
        if (widget && widget == QApplication::focusWidget() && GridKey(widget, key))
            return true;
        // Digits and control characters only in the herd and kilogram boxes; others beep.
        if (watched == edtIdFor || watched == edtIdBes || watched == edtHfKg1 || watched == edtHfKg2) {
            const QString text = key->text();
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

bool TMainForm::GridKey(QWidget* widget, QKeyEvent* key)
{
    // The grid itself or its open editor (a pick list's own drop-down is a window of its own).
    if (widget != dbgData && !dbgData->viewport()->isAncestorOf(widget))
        return false;
    if (GridRowKey(key))
        return true;
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if ((key->key() != Qt::Key_Tab && !enter) || key->modifiers() & ~Qt::KeypadModifier)
        return false;
    const QModelIndex current = dbgData->currentIndex();
    const QString field = current.isValid()
        ? m_listModel->headerData(current.column(), Qt::Horizontal, TTableModel::FieldNameRole).toString()
        : QString();
    const bool lastRow = current.isValid() && current.row() == m_listModel->rowCount() - 1;
    if (lastRow && field == TListEditing::InputColumns().constLast()) {
        // Past the last input column of the last row: a new row.
        if (FinishGridEdit() && m_controller->ListEditing().LeaveColumnForward(field))
            ShowNewRow();
        return true;
    }
    QWidget* editor = current.isValid() ? dbgData->indexWidget(current) : nullptr;
    if (enter && !qobject_cast<QComboBox*>(editor)) {
        // Enter moves on like Tab (in a pick list it takes the item, as there).
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
        QApplication::sendEvent(editor ? editor : dbgData, &tab);
        return true;
    }
    return false;
}

void TMainForm::ShowNewRow()
{
    const int row = m_listModel->CurrentRow();
    const int column = m_listModel->ColumnOfField(m_controller->ListEditing().InsertColumn());
    if (row < 0 || column < 0)
        return;
    dbgData->setFocus();
    dbgData->setCurrentIndex(m_listModel->index(row, column));
}

void TMainForm::closeEvent(QCloseEvent* event)
{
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
    QWidget::resizeEvent(event);
    // The content follows through the scroll area (see eventFilter).
    sbxMain->setGeometry(rect());
}

void TMainForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_centred) {
        m_centred = true;
        if (QScreen* screen = this->screen()) {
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
        m_activated = true;
        // After the window is on screen: the news and the resumption may show windows of their own.
        QTimer::singleShot(0, this, [this] {
            // Fitted again once the window system's frame is known (it may make the window too
            // large for its screen after all); on a screen that holds it nothing changes.
            if (QScreen* screen = this->screen())
                FitToScreen(screen->availableGeometry());
            m_controller->FormActivate(TGlobals::GetProductVersion());
            RefreshGridToolbar();
        });
    }
}

// --- The yield formula in the grid ---------------------------------------------------------------------

// The list's grid shows the formula of each 24-hour yield (the Info field, far to the right) and
// keeps the cow's column in place while it scrolls there.
void TMainForm::ShowYieldInfoColumn()
{
    TField& info = m_controller->TestMilking().cdsData.Table().FieldByName(QStringLiteral("Info"));
    if (!info.Visible()) {
        info.SetVisible(true);
        m_listModel->RefreshColumns();
    }
    if (!dbgData->findChild<TFrozenFirstColumn*>())
        new TFrozenFirstColumn(dbgData);
}

// --- Barcodes ---------------------------------------------------------------------------------------

void TMainForm::ConnectBarcodeControls()
{
    TRackScanner& rack = m_controller->RackScanner();
    rack.SetView(this);
    connect(pnlScan, &TRackView::positionClicked, this, [&rack](int position) { rack.SquareClicked(position); });
    connect(pnlScan, &TRackView::positionDoubleClicked, this,
            [&rack](int position) { rack.SquareDoubleClicked(position); });
    connect(pnlScan, &TRackView::prevRackClicked, this, [&rack] { rack.PrevRack(); });
    connect(pnlScan, &TRackView::nextRackClicked, this, [&rack] { rack.NextRack(); });
    connect(btnFake, &QPushButton::clicked, this, [&rack] { rack.Simulate(); });

    m_controller->GridScan().SetView(this);
    sbnReadBarCode->setToolTip(QStringLiteral("Starta streckkodsläsning"));
    connect(sbnReadBarCode, &QToolButton::clicked, this, &TMainForm::ReadBarCodeClick);
    connect(sbnEraseBarCode, &QToolButton::clicked, this, &TMainForm::EraseBarCodeClick);
    connect(sbnAddTankSample, &QToolButton::clicked, this, &TMainForm::AddTankSampleClick);
    // While reading, a move to another row (or a deleted row) puts the list back on the row
    // waiting for a vial, once the move has settled.
    connect(m_listModel, &TTableModel::CurrentRowChanged, this, [this] {
        if (m_controller->GridScan().Reading())
            QTimer::singleShot(0, this, [this] { m_controller->GridScan().KeepOnPendingRow(); });
    });
    // A scanner's code left without its last digits is refused as soon as the pause is over.
    m_scannerPause = new QTimer(this);
    m_scannerPause->setObjectName(QStringLiteral("tmrScannerPause"));
    m_scannerPause->setSingleShot(true);
    m_scannerPause->setTimerType(Qt::PreciseTimer);
    m_scannerPause->setInterval(TScannerKeys::kPauseMsecs + 10);
    connect(m_scannerPause, &QTimer::timeout, this, [this] { m_controller->ScannerPaused(); });
    m_gridBlink = new QTimer(this);
    m_gridBlink->setObjectName(QStringLiteral("tmrGridBlink"));
    m_gridBlink->setInterval(500);
    connect(m_gridBlink, &QTimer::timeout, this, [this] {
        m_gridBlinkRed = !m_gridBlinkRed;
        m_listModel->RepaintAll();
    });
}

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
    if (!m_controller->ScannerKeyTyped(m_workPanel, widget == edtBarCode, scannerKey))
        return false;
    m_scannerPause->start();
    return true;
}

void TMainForm::ShowRackState(const TRackScanState& state)
{
    pnlScan->ShowState(state);
}

bool TMainForm::BarcodeCellRed(int row, const QString& field) const
{
    return m_gridBlinkRed && row == m_listModel->CurrentRow() && field == QStringLiteral("BarCode");
}

void TMainForm::ReadBarCodeClick(bool down)
{
    if (!down) {
        m_controller->GridScan().Stop();
        return;
    }
    if (!FinishGridEdit() || !m_controller->PostOpenEdit() || !m_controller->GridScan().Start())
        sbnReadBarCode->setChecked(false);
}

void TMainForm::GridScanStarted()
{
    for (QToolButton* b : {sbnFind, sbnSort, sbnAddRow, sbnDeleteRow, sbnAddTankSample})
        b->setEnabled(false);
    sbnReadBarCode->setChecked(true);
    sbnReadBarCode->setToolTip(QStringLiteral("Avsluta streckkodsläsning"));
    edtBarCode->clear();
    edtBarCode->setFocus();
    ShowCursorRow();
    const int row = m_listModel->CurrentRow();
    const int column = m_listModel->ColumnOfField(QStringLiteral("BarCode"));
    if (row >= 0 && column >= 0) {
        m_showingCursorRow = true;
        dbgData->setCurrentIndex(m_listModel->index(row, column));
        m_showingCursorRow = false;
    }
    m_gridBlinkRed = false;
    m_gridBlink->start();
}

void TMainForm::GridScanStopped()
{
    m_gridBlink->stop();
    m_gridBlinkRed = false;
    edtBarCode->clear();
    sbnReadBarCode->setChecked(false);
    sbnReadBarCode->setToolTip(QStringLiteral("Starta streckkodsläsning"));
    m_listModel->RepaintAll();
    if (dbgData->isVisible())
        dbgData->setFocus();
    RefreshGridToolbar();
}

void TMainForm::ShowBarcodeText(const QString& text)
{
    edtBarCode->setText(text);
}

void TMainForm::EraseBarCodeClick()
{
    if (!FinishGridEdit() || !m_controller->PostOpenEdit())
        return;
    if (m_controller->GridScan().EraseBarcode()) {
        UpdateBarcodeButtons();
        m_controller->UpdateSummary();
    }
}

void TMainForm::AddTankSampleClick()
{
    dbgData->setFocus();
    if (!FinishGridEdit() || !m_controller->PostOpenEdit() || !m_controller->GridScan().AddTankSample())
        return;
    // The new tank sample waits for its analysis code.
    const int row = m_listModel->CurrentRow();
    const int column = m_listModel->ColumnOfField(QStringLiteral("Code1"));
    if (row >= 0 && column >= 0)
        dbgData->setCurrentIndex(m_listModel->index(row, column));
    UpdateRowButtons();
    m_controller->UpdateSummary();
}

void TMainForm::ConnectStepActions()
{
    connect(sbnImportKk, &QToolButton::clicked, this, &TMainForm::ImportKkClick);
}

void TMainForm::InstallStepDialogs()
{
    const TStepDialogContext context{m_controller->Globals(), m_controller->TestMilking(), m_controller->TestModeOn(),
                                     this, [this](bool directPage) { return OpenCommSettings(directPage); }};
    TTestMilkingWizard& steps = m_controller->Steps();
    steps.SetFetchDialog(std::make_unique<TEventDataFetchWindow>(context));
    steps.SetSendDialog(std::make_unique<TSendWindow>(context));
    steps.SetKkFetchDialog(std::make_unique<TKkFetchWindow>(context));
}

bool TMainForm::OpenCommSettings(bool directPage)
{
    if (!TKommInstDlg::Execute(m_controller->Globals(), this, directPage ? TKommPage::WebService : TKommPage::ManSys))
        return false;
    m_controller->SaveHeaderSettings(true);
    return true;
}

void TMainForm::ImportKkClick()
{
    if (m_controller->PostOpenEdit())
        m_controller->Steps().CheckAgainstKk();
}

void TMainForm::FocusHeaderBox(const QString& name)
{
    if (auto* box = findChild<QWidget*>(name))
        box->setFocus();
}

void TMainForm::FocusGridCell(const QString& field)
{
    const int row = m_listModel->CurrentRow();
    const int column = m_listModel->ColumnOfField(field);
    dbgData->setFocus();
    if (row >= 0 && column >= 0)
        dbgData->setCurrentIndex(m_listModel->index(row, column));
}

void TMainForm::ShowToolbar(const TToolbarState& state)
{
    const std::pair<QToolButton*, bool> buttons[] = {
        {sbnFind, state.find},
        {sbnSort, state.sort},
        {sbnAddRow, state.addRow},
        {sbnDeleteRow, state.deleteRow},
        {sbnAddTankSample, state.tankSample},
        {sbnReadBarCode, state.readBarcodes},
        {sbnEraseBarCode, state.eraseBarcode},
        {sbnImportKk, state.importKk},
        {sbnHighlightEditColumns, state.highlightEditColumns},
    };
    for (const auto& [button, enabled] : buttons)
        button->setEnabled(enabled);
}

bool TMainForm::DetailsViewOn() const
{
    return sbnCalculationDetails->isChecked();
}
