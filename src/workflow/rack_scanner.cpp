/*
 * Walks through the scan list of a test milking one rack at a time, first to mark vials empty,
 * then to store barcodes in the vials that can be read. SetUpMarking and StartScanning set the
 * mode in m_marking and m_reading, which decides what clicks, keys and rack buttons do. A valid
 * code goes from KeyTyped through ReadBarcode to AdvanceScan, which finds the next readable vial,
 * changes rack when needed or ends in FinishReading. Marks and barcodes live in the samples;
 * m_state is the picture that Publish completes for the view. The index walks rely on the samples
 * of one rack lying next to each other.
 */
#include "workflow/rack_scanner.h"

#include "foundation/globals.h"
#include "foundation/utils.h"
#include "platform/locale_formats.h"
#include "register/milking_tables.h"

using namespace Qt::StringLiterals;

namespace {

// A yield or an average as the boxes show it: empty when 0.
QString YieldText(double value)
{
    return value == 0 ? QString() : TLocaleFormats::FormatFloat(value, 1);
}

// Both numbers must match: rack 1 of milking unit 1 and rack 1 of milking unit 2 are different
// racks.
bool SameRack(const TScanSample& sample, const TRackId& rack)
{
    return sample.milkingUnit == rack.milkingUnit && sample.rack == rack.rack;
}

TRackId RackOf(const TScanSample& sample)
{
    return {sample.milkingUnit, sample.rack};
}

// Positions count from 1 and are stored at index position - 1, so this check must come before
// Colour(), and 0 is free to mean no current position.
bool ValidPosition(int position)
{
    return position >= 1 && position <= kRackPositions;
}

} // namespace

// --- The rack view ----------------------------------------------------------------------------------

TRackScanner::TRackScanner(TTestMilking& testMilking, TGlobals& globals)
    : m_tm(testMilking)
    , m_globals(globals)
{}

void TRackScanner::SetView(TRackScanView* view)
{
    // The pointer is kept but not owned: the view must stay alive until another one, or null, is
    // set.
    m_view = view;
    Publish();
}

TScanList* TRackScanner::Samples() const
{
    return m_tm.ScanList();
}

bool TRackScanner::Readable(const TScanSample& sample)
{
    return !sample.empty && !sample.tooMany;
}

// Walks back while the neighbour is in the same rack. If a rack fills indexes 10 to 19, index 14
// gives 10.
int TRackScanner::FirstIndexOfRack(int index) const
{
    const TScanList& s = *Samples();
    while (index > 0 && RackOf(s.at(index - 1)) == RackOf(s.at(index)))
        --index;
    return index;
}

void TRackScanner::SetUpMarking(bool sevenDayMode)
{
    m_state = TRackScanState();
    m_state.sevenDayMode = sevenDayMode;
    m_marking = true;
    m_reading = false;
    m_current = -1;
    m_keys.Clear();
    m_shownRack = TRackId();
    m_shownFirst = 0;
    m_rackCounter = 0;
    if (Samples() && !Samples()->isEmpty())
        ShowRack(0);
    Publish();
}

void TRackScanner::StartScanning()
{
    // Cleared before the checks below, so a start that stops at a message also leaves the scanning
    // marked as not done.
    m_globals.ScanningDone = false;
    m_marking = false;
    m_reading = false;
    TScanList* s = Samples();
    if (!s) {
        ShowMessageDialog(u"Data har inte lästs in!"_s, TMsgDlgType::Error, TMsgDlgBtn::OK);
        return;
    }
    if (s->isEmpty()) {
        ShowMessageDialog(u"Det finns ingen data!"_s, TMsgDlgType::Information, TMsgDlgBtn::OK);
        return;
    }
    // Simulate counts up before it stores, so the first made-up barcode is 9990001.
    m_simulationCounter = 9990000;
    for (TScanSample& sample : *s)
        sample.barCode = 0;
    m_state.previousBarcode.clear();
    m_state.position = 0;
    m_keys.Clear();
    int first = 0;
    while (first < s->size() && !Readable(s->at(first)))
        ++first;
    if (first == s->size()) {
        // Every vial is marked empty: nothing to read.
        ShowRack(0);
        FinishReading();
        return;
    }
    m_reading = true;
    ShowRack(FirstIndexOfRack(first));
    MakeCurrent(first);
    Publish();
}

