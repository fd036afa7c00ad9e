// The text window as a real widget on the offscreen platform: its layout, saving through the
// scripted user port, and the Qt user port showing it.
#include "gui/error_form.h"
#include "gui/qt_user_port.h"
#include "support/qt_print.h"
#include "support/scripted_user_port.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Checks the text window built directly for its layout, with a scripted port for saving, and
// through the real Qt port for modal use. RemovedSamples fills both of the window's lists, and its
// erasedShown flag decides which memo is visible and therefore saved. In the saving tests, the
// file name and the expected message must be queued on the port before the save starts, because
// the window asks for them during the call. Saved files are compared as raw bytes; one that cannot
// be opened reads as a marker text, so it is not mistaken for an empty file.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The two lists differ in text and length, so a test can tell from the output which one was used.
// Callers that want the ordinary list switch erasedShown off in their own copy.
TTextWindowContent RemovedSamples()
{
    TTextWindowContent content;
    content.caption = QStringLiteral("Dubbelprov som tagits bort efter omstartad provning");
    content.saveFileName = QStringLiteral("Borttagna prov");
    content.lines = {QStringLiteral("Löpnr:  12 Mjölkningar:2")};
    content.erasedLines = {
        QStringLiteral("Löpnr:  12 Datum:2024-03-05 Tid:06:10:00 Enhet:    1 Kassett:2 Position: 7"),
        QStringLiteral("Löpnr: 345 Datum:2024-03-05 Tid:06:25:00 Enhet:    1 Kassett:2 Position:10")};
    content.erasedShown = true;
    return content;
}

