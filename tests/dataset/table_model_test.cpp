// The Qt model adapter: columns and titles, display and edit texts through the hooks and
// formats, edits with field checks, colours, and correct model signals whichever cursor changes
// the rows (checked by Qt's own model tester).
#include "dataset/database_error.h"
#include "dataset/table_model.h"
#include "support/qt_print.h"
#include "test_tables.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Collects the complaints of QAbstractItemModelTester (it reports them as warnings).
class ModelTesterComplaints
{
public:
    // Qt takes a plain function as message handler, so the list is static and outlives the object.
    // It is cleared here to keep one test's complaints out of the next. Two such objects at a time
    // would share the list.
    ModelTesterComplaints()
    {
        s_messages.clear();
        m_previous = qInstallMessageHandler(&Handler);
    }
    // Puts the earlier handler back, so messages after the test go where they went before.
    ~ModelTesterComplaints() { qInstallMessageHandler(m_previous); }
    QStringList Messages() const { return s_messages; }

private:
    static void Handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        // The category can be null and is checked before it is read. Debug messages are left out
        // because they are not complaints. Other messages are dropped while this handler is
        // installed.
        if (type != QtDebugMsg && context.category && QByteArray(context.category).startsWith("qt.modeltest"))
            s_messages.append(message);
    }
    static inline QStringList s_messages;
    QtMessageHandler m_previous;
};

struct ModelFixture : ::testing::Test
{
    // Builds three rows whose entry order differs from their shown order. The tests use row
    // numbers, so a change to these rows shifts their expectations.
    ModelFixture()
        : table(MakeMilkingList())
        , cursor(table)
    {
        AddRow(
            cursor,
            {{u"LastId"_s, Int(1)}, {u"CowId"_s, Int(30)}, {u"Yield"_s, Num(12.25)}, {u"Duration"_s, Clock(0, 7, 5)}});
        {
            // CowId accepts 1 to 9999, so the post of 10001 needs a raised maximum. The inner
            // block keeps that to this one row.
            TRaisedMaximum tankSample(table->FieldByName(u"CowId"_s), 10001);
            AddRow(cursor, {{u"LastId"_s, Int(2)}, {u"CowId"_s, Int(10001)}});
        }
        AddRow(cursor, {{u"LastId"_s, Int(3)}, {u"CowId"_s, Int(10)}, {u"Code1"_s, Int(2)}});
        // From here on the model's rows are cows 10, 30 and 10001, that is LastId 3, 1 and 2.
        cursor.SetIndexName(u"CowId"_s);
    }
    // Finds the column by field name, so the tests do not depend on the order of the columns. The
    // field must be visible, since a hidden one has column -1.
    QString Cell(const TTableModel& model, int row, const QString& field, int role = Qt::DisplayRole) const
    {
        return model.data(model.index(row, model.ColumnOfField(field)), role).toString();
    }

    std::shared_ptr<TTable> table;
    TCursor cursor;
    // A member, so it is listening before a test makes its model and tester, and still there when
    // the test asks for the messages at its end.
    ModelTesterComplaints complaints;
};

} // namespace