void TRackScanner::ShowRack(int firstIndex)
{
    m_shownFirst = firstIndex;
    m_shownRack = RackOf(Samples()->at(firstIndex));
    // indexOf gives -1 for a rack that is not in the rack list; the counter then stays at 0.
    m_rackCounter = std::max(0, static_cast<int>(m_tm.RackList().indexOf(m_shownRack)));
    PaintRack();
}

void TRackScanner::PaintRack()
{
    // Starts from all places empty, so a position without a sample in this rack keeps that colour.
    // The order of the tests matters: too many wins over the empty mark, and a barcode shows only
    // outside marking mode.
    m_state.colours.fill(TSquareColour::EmptyPlace);
    const TScanList& s = *Samples();
    for (int i = m_shownFirst; i < s.size() && SameRack(s.at(i), m_shownRack); ++i) {
        const TScanSample& sample = s.at(i);
        if (!ValidPosition(sample.position))
            continue;
        TSquareColour colour = TSquareColour::NotRead;
        if (sample.tooMany)
            colour = TSquareColour::TooMany;
        else if (sample.empty)
            colour = TSquareColour::MarkedEmpty;
        else if (!m_marking && sample.barCode != 0)
            colour = TSquareColour::Read;
        SetColour(sample.position, colour);
    }
}

void TRackScanner::SetColour(int position, TSquareColour colour)
{
    if (ValidPosition(position))
        m_state.colours.at(position - 1) = colour;
}

// The result is an index into the whole scan list, not into the rack.
int TRackScanner::SampleAt(int position) const
{
    const TScanList& s = *Samples();
    for (int i = m_shownFirst; i < s.size() && SameRack(s.at(i), m_shownRack); ++i) {
        if (s.at(i).position == position)
            return i;
    }
    return -1;
}

void TRackScanner::ToggleEmptyMark(int position)
{
    const bool marked = Colour(position) == TSquareColour::NotRead;
    SetColour(position, marked ? TSquareColour::MarkedEmpty : TSquareColour::NotRead);
    const int index = SampleAt(position);
    // The current vial is painted Read, so marked is false for it although the click means empty;
    // the comparison with the current position sets the flag anyway. AdvanceScan(true) then gives
    // the square its marked colour. In marking mode the current position is 0 and the colour alone
    // decides.
    if (index >= 0)
        (*Samples())[index].empty = marked || position == m_state.position;
}

void TRackScanner::SquareClicked(int position)
{
    if (!Samples() || !ValidPosition(position))
        return;
    const TSquareColour colour = Colour(position);
    // A place without a vial, and a vial beyond the cow's 99th, take no mark.
    if (colour == TSquareColour::EmptyPlace || colour == TSquareColour::TooMany)
        return;
    if (m_marking) {
        ToggleEmptyMark(position);
    } else if (m_reading && position >= m_state.position) {
        ToggleEmptyMark(position);
        if (position == m_state.position)
            AdvanceScan(true);
    }
    Publish();
}

void TRackScanner::SquareDoubleClicked(int position)
{
    if (m_marking || !Samples() || !ValidPosition(position) || m_state.position == 0)
        return;
    const TSquareColour colour = Colour(position);
    if (colour != TSquareColour::Read && colour != TSquareColour::MarkedEmpty)
        return;
    // While reading, the current vial is not read yet; after the last vial it is.
    const bool before = m_reading ? position < m_state.position : position <= m_state.position;
    if (!before)
        return;
    const QString question = u"Vill du starta om ifrån position "_s + QString::number(position) + u" ?"_s;
    if (ShowMessageDialog(question, TMsgDlgType::Confirmation, TMsgDlgBtn::Yes | TMsgDlgBtn::No) != TMsgDlgBtn::Yes)
        return;
    m_globals.ScanningDone = false;
    RestartFromPosition(position);
    Publish();
}

