/*
 * Holds the rules for editing the milking list: which fields are open, which codes a row may take,
 * and what must follow when a value changes. Edits go through the shared cursor of the test
 * milking, while a second cursor on the same data searches and updates other rows. A changed code
 * or date is written first and then passed to the follow-up step, which tidies the date and the
 * remark and, for some fields, posts the row and opens it again. Database errors from posting,
 * adding or deleting rows are shown here, and the methods that return a bool then give false.
 */
#include "register/list_editing.h"

#include "dataset/database_error.h"
#include "foundation/utils.h"
#include "register/milking_tables.h"
#include "register/sample_codes.h"

#include <initializer_list>

using namespace Qt::StringLiterals;
using namespace SampleCodes;

namespace {

// The note the list build leaves on a cow without a yield.
const QString kNoYieldNote = u"Saknar 24 tim avkastning"_s;
// The blank item that heads each offer, so a code can be taken away again.
const QString kNoCode = u"   "_s;

// The codes every cow row may take, in either column.
constexpr int kOrderCodes[] = {HealthCertificate, CowCard, NotPregnant, NoInsemination, CowChart};

// A code field's number; -1 when it is empty.
int CodeOf(const TValue& value)
{
    return value.IsNull() ? -1 : static_cast<int>(value.AsInteger());
}

bool IsTankSample(const TValue& cowId)
{
    // A new row has no CowId yet and counts as an ordinary cow.
    if (cowId.IsNull())
        return false;
    const qint64 id = cowId.AsInteger();
    return id == TTestMilking::TankSample1 || id == TTestMilking::TankSample2;
}

// Adds a code's item unless the other column holds that code.
class TOffer
{
public:
    TOffer(int otherColumnCode, double averageYield)
        : m_other(otherColumnCode)
        , m_averageYield(averageYield)
    {
        m_items.append(kNoCode);
    }
    void Add(int code)
    {
        // Keeps one code from standing in both columns. An empty other column is passed as -1 and
        // holds nothing back.
        if (code != m_other)
            m_items.append(CodeText(code, m_averageYield));
    }
    QStringList Items() const { return m_items; }

private:
    int m_other;
    double m_averageYield;
    QStringList m_items;
};

// Shows a refused post or assignment the way the field checks word it.
void ReportDatabaseError(const EDatabaseError& error)
{
    ShowMessageDialog(error.Message(), TMsgDlgType::Error, TMsgDlgBtn::OK);
}

} // namespace

TListEditing::TListEditing(TTestMilking& testMilking)
    : m_tm(testMilking)
    , m_data(testMilking.cdsData)
{
    // Searches and ranges run on this clone, so m_data stays on the row the user is editing.
    m_lookup.CloneCursor(m_data, true);
    m_lookup.SetReadOnlyChecks(false);
}

// --- Editable fields ------------------------------------------------------------------------------

const QStringList& TListEditing::InputColumns()
{
    // The order matters: LeaveColumnForward takes the last entry as the end of a row.
    static const QStringList columns{ListField::CowId, ListField::AverageYield, ListField::Code1, ListField::Code1Date,
                                     ListField::Code2};
    return columns;
}

bool TListEditing::FieldEditable(const QString& field, const TRecord& record)
{
    // A null CowId is kept as it is, so that a new row can still be given its number.
    const TValue cowId = record.Value(ListField::CowId);
    if (field.compare(ListField::CowId, Qt::CaseInsensitive) == 0) {
        const TValue imported = record.Value(ListField::Imported);
        const bool isImported = !imported.IsNull() && imported.AsBoolean();
        const bool isTank = !cowId.IsNull() && cowId.AsInteger() > TTestMilking::MaxCowId + 1;
        return !isImported && !isTank;
    }
    if (field.compare(ListField::AverageYield, Qt::CaseInsensitive) == 0
        || field.compare(ListField::Code1, Qt::CaseInsensitive) == 0)
        return true;
    // A tank sample takes a yield and a first code, but neither a date nor a second code.
    if (field.compare(ListField::Code1Date, Qt::CaseInsensitive) == 0
        || field.compare(ListField::Code2, Qt::CaseInsensitive) == 0)
        return !IsTankSample(cowId);
    return false;
}

