/*
 * Gives Qt's built-in dialogs Swedish wording through two translators: a table compiled into the
 * program, and Qt's own translation file when one can be loaded. The table is turned into a hash
 * when the object is made, but nothing changes on the application until Install(). A null result
 * from the table sends the lookup on to the file. Install() and Remove() share one flag, so that
 * either can be called repeatedly, and the destructor ends with Remove().
 */
#include "gui/qt_translations.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>

namespace {

struct TQtText
{
    // The context is part of the lookup, so a text needs a row for each toolkit class that shows
    // it: "Delete" stands under QFileDialog, QLineEdit and QWidgetTextControl, and a row for one
    // does not serve the others.
    const char* context;
    // Must equal the toolkit's text byte for byte, with ampersand, case, line breaks and blanks:
    // "Open" and "&Open" of QFileDialog are two entries, and "Show " keeps its last blank. A
    // source that differs by one character is not found, and no error tells of it.
    const char* source;
    // UTF-8. A %1 has to be kept, since the toolkit puts its value in after the lookup. The
    // ampersand marks the shortcut letter and may move: the QLineEdit rows mark Å, G, U, K and I,
    // all different, so a changed row should not take a letter its menu already uses.
    const char* swedish;
};

// The toolkit's texts a farmer meets in this program, by the toolkit's context and source text.
constexpr TQtText kQtTexts[] = {
    // Standard buttons (message boxes, button boxes), of the plain and the GNOME desktop theme.
    {"QPlatformTheme", "OK", "OK"},
    {"QPlatformTheme", "Save", "Spara"},
    {"QPlatformTheme", "Save All", "Spara alla"},
    {"QPlatformTheme", "Open", "Öppna"},
    {"QPlatformTheme", "&Yes", "&Ja"},
    {"QPlatformTheme", "Yes to &All", "Ja till &alla"},
    {"QPlatformTheme", "&No", "&Nej"},
    {"QPlatformTheme", "N&o to All", "N&ej till alla"},
    {"QPlatformTheme", "Abort", "Avbryt"},
    {"QPlatformTheme", "Retry", "Försök igen"},
    {"QPlatformTheme", "Ignore", "Ignorera"},
    {"QPlatformTheme", "Close", "Stäng"},
    {"QPlatformTheme", "Cancel", "Avbryt"},
    {"QPlatformTheme", "Discard", "Förkasta"},
    {"QPlatformTheme", "Help", "Hjälp"},
    {"QPlatformTheme", "Apply", "Verkställ"},
    {"QPlatformTheme", "Reset", "Återställ"},
    {"QPlatformTheme", "Restore Defaults", "Återställ standardvärden"},
    {"QPlatformTheme", "Don't Save", "Spara inte"},
    {"QGnomeTheme", "&OK", "&OK"},
    {"QGnomeTheme", "&Save", "&Spara"},
    {"QGnomeTheme", "&Cancel", "&Avbryt"},
    {"QGnomeTheme", "&Close", "&Stäng"},
    {"QGnomeTheme", "Close without Saving", "Stäng utan att spara"},
    {"QMessageBox", "Show Details...", "Visa detaljer..."},
    {"QMessageBox", "Hide Details...", "Dölj detaljer..."},
    // The file dialog.
    {"QFileDialog", "Open", "Öppna"},
    {"QFileDialog", "Save As", "Spara som"},
    {"QFileDialog", "&Open", "&Öppna"},
    {"QFileDialog", "&Save", "&Spara"},
    {"QFileDialog", "Look in:", "Leta i:"},
    {"QFileDialog", "File &name:", "Fil&namn:"},
    {"QFileDialog", "Files of type:", "Filer av typen:"},
    {"QFileDialog", "All Files (*)", "Alla filer (*)"},
    {"QFileDialog", "Back", "Bakåt"},
    {"QFileDialog", "Forward", "Framåt"},
    {"QFileDialog", "Parent Directory", "Överordnad mapp"},
    {"QFileDialog", "Go back", "Gå bakåt"},
    {"QFileDialog", "Go forward", "Gå framåt"},
    {"QFileDialog", "Go to the parent directory", "Gå till överordnad mapp"},
    {"QFileDialog", "Create New Folder", "Skapa ny mapp"},
    {"QFileDialog", "Create a New Folder", "Skapa en ny mapp"},
    {"QFileDialog", "List View", "Lista"},
    {"QFileDialog", "Detail View", "Detaljer"},
    {"QFileDialog", "Change to list view mode", "Visa som lista"},
    {"QFileDialog", "Change to detail view mode", "Visa med detaljer"},
    {"QFileDialog", "Sidebar", "Sidopanel"},
    {"QFileDialog", "List of places and bookmarks", "Platser och bokmärken"},
    {"QFileDialog", "Files", "Filer"},
    {"QFileDialog", "&Rename", "&Byt namn"},
    {"QFileDialog", "&Delete", "&Ta bort"},
    {"QFileDialog", "Show &hidden files", "Visa &dolda filer"},
    {"QFileDialog", "&New Folder", "&Ny mapp"},
    {"QFileDialog", "New Folder", "Ny mapp"},
    {"QFileDialog", "Show ", "Visa "},
    {"QFileDialog", "Recent Places", "Senaste platser"},
    {"QFileDialog", "My Computer", "Den här datorn"},
    {"QFileDialog", "Directory:", "Mapp:"},
    {"QFileDialog", "Directories", "Mappar"},
    {"QFileDialog", "%1 already exists.\nDo you want to replace it?", "%1 finns redan.\nVill du ersätta den?"},
    {"QFileDialog", "%1\nFile not found.\nPlease verify the correct file name was given.",
     "%1\nFilen finns inte.\nKontrollera filnamnet."},
    {"QFileDialog", "%1\nDirectory not found.\nPlease verify the correct directory name was given.",
     "%1\nMappen finns inte.\nKontrollera mappens namn."},
    {"QFileDialog", "Are you sure you want to delete '%1'?", "Vill du verkligen ta bort '%1'?"},
    {"QFileDialog", "'%1' is write protected.\nDo you want to delete it anyway?",
     "'%1' är skrivskyddad.\nVill du ta bort den ändå?"},
    {"QFileDialog", "Could not delete directory.", "Mappen kunde inte tas bort."},
    {"QFileDialog", "Delete", "Ta bort"},
    {"QFileSystemModel", "Name", "Namn"},
    {"QFileSystemModel", "Size", "Storlek"},
    {"QFileSystemModel", "Type", "Typ"},
    {"QFileSystemModel", "Date Modified", "Ändringsdatum"},
    {"QFileSystemModel", "Computer", "Dator"},
    {"QFileSystemModel", "My Computer", "Den här datorn"},
    {"QAbstractFileIconProvider", "Drive", "Enhet"},
    {"QAbstractFileIconProvider", "Folder", "Mapp"},
    {"QAbstractFileIconProvider", "File", "Fil"},
    // The edit boxes' context menus.
    {"QLineEdit", "&Undo", "&Ångra"},
    {"QLineEdit", "&Redo", "&Gör om"},
    {"QLineEdit", "Cu&t", "Klipp &ut"},
    {"QLineEdit", "&Copy", "&Kopiera"},
    {"QLineEdit", "&Paste", "Klistra &in"},
    {"QLineEdit", "Delete", "Ta bort"},
    {"QLineEdit", "Select All", "Markera allt"},
    {"QWidgetTextControl", "&Undo", "&Ångra"},
    {"QWidgetTextControl", "&Redo", "&Gör om"},
    {"QWidgetTextControl", "Cu&t", "Klipp &ut"},
    {"QWidgetTextControl", "&Copy", "&Kopiera"},
    {"QWidgetTextControl", "Copy &Link Location", "Kopiera &länkadress"},
    {"QWidgetTextControl", "&Paste", "Klistra &in"},
    {"QWidgetTextControl", "Delete", "Ta bort"},
    {"QWidgetTextControl", "Select All", "Markera allt"},
    // The print dialog.
    {"QPrintDialog", "Print", "Skriv ut"},
    {"QPrintDialog", "&Print", "&Skriv ut"},
    {"QPrintDialog", "&Options >>", "&Alternativ >>"},
    {"QPrintDialog", "&Options <<", "&Alternativ <<"},
    {"QPrintDialog", "All Pages", "Alla sidor"},
    {"QPrintDialog", "Odd Pages", "Udda sidor"},
    {"QPrintDialog", "Even Pages", "Jämna sidor"},
    {"QPrintDialog", "Local file", "Lokal fil"},
    {"QPrintDialog", "Print to File (PDF)", "Skriv ut till fil (PDF)"},
    {"QPrintDialog", "Write PDF file", "Skriver en PDF-fil"},
    {"QPrintDialog", "Left to Right, Top to Bottom", "Vänster till höger, uppifrån och ned"},
    {"QPrintDialog", "Top to Bottom, Left to Right", "Uppifrån och ned, vänster till höger"},
    {"QPrintDialog", "Automatic", "Automatiskt"},
    {"QPrintDialog", "%1 already exists.\nDo you want to overwrite it?", "%1 finns redan.\nVill du skriva över den?"},
    {"QPrintDialog", "%1 is a directory.\nPlease choose a different file name.",
     "%1 är en mapp.\nVälj ett annat filnamn."},
    {"QPrintDialog", "File %1 is not writable.\nPlease choose a different file name.",
     "Filen %1 går inte att skriva.\nVälj ett annat filnamn."},
    {"QPrintDialog", "Invalid Pages Definition", "Felaktiga sidor"},
    {"QPrintDialog",
     "%1 does not follow the correct syntax. Please use ',' to separate ranges and pages, '-' to define ranges and "
     "make sure ranges do not intersect with each other.",
     "%1 är inte rätt skrivet. Skilj sidor och intervall åt med ',', ange ett intervall med '-' och låt inga "
     "intervall överlappa varandra."},
    {"QPrintWidget", "Printer", "Skrivare"},
    {"QPrintWidget", "&Name:", "&Namn:"},
    {"QPrintWidget", "P&roperties", "&Egenskaper"},
    {"QPrintWidget", "Location:", "Plats:"},
    {"QPrintWidget", "Preview", "Förhandsgranska"},
    {"QPrintWidget", "Type:", "Typ:"},
    {"QPrintWidget", "Output &file:", "Utdata&fil:"},
    {"QPrintSettingsOutput", "Copies", "Kopior"},
    {"QPrintSettingsOutput", "Print range", "Utskriftsintervall"},
    {"QPrintSettingsOutput", "Print all", "Skriv ut alla"},
    {"QPrintSettingsOutput", "Pages from", "Sidor från"},
    {"QPrintSettingsOutput", "to", "till"},
    {"QPrintSettingsOutput", "Pages", "Sidor"},
    {"QPrintSettingsOutput", "Current Page", "Aktuell sida"},
    {"QPrintSettingsOutput", "Selection", "Markering"},
    {"QPrintSettingsOutput", "Output Settings", "Utskrift"},
    {"QPrintSettingsOutput", "Copies:", "Kopior:"},
    {"QPrintSettingsOutput", "Collate", "Sortera"},
    {"QPrintSettingsOutput", "Reverse", "Omvänd ordning"},
    {"QPrintSettingsOutput", "Options", "Alternativ"},
    {"QPrintSettingsOutput", "Color Mode", "Färgläge"},
    {"QPrintSettingsOutput", "Color", "Färg"},
    {"QPrintSettingsOutput", "Grayscale", "Gråskala"},
    {"QPrintSettingsOutput", "Double Sided Printing", "Dubbelsidig utskrift"},
    {"QPrintSettingsOutput", "Off", "Av"},
    {"QPrintSettingsOutput", "Long side binding", "Bindning längs långsidan"},
    {"QPrintSettingsOutput", "Short side binding", "Bindning längs kortsidan"},
    {"QPrintSettingsOutput", "Page Set:", "Sidor:"},
    {"QPrintSettingsOutput",
     "Specify pages or ranges separated by commas. Ranges are specified by two numbers separated by a hyphen. E.g: "
     "3,5-7,9 prints pages 3, 5, 6, 7 and 9.",
     "Ange sidor eller intervall åtskilda med kommatecken. Ett intervall är två tal med bindestreck emellan, till "
     "exempel skriver 3,5-7,9 ut sidorna 3, 5, 6, 7 och 9."},
    // The preview and its page setup.
    {"QPrintPreviewDialog", "Print Preview", "Förhandsgranska"},
    {"QPrintPreviewDialog", "Next page", "Nästa sida"},
    {"QPrintPreviewDialog", "Previous page", "Föregående sida"},
    {"QPrintPreviewDialog", "First page", "Första sidan"},
    {"QPrintPreviewDialog", "Last page", "Sista sidan"},
    {"QPrintPreviewDialog", "Fit width", "Anpassa till bredden"},
    {"QPrintPreviewDialog", "Fit page", "Anpassa till sidan"},
    {"QPrintPreviewDialog", "Zoom in", "Zooma in"},
    {"QPrintPreviewDialog", "Zoom out", "Zooma ut"},
    {"QPrintPreviewDialog", "Portrait", "Stående"},
    {"QPrintPreviewDialog", "Landscape", "Liggande"},
    {"QPrintPreviewDialog", "Show single page", "Visa en sida"},
    {"QPrintPreviewDialog", "Show facing pages", "Visa uppslag"},
    {"QPrintPreviewDialog", "Show overview of all pages", "Visa alla sidor"},
    {"QPrintPreviewDialog", "Print", "Skriv ut"},
    {"QPrintPreviewDialog", "Page setup", "Utskriftsformat"},
    {"QPrintPreviewDialog", "Page Setup", "Utskriftsformat"},
    {"QPrintPreviewDialog", "Export to PDF", "Exportera till PDF"},
    {"QPageSetupWidget", "Paper", "Papper"},
    {"QPageSetupWidget", "Page size:", "Pappersstorlek:"},
    {"QPageSetupWidget", "Width:", "Bredd:"},
    {"QPageSetupWidget", "Height:", "Höjd:"},
    {"QPageSetupWidget", "Paper source:", "Papperskälla:"},
    {"QPageSetupWidget", "Orientation", "Orientering"},
    {"QPageSetupWidget", "Portrait", "Stående"},
    {"QPageSetupWidget", "Landscape", "Liggande"},
    {"QPageSetupWidget", "Reverse landscape", "Omvänt liggande"},
    {"QPageSetupWidget", "Reverse portrait", "Omvänt stående"},
    {"QPageSetupWidget", "Margins", "Marginaler"},
    {"QPageSetupWidget", "top margin", "övre marginal"},
    {"QPageSetupWidget", "left margin", "vänster marginal"},
    {"QPageSetupWidget", "right margin", "höger marginal"},
    {"QPageSetupWidget", "bottom margin", "nedre marginal"},
    {"QPageSetupWidget", "Page Layout", "Sidlayout"},
    {"QPageSetupWidget", "Page order:", "Sidordning:"},
    {"QPageSetupWidget", "Pages per sheet:", "Sidor per ark:"},
    {"QPageSetupWidget", "Custom", "Anpassad"},
    {"QPageSetupWidget", "Millimeters (mm)", "Millimeter (mm)"},
    {"QPageSetupWidget", "Inches (in)", "Tum (in)"},
    {"QPageSetupWidget", "Points (pt)", "Punkter (pt)"},
};

// The table above as a translator; texts it does not hold go on to the translators installed
// before it.
class TOwnTexts final : public QTranslator
{
public:
    TOwnTexts()
    {
        // insert() replaces the value of a key that is already there, so if a context and source
        // pair stood twice in the table, the lower row would win without a warning.
        for (const TQtText& text : kQtTexts)
            m_texts.insert(Key(text.context, text.source), QString::fromUtf8(text.swedish));
    }

