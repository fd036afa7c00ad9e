/*
 * Reads scanned barcodes into the rows of a list that still wait for one. Typed keys pass through
 * a key reader; each complete code is checked, posted into the list's current row, and the list
 * then goes to the new first row of the pending view. Start opens reading only when such a row
 * exists, and reading ends through Stop, called from outside or when no row is left. The view is
 * optional, so its calls are guarded by a null test.
 */
#include "workflow/grid_scan.h"

#include "dataset/database_error.h"
#include "foundation/utils.h"
#include "register/barcode.h"
#include "register/list_editing.h"
#include "register/milking_tables.h"

using namespace Qt::StringLiterals;

namespace {

void Report(const EDatabaseError& error)
{
    ShowMessageDialog(error.Message(), TMsgDlgType::Error, TMsgDlgBtn::OK);
}

} // namespace

TGridScan::TGridScan(TTestMilking& testMilking, TListEditing& listEditing)
    : m_tm(testMilking)
    , m_listEditing(listEditing)
{}

bool TGridScan::GoToPendingRow()
{
    TCursor& pending = m_tm.PendingBarcodeView;
    pending.First();
    if (pending.IsEmpty())
        return false;
    // The row itself, by its identity: two typed rows of one cow share unit, rack and position.
    if (m_tm.cdsData.Bookmark() != pending.Bookmark())
        m_tm.cdsData.GotoBookmark(pending.Bookmark());
    return true;
}

bool TGridScan::Start()
{
    if (!GoToPendingRow())
        return false;
    m_keys.Clear();
    m_reading = true;
    if (m_view)
        m_view->GridScanStarted();
    return true;
}

void TGridScan::Stop()
{
    if (!m_reading)
        return;
    // The flag drops before the view is told. GridScanStopped moves the focus to the grid, and a
    // Stop called from that focus change returns at the test above.
    m_reading = false;
    m_keys.Clear();
    ShowText(QString());
    if (m_view)
        m_view->GridScanStopped();
}

void TGridScan::ShowText(const QString& text)
{
    if (m_view)
        m_view->ShowBarcodeText(text);
}

bool TGridScan::KeyTyped(const TScannerKey& key)
{
    // The last row's code can end reading before the scanner's closing Enter or Tab arrives. That
    // key is still reported as taken, so the caller does not treat it as input of its own.
    if (!m_reading)
        return m_keys.EndsLastCode(key);
    TakeKeysResult(m_keys.Key(key));
    // The box shows the digits of the code being typed; a complete code is not shown, it is read.
    ShowText(m_keys.Digits());
    return true;
}

void TGridScan::KeyPause()
{
    // A scanner with an ending key may have left a whole code.
    if (m_reading && TakeKeysResult(m_keys.Pause()))
        ShowText(m_keys.Digits());
}

bool TGridScan::TakeKeysResult(TScannerKeys::TResult result)
{
    switch (result) {
    case TScannerKeys::TResult::Complete: ReadBarcode(m_keys.Code()); return true;
    case TScannerKeys::TResult::Incomplete: ReportIncompleteBarcode(); return true;
    case TScannerKeys::TResult::None: break;
    }
    return false;
}

void TGridScan::ReadBarcode(const QString& text)
{
    // A refused or already used code changes neither the row nor the reading state, so the same
    // row waits for the next scan.
    const std::optional<int> checked = CheckedBarcodeNumber(text);
    if (!checked || BarcodeInUse(*checked))
        return;
    const int number = *checked;
    ShowText(QString::number(number));
    TCursor& data = m_tm.cdsData;
    try {
        data.Edit();
        data.Field(ListField::BarCode).ForceValue(TValue::FromInteger(number));
        data.Post();
    } catch (const EDatabaseError& error) {
        // Drops the open edit, and reading goes on at the same row.
        data.Cancel();
        Report(error);
        return;
    }
    // The stored barcode takes the row out of the pending view, so its first row is now the next
    // one to fill.
    if (!GoToPendingRow())
        Stop();
}

void TGridScan::KeepOnPendingRow()
{
    // Going to the pending row can itself move the list and lead back here. GoToPendingRow then
    // finds equal bookmarks and moves nothing, which ends the loop.
    if (m_reading && !GoToPendingRow())
        Stop();
}

bool TGridScan::BarcodeInUse(int number)
{
    return BarcodeUsed(m_tm, number);
}

bool TGridScan::EraseBarcode()
{
    const QString question = u"Ta bort streckkoden?\r\rKom ihåg att ta provkoppen ur kassetten!"_s;
    if (TUserPort::Current().CellMessage(question, TMsgDlgType::Confirmation, TMsgDlgBtn::Yes | TMsgDlgBtn::No, {})
        != TMsgDlgBtn::Yes)
        return false;
    return m_listEditing.ClearBarcode();
}

bool TGridScan::AddTankSample()
{
    const int id = m_tm.NextTankSampleId();
    if (id < 0) {
        ShowMessageDialog(u"Det går bara att registrera 2 tankprov!"_s, TMsgDlgType::Information, TMsgDlgBtn::OK);
        return false;
    }
    TCursor& data = m_tm.cdsData;
    try {
        data.Append();
        TTestMilking::AssignTankSampleCowId(data, id);
        data.Post();
        // The post makes the sample a row of the list; it is then reopened so that its code can be
        // entered.
        data.Edit();
    } catch (const EDatabaseError& error) {
        data.Cancel();
        Report(error);
        return false;
    }
    return true;
}
