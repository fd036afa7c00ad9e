#pragma once

#include "foundation/user_port.h"
#include "workflow/komm_inst_view.h"

#include <QChar>
#include <QList>
#include <QString>

class TGlobals;

// The widget-free counterpart of the communication settings dialog "Kommunikation": the
// management system the farm uses and how it is reached (page "Managementsystem"), and the direct
// communication with the data service and the test-milking web API (page "Direktkommunikation").
// The management-system sections are read and written directly in the settings file; the service
// settings and the credentials go through the settings object.
//
// While the dialog is open it keeps, for each management system of the list, the values read from
// its section when the list was built. The input file, the show-execution choice and the herd
// filter follow the user's edits there; a changed program path, parameters or output file of one
// system are replaced by the values read when the user selects another system and comes back.
class TKommInst
{
public:
    enum class TCharCase { Normal, Lower, Upper };

    TKommInst(TGlobals& globals, TKommInstView& view);

    // When the window is made: the fixed lists, the management-system list with its cache, the
    // second page from the settings object (with the credentials).
    void Open();
    // When the window is shown: the stored choice and the selected system's section.
    void Activate();

    // The user's actions.
    void ManSysChanged();
    // Refills the system-number list for the selected management system (also when it drops down).
    void SystemNumbers();
    void MethodChanged();
    void ShowExecutionClicked();
    void InFileChanged();
    void ExtendedFunctionality();

    // Validation of a page: before it is left, and at OK. A failure has told the user and focused
    // the field; the page (or the dialog) stays.
    bool ValidatePage(TKommPage page);
    // OK: validates the active page, then stores everything. False keeps the dialog open.
    bool Ok(TKommPage activePage);
    // "Standardinställning" on the active page, after the user's yes.
    void Default(TKommPage activePage);
    // "Kontrollera installationen": the check of the installation over the stored settings (what
    // `dravik-tool doctor` prints), its lines shown in the list window.
    void CheckInstallation();

    bool HerdFilter() const { return m_herdFilter; }

    // Key filter of the function-number fields: digits and control characters pass; any other
    // character is refused with a beep.
    static bool AcceptFunctionChar(QChar c);
    // A function number as stored: the field's text trimmed, digits only. False for anything else
    // (pasted text is not filtered), which the page's validation refuses.
    static bool FunctionNumber(const QString& text, int* number);

    // The edits' length limits (0: none) and letter case.
    static int MaxLength(TKommControl control);
    static TCharCase CharCase(TKommControl control);
    static QString ApplyCharCase(TKommControl control, const QString& text);

    // The system numbers a management system (its item in the list) offers.
    static int SystemNumberCount(int manSysItem);

private:
    // A management system's values as read when the list was built.
    struct TSystemEntry
    {
        int method = 0;
        QString path;
        QString params;
        bool showExecution = true;
        QString inFile;
        QString outFile;
        bool filterOnHerdId = false;
    };

    void BuildList();
    void Select(TKommControl control, int index, int count);
    void SetText(TKommControl control, const QString& text);
    TSystemEntry* SelectedEntry();
    bool ParamsAccepted();
    bool CheckField(TKommControl control, const QString& message, bool folderTest);
    bool CheckFunctionField(TKommControl control);
    bool FolderExists(TKommControl control);
    bool Fail(TKommControl control, const QString& message, TMsgDlgType kind);
    void StoreManSysChoice();
    void StoreServiceSettings();

    TGlobals& m_globals;
    TKommInstView& m_view;
    QList<TSystemEntry> m_cache; // entry i belongs to list item i + 1
    int m_systemNoCount = 0;
    bool m_herdFilter = false;
};
