#include "foundation/utils.h"
#include "gui/qt_user_port.h"
#include "support/qt_print.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

struct TSeen
{
    QString caption;
    QString text;
    QStringList buttons;
    // None of the tested kinds expects NoIcon, so a TSeen that was never filled fails the icon
    // comparison.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Looks at the message box once it is open, then acts on it.
void WhenBoxOpens(TSeen* seen, std::function<void(QMessageBox*)> act)
{
    // The callback keeps the raw pointer, so the TSeen must outlive the timer; the callers' locals
    // do, as the blocking dialog call follows in the same scope.
    QTimer::singleShot(50, [seen, act] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                seen->caption = box->windowTitle();
                seen->text = box->text();
                seen->icon = box->icon();
                for (QAbstractButton* b : box->buttons()) {
                    if (b->isVisible())
                        seen->buttons.append(b->text());
                }
                // The order on screen is the desktop's button layout; compare the set.
                seen->buttons.sort();
                // Acting comes last because it closes the box, after which its buttons would no
                // longer count as visible.
                act(box);
                return;
            }
        }
        ADD_FAILURE() << "no message box open";
    });
}

} // namespace

TEST(QtUserPort, MessageBoxCaptionsButtonsAndAnswers)
{
    TQtUserPort port;
    TUserPort::SetCurrent(&port);

    struct TCase
    {
        TMsgDlgType kind;
        const char* caption;
        QMessageBox::Icon icon;
    };
    const TCase kinds[] = {{TMsgDlgType::Warning, "Varning", QMessageBox::Warning},
                           {TMsgDlgType::Error, "Fel", QMessageBox::Critical},
                           {TMsgDlgType::Information, "Information", QMessageBox::Information},
                           {TMsgDlgType::Confirmation, "Bekräfta", QMessageBox::Question}};
    for (const TCase& c : kinds) {
        TSeen seen;
        WhenBoxOpens(&seen, [](QMessageBox* box) {
            for (QAbstractButton* b : box->buttons()) {
                // The label includes the & of the keyboard shortcut; comparing with a plain "Nej"
                // would click nothing and leave the dialog call blocked.
                if (b->text() == QStringLiteral("&Nej"))
                    b->click();
            }
        });
        const TMsgDlgBtn answer = ShowMessageDialog(QStringLiteral("Rad ett\rRad två"), c.kind,
                                                    TMsgDlgBtn::Yes | TMsgDlgBtn::No | TMsgDlgBtn::Cancel);
        EXPECT_EQ(answer, TMsgDlgBtn::No);
        EXPECT_EQ(seen.caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(seen.icon, c.icon);
        // The carriage return passed in must arrive as a line feed.
        EXPECT_EQ(seen.text, QStringLiteral("Rad ett\nRad två"));
        // Sorted order: & precedes A, so "Avbryt" comes last.
        EXPECT_EQ(seen.buttons, (QStringList{QStringLiteral("&Ja"), QStringLiteral("&Nej"), QStringLiteral("Avbryt")}));
    }

    // Closing the box (Escape) counts as Cancel, also when Cancel is not one of its buttons.
    TSeen seen;
    WhenBoxOpens(&seen, [](QMessageBox* box) { box->reject(); });
    EXPECT_EQ(ShowMessageDialog(QStringLiteral("?"), TMsgDlgType::Confirmation, TMsgDlgBtn::Yes | TMsgDlgBtn::No),
              TMsgDlgBtn::Cancel);
    EXPECT_EQ(seen.buttons, (QStringList{QStringLiteral("&Ja"), QStringLiteral("&Nej")}));

    TSeen ok;
    WhenBoxOpens(&ok, [](QMessageBox* box) { box->buttons().first()->click(); });
    EXPECT_EQ(ShowMessageDialog(QStringLiteral("Klart"), TMsgDlgType::Information, TMsgDlgBtn::OK), TMsgDlgBtn::OK);
    EXPECT_EQ(ok.buttons, QStringList{QStringLiteral("OK")});
    // The port is a local of this test, so it is unset before it is destroyed.
    TUserPort::SetCurrent(nullptr);
}

// A box raised by a barcode scanner's code (a wrong checksum, a barcode in use, "Byt kassett!") opens
// while the scanner still types: the Enter that ends the code and a digit after it come a few
// milliseconds later. They are not the farmer's answer: the box stays until a key comes after a
// moment without keys, or a click.
TEST(QtUserPort, AScannersKeysWhenTheBoxOpensDoNotAnswerIt)
{
    TQtUserPort port;
    TUserPort::SetCurrent(&port);
    const auto press = [](Qt::Key key, const QString& text) {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        QWidget* target = box->focusWidget() ? box->focusWidget() : box;
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
    };
    QObject context; // the timers go with the test
    bool openAfterTheBurst = false;
    QTimer::singleShot(0, &context, [&] {
        // The burst: all three keys arrive within a few milliseconds of the box opening.
        press(Qt::Key_Return, QStringLiteral("\r"));
        press(Qt::Key_7, QStringLiteral("7"));
        press(Qt::Key_Enter, QStringLiteral("\r"));
        QTimer::singleShot(400, &context, [&] {
            openAfterTheBurst = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
            press(Qt::Key_Return, QStringLiteral("\r")); // the farmer's own Enter
        });
    });
    QTimer::singleShot(3000, &context, [] { // a box still open would block the test
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });
    EXPECT_EQ(ShowMessageDialog(QStringLiteral("Fel checksumma på streckkoden!"), TMsgDlgType::Error, TMsgDlgBtn::OK),
              TMsgDlgBtn::OK);
    EXPECT_TRUE(openAfterTheBurst);
    TUserPort::SetCurrent(nullptr);
}
