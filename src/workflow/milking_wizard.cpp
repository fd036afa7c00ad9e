// TTestMilkingWizard: the steps of a test milking.

#include "workflow/milking_wizard.h"

#include "dataset/database_error.h"
#include "foundation/globals.h"
#include "foundation/user_port.h"
#include "foundation/utils.h"
#include "platform/clock.h"
#include "register/barcode.h"
#include "register/list_editing.h"
#include "register/listings.h"
#include "register/milking_list_build.h"
#include "register/milking_tables.h"
#include "register/reconciliation.h"
#include "register/scan_list_build.h"
#include "register/yield_calculation.h"
#include "workflow/event_data_import.h"
#include "workflow/main_controller.h"
#include "workflow/service_starts.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

using TStep = TMainController::TStep;

// Codes of Code1 that make a row worth examining before a send besides rows without codes:
// dry-off 2, without yield 5, constructed contents 20, PCR analysis 31, 44, 48 and the treatments
// 71 to 79.
bool IsTreatment(int code)
{
    return code >= 71 && code <= 79;
}

bool ExaminedCode(int code)
{
    return code == 2 || code == 5 || code == 20 || code == 31 || code == 44 || code == 48 || IsTreatment(code);
}

// Text of spaces alone counts as blank, so a box holding "  " is refused like an empty one.
bool Blank(const QString& text)
{
    return text.trimmed().isEmpty();
}

// Field lists for Locate; the values handed over with them must stand in the same order.
const QString kPointFields = u"MilkingUnit;Rack;Position;CowId"_s;
const QString kDatePointFields = u"MilkingUnit;Rack;Position;CowId;Code1"_s;

} // namespace

// The controller holds this object as its last member, so the globals and tables passed on here
// already exist.
TTestMilkingWizard::TTestMilkingWizard(TMainController& controller)
    : m_controller(controller)
    , m_fetchDialog(
          std::make_unique<TEventDataImport>(controller.Globals(), controller.TestMilking(), controller.TestModeOn()))
    , m_sendDialog(std::make_unique<TSendStart>(controller.Globals(), controller.TestMilking()))
    , m_kkFetchDialog(std::make_unique<TKkFetchStart>(controller.Globals(), controller.TestMilking()))
{}

// Deleting the unique_ptr members needs their complete types, which the includes of this file
// provide.
TTestMilkingWizard::~TTestMilkingWizard() = default;

// --- Moves ----------------------------------------------------------------------------------------

void TTestMilkingWizard::WizardStateChanging(bool& allow, std::uint8_t step, TWizardChangeReason direction)
{
    // Here step is the step being left, while WizardStateChange gets the one being entered. A move
    // that no branch below stops is allowed.
    allow = true;
    const TGlobals& globals = m_controller.Globals();
    if (direction == wcrNext) {
        if (step == TStep::stBasicData || step == TStep::stOtherCowsFirst) {
            // An empty date passes here; only a date after today stops the move. ValidateHeader
            // demands the date later.
            allow = ValidateTestDate(); // before the fetch
        } else if (step == TStep::stReadBarcodes && !globals.ScanningDone) {
            ShowMessageDialog(u"Streckkodsläsning är inte avslutad!"_s, TMsgDlgType::Information, TMsgDlgBtn::OK);
            allow = false;
        } else if (step == TStep::stComplete) {
            // The order counts: the rows come first, then the suggested check, then the header,
            // and the first refusal ends the chain so that the user meets one problem at a time.
            allow = ValidateListRows() && SuggestKkCheck() && ValidateHeader();
        }
        return;
    }
    if (direction != wcrBack)
        return;
    QString question;
    // With no rows typed there is nothing to lose, so the move back goes through without a
    // question.
    if (step == TStep::stOtherCowsFirst && !m_controller.TestMilking().cdsData.IsEmpty())
        question = u"Vill du avbryta och starta om från början?\r\rObs! Övriga kor kommer att tas bort!"_s;
    else if (step == TStep::stReadBarcodes)
        question = u"Vill du avbryta streckkodsläsning?"_s;
    else if (step == TStep::stComplete)
        question = m_controller.TestMilking().ScanList() ? u"Vill du avbryta inmatning?"_s
                                                         : u"Vill du avbryta och starta om från början?"_s;
    if (!question.isEmpty())
        allow = ShowMessageDialog(question, TMsgDlgType::Confirmation, TMsgDlgBtn::Yes | TMsgDlgBtn::No)
            == TMsgDlgBtn::Yes;
}

