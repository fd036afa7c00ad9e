#pragma once

// The offscreen platform's screens for the widget tests and the screenshots: a large desktop
// screen first (where windows open), then the small screens a farm PC may have, side by side to
// its right. Qt reads them from a configuration file named on the platform.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryFile>

#include <memory>

// Names of the small screens, as QScreen::name() gives them.
inline constexpr const char* kScreen800x600 = "800x600";
inline constexpr const char* kScreen1024x600 = "1024x600";
inline constexpr const char* kScreen1366x768Scaled = "1366x768 125 %";

// When the offscreen platform is to be used (QT_QPA_PLATFORM empty or "offscreen"), writes the
// screens' configuration and names it in QT_QPA_PLATFORM. Call before the application object is
// made; keep the returned file until the program ends.
inline std::unique_ptr<QTemporaryFile> UseOffscreenScreens()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && platform != "offscreen")
        return nullptr;
    auto file = std::make_unique<QTemporaryFile>();
    if (!file->open())
        return nullptr;
    file->write(R"({"screens": [
  {"name": "1920x1080", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96},
  {"name": "800x600", "x": 1920, "y": 0, "width": 800, "height": 600, "logicalDpi": 96},
  {"name": "1024x600", "x": 2720, "y": 0, "width": 1024, "height": 600, "logicalDpi": 96},
  {"name": "1366x768 125 %", "x": 3744, "y": 0, "width": 1366, "height": 768, "logicalDpi": 120}
]}
)");
    file->close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(file->fileName()));
    return file;
}
