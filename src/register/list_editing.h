#pragma once

#include "dataset/cursor.h"

#include <QString>
#include <QStringList>

class TTestMilking;
class TRecord;

// The rules of editing the milking list in the grid, without the grid: which codes a row may take
// and how they are entered, which fields of a row the farmer may change, what follows an edit, new
// rows and deleting rows. Everything works on the current row of the list's main cursor
// (`cdsData`); messages go through the user port. Where the window must react (give a pick list
// the focus back, refresh the barcode buttons, put the grid on a column), the result says so.
class TListEditing
{
public:
    // The code pick lists of the grid: `dbcCode1` and `dbcCode2`.
    enum class TCodeColumn { Code1, Code2 };

    // What the window does after an edit's follow-up.
    struct TFollowUp
    {
        bool updateBarcodeButtons = false;
    };

    // The barcode buttons: "Läs streckkoder" and "Ta bort streckkod".
    struct TBarcodeButtons
    {
        bool readEnabled = false;
        bool eraseEnabled = false;
    };

    explicit TListEditing(TTestMilking& testMilking);
    TListEditing(const TListEditing&) = delete;
    TListEditing& operator=(const TListEditing&) = delete;

    // An ordinary test milking (with analysis) offers "20 Konstruerade halter" and "31
    // PCR-/Mastitanalys" to cows and has barcode buttons; one without analysis does not.
    void SetOrdinaryTest(bool ordinary) { m_ordinaryTest = ordinary; }
    bool OrdinaryTest() const { return m_ordinaryTest; }

    // The five fields the farmer types into, in the grid's order.
    static const QStringList& InputColumns();
    // Whether a field of this row may be edited: CowId only on rows typed in (not imported, not
    // a tank sample), AverageYield and Code1 always, Code1Date and Code2 except on tank samples,
    // every other field never.
    static bool FieldEditable(const QString& field, const TRecord& record);
    // The same for the list's current row.
    bool FieldEditable(const QString& field) const;

    // --- Diverse codes ----------------------------------------------------------------------------
    // The items of a pick list for the current row, built anew each time the pick list is entered.
    // The first item is "   " (no code); a code is never offered that the other column holds.
    QStringList CodeOffer(TCodeColumn column) const;
    // Stores a chosen item: its first two characters, trimmed, as the code number; blanks there
    // empty the field. Opens the row for editing when needed and runs the follow-up.
    TFollowUp StoreCode(TCodeColumn column, const QString& itemText);
    // Whether the text a pick list is left with names an offered code: compared on its first two
    // characters, cut or zero-filled on the left; an empty text (no code) always passes.
    static bool CodeTextOffered(const QString& text, const QStringList& offer);
    // Leaving a pick list: false after "Felaktig diversekod angiven!" when the text names no
    // offered code (the window then gives the pick list the focus back).
    bool LeavePickList(const QString& text, const QStringList& offer) const;

    // Code1Date as typed: a compact date of six or eight digits or a date with "-"; empty text
    // empties it. A text that is no date is reported and gives false (the field stays). Runs the
    // follow-up.
    bool EnterCode1Date(const QString& text);

    // --- After an edit ---------------------------------------------------------------------------
    // The follow-up after the farmer changed a field of the current row in the grid: the date rule
    // and the note rule, posting (and reopening) the row, PendingBarcodeView back on its first row.
    // Changes it makes itself start no further follow-up.
    TFollowUp AfterEdit(const QString& field);
    // Empties Code1 of the current row and posts it; false when that failed (reported).
    bool ClearCode1();
    // Empties BarCode of the current row (the field's write protection lifted for this) and posts
    // it; false when that failed (reported).
    bool ClearBarcode();

    // Posts the row left open in the grid before the list is saved, searched, sorted or the step
    // changes. A new row nothing was typed into is dropped. False after the field check's message
    // when the row cannot be posted (it stays open for correction).
    bool PostOpenRow();

    // --- Rows -------------------------------------------------------------------------------------
    // "Lägg till rad": appends a row; false when the open row could not be posted first (reported).
    bool AppendRow();
    // Entering the grid in a column: on the CowId column of an empty list a row is appended.
    bool EnterGrid(const QString& column);
    // Leaving a column with Tab or Enter: past the last input column on the last row a row is
    // appended. True when a row was appended.
    bool LeaveColumnForward(const QString& column);
    // The column the grid must show while a row is inserted (CowId), empty otherwise.
    QString InsertColumn() const;

    // "Ta bort rad" is enabled with the details view off on a row that has a LastId, or on a row
    // whose cow has several vials.
    bool DeleteEnabled(bool detailsViewOn) const;
    // Deletes the current row after the questions; deleting a vial of a cow with several lowers
    // every other vial's count of that cow. False when refused (button disabled, or Cancel).
    bool DeleteRow(bool deleteEnabled);

    // The barcode buttons for the current row.
    TBarcodeButtons BarcodeButtons(bool detailsViewOn) const;

private:
    void ApplyDateRule();
    void ApplyNoteRule();
    // Posts the open row and opens it again; a refused post is reported and the row stays open.
    void PostAndReopen();
    bool OtherTankHasCode1(int cowId, int code) const;
    void LowerMilkingsOfCow(const TValue& cowId);

    TTestMilking& m_tm;
    TCursor& m_data;
    mutable TCursor m_lookup; // private cursor for the tank samples and the cow's vials
    bool m_ordinaryTest = true;
    bool m_inFollowUp = false;
};