// Receives the step the machine proposes and replaces it through the reference when the move
// should end elsewhere. Redirections come first, then the clearing or the send, then the work of
// the step entered; the panels, instruction and summary at the end follow the final step.
void TTestMilkingWizard::WizardStateChange(std::uint8_t& step, TWizardChangeReason reason)
{
    TMainView& view = m_controller.View();
    TTestMilking& tm = m_controller.TestMilking();
    if (reason == wcrSetState) {
        // Resumption: only the panels, buttons and instruction of the step.
        m_controller.ShowPanels(step);
        view.SetInstruction(TMainController::Instruction(step));
        if (step == TStep::stComplete || step == TStep::stOtherCowsFirst)
            m_controller.UpdateSummary();
        // Leaving here keeps the resumed rows: further down, entering step 0 clears all tables,
        // and FormActivate may well resume in step 0 with rows waiting.
        return;
    }
    // Limited to the user's own moves: FormCreate initializes the machine before
    // LoadHeaderSettings has filled the header, which therefore must not be written at that point.
    if (reason == wcrNext || reason == wcrBack)
        m_controller.SaveHeaderSettings(true);

    const bool ordinary = m_controller.OrdinaryTest();
    const bool after = m_controller.ScanOrderAfter();
    if (reason == wcrBack) {
        if (step == TStep::stOtherCowsFirst) {
            step = TStep::stBasicData;
        } else if (step == TStep::stFetch) {
            // Going back must not start a new fetch. From step 3 the machine proposes step 2,
            // which becomes step 0 with "Efter" and step 1 with "Före".
            step = after ? TStep::stBasicData : TStep::stOtherCowsFirst;
        } else if (step == TStep::stReadBarcodes) {
            // Reached from step 5, as the machine proposes step 4. Only an ordinary test with a
            // scan list has racks to return to; otherwise the move ends in step 0 and everything
            // is cleared.
            if (ordinary && tm.ScanList()) {
                // Back to the racks: the list build is undone, the readings stay. The list file
                // follows, so that a close now does not resume the built rows.
                RemoveScanRows(tm);
                m_controller.SaveTestMilking();
                view.SetInstruction(m_controller.Globals().ScanningDone ? u"Streckkodsläsning är klar"_s
                                                                        : u"Läs streckkoder"_s);
                m_controller.ShowPanels(step);
                // Returns before the common part below, so StartScanning is not run again over the
                // readings that were kept. m_yields is kept too, and the next move to step 5
                // builds the list anew from it.
                return;
            }
            step = TStep::stBasicData;
        } else if (step == TStep::stSend) {
            step = TStep::stComplete;
        }
    }

    bool failedSend = false;
    if (step == TStep::stBasicData) {
        tm.ClearAllTables();
        tm.FreeScanList();
        tm.SetListBuilt(false);
        // BuildListOfStepFive builds whenever m_yields is set, so the calculation of an abandoned
        // round must go together with its tables.
        m_yields.reset();
        if (reason == wcrBack) {
            // Started over: nothing is left for the next start to resume.
            UndoFilledTestDate();
            m_controller.SaveTestMilking();
            // Comes after SaveTestMilking because that call saves the body-condition scores too
            // and could write the file again.
            tm.DeleteBcsData();
        }
    } else if (step == TStep::stOtherCowsFirst && after) {
        // The branch below for stFetch then runs in this same call, so with "Efter" the fetch
        // follows directly on step 0.
        step = TStep::stFetch; // other cows come after the build
    } else if (step == TStep::stSend) {
        view.SetInstruction(QString());
        failedSend = !SendToKk();
        // The user never stays in stSend: the send ends in step 7 or falls back to step 5.
        // failedSend tells that fallback from a real arrival in step 5, since the reason is
        // wcrNext in both cases and the list would otherwise be built a second time.
        step = failedSend ? TStep::stComplete : TStep::stDone;
    }

    // Shown before the work so that the window matches the step while a fetch or build runs, and
    // once more below because the fetch replaces the step.
    m_controller.ShowPanels(step);

    if (step == TStep::stFetch) {
        // May give step 0, 1, 3 or 5. A step 0 from here means a failed or cancelled fetch; the
        // clearing for step 0 lies above and is not run, so the typed rows survive.
        step = FetchAndBuild();
        if (step == TStep::stMarkEmpty) // a scan list was built: its racks are marked
            m_controller.RackScanner().SetUpMarking(m_sevenDayMode);
    } else if (step == TStep::stMarkEmpty) {
        m_controller.RackScanner().SetUpMarking(m_sevenDayMode);
    } else if (step == TStep::stReadBarcodes) {
        m_controller.RackScanner().StartScanning();
    } else if (step == TStep::stComplete && reason == wcrNext && !failedSend) {
        BuildListOfStepFive();
    }

    // With every vial marked empty the reading of step 4 is over as soon as it starts.
    const bool nothingToRead = step == TStep::stReadBarcodes && m_controller.Globals().ScanningDone;
    view.SetInstruction(nothingToRead ? u"Streckkodsläsning är klar"_s : TMainController::Instruction(step));
    m_controller.ShowPanels(step);
    if (step == TStep::stComplete || step == TStep::stOtherCowsFirst)
        m_controller.UpdateSummary();
}

