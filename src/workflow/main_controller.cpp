#include "workflow/main_controller.h"

#include "foundation/globals.h"
#include "foundation/manual.h"
#include "foundation/start_news.h"
#include "foundation/user_port.h"
#include "foundation/utils.h"
#include "register/barcode.h"
#include "services/send_file.h"
#include "workflow/milking_wizard.h"

#include <QFileInfo>

namespace {

// Whether the list holds rows the build made from the fetched data (not typed, not added by the
// cow-recording check).
bool HasBuiltRows(const TTestMilking& milking)
{
    TCursor rows;
    rows.CloneCursor(milking.cdsData, true);
    rows.SetFilter(QString());
    rows.SetFiltered(false);
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const TValue imported = rows.Value(ListField::Imported);
        if (!imported.IsNull() && imported.AsBoolean())
            return true;
    }
    return false;
}

} // namespace

TMainController::TMainController(TGlobals& globals, TMainView& view, bool testMode)
    : m_globals(globals)
    , m_view(view)
    , m_testMode(testMode)
    , m_steps(std::make_unique<TTestMilkingWizard>(*this))
{
    m_rackScanner.SetClock(&m_scannerClock);
    m_gridScan.SetClock(&m_scannerClock);
}

// Defined here, where TTestMilkingWizard is a complete type, as deleting it through a unique_ptr
// requires.
TMainController::~TMainController() = default;

bool TMainController::SevenDayMode() const
{
    return m_steps->SevenDayMode();
}

bool TMainController::OrdinaryTest() const
{
    // Read from the view at each call, so a change of kind counts at once, before it is saved.
    return m_view.ReadHeader().testMilkingMode == 0;
}

bool TMainController::ScanOrderAfter() const
{
    return m_view.ReadHeader().scanOrder == 1;
}

QString TMainController::Instruction(std::uint8_t step)
{
    switch (step) {
    case stBasicData: return QStringLiteral("Ange grundläggande uppgifter");
    case stOtherCowsFirst: return QStringLiteral("Ange övriga kor och eventuella tankprov");
    case stMarkEmpty: return QStringLiteral("Markera tomma provkoppar");
    case stReadBarcodes: return QStringLiteral("Läs streckkoder");
    case stComplete: return QStringLiteral("Komplettera med fler kor och eventuella tankprov");
    case stDone: return QStringLiteral("Sändningen är klar");
    default: return {};
    }
}

void TMainController::FormCreate()
{
    m_wizard.OnStateChange = [this](TWizardStateMachine*, std::uint8_t& step, TWizardChangeReason reason) {
        WizardStateChange(step, reason);
    };
    m_wizard.OnStateChanging = [this](TWizardStateMachine*, bool& allow, std::uint8_t step,
                                      TWizardChangeReason direction) { WizardStateChanging(allow, step, direction); };
    // Comes after both handlers are set, so that they are in place for any change of step it
    // reports.
    m_wizard.Initialize();

    m_testMilking.cdsData.SetFiltered(false);
    m_testMilking.cdsData.SetFilter(QString());
    m_testMilking.CreatePendingBarcodeView();

    m_testMilking.FreeScanList();
    m_testMilking.SetListBuilt(false);

    m_view.SetVersionText(QStringLiteral("Version ") + TGlobals::GetProductVersion() + QStringLiteral(" (")
                          + GetVersionNumber(QString(), QStringLiteral("%d.%d.%d.%d")) + QLatin1Char(')'));
    QString caption = QStringLiteral("Dravik");
    if (m_testMode)
        caption += QStringLiteral(" (TEST-MODE) ");
    m_view.SetCaption(caption);
    m_globals.ScanningDone = false;
}

void TMainController::FormActivate(const QString& productVersion)
{
    if (m_activated)
        return;
    m_activated = true;
    ShowStartNews(m_globals, productVersion);
    LoadHeaderSettings();
    if (m_testMilking.LoadMilkingList()) {
        m_testMilking.LoadBcsData();
        // A list of step 5 is resumed with its racks read, or with rows the build made (their racks
        // were read, whatever the settings say), or built without racks. "Efter": rows kept from
        // step 5 when the racks were left wait in step 0, from which the fetch and the racks follow.
        std::uint8_t step = ScanOrderAfter() || m_globals.ScanningDone ? stComplete : stOtherCowsFirst;
        if (step == stComplete && !m_globals.ScanningDone && OrdinaryTest() && !HasBuiltRows(m_testMilking))
            step = stBasicData;
        m_wizard.SetState(step);
    } else {
        ShowPanels(m_wizard.State());
    }
    RefreshToolbar();
}