bool TListEditing::FieldEditable(const QString& field) const
{
    return FieldEditable(field, m_data.Record());
}

// --- Diverse codes --------------------------------------------------------------------------------

QStringList TListEditing::CodeOffer(TCodeColumn column) const
{
    const TValue cowId = m_data.Value(ListField::CowId);
    const TValue average = m_data.Value(ListField::AverageYield);
    // A missing yield and a yield of 0 are different cases. Without one, DryOff and NurseCow can
    // be offered; with 0 they are not, and MastitisAnalysis is not either, since it needs a yield
    // above 0.
    const bool hasAverage = !average.IsNull();
    const double averageYield = hasAverage ? average.AsFloat() : 0.0;
    const int code1 = CodeOf(m_data.Value(ListField::Code1));
    const int code2 = CodeOf(m_data.Value(ListField::Code2));

    if (column == TCodeColumn::Code1) {
        TOffer offer(code2, averageYield);
        if (IsTankSample(cowId)) {
            // The two tank samples share the analyses: one PCR/mastitis analysis, and the fat,
            // protein and cell analysis as 44 on the first of them and 48 on the second.
            const int other = cowId.AsInteger() == TTestMilking::TankSample1 ? TTestMilking::TankSample2
                                                                             : TTestMilking::TankSample1;
            if (!OtherTankHasCode1(other, MastitisAnalysis))
                offer.Add(MastitisAnalysis);
            // The choice depends on what the other tank row holds, not on which tank this is: the
            // row gets TankAnalysis1 until the other one has it, then TankAnalysis2.
            offer.Add(OtherTankHasCode1(other, TankAnalysis1) ? TankAnalysis2 : TankAnalysis1);
            return offer.Items();
        }
        // NurseCow in the second column rules out DryOff, ProductionDisturbance and, further down,
        // ConstructedContents. The Code2 branch applies the same exclusion from its side.
        if (code2 != NurseCow) {
            if (!hasAverage) {
                offer.Add(DryOff);
                offer.Add(NurseCow);
            }
            offer.Add(ProductionDisturbance);
        }
        for (int code : kOrderCodes)
            offer.Add(code);
        if (code2 != NurseCow && m_ordinaryTest)
            offer.Add(ConstructedContents);
        if (averageYield > 0 && m_ordinaryTest)
            offer.Add(MastitisAnalysis);
        // Both ends of the treatment range are offered.
        for (int code = FirstTreatment; code <= LastTreatment; ++code)
            offer.Add(code);
        return offer.Items();
    }

    TOffer offer(code1, averageYield);
    // For a tank sample the second column offers the blank item alone.
    if (IsTankSample(cowId))
        return offer.Items();
    // With one of these in the first column, NurseCow may not stand in the second.
    const bool code1KeepsNurse = code1 == DryOff || code1 == NurseCow || code1 == ProductionDisturbance
        || code1 == ConstructedContents;
    if (!code1KeepsNurse && !hasAverage)
        offer.Add(NurseCow);
    for (int code : kOrderCodes)
        offer.Add(code);
    return offer.Items();
}

bool TListEditing::OtherTankHasCode1(int cowId, int code) const
{
    // Both fields must match in the same row. m_lookup does the search because Locate moves the
    // cursor.
    return m_lookup.Locate(u"CowId;Code1"_s, {TValue::FromInteger(cowId), TValue::FromInteger(code)});
}

TListEditing::TFollowUp TListEditing::StoreCode(TCodeColumn column, const QString& itemText)
{
    const QString field = column == TCodeColumn::Code1 ? ListField::Code1 : ListField::Code2;
    m_data.Edit();
    // The field's set-text hook keeps the number in the item's first two characters.
    m_data.Field(field).SetText(itemText);
    // The follow-up runs after the code is in the field, because its rules read the stored values
    // and not the item text.
    return AfterEdit(field);
}