TEST(ErrorForm, HasTheLayoutFontsAndButtonsOfTheTextWindow)
{
    QWidget mainWindow;
    // Inside the offscreen screen (800 x 600), which a window is kept in.
    mainWindow.setGeometry(10, 10, 700, 580);
    mainWindow.show();
    TErrorForm form(&mainWindow);
    // No content has been set yet, so these are the window's own defaults, the caption included.
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Felmeddelande"));
    EXPECT_EQ(form.size(), QSize(664, 552));
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(form.font().family(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(form.font().pointSize(), 8);

    // Both memos are checked, although one of them is hidden at any time. The lines are padded
    // into columns, which hold together with a fixed-pitch font and without wrapping.
    for (QPlainTextEdit* memo : {form.Memo(), form.ErasedMemo()}) {
        SCOPED_TRACE(memo->objectName().toStdString());
        EXPECT_TRUE(memo->isReadOnly());
        EXPECT_EQ(memo->font().family(), QStringLiteral("Consolas"));
        EXPECT_EQ(memo->font().pointSize(), 10);
        EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
        EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }
    EXPECT_EQ(form.findChild<QPlainTextEdit*>(QStringLiteral("Memo")), form.Memo());
    EXPECT_EQ(form.findChild<QPushButton*>(QStringLiteral("SaveButton"))->text(), QStringLiteral("Spara"));
    EXPECT_EQ(form.findChild<QPushButton*>(QStringLiteral("CloseButton"))->text(), QStringLiteral("Stäng"));

    form.show();
    // Geometry is read once the window is up, when the layout has placed its children.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Centred on its owner.
    EXPECT_LE((form.frameGeometry().center() - mainWindow.frameGeometry().center()).manhattanLength(), 2);
    // Before any content is set, the ordinary list memo is the visible one.
    EXPECT_FALSE(form.ErasedMemo()->isVisible());
    const QRect memo = form.Memo()->geometry();
    const QRect save = form.SaveButton()->geometry();
    const QRect close = form.CloseButton()->geometry();
    // The memo fills the window above the button row; Spara then Stäng at the lower right.
    EXPECT_EQ(memo.topLeft(), QPoint(0, 0));
    EXPECT_EQ(memo.width(), form.width());
    EXPECT_LT(memo.bottom(), save.top());
    EXPECT_LT(save.right(), close.left());
    EXPECT_EQ(save.top(), close.top());
    EXPECT_GE(close.right(), form.width() - 12);
    EXPECT_GE(close.bottom(), form.height() - 12);
    EXPECT_EQ(QApplication::focusWidget(), form.CloseButton());

    // The removed-samples memo takes the list memo's place.
    form.SetContent(RemovedSamples());
    // A layout applies a change of visible widgets through a posted event, so the new geometry is
    // not there until events have run.
    QApplication::processEvents();
    EXPECT_FALSE(form.Memo()->isVisible());
    EXPECT_TRUE(form.ErasedMemo()->isVisible());
    // Compared with the rectangle the other memo had before the switch: the swap must neither move
    // the area nor leave a gap.
    EXPECT_EQ(form.ErasedMemo()->geometry(), memo);
}

// Every test gets a fresh directory, which is removed with its files afterwards. The port is not
// handed to the forms, yet its queued answers are what their save step receives, so it has to
// exist before saving starts.
class ErrorFormSave : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    // Just builds a path and creates nothing, so it also serves for names in a folder that does
    // not exist.
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    TScriptedUserPort m_port;
};

// Whichever memo is shown is what gets saved, after the caption; the chosen name gets ".txt".
TEST_F(ErrorFormSave, WritesTheCaptionAndTheShownMemosLines)
{
    struct Case
    {
        const char* name;
        bool erasedShown;
        QByteArray bytes;
    };
    // The expected bytes fix the file format: caption first, then the lines, with CR LF after each
    // including the last. The letter ö is the single byte F6, as in Latin-1; UTF-8 would give the
    // two bytes C3 B6.
    const Case cases[] = {
        {"list memo", false,
         QByteArray("Dubbelprov som tagits bort efter omstartad provning\r\nL\xF6pnr:  12 Mj\xF6lkningar:2\r\n")},
        {"removed-samples memo", true,
         QByteArray("Dubbelprov som tagits bort efter omstartad provning\r\n"
                    "L\xF6pnr:  12 Datum:2024-03-05 Tid:06:10:00 Enhet:    1 Kassett:2 Position: 7\r\n"
                    "L\xF6pnr: 345 Datum:2024-03-05 Tid:06:25:00 Enhet:    1 Kassett:2 Position:10\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both lists stay filled and just the flag differs, so a save that took the hidden memo
        // would show up in the bytes.
        TTextWindowContent content = RemovedSamples();
        content.erasedShown = c.erasedShown;
        TErrorForm form;
        form.SetContent(content);
        EXPECT_EQ(form.SaveFileName(), QStringLiteral("Borttagna prov"));
        form.show();
        const QString chosen = Path(QString::fromLatin1(c.name));
        // The chosen name has no extension, so "list memo" must end up as "list memo.txt". Answer
        // and message are queued first because the click runs the whole save before it returns.
        m_port.AnswerSaveFile(chosen).Expect(QStringLiteral("Data är sparat"), TMsgDlgType::Information, TMsgDlgBtn::OK,
                                             TMsgDlgBtn::OK);
        QTest::mouseClick(form.SaveButton(), Qt::LeftButton);
        EXPECT_EQ(ReadAll(chosen + QStringLiteral(".txt")), c.bytes);
        EXPECT_TRUE(form.isVisible());
    }
}

TEST_F(ErrorFormSave, CancellingWritesNothingAndSaysNothing)
{
    TErrorForm form;
    form.SetContent(RemovedSamples());
    // An empty file name is how the port reports a cancelled choice.
    m_port.AnswerSaveFile(QString());
    EXPECT_FALSE(form.SaveButtonClick());
    EXPECT_TRUE(m_port.Messages().isEmpty());
    // The directory must hold nothing at all, so a file named by the extension alone would be
    // noticed too.
    EXPECT_TRUE(QDir(m_dir.path()).isEmpty());
}

TEST_F(ErrorFormSave, AWriteErrorIsShownAndTheWindowStays)
{
    // The folder "saknas" is not created, so opening a file in it fails.
    const QString path = Path(QStringLiteral("saknas/lista.txt"));
    // The wording of the error depends on the platform. A probe on the same path fetches it, and
    // the expected message is built from that instead of a fixed text.
    QSaveFile probe(path);
    ASSERT_FALSE(probe.open(QIODevice::WriteOnly));
    const QString platformError = probe.errorString();
    ASSERT_FALSE(platformError.isEmpty());

    TErrorForm form;
    form.SetContent(RemovedSamples());
    form.show();
    // Path and error text are filled in by one arg call, so a percent sign in the path is not
    // taken for a placeholder.
    m_port.AnswerSaveFile(path).Expect(QStringLiteral("Kan inte skapa filen %1\r%2").arg(path, platformError),
                                       TMsgDlgType::Error, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
    EXPECT_FALSE(form.SaveButtonClick());
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(QFileInfo::exists(path));

    // The farmer picks another place and the list is saved after all.
    m_port.AnswerSaveFile(Path(QStringLiteral("lista.txt")))
        .Expect(QStringLiteral("Data är sparat"), TMsgDlgType::Information, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
    // The same window is used again, which shows that a failed save loses neither its content nor
    // its ability to save. The name already ends in .txt, and the file is expected under exactly
    // that name.
    EXPECT_TRUE(form.SaveButtonClick());
    EXPECT_TRUE(QFileInfo::exists(Path(QStringLiteral("lista.txt"))));
}

// The program's port shows the text window modally with the content; Stäng closes it.
TEST(ErrorForm, QtUserPortShowsTheWindowWithTheContent)
{
    TQtUserPort port;
    TTextWindowContent content;
    content.caption = QStringLiteral("Information");
    content.saveFileName = QStringLiteral("Information");
    content.lines = {QStringLiteral("Nyheter i version 1.0.0.0 av Dravik:"), QStringLiteral("*   Första versionen.")};
    // Family and size given by the content replace the memo's default of Consolas 10.
    content.fontFamily = QStringLiteral("MS Sans Serif");
    content.fontPointSize = 8;

    bool seen = false;
    // ShowTextWindow blocks until the window closes, so the checks are queued beforehand and run
    // inside its event loop.
    QTimer::singleShot(0, qApp, [&] {
        auto* form = qobject_cast<TErrorForm*>(QApplication::activeModalWidget());
        // A failed assertion leaves just this lambda, not the test. The flag then stays false, and
        // the final check fails as well.
        ASSERT_NE(form, nullptr);
        seen = true;
        EXPECT_EQ(form->windowTitle(), content.caption);
        EXPECT_EQ(form->SaveFileName(), content.saveFileName);
        EXPECT_EQ(form->VisibleLines(), content.lines);
        EXPECT_EQ(form->Memo()->font().family(), content.fontFamily);
        EXPECT_EQ(form->Memo()->font().pointSize(), 8);
        // Ends the modal loop and lets ShowTextWindow return.
        QTest::mouseClick(form->CloseButton(), Qt::LeftButton);
    });
    QTimer::singleShot(5000, qApp, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    port.ShowTextWindow(content);
    EXPECT_TRUE(seen);
}

} // namespace