TEST_F(ModelFixture, ShowsVisibleFieldsWithTheirTitlesTextsAndAlignment)
{
    TTableModel model(cursor);
    // In Warning mode a broken model rule becomes a logged message instead of stopping the
    // program. The fixture collects those, and the last line of the test checks that there were
    // none.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_EQ(model.columnCount(), 12); // LastId and Empty are hidden
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.ColumnOfField(u"LastId"_s), -1);
    const int cow = model.ColumnOfField(u"CowId"_s);
    EXPECT_EQ(model.headerData(cow, Qt::Horizontal).toString(), u"Löpnr"_s);
    EXPECT_EQ(model.headerData(cow, Qt::Horizontal, TTableModel::DisplayWidthRole).toInt(), 4);
    EXPECT_EQ(model.headerData(model.ColumnOfField(u"Notes"_s), Qt::Horizontal, TTableModel::FieldNameRole).toString(),
              u"Notes"_s);
    // Rows in the cursor's order, texts through the hook and the display formats.
    EXPECT_EQ(Cell(model, 0, u"CowId"_s), u"10"_s);
    // The cell holds 10001; the field's text hook turns it into T1.
    EXPECT_EQ(Cell(model, 2, u"CowId"_s), u"T1"_s);
    // The format #0.0 rounds 12.25 to one decimal for display. The edit text on the next line
    // keeps both decimals, so opening and closing an editor does not change the value.
    EXPECT_EQ(Cell(model, 1, u"Yield"_s), u"12,3"_s);
    EXPECT_EQ(Cell(model, 1, u"Yield"_s, Qt::EditRole), u"12,25"_s);
    EXPECT_EQ(Cell(model, 1, u"Duration"_s), u"07:05"_s);
    EXPECT_EQ(model.data(model.index(0, cow), Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignRight | Qt::AlignVCenter);
    // BarCode is an integer like CowId, but its own alignment setting overrides the right
    // alignment of numbers.
    EXPECT_EQ(
        model.data(model.index(0, model.ColumnOfField(u"BarCode"_s)), Qt::TextAlignmentRole).value<Qt::Alignment>(),
        Qt::AlignLeft | Qt::AlignVCenter);

    table->FieldByName(u"Notes"_s).SetVisible(false);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // The spy is created after the field was hidden, so the one reset counted belongs to this
    // call.
    model.RefreshColumns();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.columnCount(), 11);
    EXPECT_TRUE(complaints.Messages().isEmpty()) << complaints.Messages().join(u'\n').toStdString();
}

TEST_F(ModelFixture, EditsGoThroughTheFieldChecksAndRefusalsAreReported)
{
    // Set on the field itself, so it holds for the whole column.
    table->FieldByName(u"Code1"_s).SetReadOnly(true);
    TTableModel model(cursor);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    QSignalSpy refused(&model, &TTableModel::EditRefused);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Row 2 is cow 10001, while the cursor stands elsewhere, so setData has to move it first.
    const QModelIndex yield = model.index(2, model.ColumnOfField(u"Yield"_s));
    EXPECT_FALSE(model.flags(model.index(0, model.ColumnOfField(u"Code1"_s))) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(yield) & Qt::ItemIsEditable);

    EXPECT_TRUE(model.setData(yield, u"20,5"_s));
    // An accepted value leaves the row open; it is not posted until submit or an edit in another
    // row.
    EXPECT_EQ(cursor.State(), TDataSetState::Edit);
    EXPECT_EQ(cursor.Value(u"CowId"_s), Int(10001));    // the cursor went to the edited row
    EXPECT_EQ(model.data(yield).toString(), u"20,5"_s); // the open row shows its new value
    EXPECT_GE(changed.count(), 1);

    // The maximum is 99.9. The refusal comes back as false plus a signal, not as an exception,
    // because a view calls setData.
    EXPECT_FALSE(model.setData(yield, u"120"_s));
    ASSERT_EQ(refused.count(), 1);
    // The text is meant for the user: it names the field by its label, Avk, and writes the limit
    // with a decimal comma.
    EXPECT_EQ(refused.at(0).at(0).toString(),
              u"120 är inte ett giltigt värde för fältet 'Avk'. Största tillåtna värde är 99,9."_s);
    EXPECT_FALSE(model.setData(model.index(2, model.ColumnOfField(u"Position"_s)), u"abc"_s));
    EXPECT_EQ(refused.count(), 2);

    // Editing another row posts the open one first.
    EXPECT_TRUE(model.setData(model.index(0, model.ColumnOfField(u"Notes"_s)), u"ny"_s));
    // A separate cursor shows what was really posted. It finds 20.5, so the refused 120 did not
    // replace the value accepted before it.
    TCursor reader(table);
    reader.Locate(u"CowId"_s, {Int(10001)});
    EXPECT_EQ(reader.Value(u"Yield"_s), Num(20.5));
    // Posts the note typed into row 0, which was still open.
    EXPECT_TRUE(model.submit());
    EXPECT_EQ(cursor.State(), TDataSetState::Browse);

    // A post refused at submit keeps the row open and says why.
    EXPECT_TRUE(model.setData(model.index(0, model.ColumnOfField(u"CowId"_s)), u""_s));
    // Clearing the cell was accepted, because a required field is checked when the row is posted
    // and not when the value is set.
    EXPECT_FALSE(model.submit());
    EXPECT_EQ(refused.last().at(0).toString(), u"Fältet 'Löpnr' måste ha ett värde."_s);
    // Gives up the open edit, so the cell shows the stored 10 again.
    model.revert();
    EXPECT_EQ(Cell(model, 0, u"CowId"_s), u"10"_s);
    EXPECT_TRUE(complaints.Messages().isEmpty()) << complaints.Messages().join(u'\n').toStdString();
}