bool TListEditing::CodeTextOffered(const QString& text, const QStringList& offer)
{
    // Typed text and items are brought to the same padded form before they are compared. The key
    // 00 is accepted whatever the offer holds.
    const QString key = PadLeftZeros(text, 2);
    if (key == u"00"_s)
        return true;
    for (const QString& item : offer) {
        if (PadLeftZeros(item, 2) == key)
            return true;
    }
    return false;
}

bool TListEditing::LeavePickList(const QString& text, const QStringList& offer) const
{
    // Nothing is stored here; on false the user has already seen the message.
    if (CodeTextOffered(text, offer))
        return true;
    ShowMessageDialog(u"Felaktig diversekod angiven!"_s, TMsgDlgType::Information, TMsgDlgBtn::OK);
    return false;
}

bool TListEditing::EnterCode1Date(const QString& text)
{
    TValue date;
    // Empty text leaves the value null, which clears the date.
    if (!text.isEmpty()) {
        try {
            // The conversion comes before Edit, so text that is no date leaves the row untouched.
            date = TValue::FromDate(CompactToDate(text));
        } catch (const EDravikError& error) {
            ShowMessageDialog(error.Message(), TMsgDlgType::Error, TMsgDlgBtn::OK);
            return false;
        }
    }
    m_data.Edit();
    m_data.Field(ListField::Code1Date).SetValue(date);
    // If the first code carries no date, this call removes the new date again, and the method
    // still returns true.
    AfterEdit(ListField::Code1Date);
    return true;
}

// --- After an edit --------------------------------------------------------------------------------

TListEditing::TFollowUp TListEditing::AfterEdit(const QString& field)
{
    TFollowUp result;
    // The rules below change and post the same row. A call that comes back in while they run
    // returns an empty result, so they cannot start each other again.
    if (m_inFollowUp)
        return result;
    m_inFollowUp = true;
    struct TReset
    {
        // The destructor clears the flag on every way out, also when an exception leaves the
        // method; otherwise later edits would have no follow-up.
        bool& flag;
        ~TReset() { flag = false; }
    } reset{m_inFollowUp};

    if (field.compare(ListField::AverageYield, Qt::CaseInsensitive) == 0) {
        ApplyDateRule();
        ApplyNoteRule();
        // A yield is posted for a new row as well as for an edited one, unlike a first code.
        if (m_data.State() != TDataSetState::Browse)
            PostAndReopen();
        result.updateBarcodeButtons = true;
    } else if (field.compare(ListField::Code1, Qt::CaseInsensitive) == 0) {
        ApplyDateRule();
        ApplyNoteRule();
        // A new row is left open: it may still lack its CowId.
        if (m_data.State() == TDataSetState::Edit)
            PostAndReopen();
        m_tm.PendingBarcodeView.First();
        result.updateBarcodeButtons = true;
    } else if (field.compare(ListField::Code1Date, Qt::CaseInsensitive) == 0) {
        // Edits of the date and the second code are not posted here. The row stays open until
        // PostOpenRow or a later yield or first-code edit stores it.
        ApplyDateRule();
        ApplyNoteRule();
    } else if (field.compare(ListField::Code2, Qt::CaseInsensitive) == 0) {
        ApplyNoteRule();
    }
    return result;
}

// Only dry-off and the treatments carry a date: a date left from another code goes.
void TListEditing::ApplyDateRule()
{
    // Leaves before Edit when there is nothing to remove, so the row is not opened without need.
    if (IsDatedCode(CodeOf(m_data.Value(ListField::Code1))) || m_data.Value(ListField::Code1Date).IsNull())
        return;
    m_data.Edit();
    m_data.Field(ListField::Code1Date).ForceValue(TValue());
}

