#include "gui/list_panel.h"

#include "foundation/globals.h"
#include "foundation/utils.h"
#include "gui/find_dlg.h"
#include "gui/frozen_column.h"
#include "gui/list_grid.h"
#include "gui/list_grid_delegate.h"
#include "gui/sort_dlg.h"
#include "workflow/list_cell_hint.h"
#include "workflow/main_controller.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <utility>

namespace {

constexpr int kGridToolbarHeight = 30;
constexpr int kSummaryBarHeight = 26;

QToolButton* ToolButton(QWidget* parent, const QString& name, const QString& text, const QString& hint = QString())
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(hint.isEmpty() ? text : hint);
    button->setAutoRaise(true);
    return button;
}

} // namespace

TListPanel::TListPanel(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("pnlGrid"));
    setGeometry(0, 0, parent->width(), parent->height());
    setAutoFillBackground(true);
    BuildToolbar();
    BuildGrids();
    BuildSummaryBars();
    // Hidden helpers of the grid: the barcode box sits left of the visible area.
    edtBarCode = new QLineEdit(this);
    edtBarCode->setObjectName(QStringLiteral("edtBarCode"));
    edtBarCode->setGeometry(-80, 0, 80, 22);
    ShowSummaryBar(TSummaryBar::Scan);
}

TListPanel::~TListPanel() = default;

void TListPanel::BuildToolbar()
{
    const int width = this->width();
    auto* toolbar = new QFrame(this);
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
}

void TListPanel::BuildGrids()
{
    dbgData = new TListGrid(this);
    dbgData->setObjectName(QStringLiteral("dbgData"));
    dbgData->verticalHeader()->setDefaultSectionSize(20);
    dbgData->setSelectionBehavior(QAbstractItemView::SelectItems);
    // No selection colour: the current cell is shown by its editor and its own colours.
    dbgData->setSelectionMode(QAbstractItemView::NoSelection);
    // The hints follow the mouse over the cells and the titles.
    dbgData->viewport()->setMouseTracking(true);
    dbgData->horizontalHeader()->viewport()->setMouseTracking(true);
    dbgMilkings = new QTableView(this);
    dbgMilkings->setObjectName(QStringLiteral("dbgMilkings"));
    dbgMilkings->verticalHeader()->setDefaultSectionSize(20);
    dbgMilkings->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgMilkings->hide();
}

void TListPanel::BuildSummaryBars()
{
    const int width = this->width();
    // The summary bars share the bottom of the panel; one at a time is shown.
    auto makeBar = [&](const QString& name) {
        auto* bar = new QFrame(this);
        bar->setObjectName(name);
        bar->setFrameShape(QFrame::StyledPanel);
        bar->resize(width, kSummaryBarHeight);
        return bar;
    };
    pnlGridScanSummary = makeBar(QStringLiteral("pnlGridScanSummary"));
    pnlGridNoScanSummary = makeBar(QStringLiteral("pnlGridNoScanSummary"));
    pnlGridDetailCalculation = makeBar(QStringLiteral("pnlGridDetailCalculation"));
    auto* formulaCaption = new QLabel(QStringLiteral("Avk 24 t:"), pnlGridDetailCalculation);
    formulaCaption->setGeometry(QRect(QPoint(6, 5), QSize(formulaCaption->sizeHint().width(), 16)));
    const int formulaLeft = formulaCaption->geometry().right() + 6;
    lblDetailCalculation = new QLabel(pnlGridDetailCalculation);
    lblDetailCalculation->setGeometry(QRect(formulaLeft, 4, width - 6 - formulaLeft, 18));
    lblDetailCalculation->setObjectName(QStringLiteral("lblDetailCalculation"));
}