TEST_F(ModelFixture, FollowsChangesMadeThroughAnyCursorWithTheMatchingSignals)
{
    TTableModel model(cursor);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    // This cursor is not the model's, so the signals below show that the model follows the table.
    // After AddRow it stays on the new row, and the edits that follow apply to cow 20.
    TCursor other(table);
    AddRow(other, {{u"LastId"_s, Int(4)}, {u"CowId"_s, Int(20)}});
    ASSERT_EQ(inserted.count(), 1);
    // Argument 1 of rowsInserted and rowsRemoved is the first row concerned; argument 0 is the
    // parent.
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 1); // between cows 10 and 30
    EXPECT_EQ(Cell(model, 1, u"CowId"_s), u"20"_s);

    other.Edit();
    other.Field(u"Notes"_s).SetString(u"x"_s);
    other.Post();
    ASSERT_GE(changed.count(), 1);
    EXPECT_EQ(changed.last().at(0).value<QModelIndex>().row(), 1);

    // A changed sort key moves the row: out at its old place, in at the new one.
    other.Edit();
    other.Field(u"CowId"_s).SetInteger(40);
    other.Post();
    // The removal is counted in the old order, 10, 20, 30, T1, where the row was number 1. The
    // insertion is counted after it has gone.
    EXPECT_EQ(removed.last().at(1).toInt(), 1);
    EXPECT_EQ(inserted.last().at(1).toInt(), 2); // 10, 30, 40, T1
    EXPECT_EQ(Cell(model, 2, u"Notes"_s), u"x"_s);

    other.Delete();
    // The cursor followed its row through the move, so the delete hits cow 40 in row 2.
    EXPECT_EQ(removed.last().at(1).toInt(), 2);
    EXPECT_EQ(model.rowCount(), 3);

    // Display updates off: one reset when they come on again.
    const qsizetype before = inserted.count() + removed.count() + changed.count();
    // Called on the model's own cursor: that one decides whether the model reports changes, even
    // when they are made through another cursor.
    cursor.DisableControls();
    for (int i = 5; i < 9; ++i)
        AddRow(other, {{u"LastId"_s, Int(i)}, {u"CowId"_s, Int(i)}});
    other.First();
    other.Delete();
    cursor.EnableControls();
    // The sum of the three counts stands still: four inserts and a delete reach the views as the
    // single reset checked next.
    EXPECT_EQ(inserted.count() + removed.count() + changed.count(), before);
    EXPECT_EQ(reset.count(), 1);
    // Three rows before, four added and one deleted.
    EXPECT_EQ(model.rowCount(), 6);

    // A filter on the model's cursor: rows leave and join as they are posted.
    cursor.SetFilter(u"Code1 = NULL"_s);
    cursor.SetFiltered(true);
    // One more reset for both calls together, since the filter text changes nothing while
    // filtering is off.
    EXPECT_EQ(reset.count(), 2);
    // Cow 10 has code 2 and drops out.
    EXPECT_EQ(model.rowCount(), 5);
    other.Locate(u"CowId"_s, {Int(30)});
    other.Edit();
    other.Field(u"Code1"_s).SetInteger(4);
    other.Post();
    // The posted row now has a code and no longer passes, so the model loses it without the filter
    // being set again.
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_TRUE(complaints.Messages().isEmpty()) << complaints.Messages().join(u'\n').toStdString();
}