void TMainController::LoadHeaderSettings()
{
    m_globals.Load();
    THeaderValues h = m_view.ReadHeader();
    // A stored text the box would not hold (a hand-edited or older file) is left out: the boxes
    // hold only what the send file accepts from them.
    const auto boxText = [](SendFile::THeaderBox box, const QString& text) {
        return SendFile::AcceptableHeaderText(box, text) ? text : QString();
    };
    if (m_globals.ForNr > 0)
        h.forNr = boxText(SendFile::THeaderBox::ForNr, QString::number(m_globals.ForNr));
    if (m_globals.BesNr > 0)
        h.besNr = boxText(SendFile::THeaderBox::BesNr, QString::number(m_globals.BesNr));
    h.testMilkingMode = m_globals.TestMilkingMode;
    h.scanOrder = m_globals.ScanOrder;
    h.testDate = m_globals.TestDate;
    h.noAnalyzesLastMonth = m_globals.NoAnalyzesLastMonth;
    h.hfMan1 = m_globals.HfMan1;
    h.hfKg1 = boxText(SendFile::THeaderBox::HfKg, m_globals.HfKg1);
    h.hfMan2 = m_globals.HfMan2;
    h.hfKg2 = boxText(SendFile::THeaderBox::HfKg, m_globals.HfKg2);
    h.highlightEditColumns = m_globals.HighlightEditColumns;
    m_view.ShowHeader(h);
    UpdateHomeConsumption();
}

void TMainController::HomeConsumptionRule(THeaderValues& h, bool* firstEnabled, bool* secondEnabled)
{
    if (!h.testDate.isValid()) {
        h.hfMan1 = h.hfMan2 = -1;
        h.hfKg1.clear();
        h.hfKg2.clear();
        *firstEnabled = *secondEnabled = false;
        return;
    }
    // Month items are "", "01" ... "12": the item index is the month's number.
    if (h.noAnalyzesLastMonth) {
        // A test date of 15 March gives months 1 and 2; 15 January gives 11 and 12, from the year
        // before.
        h.hfMan1 = ShiftDate(QStringLiteral("m"), -2, h.testDate).month();
        h.hfMan2 = ShiftDate(QStringLiteral("m"), -1, h.testDate).month();
        *firstEnabled = *secondEnabled = true;
    } else {
        // Only the month before the test counts here: 15 March gives 2. The second month and its
        // amount are cleared, so no old values are saved with the header.
        h.hfMan1 = ShiftDate(QStringLiteral("m"), -1, h.testDate).month();
        h.hfMan2 = -1;
        h.hfKg2.clear();
        *firstEnabled = true;
        *secondEnabled = false;
    }
}

void TMainController::UpdateHomeConsumption()
{
    THeaderValues h = m_view.ReadHeader();
    bool first = false;
    bool second = false;
    HomeConsumptionRule(h, &first, &second);
    m_view.ShowHeader(h);
    m_view.SetHomeConsumptionEnabled(first, second);
}

bool TMainController::SaveHeaderSettings(bool withTestMilkingKeys)
{
    const THeaderValues h = m_view.ReadHeader();
    bool ok = false;
    const int forNr = h.forNr.toInt(&ok);
    m_globals.ForNr = ok ? forNr : 0;
    const int besNr = h.besNr.toInt(&ok);
    m_globals.BesNr = ok ? besNr : 0;
    m_globals.ScanOrder = h.scanOrder;
    if (withTestMilkingKeys) {
        m_globals.TestMilkingMode = h.testMilkingMode;
        m_globals.TestDate = h.testDate;
        m_globals.NoAnalyzesLastMonth = h.noAnalyzesLastMonth;
        m_globals.HfMan1 = h.hfMan1;
        m_globals.HfKg1 = h.hfKg1;
        m_globals.HfMan2 = h.hfMan2;
        m_globals.HfKg2 = h.hfKg2;
    }
    m_globals.HighlightEditColumns = h.highlightEditColumns;
    // The readings reach the list file only with the list built from them (step 5 on). Saved as
    // done before, a start after a program ended in the racks would resume a list of step 5
    // without its vials, where a close there resumes the typed rows in step 1.
    const bool scanningDone = m_globals.ScanningDone;
    if (m_wizard.State() < stComplete)
        m_globals.ScanningDone = false;
    const bool saved = m_globals.Save(withTestMilkingKeys);
    m_globals.ScanningDone = scanningDone;
    return saved;
}