    // Ignores the disambiguation and the count, so a context and source pair has one Swedish text
    // however it is used; plural forms cannot be expressed in this table.
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        // QByteArray makes an empty array of a null pointer, so without this test a null context
        // would be looked up as an empty one.
        if (!context || !source)
            return {};
        // On a miss value() gives a null QString, which is how a translator tells Qt that it has
        // no text and the next one is to be asked. An empty but non-null string would end the
        // search and show a blank label.
        return m_texts.value(Key(context, source));
    }

    // The base class looks at loaded file data and would report true here, as this translator
    // loads no file. installTranslator() would then return false and send no LanguageChange event,
    // so windows already open would not learn of the new texts.
    bool isEmpty() const override { return false; }

private:
    // Serves both the filling and the lookup, so the two cannot come to build their keys
    // differently.
    static QByteArray Key(const char* context, const char* source)
    {
        // The separator byte keeps the border between the parts. Without it context "AB" with
        // source "C" and context "A" with source "BC" would both give "ABC" and share one entry.
        return QByteArray(context) + '\x04' + QByteArray(source);
    }

    QHash<QByteArray, QString> m_texts;
};

} // namespace

TQtTranslations::TQtTranslations()
    : m_qt(std::make_unique<QTranslator>())
    , m_own(std::make_unique<TOwnTexts>())
{}