void TListPanel::Connect(TMainController& controller)
{
    m_controller = &controller;
    m_listModel = new TTableModel(m_controller->TestMilking().cdsData, this);
    dbgData->setModel(m_listModel);
    ConnectModels();
    ConnectToolbar();
    ConnectBarcodeReading();
    // The window's key preview sees these first; the panel watches the grid's focus, mouse and
    // hints and the hidden barcode box.
    for (QObject* watched :
         {static_cast<QObject*>(dbgData), static_cast<QObject*>(dbgData->viewport()),
          static_cast<QObject*>(dbgData->horizontalHeader()->viewport()), static_cast<QObject*>(edtBarCode)})
        watched->installEventFilter(this);
}

void TListPanel::DropModels()
{
    // Nothing reaches the list through the panel once the controller goes.
    disconnect(qApp, nullptr, this, nullptr);
    delete m_listModel;
    m_listModel = nullptr;
    delete m_milkingsModel;
    m_milkingsModel = nullptr;
}

void TListPanel::ConnectModels()
{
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
            [this] { QTimer::singleShot(0, this, &TListPanel::ShowGridEditor); });
    connect(m_listModel, &TTableModel::CurrentRowChanged, this, [this] {
        ShowCursorRow();
        UpdateRowButtons();
        ShowDetailCalculation();
    });
    connect(qApp, &QApplication::focusChanged, this, &TListPanel::GridFocusChanged);
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_listModel, signal, this, &TListPanel::ScheduleSummary);
    connect(m_listModel, &QAbstractItemModel::dataChanged, this, &TListPanel::ScheduleSummary);
    connect(m_listModel, &QAbstractItemModel::modelReset, this, &TListPanel::ScheduleSummary);
    connect(m_listModel, &QAbstractItemModel::modelReset, this, [this] { UpdateRowButtons(); });
    // The code columns are edited with the pick lists dbcCode1 and dbcCode2.
    TListGridDelegate::THooks hooks;
    hooks.codeColumn = [this](int column) -> std::optional<TListEditing::TCodeColumn> {
        const QString field = m_listModel->headerData(column, Qt::Horizontal, TTableModel::FieldNameRole).toString();
        if (field == ListField::Code1)
            return TListEditing::TCodeColumn::Code1;
        if (field == ListField::Code2)
            return TListEditing::TCodeColumn::Code2;
        return std::nullopt;
    };
    hooks.offer = [this](TListEditing::TCodeColumn column, int row) {
        m_listModel->SetCurrentRow(row);
        m_controller->ListEditing().SetOrdinaryTest(m_controller->OrdinaryTest());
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
            == ListField::Code1Date;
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
}

void TListPanel::ConnectToolbar()
{
    connect(sbnFind, &QToolButton::clicked, this, &TListPanel::FindClick);
    connect(sbnSort, &QToolButton::clicked, this, &TListPanel::SortClick);
    connect(sbnAddRow, &QToolButton::clicked, this, &TListPanel::AddRowClick);
    connect(sbnDeleteRow, &QToolButton::clicked, this, &TListPanel::DeleteRowClick);
    connect(nvgFirst, &QToolButton::clicked, this, [this] { MoveGridRow(0); });
    connect(nvgPrior, &QToolButton::clicked, this, [this] { MoveGridRow(m_listModel->CurrentRow() - 1); });
    connect(nvgNext, &QToolButton::clicked, this, [this] { MoveGridRow(m_listModel->CurrentRow() + 1); });
    connect(nvgLast, &QToolButton::clicked, this, [this] { MoveGridRow(m_listModel->rowCount() - 1); });
    connect(sbnCalculationDetails, &QToolButton::toggled, this, &TListPanel::CalculationDetailsToggled);
    connect(sbnImportKk, &QToolButton::clicked, this, &TListPanel::importKkClicked);
}