bool TMainController::SaveTestMilking(const QString& failureNote)
{
    // Every file is tried; the first that could not be written is named.
    QStringList failed;
    if (!SaveHeaderSettings(true))
        failed << m_globals.SettingsFileName();
    if (!m_testMilking.SaveMilkingList())
        failed << TTestMilking::MilkingListFileName();
    if (!m_testMilking.SaveBcsData() && !m_testMilking.cdsImpHull.IsEmpty())
        failed << TTestMilking::BcsDataFileName();
    if (failed.isEmpty())
        return true;
    ShowMessageDialog(QStringLiteral("Kan inte skriva till filen: ") + failed.first() + failureNote, TMsgDlgType::Error,
                      TMsgDlgBtn::OK);
    return false;
}

void TMainController::NextClick()
{
    if (PostOpenEdit())
        m_wizard.Next();
}

void TMainController::BackClick()
{
    if (PostOpenEdit())
        m_wizard.Back();
}

bool TMainController::PostOpenEdit()
{
    // The order matters: the open cell has to be finished before its row is posted. If the cell is
    // refused, the row is not tried, and the callers stay where they are.
    return m_view.FinishGridEdit() && m_listEditing.PostOpenRow();
}

TFindSettings TMainController::ListFindSettings()
{
    TFindSettings settings;
    settings.choices = {QStringLiteral("Löpnummer"), QStringLiteral("Streckkod")};
    settings.indexNames = {ListField::CowId, ListField::BarCode};
    settings.keyLengths = {QStringLiteral("4"), QStringLiteral("8")};
    settings.fieldMode = false;
    settings.firstChoice = 0;
    settings.incremental = false;
    // A vial is found by the eight digits printed on it as well as by the number stored for it.
    settings.searchKey = [](int choice, const QString& key) {
        return choice == 1 && CheckBarcode(key) ? QString::number(BarcodeNumber(key)) : key;
    };
    return settings;
}

QStringList TMainController::ListSortChoices()
{
    return {QStringLiteral("Standard"), QStringLiteral("Löpnummer")};
}

QStringList TMainController::ListSortIndexNames()
{
    return {QStringLiteral("Primary"), ListField::CowId};
}

bool TMainController::ScannerKeyTyped(TWorkPanel panel, bool barcodeBoxFocused, const TScannerKey& key)
{
    if (panel == TWorkPanel::Scan)
        return m_rackScanner.KeyTyped(key);
    // While reading into the grid the scanner types into the hidden barcode box; once reading is
    // over the reader still takes the Enter or Tab of the last code, wherever the focus went.
    if (panel == TWorkPanel::Grid && (barcodeBoxFocused || !m_gridScan.Reading()))
        return m_gridScan.KeyTyped(key);
    return false;
}

void TMainController::ScannerPaused()
{
    m_rackScanner.KeyPause();
    m_gridScan.KeyPause();
}

TListEditing::TFollowUp TMainController::GridFieldEdited(const QString& field)
{
    // The list editing holds its own copy of this flag, so it is brought up to date before the
    // call.
    m_listEditing.SetOrdinaryTest(OrdinaryTest());
    return m_listEditing.AfterEdit(field);
}

TListEditing::TBarcodeButtons TMainController::BarcodeButtons(bool detailsViewOn)
{
    m_listEditing.SetOrdinaryTest(OrdinaryTest());
    return m_listEditing.BarcodeButtons(detailsViewOn);
}

bool TMainController::FormCloseQuery()
{
    // A row that cannot be posted keeps the window open, before any question is asked.
    if (!PostOpenEdit())
        return false;
    const std::uint8_t step = m_wizard.State();
    // Only the two scanning steps ask for confirmation; all others close directly.
    if (step != stMarkEmpty && step != stReadBarcodes)
        return true;
    QString question = QStringLiteral("Vill du avsluta programmet och förlora alla streckkodsläsningar?");
    if (!m_testMilking.cdsData.IsEmpty())
        question += QStringLiteral("\r\rObs! Övriga kor kommer att sparas!");
    return ShowMessageDialog(question, TMsgDlgType::Confirmation, TMsgDlgBtn::Yes | TMsgDlgBtn::No) == TMsgDlgBtn::Yes;
}

