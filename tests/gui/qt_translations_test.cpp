// The toolkit's own dialogs and menus in Swedish once the program's translations are installed:
// standard message-box buttons, the file dialogs the user port opens, the print dialog, the
// preview's toolbar and the edit boxes' context menus.
#include "gui/qt_translations.h"
#include "gui/qt_user_port.h"
#include "support/qt_print.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Captions come back in the order of the given list. Buttons without text, such as icon-only ones,
// are left out, and the mnemonic ampersand stays in, so expectations are written as "&Ja" rather
// than "Ja".
QStringList Texts(const QList<QAbstractButton*>& buttons)
{
    QStringList texts;
    for (const QAbstractButton* button : buttons) {
        if (!button->text().isEmpty())
            texts.append(button->text());
    }
    return texts;
}

// The search goes through all nested children, and labels without text add empty strings, so
// callers look for single captions instead of comparing the whole list.
QStringList LabelTexts(const QWidget& widget)
{
    QStringList texts;
    for (const QLabel* label : widget.findChildren<QLabel*>())
        texts.append(label->text());
    return texts;
}

// A menu entry's text can carry its shortcut after a tab. Only the part before the tab is kept, so
// "&Ångra\tCtrl+Z" becomes "&Ångra" and the expectations do not depend on key bindings.
QStringList ActionTexts(const QList<QAction*>& actions)
{
    QStringList texts;
    for (const QAction* action : actions) {
        if (!action->isSeparator())
            texts.append(action->text().section(QLatin1Char('\t'), 0, 0));
    }
    return texts;
}

// Installs the translations before each test body, since widgets pick up their texts while they
// are being built. The tests therefore create their dialogs and menus only after SetUp has run.
class QtTranslations : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Either of the two files is enough to run the tests; only when both are absent are they
        // skipped, as the machine then lacks the texts to compare with.
        if (!QFileInfo::exists(QDir(TQtTranslations::Folder()).filePath(QStringLiteral("qt_sv.qm")))
            && !QFileInfo::exists(QDir(TQtTranslations::Folder()).filePath(QStringLiteral("qtbase_sv.qm"))))
            GTEST_SKIP() << "Qt's Swedish translations are not installed in " << TQtTranslations::Folder().toStdString()
                         << " (Debian package qt6-translations-l10n, installed by scripts/setup)";
        ASSERT_TRUE(m_translations.Install());
    }

    // As a fixture member it outlives every widget a test body creates.
    TQtTranslations m_translations;
};

} // namespace

TEST_F(QtTranslations, StandardMessageBoxButtonsAreSwedish)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Bekräfta"), QStringLiteral("Fortsätta?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel | QMessageBox::Save | QMessageBox::Close);
    QStringList texts = Texts(box.buttons());
    // The button order depends on the platform's layout, so the captions are sorted before
    // comparing. The ampersand sorts before letters, which puts "&Ja" and "&Nej" ahead of
    // "Avbryt".
    texts.sort();
    EXPECT_EQ(texts,
              (QStringList{QStringLiteral("&Ja"), QStringLiteral("&Nej"), QStringLiteral("Avbryt"),
                           QStringLiteral("Spara"), QStringLiteral("Stäng")}));
}