void TListPanel::ConnectBarcodeReading()
{
    m_controller->GridScan().SetView(this);
    sbnReadBarCode->setToolTip(QStringLiteral("Starta streckkodsläsning"));
    connect(sbnReadBarCode, &QToolButton::clicked, this, &TListPanel::ReadBarCodeClick);
    connect(sbnEraseBarCode, &QToolButton::clicked, this, &TListPanel::EraseBarCodeClick);
    connect(sbnAddTankSample, &QToolButton::clicked, this, &TListPanel::AddTankSampleClick);
    // While reading, a move to another row (or a deleted row) puts the list back on the row
    // waiting for a vial, once the move has settled.
    connect(m_listModel, &TTableModel::CurrentRowChanged, this, [this] {
        if (m_controller->GridScan().Reading())
            QTimer::singleShot(0, this, [this] { m_controller->GridScan().KeepOnPendingRow(); });
    });
    m_gridBlink = new QTimer(this);
    m_gridBlink->setObjectName(QStringLiteral("tmrGridBlink"));
    m_gridBlink->setInterval(500);
    connect(m_gridBlink, &QTimer::timeout, this, [this] {
        m_gridBlinkRed = !m_gridBlinkRed;
        m_listModel->RepaintAll();
    });
}

void TListPanel::FitToHeight(int height)
{
    setGeometry(0, 0, width(), height);
    // The toolbar stays on top and the summary bars at the bottom; the grids take the height
    // between them.
    const QRect grids(0, kGridToolbarHeight, width(), height - kGridToolbarHeight - kSummaryBarHeight);
    dbgData->setGeometry(grids);
    dbgMilkings->setGeometry(grids);
    for (TSummaryBar bar : {TSummaryBar::Scan, TSummaryBar::NoScan, TSummaryBar::DetailCalculation})
        SummaryBar(bar)->move(0, height - kSummaryBarHeight);
}

void TListPanel::SetShown(bool shown)
{
    m_shown = shown;
    setVisible(shown);
}

void TListPanel::ShowPanels(const TPanelState& state)
{
    m_withoutAnalysisSummary = state.withoutAnalysisSummary;
    ShowGridBottomBar();
    sbnImportKk->setEnabled(state.importKkEnabled && !sbnCalculationDetails->isChecked());
}

void TListPanel::ShowSummary(bool withoutAnalysis, const QList<QPair<QString, int>>& counts)
{
    SetSummary(withoutAnalysis ? TSummaryBar::NoScan : TSummaryBar::Scan, counts);
}

bool TListPanel::HighlightEditColumns() const
{
    return sbnHighlightEditColumns->isChecked();
}

void TListPanel::SetHighlightEditColumns(bool on)
{
    sbnHighlightEditColumns->setChecked(on);
}

bool TListPanel::eventFilter(QObject* watched, QEvent* event)
{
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
    return QFrame::eventFilter(watched, event);
}

QFrame* TListPanel::SummaryBar(TSummaryBar bar) const
{
    switch (bar) {
    case TSummaryBar::Scan: return pnlGridScanSummary;
    case TSummaryBar::NoScan: return pnlGridNoScanSummary;
    case TSummaryBar::DetailCalculation: return pnlGridDetailCalculation;
    }
    return nullptr;
}

void TListPanel::ShowSummaryBar(TSummaryBar bar)
{
    for (TSummaryBar b : {TSummaryBar::Scan, TSummaryBar::NoScan, TSummaryBar::DetailCalculation})
        SummaryBar(b)->setVisible(b == bar);
}

void TListPanel::SetSummary(TSummaryBar bar, const QList<QPair<QString, int>>& counts)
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

void TListPanel::ShowCursorRow()
{
    const int row = m_listModel->CurrentRow();
    const QModelIndex current = dbgData->currentIndex();
    if (row < 0 || current.row() == row)
        return;
    m_showingCursorRow = true;
    dbgData->setCurrentIndex(m_listModel->index(row, std::max(current.column(), 0)));
    m_showingCursorRow = false;
}

