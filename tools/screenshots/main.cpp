// Renders the program's windows to PNG files for review (offscreen platform, QWidget::grab):
// the demo farm's test milking (the main window at the start, the fetch dialog after "St&arta",
// the rack view in steps 3 and 4, the list of step 5 with its yield formulas, the send and
// cow-recording fetch dialogs over it), the main window resumed with a small saved list, the grid
// with its input columns highlighted and with an open code pick list, the find and sort dialogs,
// the event-data fetch dialog before a start and in direct mode, the calendar popup, the text
// window with the start-up news, and the communication settings on both pages with "Utökad
// funktionalitet", and the list of "Kontrollera installationen"; the main window on an 800 x 600
// screen, and the toolkit's dialogs in Swedish (file dialog, print setup, preview, an edit box's
// context menu).
// Usage: dravik-screenshots OUTPUT_FOLDER
#include "dataset/cursor.h"
#include "foundation/globals.h"
#include "foundation/start_news.h"
#include "gui/date_edit.h"
#include "gui/dlg_show_strlist.h"
#include "gui/error_form.h"
#include "gui/event_data_import_dlg.h"
#include "gui/ext_func_dlg.h"
#include "gui/find_dlg.h"
#include "gui/frm_cal_pop.h"
#include "gui/komm_inst_dlg.h"
#include "gui/main_form.h"
#include "gui/qt_translations.h"
#include "gui/qt_user_port.h"
#include "gui/rack_view.h"
#include "gui/sort_dlg.h"
#include "gui/zun_export_dlg.h"
#include "gui/zun_import_dlg.h"
#include "platform/clock.h"
#include "platform/ini_file.h"
#include "register/milking_tables.h"
#include "support/offscreen_screens.h"
#include "workflow/main_controller.h"
#include "workflow/rack_scanner.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <iostream>
#include <memory>

namespace {

bool Save(QWidget& widget, const QString& folder, const QString& name)
{
    widget.show();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    const QString path = folder + QLatin1Char('/') + name;
    const bool ok = widget.grab().save(path);
    std::cout << (ok ? "wrote " : "FAILED ") << path.toStdString() << std::endl;
    return ok;
}

// The main window with the grid's code pick list dropped down: the list is a window of its own,
// drawn over the window's picture where it lies.
bool SavePickList(QWidget& form, const QString& folder, const QString& name)
{
    auto* grid = form.findChild<QTableView*>(QStringLiteral("dbgData"));
    const QAbstractItemModel* model = grid->model();
    int code1 = 0;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (model->headerData(c, Qt::Horizontal).toString() == QStringLiteral("Div kod 1"))
            code1 = c;
    }
    grid->setFocus();
    grid->setCurrentIndex(model->index(3, code1));
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    auto* box = grid->findChild<QComboBox*>(QStringLiteral("dbcCode1"));
    if (!box) {
        std::cout << "FAILED no pick list" << std::endl;
        return false;
    }
    box->showPopup();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    QPixmap shot = form.grab();
    QWidget* popup = box->view()->window();
    QPainter painter(&shot);
    painter.drawPixmap(popup->mapToGlobal(QPoint(0, 0)) - form.mapToGlobal(QPoint(0, 0)), popup->grab());
    painter.end();
    box->hidePopup();
    const QString path = folder + QLatin1Char('/') + name;
    const bool ok = shot.save(path);
    std::cout << (ok ? "wrote " : "FAILED ") << path.toStdString() << std::endl;
    return ok;
}