// --- Step 2 ---------------------------------------------------------------------------------------

std::uint8_t TTestMilkingWizard::FetchAndBuild()
{
    m_controller.View().SetInstruction(QString());
    const THeaderValues header = m_controller.View().ReadHeader();
    std::uint8_t result = TStep::stOtherCowsFirst;
    // Asked only in an ordinary test with a date in the box; an empty date or a test without
    // analysis goes straight to saving and fetching.
    if (m_controller.OrdinaryTest() && header.testDate.isValid()
        && ShowMessageDialog(u"Provmjölkningsdatum ska lämnas blankt eller sättas\rtill datumet när "
                             "provmjölkningen avslutades!\r\rVill du fortsätta?"_s,
                             TMsgDlgType::Confirmation, TMsgDlgBtn::OK | TMsgDlgBtn::Cancel)
            != TMsgDlgBtn::OK) {
        result = TStep::stOtherCowsFirst;
    } else if (m_controller.SaveTestMilking() && FetchFromManagementSystem()) {
        // (The fetch can fail or hang: the rows typed so far were saved first.)
        result = BuildAfterFetch();
    }
    // Failures are reported as step 1 throughout, here and in BuildAfterFetch. With "Efter" that
    // step has not been visited before the fetch, so the user returns to step 0 instead.
    if (result == TStep::stOtherCowsFirst && m_controller.ScanOrderAfter())
        result = TStep::stBasicData;
    return result;
}

