// The list window as a real widget on the offscreen platform: its layout, the printout on a PDF
// printer (read back with poppler's tools), the print setup and preview, and the Qt user port.
#include "gui/dlg_show_strlist.h"
#include "gui/qt_user_port.h"
#include "support/qt_print.h"
#include "support/scripted_user_port.h"

#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr double PointsPerMm = 72.0 / 25.4;

QStringList Numbered(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines.append(QStringLiteral("Rad%1").arg(i, 3, 10, QLatin1Char('0')));
    return lines;
}

// Runs drive on the modal window of type T that code opens, then lets code finish. The window is
// looked for until it is up (printing lets pending events run before the window's own loop
// starts); a safety timer closes a window the test left open.
template <typename T>
void WithModal(const std::function<void()>& code, const std::function<void(T*)>& drive)
{
    bool driven = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, qApp, [&] {
        auto* modal = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!modal || !modal->isVisible())
            return;
        poll.stop();
        driven = true;
        drive(modal);
    });
    poll.start();
    QTimer::singleShot(10000, qApp, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    code();
    poll.stop();
    EXPECT_TRUE(driven);
}

TEST(DlgShowStrlist, HasTheLayoutAndButtonsOfTheListWindow)
{
    QWidget mainWindow;
    // Inside the offscreen screen (800 x 600), which a window is kept in.
    mainWindow.setGeometry(10, 10, 700, 580);
    mainWindow.show();
    TDlgShowStrlist dialog(&mainWindow);
    TListWindowContent content;
    content.caption = QStringLiteral("Fellista");
    content.lines = {QStringLiteral("SE-012345-0123-4 finns inte"), QStringLiteral("SE-012345-0456-7 finns inte")};
    dialog.SetContent(content);

    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Fellista"));
    EXPECT_EQ(dialog.size(), QSize(537, 371));
    EXPECT_EQ(dialog.font().family(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(dialog.font().pointSize(), 8);
    EXPECT_TRUE(dialog.Memo1()->isReadOnly());
    EXPECT_EQ(dialog.Memo1()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(dialog.Memo1()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(dialog.Lines(), content.lines);
    EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("CloseBtn"))->text(), QStringLiteral("&Stäng"));
    EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("PrintBtn"))->text(), QStringLiteral("Skriv ut "));
    EXPECT_TRUE(dialog.CloseBtn()->isDefault());

    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_LE((dialog.frameGeometry().center() - mainWindow.frameGeometry().center()).manhattanLength(), 2);
    // The memo fills the left part; Stäng above Skriv ut at the upper right.
    const QRect memo = dialog.Memo1()->geometry();
    const QRect close = dialog.CloseBtn()->geometry();
    const QRect print = dialog.PrintBtn()->geometry();
    EXPECT_LT(memo.right(), close.left());
    EXPECT_GT(memo.height(), dialog.height() - 20);
    EXPECT_LT(close.top(), 12);
    EXPECT_LT(close.bottom(), print.top());
    EXPECT_EQ(close.left(), print.left());
    EXPECT_GE(close.right(), dialog.width() - 12);

    // Stäng closes with the cancel result.
    QTest::mouseClick(dialog.CloseBtn(), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// The receipt of the data service asks for a larger window, a fixed-pitch memo and no wrapping.
TEST(DlgShowStrlist, TakesTheCallersSizeFontAndScrollBars)
{
    TDlgShowStrlist dialog;
    TListWindowContent content;
    content.caption = QStringLiteral("Meddelande");
    content.lines = {QStringLiteral("Kvittens")};
    content.fontFamily = QStringLiteral("Courier New");
    content.fontPointSize = 8;
    content.width = 823;
    content.height = 495;
    content.bothScrollBars = true;
    dialog.SetContent(content);
    EXPECT_EQ(dialog.size(), QSize(823, 495));
    EXPECT_EQ(dialog.Memo1()->font().family(), QStringLiteral("Courier New"));
    EXPECT_EQ(dialog.Memo1()->font().pointSize(), 8);
    EXPECT_EQ(dialog.Memo1()->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(dialog.Memo1()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

// One text line of a PDF page as poppler reads it back, in points from the page's top left.
struct TPdfLine
{
    QString text;
    double xMin, xMax, yMin, yMax;
};
struct TPdfPage
{
    double width = 0, height = 0;
    QList<TPdfLine> lines;
};

QString RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The words in a page's bottom margin (the page number) apart from the lines above it.
QString TakePageNumber(TPdfPage& page)
{
    const double bottomLimit = page.height - 12 * PointsPerMm;
    QStringList words;
    for (qsizetype i = page.lines.size() - 1; i >= 0; --i) {
        const TPdfLine& word = page.lines[i];
        if (word.yMin > bottomLimit) {
            EXPECT_LT(word.yMax, page.height) << word.text.toStdString();
            words.prepend(word.text);
            page.lines.removeAt(i);
        }
    }
    return words.join(QLatin1Char(' '));
}

QList<TPdfPage> ReadPdfPages(const QString& pdf)
{
    // One word per printed line in these tests (but for the page number), so every <word> is a
    // line.
    const QString html = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    static const QRegularExpression tag(QStringLiteral(
        R"re(<page width="([\d.]+)" height="([\d.]+)">|<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    QList<TPdfPage> pages;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!m.captured(1).isEmpty())
            pages.append({m.captured(1).toDouble(), m.captured(2).toDouble(), {}});
        else if (!pages.isEmpty())
            pages.last().lines.append({m.captured(7), m.captured(3).toDouble(), m.captured(5).toDouble(),
                                       m.captured(4).toDouble(), m.captured(6).toDouble()});
    }
    return pages;
}

TEST(DlgShowStrlist, PrintsALongListOnSeveralPagesWithTheMargins)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler's pdfinfo/pdftotext are not installed";

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath(QStringLiteral("lista.pdf"));
    TDlgShowStrlist dialog;
    TListWindowContent content;
    content.caption = QStringLiteral("Fellista");
    content.lines = Numbered(200);
    dialog.SetContent(content);

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    ASSERT_TRUE(dialog.PrintTo(printer));

    const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    const QRegularExpressionMatch pagesLine = QRegularExpression(QStringLiteral(R"(Pages:\s+(\d+))")).match(info);
    ASSERT_TRUE(pagesLine.hasMatch()) << info.toStdString();
    const int pageCount = pagesLine.captured(1).toInt();
    EXPECT_GE(pageCount, 2);
    EXPECT_EQ(dialog.PrintStatus()->Status(), QStringLiteral("Skriver sidan %1").arg(pageCount));
    EXPECT_FALSE(dialog.PrintStatus()->isVisible());

    QList<TPdfPage> pages = ReadPdfPages(pdf);
    ASSERT_EQ(pages.size(), pageCount);
    QStringList printed;
    for (int p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p + 1);
        TPdfPage& page = pages[p];
        // The page number in the bottom margin.
        EXPECT_EQ(TakePageNumber(page), QStringLiteral("Sida %1 av %2").arg(p + 1).arg(pageCount));
        ASSERT_GE(page.lines.size(), 2);
        const double lineStep = page.lines[1].yMin - page.lines[0].yMin;
        EXPECT_GT(lineStep, 0.0);
        const double bottomLimit = page.height - 12 * PointsPerMm;
        // Left margin 15 mm; the first line's top at the 8 mm top margin.
        for (const TPdfLine& line : page.lines)
            EXPECT_NEAR(line.xMin, 15 * PointsPerMm, 1.5) << line.text.toStdString();
        EXPECT_NEAR(page.lines.first().yMin, 8 * PointsPerMm, 1.0);
        // Nothing but the page number in the 12 mm bottom margin, and a page is only left when
        // the next line would have reached into it.
        EXPECT_LE(page.lines.last().yMax, bottomLimit + 0.5);
        if (p + 1 < pages.size()) {
            EXPECT_GT(page.lines.last().yMax + lineStep, bottomLimit - 0.5);
        }
        for (const TPdfLine& line : page.lines)
            printed.append(line.text);
    }
    EXPECT_EQ(printed, content.lines);
}

// A line wider than the page wraps at the right margin as it does in the window, every word kept.
TEST(DlgShowStrlist, PrintsALineWiderThanThePageWrapped)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler's pdftotext is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath(QStringLiteral("bred.pdf"));
    QStringList words;
    for (int i = 1; i <= 60; ++i)
        words.append(QStringLiteral("Ko%1").arg(i, 3, 10, QLatin1Char('0')));
    TDlgShowStrlist dialog;
    TListWindowContent content;
    content.lines = {QStringLiteral("Före"), words.join(QLatin1Char(' ')), QStringLiteral("Efter")};
    dialog.SetContent(content);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    ASSERT_TRUE(dialog.PrintTo(printer));

    QList<TPdfPage> pages = ReadPdfPages(pdf);
    ASSERT_EQ(pages.size(), 1);
    TPdfPage& page = pages.first();
    EXPECT_EQ(TakePageNumber(page), QStringLiteral("Sida 1 av 1"));
    QStringList printed;
    QList<double> lineTops;
    for (const TPdfLine& word : page.lines) {
        printed.append(word.text);
        EXPECT_LE(word.xMax, page.width - 10 * PointsPerMm + 0.5) << word.text.toStdString();
        if (lineTops.isEmpty() || word.yMin > lineTops.last() + 1)
            lineTops.append(word.yMin);
    }
    EXPECT_EQ(printed, QStringList{QStringLiteral("Före")} + words + QStringList{QStringLiteral("Efter")});
    // The long line took several printed lines between the two short ones.
    EXPECT_GE(lineTops.size(), 4);
}

// "&Förhandsgranska" beside "Skriv ut" in the print setup opens the preview at once.
TEST(DlgShowStrlist, PreviewIsOneClickFromThePrintSetup)
{
    TScriptedUserPort port;
    TDlgShowStrlist dialog;
    TListWindowContent content;
    content.lines = Numbered(3);
    dialog.SetContent(content);
    dialog.show();
    bool previewed = false;
    WithModal<QPrintDialog>(
        [&] {
            WithModal<QPrintPreviewDialog>([&] { QTest::mouseClick(dialog.PrintBtn(), Qt::LeftButton); },
                                           [&](QPrintPreviewDialog* preview) {
                                               previewed = true;
                                               EXPECT_EQ(preview->windowTitle(), QStringLiteral("Förhandsgranska"));
                                               preview->reject();
                                           });
        },
        [](QPrintDialog* setup) {
            auto* button = setup->findChild<QPushButton*>(QStringLiteral("btnPreview"));
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->text(), QStringLiteral("&Förhandsgranska"));
            EXPECT_TRUE(button->isVisible());
            QTest::mouseClick(button, Qt::LeftButton);
        });
    EXPECT_TRUE(previewed);
    EXPECT_EQ(dialog.PrintStatus()->Status(), QStringLiteral("Skapar sidan 1"));
}

TEST(DlgShowStrlist, PrintButtonOpensThePrintSetupWithTheOutputChoice)
{
    TScriptedUserPort port;
    TDlgShowStrlist dialog;
    TListWindowContent content;
    content.lines = Numbered(3);
    dialog.SetContent(content);
    dialog.show();
    WithModal<QPrintDialog>([&] { QTest::mouseClick(dialog.PrintBtn(), Qt::LeftButton); },
                            [](QPrintDialog* setup) {
                                EXPECT_EQ(setup->windowTitle(), QStringLiteral("Skriv ut"));
                                EXPECT_FALSE(setup->testOption(QAbstractPrintDialog::PrintPageRange));
                                auto* toPrinter = setup->findChild<QRadioButton*>(QStringLiteral("rbnPrinter"));
                                auto* toPreview = setup->findChild<QRadioButton*>(QStringLiteral("rbnPreview"));
                                ASSERT_NE(toPrinter, nullptr);
                                ASSERT_NE(toPreview, nullptr);
                                EXPECT_TRUE(toPrinter->isChecked());
                                EXPECT_EQ(toPreview->text(), QStringLiteral("Förhandsgranska"));
                                // The choice sits in a tab of the dialog's options.
                                auto* output = setup->findChild<QWidget*>(QStringLiteral("tabOutput"));
                                ASSERT_NE(output, nullptr);
                                auto* tabs = qobject_cast<QTabWidget*>(output->parentWidget()->parentWidget());
                                ASSERT_NE(tabs, nullptr);
                                EXPECT_EQ(tabs->tabText(tabs->indexOf(output)), QStringLiteral("Utmatning"));
                                setup->reject();
                            });
    // Cancelled: nothing was printed.
    EXPECT_EQ(dialog.PrintStatus()->Status(), QString());
    EXPECT_TRUE(dialog.isVisible());
}

TEST(DlgShowStrlist, PreviewShowsEveryPageAtFullSize)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TDlgShowStrlist dialog;
    TListWindowContent content;
    content.lines = Numbered(200);
    dialog.SetContent(content);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("ej.pdf")));
    printer.setPageSize(QPageSize(QPageSize::A4));

    WithModal<QPrintPreviewDialog>([&] { dialog.ShowPreview(printer); },
                                   [&](QPrintPreviewDialog* preview) {
                                       EXPECT_EQ(preview->windowTitle(), QStringLiteral("Förhandsgranska"));
                                       auto* view = preview->findChild<QPrintPreviewWidget*>();
                                       ASSERT_NE(view, nullptr);
                                       EXPECT_DOUBLE_EQ(view->zoomFactor(), 1.0);
                                       EXPECT_GE(view->pageCount(), 2);
                                       EXPECT_EQ(dialog.PrintStatus()->Status(),
                                                 QStringLiteral("Skapar sidan %1").arg(view->pageCount()));
                                       preview->reject();
                                   });
    // The preview printed nothing.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

// The program's port shows the list window modally with the content; Stäng closes it.
TEST(DlgShowStrlist, QtUserPortShowsTheWindowWithTheContent)
{
    TQtUserPort port;
    TListWindowContent content;
    content.caption = QStringLiteral("Fellista");
    content.lines = Numbered(5);
    WithModal<TDlgShowStrlist>([&] { port.ShowListWindow(content); },
                               [&](TDlgShowStrlist* dialog) {
                                   EXPECT_EQ(dialog->windowTitle(), content.caption);
                                   EXPECT_EQ(dialog->Lines(), content.lines);
                                   QTest::mouseClick(dialog->CloseBtn(), Qt::LeftButton);
                               });
}

} // namespace