// A small list as a resumed test milking has it: cows from the racks, one added by hand, a tank sample.
void WriteSmallList()
{
    TTestMilking tm;
    struct TRow
    {
        int cow;
        double unit;
        int rack;
        int pos;
        double yield;
        double avg;
        int barcode;
    };
    const TRow rows[] = {{12, 1, 101, 1, 11.4, 31.2, 1234567},
                         {27, 1, 101, 2, 9.8, 28.6, 1234574},
                         {33, 1, 101, 3, 13.1, 35.0, 1234581},
                         {41, 2, 201, 1, 8.2, 24.9, 1234598},
                         {58, 2, 201, 2, 12.7, 33.3, 0}};
    for (const TRow& r : rows) {
        tm.cdsData.Append();
        tm.cdsData.Field(ListField::CowId).SetInteger(r.cow);
        tm.cdsData.Field(ListField::StartDate).SetDate(QDate(2026, 12, 13));
        tm.cdsData.Field(ListField::StartTime).SetTime(QTime(6, 12 + r.pos, 0));
        tm.cdsData.Field(ListField::MilkingUnit).SetFloat(r.unit);
        tm.cdsData.Field(ListField::Rack).SetInteger(r.rack);
        tm.cdsData.Field(ListField::Position).SetInteger(r.pos);
        tm.cdsData.Field(ListField::Yield).SetFloat(r.yield);
        tm.cdsData.Field(ListField::AverageYield).SetFloat(r.avg);
        tm.cdsData.Field(ListField::Milkings).SetInteger(1);
        if (r.barcode)
            tm.cdsData.Field(ListField::BarCode).SetInteger(r.barcode);
        tm.cdsData.Post();
    }
    tm.cdsData.Append();
    tm.cdsData.Field(ListField::CowId).SetInteger(77);
    tm.cdsData.Field(ListField::Notes).SetText(QStringLiteral("+"));
    tm.cdsData.Post();
    tm.cdsData.Append();
    TTestMilking::AssignTankSampleCowId(tm.cdsData, TTestMilking::TankSample1);
    tm.cdsData.Post();
    tm.SaveMilkingList();
}

// "Kommunikation" with the first management system selected and stored credentials, on both
// pages, and "Utökad funktionalitet" with its box ticked.
bool SaveCommunicationDialogs(const QString& folder)
{
    TGlobals globals;
    globals.Create();
    TIniFile(globals.SettingsFileName()).WriteInteger(QStringLiteral("Managementsystem"), QStringLiteral("Id"), 1);
    globals.UserId = QStringLiteral("anna");
    globals.Password = QStringLiteral("hemligt");
    globals.SaveCredentials();
    bool ok = true;
    {
        TKommInstDlg komm(globals);
        ok &= Save(komm, folder, QStringLiteral("komm_inst_mansys.png"));
        komm.SelectPage(TKommPage::WebService);
        ok &= Save(komm, folder, QStringLiteral("komm_inst_webservice.png"));
        komm.reject();
    }
    TExtFuncDlg extFunc;
    extFunc.SetFilterOnHerdId(true);
    ok &= Save(extFunc, folder, QStringLiteral("ext_func_dialog.png"));
    extFunc.reject();
    return ok;
}

// Keeps the list window a logic shows, to be drawn.
class TListCapture : public TQuietUserPort
{
public:
    void ShowListWindow(const TListWindowContent& content) override { shown = content; }
    TListWindowContent shown;
};