TEST_F(ModelFixture, ANewRowShowsAtItsPlaceWhileTheCursorInserts)
{
    TTableModel model(cursor);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    QSignalSpy current(&model, &TTableModel::CurrentRowChanged);
    cursor.Append();
    // The open row counts as a row before it is posted, and it stands last because it was
    // appended.
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.CurrentRow(), 3);
    // The cell belongs to the row being inserted, so the value goes into it without a post.
    EXPECT_TRUE(model.setData(model.index(3, model.ColumnOfField(u"CowId"_s)), u"20"_s));
    EXPECT_EQ(Cell(model, 3, u"CowId"_s), u"20"_s);
    // A row added elsewhere meanwhile comes before the new one.
    TCursor other(table);
    AddRow(other, {{u"LastId"_s, Int(9)}, {u"CowId"_s, Int(50)}});
    EXPECT_EQ(model.rowCount(), 5);
    // The order is now 10, 30, 50, T1 and the open row. It stays last, so its number goes from 3
    // to 4 although the cursor did not move.
    EXPECT_EQ(model.CurrentRow(), 4);
    EXPECT_EQ(Cell(model, 4, u"CowId"_s), u"20"_s);
    // LastId is hidden and has no column in the model, so it is filled through the cursor.
    cursor.Field(u"LastId"_s).SetInteger(4);
    EXPECT_TRUE(model.submit());
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_EQ(Cell(model, 1, u"CowId"_s), u"20"_s); // posted: at its place in the order
    EXPECT_EQ(model.CurrentRow(), 1);
    // The signal carries the new row number, which lets a view follow the row to its sorted place.
    EXPECT_EQ(current.last().at(0).toInt(), 1);

    // Unlike Append, Insert opens the new row at the current position, so it takes number 1 and
    // cow 20 moves down.
    cursor.Insert();
    EXPECT_EQ(model.rowCount(), 6);
    EXPECT_EQ(model.CurrentRow(), 1); // before the current row
    cursor.Cancel();
    // Cancel takes the unposted row away again.
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_TRUE(complaints.Messages().isEmpty()) << complaints.Messages().join(u'\n').toStdString();
}