void TListPanel::UpdateBarcodeButtons()
{
    const TListEditing::TBarcodeButtons buttons = m_controller->BarcodeButtons(sbnCalculationDetails->isChecked());
    sbnReadBarCode->setEnabled(buttons.readEnabled);
    sbnEraseBarCode->setEnabled(buttons.eraseEnabled);
}

void TListPanel::UpdateRowButtons()
{
    const TToolbarState toolbar = m_controller->ToolbarState(sbnCalculationDetails->isChecked());
    sbnAddRow->setEnabled(toolbar.addRow);
    sbnDeleteRow->setEnabled(toolbar.deleteRow);
}

void TListPanel::AddRowClick()
{
    dbgData->setFocus();
    if (!FinishGridEdit() || !m_controller->ListEditing().AppendRow())
        return;
    ShowNewRow();
}

void TListPanel::FindClick()
{
    if (!m_controller->PostOpenEdit())
        return;
    TFindDlg dialog(m_controller->TestMilking().cdsData, TMainController::ListFindSettings(), window());
    dialog.exec();
    ShowCursorRow();
}

void TListPanel::SortClick()
{
    if (!m_controller->PostOpenEdit())
        return;
    TSortDlg dialog(m_controller->TestMilking().cdsData, TMainController::ListSortChoices(),
                    TMainController::ListSortIndexNames(), window());
    dialog.exec();
    ShowCursorRow();
}

void TListPanel::DeleteRowClick()
{
    if (m_controller->ListEditing().DeleteRow(sbnDeleteRow->isEnabled())) {
        ShowCursorRow();
        UpdateRowButtons();
        m_controller->UpdateSummary();
    }
}

void TListPanel::MoveGridRow(int row)
{
    const int rows = m_listModel->rowCount();
    if (rows == 0 || !FinishGridEdit())
        return;
    m_listModel->SetCurrentRow(std::clamp(row, 0, rows - 1));
}

bool TListPanel::GridRowKey(QKeyEvent* key)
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

void TListPanel::GridFocusChanged(QWidget* old, QWidget* now)
{
    const auto inGrid = [this](const QWidget* w) { return w && (w == dbgData || dbgData->isAncestorOf(w)); };
    // Focus taken by another window (a message, a dialog, a pick list's drop-down) is no leaving.
    if (!inGrid(old) || inGrid(now) || !now || now->window() != window())
        return;
    // The editor has put its text into the row as it lost the focus. A refusal there or here is
    // reported once; the button that asks next stays where it is without asking again.
    if (!m_gridEditRefused && !m_controller->ListEditing().PostOpenRow())
        m_gridEditRefused = true;
}

void TListPanel::ShowGridEditor()
{
    const QModelIndex current = dbgData->currentIndex();
    if (!dbgData->hasFocus() || !current.isValid() || dbgData->indexWidget(current))
        return;
    if (m_listModel->flags(current) & Qt::ItemIsEditable)
        dbgData->edit(current);
}

TTableModel::TCellColours TListPanel::GridCellColours(int row, const QString& field) const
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

TGridCells TListPanel::GridCells() const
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

void TListPanel::GridMouseMove(const QPoint& pos)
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

void TListPanel::CalculationDetailsToggled(bool on)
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

void TListPanel::ShowDetailCalculation()
{
    const TCursor& data = *m_listModel->Cursor();
    lblDetailCalculation->setText(data.IsEmpty() ? QString() : data.Value(ListField::Info).AsText());
}

void TListPanel::ShowGridBottomBar()
{
    if (sbnCalculationDetails->isChecked())
        ShowSummaryBar(TSummaryBar::DetailCalculation);
    else
        ShowSummaryBar(m_withoutAnalysisSummary ? TSummaryBar::NoScan : TSummaryBar::Scan);
}

void TListPanel::ScheduleSummary()
{
    if (std::exchange(m_summaryPending, true))
        return;
    QTimer::singleShot(0, this, [this] {
        m_summaryPending = false;
        if (m_shown)
            m_controller->UpdateSummary();
    });
}