// "Kontrollera installationen" on a farm whose management system is the demo link program and
// whose data service is the simulator (both beside this program), with a password the service
// does not know: the list shows both kinds of line.
bool SaveInstallationCheck(const QString& folder)
{
    const QString tools = QCoreApplication::applicationDirPath();
    QProcess sim;
    sim.start(tools + QStringLiteral("/dravik-sim"),
              {QStringLiteral("--user"), QStringLiteral("anna:hemligt"), QStringLiteral("--idle-exit"),
               QStringLiteral("60")});
    QStringList addresses;
    while (addresses.size() < 2 && sim.waitForReadyRead(10000)) {
        while (sim.canReadLine())
            addresses << QString::fromUtf8(sim.readLine()).trimmed();
    }
    if (addresses.size() < 2) {
        std::cout << "FAILED the simulator did not start" << std::endl;
        return false;
    }
    const QString world = qEnvironmentVariable("DRAVIK_COMMON_APPDATA");
    const QString install = world + QStringLiteral("/DelPro Link SE");
    QDir().mkpath(install);
    QFile::link(tools + QStringLiteral("/dravik-demo-link"), install + QStringLiteral("/DelProLink.exe"));
    const QString registry = world + QStringLiteral("/registry.ini");
    QFile file(registry);
    if (file.open(QIODevice::WriteOnly))
        file.write("[HKEY_LOCAL_MACHINE\\Software\\DeLaval\\DelPro Link SE]\r\nInstallDir=" + install.toUtf8()
                   + "\r\n");
    file.close();
    qputenv("DRAVIK_REGISTRY_FILE", registry.toLocal8Bit());

    TGlobals globals;
    globals.Create();
    globals.URL = addresses[0];
    globals.BaseURI = addresses[1];
    globals.Save(false);
    TIniFile(globals.SettingsFileName()).WriteInteger(QStringLiteral("Managementsystem"), QStringLiteral("Id"), 1);
    globals.UserId = QStringLiteral("anna");
    globals.Password = QStringLiteral("gammalt");
    globals.SaveCredentials();

    TListCapture capture;
    TUserPort::SetCurrent(&capture);
    bool ok = true;
    {
        TKommInstDlg komm(globals);
        komm.findChild<QPushButton*>(QStringLiteral("btnCheckInstallation"))->click();
        TDlgShowStrlist list;
        list.SetContent(capture.shown);
        ok &= Save(list, folder, QStringLiteral("komm_inst_check.png"));
        list.reject();
        komm.reject();
    }
    TUserPort::SetCurrent(nullptr);
    qunsetenv("DRAVIK_REGISTRY_FILE");
    sim.kill();
    sim.waitForFinished(5000);
    return ok;
}

// "Hämta från managementsystem" with the first management system and its days back limited, and
// the same dialog without a management system (the web API).
bool SaveEventDataImportDialogs(const QString& folder)
{
    TGlobals globals;
    globals.Create();
    TIniFile ini(globals.SettingsFileName());
    TTestMilking tm;
    bool ok = true;
    const std::pair<int, QString> shots[] = {{1, QStringLiteral("event_fetch_dialog_unstarted.png")},
                                             {0, QStringLiteral("event_fetch_dialog_direct.png")}};
    for (const auto& [system, name] : shots) {
        ini.WriteInteger(QStringLiteral("Managementsystem"), QStringLiteral("Id"), system);
        ini.WriteBool(QStringLiteral("Managementsystem1"), QStringLiteral("LimitDaysBack"), true);
        TEventDataImportDlg dialog(globals, tm, false);
        ok &= Save(dialog, folder, name);
        dialog.reject();
    }
    return ok;
}

// The send dialog with the summary of the list and the cow-recording fetch dialog.
void ShowZunDialogs(TGlobals& globals, TMainForm& form, const QString& out, bool& ok)
{
    TTestMilking& tm = form.Controller().TestMilking();
    {
        TZunExportDlg send(globals, tm, &form);
        send.SelectCurrentMaterial();
        ok &= Save(send, out, QStringLiteral("send_dialog.png"));
        send.reject();
    }
    {
        TZunImportDlg fetch(globals, tm, globals.TestDate, &form);
        ok &= Save(fetch, out, QStringLiteral("kk_fetch_dialog.png"));
        fetch.findChild<QWidget*>(QStringLiteral("pnlInfo"))->show(); // while the service works
        ok &= Save(fetch, out, QStringLiteral("kk_fetch_dialog_working.png"));
        fetch.reject();
    }
}