void TRackScanner::RestartFromPosition(int position)
{
    TScanList& s = *Samples();
    if (m_reading)
        SetColour(m_state.position, TSquareColour::NotRead);
    // Back over the vials from the one before the current (after the last vial: from it) down to
    // the chosen one: their barcodes go; the chosen one and every read one lose the empty mark.
    int chosen = -1;
    // Reading at position 7 and restarting from 4 visits 6, 5 and 4 and clears their barcodes. If
    // 5 was marked empty it keeps its mark and is passed over again, while 4 becomes readable
    // whatever it was. The stop condition relies on positions rising within the rack.
    for (int i = m_reading ? m_current - 1 : m_current;
         i >= m_shownFirst && SameRack(s.at(i), m_shownRack) && s.at(i).position >= position; --i) {
        TScanSample& sample = s[i];
        if (sample.tooMany)
            continue;
        sample.barCode = 0;
        if (sample.position == position || Colour(sample.position) == TSquareColour::Read) {
            sample.empty = false;
            SetColour(sample.position, TSquareColour::NotRead);
        }
        if (sample.position == position)
            chosen = i;
    }
    if (chosen < 0)
        return;
    m_reading = true;
    // With position 0 AdvanceScan recolours no square, and from the index before the chosen vial
    // its search lands on the chosen one.
    m_state.position = 0;
    m_current = chosen - 1;
    AdvanceScan(false);
}

void TRackScanner::PrevRack()
{
    TScanList* s = Samples();
    if (!s || s->isEmpty() || m_rackCounter <= 0)
        return;
    if (m_marking) {
        m_globals.ScanningDone = false;
        const TRackId target = m_tm.RackList().at(m_rackCounter - 1);
        int first = 0;
        while (first < s->size() && !SameRack(s->at(first), target))
            ++first;
        if (first < s->size())
            ShowRack(first);
        Publish();
        return;
    }
    // Reading starts again at the last vial to read of the rack before: that vial and every
    // vial after it are read anew.
    int last = m_shownFirst - 1;
    // Racks without a readable vial are passed over, so the target can lie more than one rack
    // back.
    while (last >= 0 && !Readable(s->at(last)))
        --last;
    if (last < 0)
        return;
    const TScanSample& target = s->at(last);
    const QString question = u"Vill du starta om streckkodsläsning från Mjölkningsenhet: "_s
        + QString::number(target.milkingUnit) + u" Kassett: "_s + QString::number(target.rack) + u" ?"_s;
    if (ShowMessageDialog(question, TMsgDlgType::Confirmation, TMsgDlgBtn::Yes | TMsgDlgBtn::No) != TMsgDlgBtn::Yes)
        return;
    m_globals.ScanningDone = false;
    // Barcodes left in the later vials would make BarcodeInUse refuse the same vials when they are
    // read again.
    for (int i = last; i < s->size(); ++i)
        (*s)[i].barCode = 0;
    m_keys.Clear();
    m_reading = true;
    m_state.position = 0;
    ShowRack(FirstIndexOfRack(last));
    MakeCurrent(last);
    Publish();
}

void TRackScanner::NextRack()
{
    TScanList* s = Samples();
    // The size is signed: with an empty rack list the test is 0 >= -1 and the method returns.
    if (!m_marking || !s || m_rackCounter >= m_tm.RackList().size() - 1)
        return;
    int next = m_shownFirst;
    while (next < s->size() && SameRack(s->at(next), m_shownRack))
        ++next;
    if (next < s->size())
        ShowRack(next);
    Publish();
}

bool TRackScanner::KeyTyped(const TScannerKey& key)
{
    // After the last vial the scanner may still send its Enter or Tab. Clear() in FinishReading
    // leaves the key reader's note of a just completed code standing, so that key is still
    // recognised here.
    if (!m_reading)
        return m_keys.EndsLastCode(key);
    switch (m_keys.Key(key)) {
    case TScannerKeys::TResult::Complete:
        ReadBarcode(m_keys.Code());
        Publish();
        break;
    case TScannerKeys::TResult::Incomplete: ReportIncompleteBarcode(); break;
    case TScannerKeys::TResult::None: break;
    }
    return true;
}