// The program's own remarks in Notes that an edit answers: a dry-off with its date answers the
// cow-recording check's remark ("+ Saknar sindatum" becomes "+", the mark that the check saw it),
// and a yield answers "Saknar 24 tim avkastning".
void TListEditing::ApplyNoteRule()
{
    const QString notes = m_data.Value(ListField::Notes).IsNull() ? QString() : m_data.Value(ListField::Notes).AsText();
    const bool hasAverage = !m_data.Value(ListField::AverageYield).IsNull();
    // Stays null unless a branch sets it, so a change without a new text empties Notes.
    TValue newNotes;
    bool change = false;
    if (CodeOf(m_data.Value(ListField::Code1)) == DryOff && !m_data.Value(ListField::Code1Date).IsNull()) {
        // The whole note is replaced, including any text around the plus sign and blank.
        if (notes.contains(u"+ "_s)) {
            newNotes = TValue::FromText(u"+"_s);
            change = true;
        } else if (!hasAverage && notes == kNoYieldNote) {
            // A dry-off with its date also answers the missing yield, so that remark goes too.
            change = true;
        }
    } else if (hasAverage && notes == kNoYieldNote) {
        change = true;
    }
    if (!change)
        return;
    m_data.Edit();
    m_data.Field(ListField::Notes).ForceValue(newNotes);
}

// Stores the row and opens it again so that the user can go on in the next field. When the post is
// refused the error is shown and Edit is skipped; AfterEdit does not learn of it.
void TListEditing::PostAndReopen()
{
    try {
        m_data.Post();
        m_data.Edit();
    } catch (const EDatabaseError& error) {
        ReportDatabaseError(error);
    }
}

bool TListEditing::ClearCode1()
{
    try {
        // Clears the field and posts at once, without the AfterEdit step that StoreCode uses.
        m_data.Edit();
        m_data.Field(ListField::Code1).Clear();
        m_data.Post();
        return true;
    } catch (const EDatabaseError& error) {
        ReportDatabaseError(error);
        return false;
    }
}

bool TListEditing::ClearBarcode()
{
    try {
        m_data.Edit();
        // Null is what the barcode checks take as no barcode, so once posted the number no longer
        // counts as used by this row.
        m_data.Field(ListField::BarCode).ForceValue(TValue());
        m_data.Post();
        return true;
    } catch (const EDatabaseError& error) {
        ReportDatabaseError(error);
        return false;
    }
}

bool TListEditing::PostOpenRow()
{
    if (m_data.State() == TDataSetState::Browse)
        return true;
    // A new row nobody has typed in is dropped instead of posted, so leaving it neither stores an
    // empty row nor brings up an error.
    if (m_data.State() == TDataSetState::Insert && !m_data.Modified()) {
        m_data.Cancel();
        return true;
    }
    try {
        // On false the row has not been stored and the error has been shown.
        m_data.Post();
        return true;
    } catch (const EDatabaseError& error) {
        ReportDatabaseError(error);
        return false;
    }
}

// --- Rows -----------------------------------------------------------------------------------------

bool TListEditing::AppendRow()
{
    try {
        m_data.Append();
        return true;
    } catch (const EDatabaseError& error) {
        ReportDatabaseError(error);
        return false;
    }
}

bool TListEditing::EnterGrid(const QString& column)
{
    // Only an empty list gets a row this way, and only when the user enters its CowId column with
    // no row open.
    if (column.compare(ListField::CowId, Qt::CaseInsensitive) != 0 || m_data.State() != TDataSetState::Browse
        || !m_data.IsEmpty())
        return false;
    return AppendRow();
}

bool TListEditing::LeaveColumnForward(const QString& column)
{
    if (column.compare(InputColumns().constLast(), Qt::CaseInsensitive) != 0)
        return false;
    // A row being inserted is judged by the rank it would take, a stored row by its number. With 5
    // stored rows, a pending rank of 5 or more, or RecNo 5, counts as last.
    const bool lastRow = m_data.State() == TDataSetState::Insert ? m_data.PendingRowRank() >= m_data.RecordCount()
                                                                 : m_data.RecNo() == m_data.RecordCount();
    if (!lastRow)
        return false;
    return AppendRow();
}