// Grabs the modal window of type T that code opens (after prepare), then closes it; returns
// whether one was shot.
template <typename T>
bool SaveModal(
    const std::function<void()>& code, const QString& folder, const QString& name,
    const std::function<void(T*)>& prepare = [](T*) {})
{
    bool shot = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, qApp, [&] {
        auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!window || !window->isVisible())
            return;
        poll.stop();
        prepare(window);
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        const QString path = folder + QLatin1Char('/') + name;
        shot = window->grab().save(path);
        std::cout << (shot ? "wrote " : "FAILED ") << path.toStdString() << std::endl;
        window->reject();
    });
    poll.start();
    code();
    if (!shot)
        std::cout << "FAILED no window for " << name.toStdString() << std::endl;
    return shot;
}

// The toolkit's dialogs in Swedish: the file dialog of "Ange sökväg (filnamn)", the print setup of
// the list window with "Förhandsgranska" beside "Skriv ut", the preview's toolbar, and an edit
// box's context menu.
bool SaveSwedishDialogs(const QString& folder, const QString& dataFolder)
{
    bool ok = true;
    TQtUserPort port;
    ok &= SaveModal<QFileDialog>(
        [&] {
            port.ChooseOpenFile(QString(), dataFolder + QStringLiteral("/*.ads"),
                                QStringLiteral("ADIS filer (*.ads);;Alla filer (*.*)"));
        },
        folder, QStringLiteral("file_dialog_open.png"));
    TDlgShowStrlist list;
    TListWindowContent content;
    content.caption = QStringLiteral("Fellista");
    for (int i = 1; i <= 120; ++i) {
        QString line =
            QStringLiteral("SE-012345-%1 finns inte i besättningen").arg(1000 + i * 7, 4, 10, QLatin1Char('0'));
        if (i % 10 == 3) // now and then a line wider than the page, which wraps
            line += QStringLiteral("; raden är inte inläst och kon saknas i listan, kontrollera numret i "
                                   "managementsystemet och hämta igen");
        content.lines.append(line);
    }
    list.SetContent(content);
    list.show();
    ok &= SaveModal<QPrintDialog>([&] { list.PrintBtnClick(); }, folder, QStringLiteral("print_setup.png"));
    ok &= SaveModal<QPrintPreviewDialog>(
        [&] {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(dataFolder + QStringLiteral("/förhandsgranskning.pdf"));
            printer.setPageSize(QPageSize(QPageSize::A4));
            list.ShowPreview(printer);
        },
        folder, QStringLiteral("print_preview.png"),
        [](QPrintPreviewDialog* preview) {
            preview->resize(700, 760);
            if (auto* view = preview->findChild<QPrintPreviewWidget*>())
                view->fitInView();
        });
    list.hide();

    QWidget box;
    box.resize(260, 200);
    auto* edit = new QLineEdit(QStringLiteral("12345"), &box);
    edit->setGeometry(10, 10, 120, 22);
    edit->selectAll();
    std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
    box.show();
    menu->popup(edit->mapToGlobal(QPoint(20, 20)));
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    QPixmap shot = box.grab();
    QPainter painter(&shot);
    painter.drawPixmap(menu->mapToGlobal(QPoint(0, 0)) - box.mapToGlobal(QPoint(0, 0)), menu->grab());
    painter.end();
    menu->hide();
    const QString path = folder + QStringLiteral("/edit_context_menu.png");
    const bool saved = shot.save(path);
    std::cout << (saved ? "wrote " : "FAILED ") << path.toStdString() << std::endl;
    ok &= saved;
    return ok;
}

// The main window on an 800 x 600 screen: as large as the screen, its content scrolled; at the
// top and scrolled to the buttons at the bottom right.
bool SaveSmallScreen(TGlobals& globals, const QString& folder)
{
    QScreen* small = nullptr;
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == QLatin1String(kScreen800x600))
            small = screen;
    }
    if (!small) {
        std::cout << "FAILED no 800x600 screen" << std::endl;
        return false;
    }
    TMainForm form(globals, false);
    form.setScreen(small);
    form.move(small->availableGeometry().topLeft());
    bool ok = Save(form, folder, QStringLiteral("main_small_screen_800x600.png"));
    auto* area = form.findChild<QScrollArea*>(QStringLiteral("sbxMain"));
    area->ensureWidgetVisible(form.findChild<QWidget*>(QStringLiteral("btnClose")), 0, 0);
    ok &= Save(form, folder, QStringLiteral("main_small_screen_800x600_scrolled.png"));
    form.hide();
    return ok;
}