// Turns the fetched data into something the user can go on with: marked racks for an ordinary test
// (step 3), a finished list for a test without analysis (step 5). Step 1 as the result means that
// the build failed.
std::uint8_t TTestMilkingWizard::BuildAfterFetch()
{
    TBusyCursor busy;
    TGlobals& globals = m_controller.Globals();
    TTestMilking& tm = m_controller.TestMilking();
    TYieldSettings settings;
    settings.testDate = m_controller.View().ReadHeader().testDate;
    settings.withoutAnalysis = !m_controller.OrdinaryTest();
    settings.sevenDayMode = m_sevenDayMode;
    settings.milkTestDays = globals.MilkTestDays;
    settings.showAvgYieldCalcDlg = globals.ShowAvgYieldCalcDlg;
    settings.showAvgYieldCalcHint = globals.ShowAvgYieldCalcHint;
    settings.showAvgYieldCalcGrid = globals.ShowAvgYieldCalcGrid;
    // Outlives this method: after the racks are read, BuildListOfStepFive builds the list from the
    // same calculation.
    m_yields = std::make_unique<TYieldCalculation>(tm, settings);
    if (!m_yields->ResolveTestPeriod())
        return TStep::stOtherCowsFirst;
    // The seven-day mode does without the single milkings, so only the period has to be resolved
    // there.
    if (!m_sevenDayMode && !m_yields->BuildMilkings())
        return TStep::stOtherCowsFirst;
    // Waits until the period and the milkings have succeeded, so a failed attempt leaves the
    // backups alone. It must precede the save, which writes the list file anew.
    tm.RotateMilkingListBackup();
    m_controller.SaveTestMilking(); // the rows typed so far stay in "data.xml" through the racks
    // Without analysis there are no racks to read, so the list is built at once and steps 3 and 4
    // are skipped.
    if (!m_controller.OrdinaryTest())
        return BuildList() ? TStep::stComplete : TStep::stOtherCowsFirst;
    const TScanListBuild build = BuildScanList(tm, *m_yields, m_controller.TestModeOn());
    // The method runs on after Close; build.ok still decides which step is returned.
    if (build.seriousError)
        m_controller.View().Close(); // a sample outside its rack ends the program
    if (!build.ok)
        return TStep::stOtherCowsFirst;
    ShowTestPeriodEnd();
    return TStep::stMarkEmpty;
}

// Puts the end of the resolved period into the date box and remembers what stood there, so that
// starting over can restore it. If the box was empty and the period ends on the 14th, the box
// shows the 14th and the remembered date is invalid.
void TTestMilkingWizard::ShowTestPeriodEnd()
{
    const QDate to = m_yields->TestPeriodTo();
    THeaderValues header = m_controller.View().ReadHeader();
    // BuildList calls this again after the racks. The box then normally equals the end already,
    // and returning here keeps the remembered date from being overwritten with the filled one.
    if (!to.isValid() || header.testDate == to)
        return;
    m_testDateBeforeFill = header.testDate;
    m_filledTestDate = to;
    header.testDate = to;
    m_controller.View().ShowHeader(header);
    m_controller.UpdateHomeConsumption(); // as after any change of the date
}

void TTestMilkingWizard::UndoFilledTestDate()
{
    THeaderValues header = m_controller.View().ReadHeader();
    // Only a date this class filled in is taken back; one the user has changed since then stays.
    if (m_filledTestDate.isValid() && header.testDate == m_filledTestDate) {
        header.testDate = m_testDateBeforeFill;
        m_controller.View().ShowHeader(header);
        m_controller.UpdateHomeConsumption();
        m_controller.SaveHeaderSettings(true);
    }
    // Forgotten in either case, so that a later start-over cannot restore a date from this round.
    m_filledTestDate = QDate();
    m_testDateBeforeFill = QDate();
}

// Adds the built rows to those typed by hand, or leaves the list as it was when a row is refused.
// False means that no list was built.
bool TTestMilkingWizard::BuildList()
{
    TTestMilking& tm = m_controller.TestMilking();
    // Taken before the build as the border between old and new rows: if it is 4, the rollback
    // below deletes the rows with LastId 4 and up and keeps 1 to 3.
    const int firstNewLastId = tm.NextLastId();
    TListBuildSaves saves;
    saves.saveFiles = false; // saved below, where a failed write is told
    try {
        const bool built = BuildMilkingList(tm, *m_yields, saves);
        if (built) {
            ShowTestPeriodEnd();
            m_controller.SaveTestMilking();
        }
        return built;
    } catch (const EDatabaseError& e) {
        // A row the list refuses (a cow number above 9999) stops the build; the rows it added
        // before go again so that the list is as it was.
        TCursor added;
        // The filter is set on a clone so that the grid's own cursor keeps its filter, while the
        // deletions still reach the shared rows.
        added.CloneCursor(tm.cdsData, true);
        added.SetFilter(u"LastId >= %1"_s.arg(firstNewLastId));
        added.SetFiltered(true);
        added.First();
        // There is no Next here: each deletion takes a row out of the filtered view until none is
        // left.
        while (!added.IsEmpty())
            added.Delete();
        // PanelState offers the check against the cow recording only for a built list, so the flag
        // must follow the rollback.
        tm.SetListBuilt(false);
        ShowMessageDialog(e.Message(), TMsgDlgType::Error, TMsgDlgBtn::OK);
        return false;
    }
}