TEST_F(ModelFixture, CellColoursComeFromTheHook)
{
    TTableModel model(cursor);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.SetCellColourHook([](int row, const TField& field, const TRecord& record) {
        TTableModel::TCellColours colours;
        // The colour of one cell may depend on another field of the same record: the barcode turns
        // red because of Code1. Cow 10 in row 0 is the one with code 2.
        if (field.Name() == u"BarCode"_s && record.Value(u"Code1"_s) == Int(2))
            colours.background = Qt::red;
        if (row == 2)
            colours.foreground = Qt::blue;
        // A colour left unset means that the hook has no opinion on it.
        return colours;
    });
    EXPECT_EQ(changed.count(), 1); // everything is fetched again
    const int barCode = model.ColumnOfField(u"BarCode"_s);
    EXPECT_EQ(model.data(model.index(0, barCode), Qt::BackgroundRole).value<QColor>(), QColor(Qt::red));
    // Cow 30 has no code. The answer is an invalid value, not some default colour, so the view
    // paints its own background.
    EXPECT_FALSE(model.data(model.index(1, barCode), Qt::BackgroundRole).isValid());
    EXPECT_EQ(model.data(model.index(2, 0), Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
}

TEST_F(ModelFixture, TheEditableHookNarrowsTheFieldsFlagsRowByRow)
{
    TTableModel model(cursor);
    const int yield = model.ColumnOfField(u"Yield"_s);
    const int cowId = model.ColumnOfField(u"CowId"_s);
    // Ordered by CowId: 10, 30, 10001.
    model.SetCellEditableHook([](const TField& field, const TRecord& record) {
        // Other fields pass at once; a CowId may be edited up to 9999, which locks that cell for
        // 10001 in row 2 and leaves the rest of the row open.
        return field.Name() != u"CowId"_s || record.Value(u"CowId"_s).AsInteger() <= 9999;
    });
    EXPECT_TRUE(model.flags(model.index(0, cowId)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(model.index(2, cowId)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(model.index(2, yield)) & Qt::ItemIsEditable);
    // The locked cell loses the editable flag alone and stays enabled.
    EXPECT_TRUE(model.flags(model.index(2, cowId)) & Qt::ItemIsEnabled);
}

TEST_F(ModelFixture, AnAcceptedEditIsAnnounced)
{
    TTableModel model(cursor);
    QSignalSpy accepted(&model, &TTableModel::EditAccepted);
    QSignalSpy refused(&model, &TTableModel::EditRefused);
    const QModelIndex cell = model.index(1, model.ColumnOfField(u"Yield"_s));
    ASSERT_TRUE(model.setData(cell, u"12,5"_s));
    ASSERT_EQ(accepted.count(), 1);
    // The signal names the cell, so a receiver can tell which edit went through.
    EXPECT_EQ(accepted.at(0).at(0).toModelIndex(), cell);
    EXPECT_FALSE(model.setData(cell, u"x"_s));
    // The count stands still: a value that is no number is announced as refused and not as
    // accepted as well.
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(refused.count(), 1);
}

TEST_F(ModelFixture, AViewMovesTheCursorPostingTheOpenRow)
{
    TTableModel model(cursor);
    QSignalSpy refused(&model, &TTableModel::EditRefused);
    // Ordered by CowId: 10, 30, 10001.
    ASSERT_TRUE(model.SetCurrentRow(1));
    EXPECT_EQ(cursor.Value(u"CowId"_s), Int(30));
    // Leaves row 1 open with an unposted yield, so the next move has something to post.
    ASSERT_TRUE(model.setData(model.index(1, model.ColumnOfField(u"Yield"_s)), u"7"_s));
    ASSERT_TRUE(model.SetCurrentRow(0));
    // Browse shows that the row was posted before the cursor moved; the last check finds the new
    // yield still in row 1.
    EXPECT_EQ(cursor.State(), TDataSetState::Browse);
    EXPECT_EQ(cursor.Value(u"CowId"_s), Int(10));
    EXPECT_EQ(Cell(model, 1, u"Yield"_s), u"7,0"_s);

    // A new row nothing was typed into goes; one the checks refuse stays, reported.
    cursor.Append();
    ASSERT_EQ(model.rowCount(), 4);
    // Posting here would fail, since CowId is required and still empty. A view may submit as soon
    // as it arrives on the new row, so an untouched row counts as nothing to post.
    EXPECT_TRUE(model.submit()); // the view moved onto it: it stays open, unreported
    EXPECT_EQ(cursor.State(), TDataSetState::Insert);
    EXPECT_EQ(refused.count(), 0);
    ASSERT_TRUE(model.SetCurrentRow(0));
    // The move dropped the untouched row instead of trying to post it.
    EXPECT_EQ(model.rowCount(), 3);
    cursor.Append();
    // One value is enough to make the row count as filled in, so the move may no longer drop it
    // silently.
    cursor.Field(u"Yield"_s).SetFloat(3.0);
    cursor.Field(u"CowId"_s).Clear();
    // The post fails on the empty CowId and the move is refused with it, so what was typed is not
    // lost.
    EXPECT_FALSE(model.SetCurrentRow(0));
    EXPECT_EQ(refused.count(), 1);
    EXPECT_EQ(cursor.State(), TDataSetState::Insert);
}

TEST_F(ModelFixture, ACursorGoingAwayEmptiesTheModel)
{
    // On the heap, so that it can be destroyed while the model still lives.
    auto own = std::make_unique<TCursor>(table);
    TTableModel model(*own);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_EQ(model.rowCount(), 3);
    // The model has to let go of the cursor during this call, since the checks below still use the
    // model.
    own.reset();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);
    EXPECT_EQ(model.Cursor(), nullptr);
    // The tester was attached throughout, so the emptying must also have been announced by the
    // proper model signals.
    EXPECT_TRUE(complaints.Messages().isEmpty()) << complaints.Messages().join(u'\n').toStdString();
}