void TRackScanner::KeyPause()
{
    if (m_reading && m_keys.Pause() == TScannerKeys::TResult::Incomplete)
        ReportIncompleteBarcode();
}

void TRackScanner::ReadBarcode(const QString& text)
{
    const std::optional<int> checked = CheckedBarcodeNumber(text);
    // A refused code leaves m_current where it is, so the same vial can be read again.
    if (!checked || BarcodeInUse(*checked))
        return;
    const int number = *checked;
    // Leading zeros are lost in the number: "00123457" is stored and shown as 12345.
    m_state.previousBarcode = QString::number(number);
    (*Samples())[m_current].barCode = number;
    AdvanceScan(false);
}

bool TRackScanner::BarcodeInUse(int number) const
{
    return BarcodeUsed(m_tm, number);
}

void TRackScanner::Simulate()
{
    if (!m_reading || m_current < 0)
        return;
    // A restart within the reading does not reset the counter, so made-up numbers do not repeat
    // until StartScanning.
    ++m_simulationCounter;
    m_state.previousBarcode = QString::number(m_simulationCounter);
    (*Samples())[m_current].barCode = m_simulationCounter;
    AdvanceScan(false);
    Publish();
}

// Colours the square being left, then moves to the next readable vial. Except when the rack
// changes or reading ends it does not publish, so the callers do that afterwards.
void TRackScanner::AdvanceScan(bool markedEmpty)
{
    TScanList* s = Samples();
    if (!s)
        return;
    if (m_state.position > 0)
        SetColour(m_state.position, markedEmpty ? TSquareColour::MarkedEmpty : TSquareColour::Read);
    int next = m_current + 1;
    while (next < s->size() && !Readable(s->at(next)))
        ++next;
    if (next == s->size()) {
        FinishReading();
        return;
    }
    if (!SameRack(s->at(next), m_shownRack)) {
        // The rack is full: no blinking while the farmer changes racks.
        m_state.position = 0;
        Publish();
        ShowMessageDialog(u"Byt kassett!"_s, TMsgDlgType::Information, TMsgDlgBtn::OK);
        ShowRack(FirstIndexOfRack(next));
    }
    MakeCurrent(next);
}

// Must follow ShowRack when the rack changes, since PaintRack refills the colours. The square
// turns Read before any barcode is stored, and Publish takes that colour as the sign to blink.
void TRackScanner::MakeCurrent(int index)
{
    m_current = index;
    m_state.position = Samples()->at(index).position;
    SetColour(m_state.position, TSquareColour::Read);
    ShowDetails();
}

void TRackScanner::FinishReading()
{
    // m_current and the position stay on the last vial, which lets a double click or "<" reopen
    // the reading.
    m_reading = false;
    m_keys.Clear();
    m_globals.ScanningDone = true;
    Publish();
    if (m_view)
        m_view->SetInstruction(u"Streckkodsläsning är klar"_s);
}

void TRackScanner::ShowDetails()
{
    const TScanSample& sample = Samples()->at(m_current);
    m_state.cowNumber = sample.cowNumber;
    m_state.date = sample.date;
    m_state.startTime = sample.startTime;
    m_state.yield = YieldText(sample.yield);
    m_state.average = YieldText(sample.average);
}

void TRackScanner::Publish()
{
    m_state.milkingUnit = m_shownRack.milkingUnit;
    m_state.rack = m_shownRack.rack;
    // The position is tested before Colour(), which would look up index -1 for position 0.
    m_state.blinking = m_reading && m_state.position > 0 && Colour(m_state.position) == TSquareColour::Read;
    m_state.prevEnabled = (m_marking || m_state.position > 0) && m_rackCounter > 0;
    m_state.nextEnabled = m_marking && m_rackCounter < m_tm.RackList().size() - 1;
    if (m_view)
        m_view->ShowRackState(m_state);
}