// --- Step 5 ---------------------------------------------------------------------------------------

void TTestMilkingWizard::BuildListOfStepFive()
{
    if (!m_yields)
        return; // a resumed list is not built again
    const TGlobals& globals = m_controller.Globals();
    {
        // The inner block ends the busy cursor before the calculations are shown below, where the
        // user has to act.
        TBusyCursor busy;
        if (!m_sevenDayMode && globals.ShowAvgYieldCalcGrid)
            m_controller.View().ShowYieldInfoColumn();
        BuildList();
    }
    if (!m_sevenDayMode && globals.ShowAvgYieldCalcDlg)
        ShowYieldCalculations(m_controller.TestMilking().cdsData);
}

// --- Dialogs ----------------------------------------------------------------------------------------

bool TTestMilkingWizard::FetchFromManagementSystem()
{
    // An empty box means today for the fetch only; the box itself is not filled here.
    QDate testDate = m_controller.View().ReadHeader().testDate;
    if (!testDate.isValid())
        testDate = TClock::Today();
    bool sevenDayMode = false;
    const bool ok = m_fetchDialog->Execute(testDate, &sevenDayMode);
    // Taken over even when the fetch fails. It decides whether single milkings are built, how the
    // racks are set up and which yield ValidationPass asks for.
    m_sevenDayMode = sevenDayMode;
    return ok;
}

bool TTestMilkingWizard::SendToKk()
{
    // The send can fail or hang: what was typed is saved first (a failed save is told, and the
    // send waits until the list can be saved).
    if (!m_controller.SaveTestMilking())
        return false;
    const bool ok = m_sendDialog->Execute();
    // The dump is written only in test mode and after a send that succeeded.
    if (ok && m_controller.TestModeOn())
        SaveListDump(m_controller.TestMilking());
    return ok;
}

// Fetches from the cow recording and reconciles the list with the answer. False when the herd
// numbers, the save or the fetch stopped it; true also when the reconciliation collected nothing
// to show.
bool TTestMilkingWizard::CheckAgainstKk()
{
    if (!ValidateHerd())
        return false;
    // The exchange can fail or hang: the header and the list are saved as they stand first.
    if (!m_controller.SaveTestMilking())
        return false;
    TTestMilking& tm = m_controller.TestMilking();
    const QDate testDate = m_controller.View().ReadHeader().testDate;
    if (!m_kkFetchDialog->Execute(testDate))
        return false;
    if (m_controller.TestModeOn())
        SaveListDump(tm);
    TReconciliation reconciliation(tm, testDate);
    // When nothing was collected there is nothing to show or apply. Otherwise Show must come
    // before Apply, so that the user sees the result first.
    if (reconciliation.Collect()) {
        reconciliation.Show();
        reconciliation.Apply();
    }
    if (!tm.cdsData.IsEmpty())
        m_controller.UpdateSummary();
    return true;
}

// --- Checks -----------------------------------------------------------------------------------------

void TTestMilkingWizard::PointAt(const QString& fields, const std::vector<TValue>& values, const QString& column)
{
    // Moves the list's own cursor, not a clone, so the row found becomes the grid's current row.
    // AskFixRow and the clearing of a barcode or code work on that row, so PointAt has to run
    // before them. If no row matches, the focus stays where it is.
    if (m_controller.TestMilking().cdsData.Locate(fields, values))
        m_controller.View().FocusGridCell(column);
}