TQtTranslations::~TQtTranslations()
{
    // Runs before the unique_ptr members delete the translators, so the application stops using
    // both while they are still whole objects.
    Remove();
}

QString TQtTranslations::Folder()
{
    // Asks the Qt library in use instead of fixing a path at build time. The folder is not checked
    // here; if it is missing, load() in Install() fails.
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

bool TQtTranslations::Install()
{
    // Takes m_qt off before load(), which discards what the translator held, and keeps a repeated
    // call from registering the same translators twice.
    Remove();
    // A fixed locale, so the texts are Swedish whatever language the desktop uses. From it load()
    // forms file names such as qtbase_sv_SE.qm and then the shorter qtbase_sv.qm; the second
    // load() runs only when the first finds none.
    const QLocale swedish(QLocale::Swedish, QLocale::Sweden);
    // Qt 6 ships its base texts as "qtbase"; Debian's Swedish file is the older, whole "qt".
    const bool found = m_qt->load(swedish, QStringLiteral("qtbase"), QStringLiteral("_"), Folder())
        || m_qt->load(swedish, QStringLiteral("qt"), QStringLiteral("_"), Folder());
    if (found)
        QCoreApplication::installTranslator(m_qt.get());
    // Has to come after m_qt, because Qt asks the translator installed last first. "Cancel" in
    // QPlatformTheme then gives "Avbryt" from the table even if the file words it otherwise.
    QCoreApplication::installTranslator(m_own.get());
    // Set even when no file was found, since the table is on the application by now and Remove()
    // would otherwise leave it there.
    m_installed = true;
    return found;
}

void TQtTranslations::Remove()
{
    // Before the first Install(), or after an earlier Remove(), there is nothing to take off;
    // Install() relies on this, as it calls here first.
    if (!m_installed)
        return;
    QCoreApplication::removeTranslator(m_own.get());
    // Without a file m_qt was not installed; removeTranslator() then finds nothing and returns
    // false, so that case needs no flag of its own.
    QCoreApplication::removeTranslator(m_qt.get());
    m_installed = false;
}