QString TListEditing::InsertColumn() const
{
    // A new row starts at its CowId; an empty name means that no row is being inserted.
    return m_data.State() == TDataSetState::Insert ? ListField::CowId : QString();
}

bool TListEditing::DeleteEnabled(bool detailsViewOn) const
{
    const TValue milkings = m_data.Value(ListField::Milkings);
    const bool severalVials = !milkings.IsNull() && milkings.AsInteger() > 1;
    // A row of a cow with several vials can be deleted in either view. Other rows need a LastId
    // and the details view off: with Milkings 1 the answer is false in the details view, with
    // Milkings 3 it is true.
    return (!detailsViewOn && !m_data.Value(ListField::LastId).IsNull()) || severalVials;
}

bool TListEditing::DeleteRow(bool deleteEnabled)
{
    if (!deleteEnabled)
        return false;
    const TValue milkings = m_data.Value(ListField::Milkings);
    if (!milkings.IsNull() && milkings.AsInteger() > 1) {
        const TMsgDlgBtn answer = ShowMessageDialog(
            u"Ta bort aktuell rad?\r\rKom ihåg att ta provkoppen ur kassetten!"_s, TMsgDlgType::Confirmation,
            TMsgDlgBtn::OK | TMsgDlgBtn::Cancel);
        // The question comes before any change, so Cancel leaves the counts and the open edit as
        // they were.
        if (answer != TMsgDlgBtn::OK)
            return false;
        const TValue cowId = m_data.Value(ListField::CowId);
        // The open edit is dropped first, because the next step edits the rows of this cow through
        // m_lookup.
        if (m_data.State() == TDataSetState::Edit)
            m_data.Cancel();
        LowerMilkingsOfCow(cowId);
    } else if (!m_data.Value(ListField::LastId).IsNull()) {
        const TMsgDlgBtn answer = ShowMessageDialog(u"Ta bort aktuell rad?"_s, TMsgDlgType::Confirmation,
                                                    TMsgDlgBtn::OK | TMsgDlgBtn::Cancel);
        if (answer != TMsgDlgBtn::OK)
            return false;
    }
    // A row with at most one vial and no LastId comes here without a question.
    try {
        m_data.Delete();
        return true;
    } catch (const EDatabaseError& error) {
        ReportDatabaseError(error);
        return false;
    }
}

// Every vial row of the cow counts the cow's vials; one vial fewer lowers them all.
void TListEditing::LowerMilkingsOfCow(const TValue& cowId)
{
    // SetRange works on the current index, so CowId is chosen first. Changing Milkings does not
    // move a row in that order, so the walk meets each row of the cow once.
    m_lookup.SetIndexName(ListField::CowId);
    m_lookup.SetRange({cowId}, {cowId});
    for (m_lookup.First(); !m_lookup.Eof(); m_lookup.Next()) {
        const TValue milkings = m_lookup.Value(ListField::Milkings);
        // Counts of 1 or null stay, so the number never falls below 1 here. For a cow with three
        // vials each row goes from 3 to 2, and after the delete two rows are left.
        if (milkings.IsNull() || milkings.AsInteger() <= 1)
            continue;
        m_lookup.Edit();
        m_lookup.Field(ListField::Milkings).SetInteger(milkings.AsInteger() - 1);
        m_lookup.Post();
    }
    // OtherTankHasCode1 uses the same cursor; a range left on it would hide the tank rows from its
    // search.
    m_lookup.CancelRange();
    m_lookup.SetIndexName(QString());
}

TListEditing::TBarcodeButtons TListEditing::BarcodeButtons(bool detailsViewOn) const
{
    TBarcodeButtons buttons;
    if (!m_ordinaryTest || detailsViewOn)
        return buttons;
    // Reading depends on whether any row waits for a barcode, erasing on whether the current row
    // has one.
    buttons.readEnabled = !m_tm.PendingBarcodeView.IsEmpty();
    buttons.eraseEnabled = !m_data.IsEmpty() && !m_data.Value(ListField::BarCode).IsNull();
    return buttons;
}