void TTestMilkingWizard::RowMessage(const QString& fields, const std::vector<TValue>& values, const QString& column,
                                    const QString& text)
{
    PointAt(fields, values, column);
    TUserPort::Current().CellMessage(text, TMsgDlgType::Information, TMsgDlgBtn::OK);
}

// Repeats the pass for as long as one changed a row, since removing a barcode or code can settle
// one complaint and raise another. Each fix takes a value away, so the repetition comes to an end.
bool TTestMilkingWizard::ValidateListRows()
{
    // Starts as true only to let the first pass run.
    bool fixed = true;
    while (fixed) {
        if (!ValidationPass(&fixed))
            return false;
    }
    return true;
}

// Walks all rows once and stops at the first fault the user must correct by hand, returning false.
// Faults that AskFixRow can settle are corrected on the way and noted in m_fixed; the checks
// guarded by it then wait for the next pass, which sees the list as changed.
bool TTestMilkingWizard::ValidationPass(bool* fixed)
{
    const bool ordinary = m_controller.OrdinaryTest();
    TCursor rows;
    // Walking on a clone keeps the loop's place while PointAt moves the list's cursor. With the
    // filter off, rows hidden in the grid are checked too.
    rows.CloneCursor(m_controller.TestMilking().cdsData, true);
    rows.SetFilter(QString());
    rows.SetFiltered(false);
    rows.SetIndexFieldNames(u"LastId;MilkingUnit;Rack;Position;CowId"_s);
    m_fixed = false;
    // Found once before the loop. After a fix the doubled barcode may be gone, which is why it is
    // reported only while m_fixed is false.
    const TDoubledBarcode doubled = FindDoubledBarcode(m_controller.TestMilking().cdsData);
    for (rows.First(); !rows.Eof(); rows.Next()) {
        if (!m_fixed && doubled.row != 0 && rows.Bookmark() == doubled.row) {
            if (m_controller.TestMilking().cdsData.GotoBookmark(doubled.row))
                m_controller.View().FocusGridCell(ListField::BarCode);
            TUserPort::Current().CellMessage(doubled.text, TMsgDlgType::Information, TMsgDlgBtn::OK);
            return false;
        }
        // A function rather than a stored value, because AskFixRow may clear the code while the
        // row is being examined. An empty code reads as -1, which matches no examined code.
        const auto code1 = [&rows] {
            const TValue v = rows.Value(ListField::Code1);
            return v.IsNull() ? -1 : static_cast<int>(v.AsInteger());
        };
        const bool noCodes = rows.Value(ListField::Code1).IsNull() && rows.Value(ListField::Code2).IsNull();
        // A row with Code1 10 is passed over, and so is one with only Code2 filled, since its
        // Code1 reads as -1. A row without either code is examined.
        if (!noCodes && !ExaminedCode(code1()))
            continue;
        // Read before any fix, in the order of kPointFields.
        const std::vector<TValue> key{rows.Value(ListField::MilkingUnit), rows.Value(ListField::Rack),
                                      rows.Value(ListField::Position), rows.Value(ListField::CowId)};
        const auto hasBarcode = [&rows] { return !rows.Value(ListField::BarCode).IsNull(); };
        const int cowId = static_cast<int>(rows.Value(ListField::CowId).AsInteger());
        // Numbers above the highest cow number stand for tank samples, which need no yield but do
        // need a Code1.
        const bool tank = cowId > TTestMilking::MaxCowId;
        if (code1() == 2 || IsTreatment(code1())) {
            if (code1() == 2 && hasBarcode()) {
                PointAt(kPointFields, key, ListField::BarCode);
                if (!AskFixRow(
                        u"Om kon är sinlagd så måste streckkoden tas bort och provkoppen tas ur kassetten\reller "
                        "så måste sinläggningen tas bort och avkastning registreras.\r\rVad vill du göra?"_s))
                    return false;
            }
            // Code1 is read again because the answer above may have removed the dry-off, and then
            // no date is needed.
            if ((code1() == 2 || IsTreatment(code1())) && rows.Value(ListField::Code1Date).IsNull()) {
                RowMessage(kDatePointFields, {key[0], key[1], key[2], key[3], rows.Value(ListField::Code1)},
                           ListField::Code1Date, u"Datum saknas!"_s);
                return false;
            }
            // Dried-off and treated cows need only their date; the demands for yield and vial
            // below do not apply to them.
            continue;
        }
        const bool noYield = rows.Value(ListField::AverageYield).IsNull() && !tank;
        // With code 5 (without yield) a missing yield matters only in an ordinary test where the
        // row has a vial. Code 5 without a barcode passes, code 5 with one is stopped, and an
        // examined row with another code or none is stopped whenever a cow's yield is missing.
        if (!m_fixed && (code1() != 5 ? noYield : ordinary && hasBarcode() && noYield)) {
            RowMessage(kPointFields, key, ListField::AverageYield,
                       m_sevenDayMode ? u"Medelavkastning 7 dygn saknas!"_s : u"Beräknad 24 tim avkastning saknas!"_s);
            return false;
        }
        // What follows concerns vials and tank samples, which belong to the ordinary test only.
        if (!ordinary)
            continue;
        if (!m_fixed && code1() == -1 && tank) {
            RowMessage(kPointFields, key, ListField::Code1, u"Diversekod 1 saknas!"_s);
            return false;
        }
        // Only rows without yield (5) or with constructed contents (20) may lack a vial here.
        if (!m_fixed && !hasBarcode() && code1() != 5 && code1() != 20) {
            RowMessage(kPointFields, key, ListField::BarCode, u"Streckkod saknas!"_s);
            return false;
        }
        if (hasBarcode() && code1() == 20) {
            PointAt(kPointFields, key, ListField::BarCode);
            if (!AskFixRow(u"Streckkod får inte anges tillsammans med diversekod 20 (Konstruerade halter)\r\rVad vill "
                           "du göra?"_s))
                return false;
        }
    }
    *fixed = m_fixed;
    return true;
}