// The README's walk through the demo farm as `scripts/run --demo` sets it up: the demo link
// program as the management system, herd 5-123456, "Simulera" on, the rest as a new user finds
// it. The window at the start, the fetch dialog after "St&arta", the racks in steps 3 and 4, the
// list of step 5 with the yield formulas, the send and cow-recording dialogs over that list.
bool SaveDemoWalk(const QString& folder, const QString& root)
{
    const QString data = root + QStringLiteral("/Zun/Dravik");
    const QString install = data + QStringLiteral("/DemoLink");
    QDir().mkpath(install);
    const QString link = QCoreApplication::applicationDirPath() + QStringLiteral("/dravik-demo-link");
    if (!QFile::link(link, install + QStringLiteral("/DelProLink.exe"))) {
        std::cout << "FAILED no demo link program at " << link.toStdString() << std::endl;
        return false;
    }
    const QString registry = root + QStringLiteral("/Zun/registry.ini");
    QFile registryFile(registry);
    if (!registryFile.open(QIODevice::WriteOnly))
        return false;
    registryFile.write(
        "[HKEY_LOCAL_MACHINE\\Software\\DeLaval\\DelPro Link SE]\r\nInstallDir=" + QFile::encodeName(install) + "\r\n");
    registryFile.close();
    qputenv("DRAVIK_REGISTRY_FILE", QFile::encodeName(registry));
    QFile::remove(data + QStringLiteral("/Dravik.ini"));
    for (const QString& saved : {QStringLiteral("/data.xml"), QStringLiteral("/bcsdata.xml")})
        QFile::remove(data + saved);

    TGlobals globals;
    globals.Create();
    {
        TIniFile ini(globals.SettingsFileName());
        ini.WriteInteger(QStringLiteral("Managementsystem"), QStringLiteral("Id"), 1);
        ini.WriteInteger(QStringLiteral("Misc"), QStringLiteral("UseFake"), 1);
        ini.WriteInteger(QStringLiteral("Settings"), QStringLiteral("ForNr"), 5);
        ini.WriteInteger(QStringLiteral("Settings"), QStringLiteral("BesNr"), 123456);
    }
    globals.Load();
    globals.WriteStartInfoVersion(TGlobals::GetProductVersion());

    TMainForm form(globals, false);
    bool ok = Save(form, folder, QStringLiteral("main_fresh.png"));
    auto* next = form.findChild<QPushButton*>(QStringLiteral("btnNext"));
    ok &= SaveModal<QDialog>(
        [&] { next->click(); }, folder, QStringLiteral("event_fetch_dialog.png"),
        [](QDialog* fetch) { fetch->findChild<QPushButton*>(QStringLiteral("bbnStart"))->click(); });
    if (form.Controller().StepCounter().State() != TMainController::stMarkEmpty) {
        std::cout << "FAILED the demo fetch did not reach step 3" << std::endl;
        return false;
    }
    TRackScanner& scanner = form.Controller().RackScanner();
    for (int p : {9, 18})
        scanner.SquareClicked(p);
    ok &= Save(form, folder, QStringLiteral("main_rack_step3.png"));
    next->click();
    auto* simulate = form.findChild<QPushButton*>(QStringLiteral("btnFake"));
    for (int i = 0; i < 11; ++i)
        simulate->click();
    ok &= Save(form, folder, QStringLiteral("main_rack_step4.png"));
    for (int i = 0; i < 200 && !globals.ScanningDone; ++i)
        simulate->click();
    next->click();
    if (form.Controller().StepCounter().State() != TMainController::stComplete) {
        std::cout << "FAILED the demo did not reach step 5" << std::endl;
        return false;
    }
    // Scrolled so far that the formulas begin near the cow column.
    auto* grid = form.findChild<QTableView*>(QStringLiteral("dbgData"));
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        if (grid->model()->headerData(c, Qt::Horizontal).toString() == QStringLiteral("Info")) {
            grid->scrollTo(grid->model()->index(0, c));
            grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->value() - 2);
        }
    }
    ok &= Save(form, folder, QStringLiteral("main_grid_step5_info.png"));
    grid->horizontalScrollBar()->setValue(0);
    ShowZunDialogs(globals, form, folder, ok);
    form.hide();
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    const auto screens = UseOffscreenScreens();
    QApplication app(argc, argv);
    TQtTranslations translations;
    translations.Install();
    if (argc != 2) {
        std::cerr << "usage: dravik-screenshots OUTPUT_FOLDER" << std::endl;
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    // A world of its own, so that no real settings are touched; the windows' own messages and the
    // news go to the silent user port.
    QTemporaryDir world;
    qputenv("DRAVIK_COMMON_APPDATA", world.path().toLocal8Bit());
    qputenv("DRAVIK_KEY_FILE", (world.path() + QStringLiteral("/key")).toLocal8Bit());
    QDir().mkpath(world.path() + QStringLiteral("/Zun/Dravik"));
    TClock::SetFixed(QDate(2026, 12, 14));

    bool ok = true;
    {
        TGlobals globals;
        globals.Create();
        ok &= SaveDemoWalk(out, world.path());
    }
    {
        TGlobals globals;
        globals.Create();
        globals.ForNr = 7;
        globals.BesNr = 12345;
        globals.ScanOrder = 1;
        globals.TestDate = QDate(2026, 12, 13);
        globals.Save(true);
        WriteSmallList();
        TMainForm form(globals, false);
        ok &= Save(form, out, QStringLiteral("main_resumed.png"));
        form.findChild<QToolButton*>(QStringLiteral("sbnHighlightEditColumns"))->setChecked(true);
        ok &= Save(form, out, QStringLiteral("main_grid_highlighted.png"));
        ok &= SavePickList(form, out, QStringLiteral("main_grid_pick_list.png"));
        {
            TFindDlg find(form.Controller().TestMilking().cdsData, TMainController::ListFindSettings(), &form);
            ok &= Save(find, out, QStringLiteral("find_dialog.png"));
            find.reject();
        }
        {
            TSortDlg sort(form.Controller().TestMilking().cdsData, TMainController::ListSortChoices(),
                          TMainController::ListSortIndexNames(), &form);
            ok &= Save(sort, out, QStringLiteral("sort_dialog.png"));
            sort.reject();
        }

        TfrmCalPop calendar(form.findChild<TDateEdit*>(QStringLiteral("daeTestDate")));
        ok &= Save(calendar, out, QStringLiteral("calendar.png"));
        form.hide();
        ok &= SaveSmallScreen(globals, out);
    }
    {
        TErrorForm news;
        TTextWindowContent content;
        content.caption = QStringLiteral("Information");
        content.lines = StartNewsLines(QStringLiteral("Dravik"));
        content.fontFamily = QStringLiteral("MS Sans Serif");
        content.fontPointSize = 8;
        news.SetContent(content);
        ok &= Save(news, out, QStringLiteral("text_window.png"));
    }
    ok &= SaveCommunicationDialogs(out);
    ok &= SaveEventDataImportDialogs(out);
    ok &= SaveInstallationCheck(out);
    ok &= SaveSwedishDialogs(out, world.path() + QStringLiteral("/Zun/Dravik"));
    return ok ? 0 : 1;
}
