#pragma once

#include <QString>
#include <QStringList>

// The controls of the communication settings dialog "Kommunikation" that its logic (TKommInst)
// reads and sets. A control that has a label is shown, hidden, enabled and disabled together with it.
enum class TKommControl {
    // Page "Managementsystem".
    ManSys,
    SystemNo,
    Method,
    AppPath,
    ShowExecution,
    AppParams,
    OutFile,
    InFile,
    ExtendedFunctionality,
    // Page "Direktkommunikation".
    UrlDorvoservice,
    FetchFunction,
    FetchMethod,
    SendFunction,
    SendMethod,
    BaseUriTestMilking,
    UserId,
    Password,
};

// The dialog's pages, in their order.
enum class TKommPage { ManSys = 0, WebService = 1 };

// What the dialog's logic needs of its window. TKommInstDlg implements it.
class TKommInstView
{
public:
    virtual ~TKommInstView() = default;

    // Edits.
    virtual QString Text(TKommControl control) const = 0;
    virtual void SetText(TKommControl control, const QString& text) = 0;
    // The check box.
    virtual bool Checked(TKommControl control) const = 0;
    virtual void SetChecked(TKommControl control, bool checked) = 0;
    // Drop-down lists. -1 is no item selected; the logic only selects items the list holds.
    virtual void SetItems(TKommControl control, const QStringList& items) = 0;
    virtual int ItemIndex(TKommControl control) const = 0;
    virtual void SetItemIndex(TKommControl control, int index) = 0;

    virtual void SetShown(TKommControl control, bool shown) = 0;
    virtual void SetEnabled(TKommControl control, bool enabled) = 0;
    virtual bool IsEnabled(TKommControl control) const = 0;
    // Gives the control the focus and selects its whole text.
    virtual void FocusAndSelect(TKommControl control) = 0;

    // "Utökad funktionalitet": the herd filter in its check box; true, with the box's state in
    // *filter, when the user pressed OK.
    virtual bool EditHerdFilter(bool* filter) = 0;
};