// Lets the user settle a conflict between barcode and code on the list's current row, where
// PointAt has placed the cursor. False only when the user picks neither remedy, which ends the
// validation and keeps the wizard in step 5.
bool TTestMilkingWizard::AskFixRow(const QString& question)
{
    TTestMilking& tm = m_controller.TestMilking();
    if (tm.cdsData.Value(ListField::Position).IsNull())
        return true; // not a rack sample
    // The buttons carry their own labels: Yes removes the barcode, No removes Code1.
    const TMsgDlgBtn answer = TUserPort::Current().CellMessage(question, TMsgDlgType::Confirmation,
                                                               TMsgDlgBtn::Yes | TMsgDlgBtn::No | TMsgDlgBtn::Cancel,
                                                               {u"&Ta bort streckkod"_s, u"T&a bort diversekod"_s});
    if (answer == TMsgDlgBtn::Yes) {
        if (m_controller.ListEditing().ClearBarcode())
            m_fixed = true;
        return true;
    }
    if (answer == TMsgDlgBtn::No) {
        if (m_controller.ListEditing().ClearCode1())
            m_fixed = true;
        return true;
    }
    return false;
}

bool TTestMilkingWizard::SuggestKkCheck()
{
    // Rows fetched by an earlier check are the sign that it was made, so the question is not
    // repeated.
    if (!m_controller.TestMilking().cdsImpKk.IsEmpty())
        return true;
    switch (ShowMessageDialog(u"Du bör kontrollera listan mot kokontrollen innan du fortsätter.\r\rVill du "
                              "kontrollera nu?"_s,
                              TMsgDlgType::Confirmation, TMsgDlgBtn::Yes | TMsgDlgBtn::No | TMsgDlgBtn::Cancel)) {
    // False even when the check succeeds: the user must press Next again, and passes without this
    // question once rows have been fetched.
    case TMsgDlgBtn::Yes: CheckAgainstKk(); return false; // the user looks at the result first
    case TMsgDlgBtn::No: return true;
    default: return false;
    }
}