void TListPanel::RefreshGridToolbar()
{
    m_controller->RefreshToolbar();
}

bool TListPanel::FinishGridEdit()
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

bool TListPanel::GridKey(QWidget* widget, QKeyEvent* key)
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

void TListPanel::ShowNewRow()
{
    const int row = m_listModel->CurrentRow();
    const int column = m_listModel->ColumnOfField(m_controller->ListEditing().InsertColumn());
    if (row < 0 || column < 0)
        return;
    dbgData->setFocus();
    dbgData->setCurrentIndex(m_listModel->index(row, column));
}

// The list's grid shows the formula of each 24-hour yield (the Info field, far to the right) and
// keeps the cow's column in place while it scrolls there.
void TListPanel::ShowYieldInfoColumn()
{
    TField& info = m_controller->TestMilking().cdsData.Table().FieldByName(ListField::Info);
    if (!info.Visible()) {
        info.SetVisible(true);
        m_listModel->RefreshColumns();
    }
    if (!dbgData->findChild<TFrozenFirstColumn*>())
        new TFrozenFirstColumn(dbgData);
}

bool TListPanel::BarcodeCellRed(int row, const QString& field) const
{
    return m_gridBlinkRed && row == m_listModel->CurrentRow() && field == ListField::BarCode;
}

void TListPanel::ReadBarCodeClick(bool down)
{
    if (!down) {
        m_controller->GridScan().Stop();
        return;
    }
    if (!FinishGridEdit() || !m_controller->PostOpenEdit() || !m_controller->GridScan().Start())
        sbnReadBarCode->setChecked(false);
}

void TListPanel::GridScanStarted()
{
    for (QToolButton* b : {sbnFind, sbnSort, sbnAddRow, sbnDeleteRow, sbnAddTankSample})
        b->setEnabled(false);
    sbnReadBarCode->setChecked(true);
    sbnReadBarCode->setToolTip(QStringLiteral("Avsluta streckkodsläsning"));
    edtBarCode->clear();
    edtBarCode->setFocus();
    ShowCursorRow();
    const int row = m_listModel->CurrentRow();
    const int column = m_listModel->ColumnOfField(ListField::BarCode);
    if (row >= 0 && column >= 0) {
        m_showingCursorRow = true;
        dbgData->setCurrentIndex(m_listModel->index(row, column));
        m_showingCursorRow = false;
    }
    m_gridBlinkRed = false;
    m_gridBlink->start();
}

void TListPanel::GridScanStopped()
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

void TListPanel::ShowBarcodeText(const QString& text)
{
    edtBarCode->setText(text);
}

void TListPanel::EraseBarCodeClick()
{
    if (!FinishGridEdit() || !m_controller->PostOpenEdit())
        return;
    if (m_controller->GridScan().EraseBarcode()) {
        UpdateBarcodeButtons();
        m_controller->UpdateSummary();
    }
}

void TListPanel::AddTankSampleClick()
{
    dbgData->setFocus();
    if (!FinishGridEdit() || !m_controller->PostOpenEdit() || !m_controller->GridScan().AddTankSample())
        return;
    // The new tank sample waits for its analysis code.
    const int row = m_listModel->CurrentRow();
    const int column = m_listModel->ColumnOfField(ListField::Code1);
    if (row >= 0 && column >= 0)
        dbgData->setCurrentIndex(m_listModel->index(row, column));
    UpdateRowButtons();
    m_controller->UpdateSummary();
}

void TListPanel::FocusGridCell(const QString& field)
{
    const int row = m_listModel->CurrentRow();
    const int column = m_listModel->ColumnOfField(field);
    dbgData->setFocus();
    if (row >= 0 && column >= 0)
        dbgData->setCurrentIndex(m_listModel->index(row, column));
}

void TListPanel::ShowToolbar(const TToolbarState& state)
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

bool TListPanel::DetailsViewOn() const
{
    return sbnCalculationDetails->isChecked();
}