// The file dialogs of the user port, with the title a caller without one gets.
TEST_F(QtTranslations, FileDialogsAreSwedish)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    TQtUserPort port;
    struct TCase
    {
        bool save;
        const char* title;
        const char* accept;
    };
    for (const TCase& c : {TCase{false, "Öppna", "&Öppna"}, TCase{true, "Spara som", "&Spara"}}) {
        SCOPED_TRACE(c.title);
        QString title;
        QStringList labels, buttons;
        // The port's call blocks until its dialog closes, so the inspection has to be scheduled
        // beforehand; it then runs inside the dialog's own event loop. The captured locals stay
        // valid because that loop ends before the iteration does.
        QTimer::singleShot(100, qApp, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                ADD_FAILURE() << "no file dialog open";
                return;
            }
            // Texts are copied out while the dialog still exists; the expectations run after the
            // call has returned.
            title = dialog->windowTitle();
            labels = LabelTexts(*dialog);
            buttons = Texts(dialog->findChildren<QAbstractButton*>());
            // Rejecting works like pressing Cancel: it ends the blocking call, which then returns
            // an empty path.
            dialog->reject();
        });
        const QString chosen = c.save
            ? port.ChooseSaveFile(QString(), folder.filePath(QStringLiteral("pcinvit.txt")),
                                  QStringLiteral("Alla filer (*.*)"), false)
            : port.ChooseOpenFile(QString(), folder.path(), QStringLiteral("Alla filer (*.*)"));
        EXPECT_TRUE(chosen.isEmpty());
        EXPECT_EQ(title, QString::fromUtf8(c.title));
        for (const char* label : {"Leta i:", "Fil&namn:", "Filer av typen:"})
            EXPECT_TRUE(labels.contains(QString::fromUtf8(label)))
                << label << " in " << labels.join(u'|').toStdString();
        for (const char* button : {c.accept, "Avbryt"})
            EXPECT_TRUE(buttons.contains(QString::fromUtf8(button)))
                << button << " in " << buttons.join(u'|').toStdString();
        // The lookup compares whole captions, so this catches a dialog that is translated only in
        // part.
        for (const char* english : {"Look in:", "Cancel", "&Open", "&Save"}) {
            EXPECT_FALSE(labels.contains(QString::fromUtf8(english)) || buttons.contains(QString::fromUtf8(english)))
                << english;
        }
    }
}

TEST_F(QtTranslations, EditBoxContextMenusAreSwedish)
{
    // Both menus must match this list completely, in number and order, separators aside.
    const QStringList expected{QStringLiteral("&Ångra"),      QStringLiteral("&Gör om"),
                               QStringLiteral("Klipp &ut"),   QStringLiteral("&Kopiera"),
                               QStringLiteral("Klistra &in"), QStringLiteral("Ta bort"),
                               QStringLiteral("Markera allt")};
    QLineEdit line;
    // The caller owns the returned menu. Being declared after its edit box, it is destroyed first.
    std::unique_ptr<QMenu> lineMenu(line.createStandardContextMenu());
    EXPECT_EQ(ActionTexts(lineMenu->actions()), expected);
    QPlainTextEdit memo;
    std::unique_ptr<QMenu> memoMenu(memo.createStandardContextMenu());
    EXPECT_EQ(ActionTexts(memoMenu->actions()), expected);
}

TEST_F(QtTranslations, PrintDialogAndPreviewAreSwedish)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Both dialogs keep a pointer to this printer, so it is declared before them. PDF output makes
    // the test independent of an installed printer.
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.filePath(QStringLiteral("lista.pdf")));

    // Building the dialog already creates its buttons, so it is never shown.
    QPrintDialog setup(&printer);
    const QStringList setupButtons = Texts(setup.findChildren<QAbstractButton*>());
    for (const char* button : {"&Skriv ut", "Avbryt", "&Alternativ >>", "&Egenskaper"})
        EXPECT_TRUE(setupButtons.contains(QString::fromUtf8(button)))
            << button << " in " << setupButtons.join(u'|').toStdString();

    QPrintPreviewDialog preview(&printer);
    EXPECT_EQ(preview.windowTitle(), QStringLiteral("Förhandsgranska"));
    // The toolbar's actions are found as children of the preview, among others that may have no
    // text, hence the search for single entries.
    const QStringList toolbar = ActionTexts(preview.findChildren<QAction*>());
    for (const char* action : {"Nästa sida", "Föregående sida", "Första sidan", "Sista sidan", "Zooma in", "Zooma ut",
                               "Anpassa till bredden", "Stående", "Liggande", "Skriv ut", "Utskriftsformat"})
        EXPECT_TRUE(toolbar.contains(QString::fromUtf8(action)))
            << action << " in " << toolbar.join(u'|').toStdString();
    for (const char* english : {"Next page", "Print", "Page setup", "Zoom in", "Fit width"})
        EXPECT_FALSE(toolbar.contains(QString::fromUtf8(english))) << english;
}