bool TTestMilkingWizard::ValidateHerd()
{
    const THeaderValues header = m_controller.View().ReadHeader();
    static const QList<int> associations{1, 5, 6, 8, 9, 13, 14, 37};
    // Text that is no number converts to 0, which is not in the list, so an empty box is refused
    // as well.
    if (!associations.contains(header.forNr.toInt())) {
        m_controller.View().FocusHeaderBox(u"edtIdFor"_s);
        ShowMessageDialog(u"Ett giltigt föreningsnummer måste anges!"_s, TMsgDlgType::Information, TMsgDlgBtn::OK);
        return false;
    }
    // Covers an empty box, text that is no number and a typed 0 alike.
    if (header.besNr.toInt() == 0) {
        m_controller.View().FocusHeaderBox(u"edtIdBes"_s);
        ShowMessageDialog(u"Besättningsnummer måste anges!"_s, TMsgDlgType::Information, TMsgDlgBtn::OK);
        return false;
    }
    return true;
}

bool TTestMilkingWizard::ValidateTestDate()
{
    const QDate testDate = m_controller.View().ReadHeader().testDate;
    // An empty box and today's date both pass.
    if (!testDate.isValid() || testDate <= TClock::Today())
        return true;
    m_controller.View().FocusHeaderBox(u"daeTestDate"_s);
    ShowMessageDialog(u"Provmjölkningsdatum får inte vara senare än dagens datum!"_s, TMsgDlgType::Information,
                      TMsgDlgBtn::OK);
    return false;
}

bool TTestMilkingWizard::ValidateHeader()
{
    if (!ValidateHerd())
        return false;
    const THeaderValues h = m_controller.View().ReadHeader();
    // Returns false so that each check can focus its box, tell the reason and leave the method in
    // one statement.
    const auto refuse = [this](const QString& box, const QString& text) {
        m_controller.View().FocusHeaderBox(box);
        ShowMessageDialog(text, TMsgDlgType::Information, TMsgDlgBtn::OK);
        return false;
    };
    const QString noMonth = u"Hemmaförbrukning månad måste anges!"_s;
    const QString noKg = u"Hemmaförbrukning kg måste anges!"_s;
    // Month item 0 is the empty text, -1 no item.
    const bool month1Empty = h.hfMan1 <= 0;
    const bool month2Empty = h.hfMan2 <= 0;
    if (!h.testDate.isValid())
        return refuse(u"daeTestDate"_s, u"Provmjölkningsdatum måste anges!"_s);
    if (!ValidateTestDate())
        return false;
    // When the previous month had no analysis, two months are reported and each needs both its
    // month and its kilograms.
    if (h.noAnalyzesLastMonth) {
        if (month1Empty)
            return refuse(u"cboHfMan1"_s, noMonth);
        if (Blank(h.hfKg1))
            return refuse(u"edtHfKg1"_s, noKg);
        if (month2Empty)
            return refuse(u"cboHfMan2"_s, noMonth);
        if (Blank(h.hfKg2))
            return refuse(u"edtHfKg2"_s, noKg);
    } else {
        if (month1Empty && month2Empty)
            return refuse(u"cboHfMan1"_s, noMonth);
        // HomeConsumptionRule leaves the second month at -1 in this case, so a blank first amount
        // is refused: hfMan2 -1 with hfKg1 "  " ends here.
        if (Blank(h.hfKg1) && month2Empty)
            return refuse(u"edtHfKg1"_s, noKg);
    }
    // Once rows from the cow recording are present, the question mentions only the sick cows.
    // Answering No keeps the user in step 5.
    const QString question = m_controller.TestMilking().cdsImpKk.IsEmpty()
        ? u"Är alla sinkor, sjuka kor och amkor rapporterade?"_s
        : u"Är alla sjuka kor rapporterade?"_s;
    return ShowMessageDialog(question, TMsgDlgType::Confirmation, TMsgDlgBtn::Yes | TMsgDlgBtn::No) == TMsgDlgBtn::Yes;
}