bool TMainController::FormClose()
{
    // A save that fails is told and keeps the window open, so that nothing is lost unseen.
    const QString note = QStringLiteral("\r\rProgrammet stängs inte, så att inget går förlorat.");
    const std::uint8_t step = m_wizard.State();
    if (step != stDone) {
        if (step == stMarkEmpty || step == stReadBarcodes)
            m_globals.ScanningDone = false; // the readings are lost with the closing
        return SaveTestMilking(note);
    }
    QString failed;
    if (!SaveHeaderSettings(false))
        failed = m_globals.SettingsFileName();
    if (!m_testMilking.RotateMilkingListBackup() && QFileInfo::exists(TTestMilking::MilkingListFileName()))
        failed = TTestMilking::MilkingListFileName(); // the sent list would be resumed
    m_testMilking.DeleteBcsData();
    if (failed.isEmpty())
        return true;
    ShowMessageDialog(QStringLiteral("Kan inte skriva till filen: ") + failed + note, TMsgDlgType::Error,
                      TMsgDlgBtn::OK);
    return false;
}

void TMainController::HelpClick()
{
    // The manual shipped with the program, at the page of the step; without it the farm's own
    // "Manual_Dravik.pdf" in the data folder, when there is one.
    const QString page = Manual::PageUrl(Manual::StepPage(m_wizard.State()));
    const QString manual = m_globals.ManualFileName();
    if (!page.isEmpty())
        TUserPort::Current().OpenWithDesktop(page);
    else if (QFileInfo::exists(manual))
        TUserPort::Current().OpenWithDesktop(manual);
}

TPanelState TMainController::PanelState(std::uint8_t step) const
{
    TPanelState s;
    const bool after = ScanOrderAfter();
    const bool ordinary = OrdinaryTest();
    if (step == stMarkEmpty || step == stReadBarcodes)
        s.workPanel = TWorkPanel::Scan;
    else if (step == stOtherCowsFirst || step == stComplete || (step == stFetch && !after))
        s.workPanel = TWorkPanel::Grid;
    // The kind and the scan order can be changed only while no work panel is shown, since
    // PanelState itself picks the panel from the scan order.
    s.kindEnabled = s.workPanel == TWorkPanel::None;
    s.scanOrderEnabled = ordinary && s.workPanel == TWorkPanel::None;
    s.fakeVisible = step == stReadBarcodes && m_globals.UseFake;
    // Step 0 has no way back and step 7 no way forward.
    s.backEnabled = step >= 1 && step <= 7;
    s.nextEnabled = step <= 6;
    s.rackButtonsVisible = step == stMarkEmpty || step == stReadBarcodes;
    s.withoutAnalysisSummary = !ordinary;
    s.importKkEnabled = s.workPanel == TWorkPanel::Grid && m_testMilking.ListBuilt();
    s.step = step;
    return s;
}

void TMainController::KindClicked()
{
    THeaderValues h = m_view.ReadHeader();
    // Kind 1 is not combined with scan order 0, so the order is moved to 1. The user cannot set it
    // back, as PanelState enables the scan order only for an ordinary test.
    if (h.testMilkingMode == 1 && h.scanOrder == 0) {
        h.scanOrder = 1;
        m_view.ShowHeader(h);
    }
}

void TMainController::ShowPanels(std::uint8_t step)
{
    KindClicked();
    m_view.ShowPanels(PanelState(step));
    // The list may have been emptied or built since: the toolbar follows it.
    RefreshToolbar();
}

void TMainController::UpdateSummary()
{
    const bool withoutAnalysis = !OrdinaryTest();
    // The same flag goes to the counting and to the view, so that the counts match the labels they
    // are shown under.
    m_view.ShowSummary(withoutAnalysis, m_testMilking.SummaryCounts(withoutAnalysis).LabelCounts());
}

TToolbarState TMainController::ToolbarState(bool detailsViewOn)
{
    TToolbarState s;
    s.find = s.sort = true;
    // These work on the grid's rows and columns, so they go off in the details view, while
    // searching and sorting stay on.
    s.addRow = s.importKk = s.highlightEditColumns = !detailsViewOn;
    s.deleteRow = m_listEditing.DeleteEnabled(detailsViewOn);
    s.tankSample = OrdinaryTest() && !detailsViewOn;
    const TListEditing::TBarcodeButtons barcodes = BarcodeButtons(detailsViewOn);
    s.readBarcodes = barcodes.readEnabled;
    s.eraseBarcode = barcodes.eraseEnabled;
    return s;
}

void TMainController::RefreshToolbar()
{
    m_view.ShowToolbar(ToolbarState(m_view.DetailsViewOn()));
}

void TMainController::WizardStateChanging(bool& allow, std::uint8_t step, TWizardChangeReason direction)
{
    m_steps->WizardStateChanging(allow, step, direction);
}

void TMainController::WizardStateChange(std::uint8_t& step, TWizardChangeReason reason)
{
    // The step is passed by reference from the state machine's event, so the handler is able to
    // replace it.
    m_steps->WizardStateChange(step, reason);
}
