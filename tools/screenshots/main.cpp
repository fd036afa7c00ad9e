// Renders the program's windows to PNG files for review (offscreen platform, QWidget::grab).
// Usage: dravik-screenshots OUTPUT_FOLDER
#include "app/globals.h"
#include "app/windows/main_form.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <iostream>

namespace {

bool Save(QWidget& widget, const QString& folder, const QString& name)
{
    widget.show();
    QApplication::processEvents();
    const QString path = folder + QLatin1Char('/') + name;
    const bool ok = widget.grab().save(path);
    std::cout << (ok ? "wrote " : "FAILED ") << path.toStdString() << std::endl;
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::cerr << "usage: dravik-screenshots OUTPUT_FOLDER" << std::endl;
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    // A world of its own, so that no real settings are touched.
    QTemporaryDir world;
    qputenv("DRAVIK_COMMON_APPDATA", world.path().toLocal8Bit());
    QDir().mkpath(world.path() + QStringLiteral("/Zun/Dravik"));

    bool ok = true;
    {
        TMainForm form;
        form.setWindowTitle(TMainForm::CaptionText(false));
        form.SetInstruction(QStringLiteral("Ange grundläggande uppgifter"));
        ok &= Save(form, out, QStringLiteral("main_fresh.png"));
        form.ShowWorkPanel(TMainForm::TWorkPanel::Scan);
        ok &= Save(form, out, QStringLiteral("main_rack.png"));
        form.ShowWorkPanel(TMainForm::TWorkPanel::Grid);
        ok &= Save(form, out, QStringLiteral("main_grid.png"));
    }
    return ok ? 0 : 1;
}
