#pragma once

#include <QString>
#include <QTranslator>

#include <memory>

// The toolkit's own texts in Swedish: the buttons of standard message boxes, the file, print, page
// setup and preview dialogs, and the edit boxes' context menus. Qt's Swedish translation file
// (Debian's qt6-translations-l10n) is loaded from the toolkit's translations folder, so that an
// installed program finds it where the toolkit is installed; the program's own table fills in
// what that file lacks (it is far from complete) and is looked up first.
class TQtTranslations
{
public:
    TQtTranslations();
    ~TQtTranslations();

    // Installs both on the application. False when Qt's Swedish file was not found (the table
    // is installed all the same).
    bool Install();
    // Takes both off the application again.
    void Remove();

    // Where the toolkit keeps its translation files.
    static QString Folder();

private:
    std::unique_ptr<QTranslator> m_qt;
    std::unique_ptr<QTranslator> m_own;
    bool m_installed = false;
};
