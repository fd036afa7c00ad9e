// A message about a grid cell stands just below the current cell of the main window's grid, with
// the given captions on its first buttons.

#include "gui/qt_user_port.h"
#include "support/qt_print.h"
#include "widget_helpers.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// Opens a real message box over a small window and inspects it from a timer. CellMessage returns
// only when the box is closed, so the timer has to be started first; it runs inside the box's own
// event loop, records place and captions, and closes the box.
TEST(QtUserPort, CellMessageStandsBelowTheCurrentCell)
{
    QWidget window;
    window.resize(600, 400);
    auto* grid = new QTableView(&window);
    // The same object name as the grid of the real main window.
    grid->setObjectName(QStringLiteral("dbgData"));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(grid);
    QStandardItemModel model(12, 4);
    grid->setModel(&model);
    window.move(100, 50);
    window.show();
    Settle();
    grid->setCurrentIndex(model.index(2, 1));
    // The current cell is in row 2, so the top of row 3 is where that cell ends. Measured after
    // Settle, when the layout has its final size.
    const QRect below = grid->visualRect(model.index(3, 1));
    const QPoint belowTopLeft = grid->viewport()->mapToGlobal(below.topLeft());

    TQtUserPort port;
    port.SetMainWindow(&window);
    QRect placed;
    // Stays -1 if the timer finds no box, which the assertion near the end catches before the
    // position is compared.
    int frame = -1;
    QStringList captions;
    QTimer::singleShot(100, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                placed = box->frameGeometry();
                // The width of both side borders together; 0 where windows have no frame.
                frame = placed.width() - box->geometry().width();
                QAbstractButton* second = nullptr;
                for (QAbstractButton* b : box->buttons()) {
                    if (!b->isVisible())
                        continue;
                    captions.append(b->text());
                    if (b->text() == QStringLiteral("T&a bort diversekod"))
                        second = b;
                }
                // If the expected caption is missing the box is still closed, so the test fails on
                // its checks instead of hanging.
                if (second)
                    second->click();
                else
                    box->reject();
                return;
            }
        }
    });
    const TMsgDlgBtn answer = port.CellMessage(
        QStringLiteral("Vad vill du göra?"), TMsgDlgType::Confirmation,
        TMsgDlgBtn::Yes | TMsgDlgBtn::No | TMsgDlgBtn::Cancel,
        {QStringLiteral("&Ta bort streckkod"), QStringLiteral("T&a bort diversekod")});
    // Captions are handed out in the order Yes, No, Cancel, so the second one belongs to No.
    // Cancel gets none and keeps its usual text.
    EXPECT_EQ(answer, TMsgDlgBtn::No);
    // The order of buttons in a box depends on the platform's style, so it is taken out of the
    // comparison.
    captions.sort();
    EXPECT_EQ(captions,
              QStringList({QStringLiteral("&Ta bort streckkod"), QStringLiteral("Avbryt"),
                           QStringLiteral("T&a bort diversekod")}));
    // The box's top a frame below the next row's top, centred on the cell.
    ASSERT_GE(frame, 0);
    EXPECT_EQ(placed.top(), belowTopLeft.y() + frame);
    // One pixel of slack, since halving odd widths rounds.
    EXPECT_LE(std::abs(placed.center().x() - (belowTopLeft.x() + below.width() / 2)), 1);
}
