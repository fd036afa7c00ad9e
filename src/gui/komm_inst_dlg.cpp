/*
 * Shows the communication settings on two tabs and leaves the rules about them to m_logic. The
 * page builders enter each field in m_controls and its label in m_labels, both under a
 * TKommControl. m_logic then reads and changes the fields by that key through the view methods in
 * the last part, without knowing the widgets. User actions go the other way, through the connected
 * signals. The constructor builds both pages before m_logic.Open, the first showing calls
 * Activate, and a page is checked before the user can leave it for the other tab.
 */
#include "gui/komm_inst_dlg.h"

#include "gui/dialog_buttons.h"
#include "gui/ext_func_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QValidator>

#include <algorithm>
#include <functional>

namespace {

// A drop-down list that tells its owner before it drops down.
class TDropDownComboBox final : public QComboBox
{
public:
    using QComboBox::QComboBox;
    // May stay empty, in which case the box behaves as a plain QComboBox.
    std::function<void()> dropping;
    void showPopup() override
    {
        // Runs before the list is opened, so the owner can still change the items and the user
        // sees the new ones.
        if (dropping)
            dropping();
        QComboBox::showPopup();
    }
};

// Keeps an edit's text in the letter case of its control, typed or pasted.
class TCharCaseValidator final : public QValidator
{
public:
    TCharCaseValidator(TKommControl control, QObject* parent)
        : QValidator(parent)
        , m_control(control)
    {}
    // QLineEdit takes over the changed input, so the text is corrected in place instead of being
    // refused. The result is Acceptable for every text, which means this validator never blocks a
    // key.
    State validate(QString& input, int&) const override
    {
        input = TKommInst::ApplyCharCase(m_control, input);
        return Acceptable;
    }

private:
    TKommControl m_control;
};

} // namespace

// m_logic receives the dialog as its view before any widget exists. It can use the view only once
// the pages are built, which is why Open is the last call here.
TKommInstDlg::TKommInstDlg(TGlobals& globals, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_logic(globals, *this)
{
    setObjectName(QStringLiteral("KommInstDlg"));
    setWindowTitle(QStringLiteral("Kommunikation"));
    AddHelpKey(this, QStringLiteral("dialog-kommunikation.html"));
    setFixedSize(401, 425);

    pctPages = new QTabWidget(this);
    pctPages->setObjectName(QStringLiteral("pctPages"));
    pctPages->setGeometry(8, 8, 385, 374);
    auto* ttsManSys = new QWidget;
    ttsManSys->setObjectName(QStringLiteral("ttsManSys"));
    auto* ttsWebService = new QWidget;
    ttsWebService->setObjectName(QStringLiteral("ttsWebService"));
    // The order of the tabs must follow the values of TKommPage, because SelectPage and ActivePage
    // cast directly between the two.
    pctPages->addTab(ttsManSys, QStringLiteral("Managementsystem"));
    pctPages->addTab(ttsWebService, QStringLiteral("Direktkommunikation"));
    BuildManSysPage(ttsManSys);
    BuildWebServicePage(ttsWebService);

    auto* bbnDefault = new QPushButton(QStringLiteral("Standardinställning"), this);
    bbnDefault->setObjectName(QStringLiteral("bbnDefault"));
    bbnDefault->setGeometry(8, 392, 130, 25);
    // Without autoDefault, Enter on this focused button goes on to the dialog and clicks OK. The
    // same holds for the other buttons where it is turned off.
    bbnDefault->setAutoDefault(false);
    auto* bbnOk = new QPushButton(QStringLiteral("OK"), this);
    bbnOk->setObjectName(QStringLiteral("bbnOk"));
    bbnOk->setGeometry(232, 392, 75, 25);
    bbnOk->setDefault(true);
    auto* bbnCancel = new QPushButton(QStringLiteral("Avbryt"), this);
    bbnCancel->setObjectName(QStringLiteral("bbnCancel"));
    bbnCancel->setGeometry(318, 392, 75, 25);
    bbnCancel->setAutoDefault(false);

    // Connected only after the tabs are added, since adding the first one already emits
    // currentChanged and would start a page check on a dialog that is not ready.
    connect(pctPages, &QTabWidget::currentChanged, this, &TKommInstDlg::PageChanged);
    connect(bbnOk, &QPushButton::clicked, this, &TKommInstDlg::OkClicked);
    connect(bbnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Passes the active page along, so m_logic knows which page the button was pressed on.
    connect(bbnDefault, &QPushButton::clicked, this, [this] { m_logic.Default(ActivePage()); });

    m_logic.Open();
}

void TKommInstDlg::BuildManSysPage(QWidget* page)
{
    const int w = 361;
    AddLabel(page, TKommControl::ManSys, QStringLiteral("&Managementsystem (aktivt):"), QRect(8, 8, w, 15));
    QComboBox* cboManSys = AddCombo(page, TKommControl::ManSys, "cboManSys", QRect(8, 23, w, 22));
    AddLabel(page, TKommControl::SystemNo, QStringLiteral("System nr:"), QRect(8, 51, 80, 15));
    // The cast holds because AddCombo creates a TDropDownComboBox for every box. qobject_cast
    // cannot be used for that class, as it has no Q_OBJECT macro.
    auto* cboSystemNo = static_cast<TDropDownComboBox*>(
        AddCombo(page, TKommControl::SystemNo, "cboSystemNo", QRect(8, 66, 80, 22)));
    AddLabel(page, TKommControl::Method, QStringLiteral("M&etod:"), QRect(100, 51, 269, 15));
    QComboBox* cboMethod = AddCombo(page, TKommControl::Method, "cboMethod", QRect(100, 66, 269, 22));
    AddLabel(page, TKommControl::AppPath, QStringLiteral("&Programsökväg:"), QRect(8, 94, w, 15));
    AddEdit(page, TKommControl::AppPath, "edtAppPath", QRect(8, 109, w, 22));

    auto* chbShowExecution = new QCheckBox(QStringLiteral("&Visa programkörning"), page);
    chbShowExecution->setObjectName(QStringLiteral("chbShowExecution"));
    chbShowExecution->setGeometry(8, 136, w, 20);
    // Entered by hand, because AddEdit and AddCombo do this only for the widgets they create.
    // Without the entry, Checked and SetChecked would not find the box.
    m_controls[static_cast<int>(TKommControl::ShowExecution)] = chbShowExecution;

    AddLabel(page, TKommControl::AppParams, QStringLiteral("P&arametrar:"), QRect(8, 161, w, 15));
    AddEdit(page, TKommControl::AppParams, "edtAppParams", QRect(8, 176, w, 22));
    QLabel* outLabel = AddLabel(page, TKommControl::OutFile,
                                QStringLiteral("&Utdatafil (indata i management system och eventuella parameterar):"),
                                QRect(8, 203, w, 28));
    // The caption is too long for one line, so this label is 28 pixels high instead of 15 and its
    // field starts further down.
    outLabel->setWordWrap(true);
    AddEdit(page, TKommControl::OutFile, "edtOutFile", QRect(8, 232, w, 22));
    QLabel* inLabel = AddLabel(page, TKommControl::InFile,
                               QStringLiteral("&Indatafil (utdata i management system och eventuella parametrar):"),
                               QRect(8, 259, w, 28));
    inLabel->setWordWrap(true);
    QLineEdit* edtInFile = AddEdit(page, TKommControl::InFile, "edtInFile", QRect(8, 288, w, 22));

    auto* btnExtendedFunctionality = new QPushButton(QStringLiteral("Utökad funktionalitet..."), page);
    btnExtendedFunctionality->setObjectName(QStringLiteral("btnExtendedFunctionality"));
    btnExtendedFunctionality->setGeometry(8, 318, 160, 25);
    btnExtendedFunctionality->setAutoDefault(false);
    m_controls[static_cast<int>(TKommControl::ExtendedFunctionality)] = btnExtendedFunctionality;

    // The user's actions only: the logic's own settings of the controls are not actions.
    connect(cboManSys, &QComboBox::activated, this, [this] { m_logic.ManSysChanged(); });
    // The system numbers are asked for each time the list is about to open, not when the page is
    // built.
    cboSystemNo->dropping = [this] { m_logic.SystemNumbers(); };
    connect(cboMethod, &QComboBox::activated, this, [this] { m_logic.MethodChanged(); });
    connect(chbShowExecution, &QCheckBox::clicked, this, [this] { m_logic.ShowExecutionClicked(); });
    // textEdited comes only from the user's typing, so SetText can fill the field without setting
    // off InFileChanged.
    connect(edtInFile, &QLineEdit::textEdited, this, [this] { m_logic.InFileChanged(); });
    connect(btnExtendedFunctionality, &QPushButton::clicked, this, [this] { m_logic.ExtendedFunctionality(); });

    // The check of the whole installation, shown whichever management system is chosen.
    auto* btnCheckInstallation = new QPushButton(QStringLiteral("Kontrollera installationen"), page);
    // This button is not entered in m_controls, so SetShown and SetEnabled cannot reach it and
    // m_logic cannot hide it.
    btnCheckInstallation->setObjectName(QStringLiteral("btnCheckInstallation"));
    btnCheckInstallation->setGeometry(200, 318, 169, 25);
    btnCheckInstallation->setAutoDefault(false);
    connect(btnCheckInstallation, &QPushButton::clicked, this, [this] { m_logic.CheckInstallation(); });
}

void TKommInstDlg::BuildWebServicePage(QWidget* page)
{
    auto* gbxDorvoService = new QGroupBox(QStringLiteral("Dorvoservice"), page);
    gbxDorvoService->setObjectName(QStringLiteral("gbxDorvoService"));
    gbxDorvoService->setGeometry(8, 8, 361, 158);
    AddLabel(gbxDorvoService, TKommControl::UrlDorvoservice, QStringLiteral("&Adress (URL):"), QRect(10, 20, 341, 15));
    AddEdit(gbxDorvoService, TKommControl::UrlDorvoservice, "edtUrlDorvoservice", QRect(10, 35, 341, 22));
    AddLabel(gbxDorvoService, TKommControl::FetchFunction, QStringLiteral("&Hämtningsfunktion:"),
             QRect(10, 64, 120, 15));
    AddEdit(gbxDorvoService, TKommControl::FetchFunction, "edtFetchFunction", QRect(10, 79, 80, 22));
    AddLabel(gbxDorvoService, TKommControl::FetchMethod, QStringLiteral("H&ämtningsmetod:"), QRect(140, 64, 120, 15));
    AddCombo(gbxDorvoService, TKommControl::FetchMethod, "cboFetchMethod", QRect(140, 79, 100, 22));
    AddLabel(gbxDorvoService, TKommControl::SendFunction, QStringLiteral("&Sändningsfunktion:"),
             QRect(10, 108, 120, 15));
    AddEdit(gbxDorvoService, TKommControl::SendFunction, "edtSendFunction", QRect(10, 123, 80, 22));
    AddLabel(gbxDorvoService, TKommControl::SendMethod, QStringLiteral("Sä&ndningsmetod:"), QRect(140, 108, 120, 15));
    AddCombo(gbxDorvoService, TKommControl::SendMethod, "cboSendMethod", QRect(140, 123, 100, 22));

    auto* gbxTestMilking = new QGroupBox(QStringLiteral("TRVX"), page);
    gbxTestMilking->setObjectName(QStringLiteral("gbxTestMilking"));
    gbxTestMilking->setGeometry(8, 174, 361, 70);
    AddLabel(gbxTestMilking, TKommControl::BaseUriTestMilking, QStringLiteral("A&dress (URL):"),
             QRect(10, 20, 341, 15));
    AddEdit(gbxTestMilking, TKommControl::BaseUriTestMilking, "edtBaseUriTestMilking", QRect(10, 35, 341, 22));

    auto* gbxAuthenticate = new QGroupBox(QStringLiteral("Inloggning"), page);
    gbxAuthenticate->setObjectName(QStringLiteral("gbxAuthenticate"));
    gbxAuthenticate->setGeometry(8, 252, 361, 70);
    AddLabel(gbxAuthenticate, TKommControl::UserId, QStringLiteral("Användar&Identitet:"), QRect(10, 20, 150, 15));
    AddEdit(gbxAuthenticate, TKommControl::UserId, "edtUserId", QRect(10, 35, 150, 22));
    AddLabel(gbxAuthenticate, TKommControl::Password, QStringLiteral("&Lösenord:"), QRect(180, 20, 150, 15));
    QLineEdit* edtPassword = AddEdit(gbxAuthenticate, TKommControl::Password, "edtPassword", QRect(180, 35, 150, 22));
    // Changes only what is drawn; Text still returns the password as it was typed.
    edtPassword->setEchoMode(QLineEdit::Password);
    edtPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42")); // "*"

    // The filter compares against the entries in m_controls, so it is installed after both fields
    // have been added.
    for (TKommControl c : {TKommControl::FetchFunction, TKommControl::SendFunction})
        Edit(c)->installEventFilter(this);
}

QLabel* TKommInstDlg::AddLabel(QWidget* parent, TKommControl control, const QString& caption, const QRect& rect)
{
    auto* label = new QLabel(caption, parent);
    label->setGeometry(rect);
    // Kept so that AddEdit or AddCombo can tie the field to its label and SetShown and SetEnabled
    // can treat the two as one. The label must therefore be added before its field.
    m_labels[static_cast<int>(control)] = label;
    return label;
}

QLineEdit* TKommInstDlg::AddEdit(QWidget* parent, TKommControl control, const char* name, const QRect& rect)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(rect);
    const int maxLength = TKommInst::MaxLength(control);
    // A maximum of zero or less means no limit of its own, and the edit keeps the default of
    // QLineEdit.
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    // Only fields with a letter case of their own get a validator. The edit is its parent and
    // deletes it.
    if (TKommInst::CharCase(control) != TKommInst::TCharCase::Normal)
        edit->setValidator(new TCharCaseValidator(control, edit));
    m_controls[static_cast<int>(control)] = edit;
    // As buddy, the edit gets the focus when the user presses the shortcut letter in the label.
    if (QLabel* label = m_labels[static_cast<int>(control)])
        label->setBuddy(edit);
    return edit;
}

QComboBox* TKommInstDlg::AddCombo(QWidget* parent, TKommControl control, const char* name, const QRect& rect)
{
    auto* combo = new TDropDownComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->setGeometry(rect);
    // Stored as the base class, which is enough for Combo: the derived box adds no meta-object of
    // its own, so qobject_cast to QComboBox finds it.
    m_controls[static_cast<int>(control)] = combo;
    if (QLabel* label = m_labels[static_cast<int>(control)])
        label->setBuddy(combo);
    return combo;
}

QLineEdit* TKommInstDlg::Edit(TKommControl control) const
{
    // Gives null when the control is of another kind. The view methods rely on this to pass over a
    // control that the request does not fit.
    return qobject_cast<QLineEdit*>(Control(control));
}

QComboBox* TKommInstDlg::Combo(TKommControl control) const
{
    return qobject_cast<QComboBox*>(Control(control));
}

bool TKommInstDlg::Execute(TGlobals& globals, QWidget* parent, TKommPage page)
{
    TKommInstDlg dialog(globals, parent);
    // The page is chosen before exec, so it is already in place when the showing calls Activate.
    // The dialog lives only for this call, and true means that it was closed with OK.
    dialog.SelectPage(page);
    return dialog.exec() == QDialog::Accepted;
}

void TKommInstDlg::SelectPage(TKommPage page)
{
    // The flag keeps PageChanged from treating this switch as the user's and checking the page
    // that is left.
    m_switching = true;
    pctPages->setCurrentIndex(static_cast<int>(page));
    m_switching = false;
    // Read back from the tab widget instead of taken from the argument, because setCurrentIndex
    // ignores an index that has no tab.
    m_page = pctPages->currentIndex();
}

TKommPage TKommInstDlg::ActivePage() const
{
    // m_page names the last page that was properly entered. The tab widget can be ahead of it for
    // a moment, when the user has clicked a tab and PageChanged has not yet moved it back.
    return static_cast<TKommPage>(m_page);
}

void TKommInstDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Once per showing: the dialog also becomes active again after each of its own messages,
    // which must not throw away what the user has typed.
    if (m_activated)
        return;
    // Set before Activate, so that a show event during that call does not start it again.
    m_activated = true;
    m_logic.Activate();
}

bool TKommInstDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress
        && (watched == Control(TKommControl::FetchFunction) || watched == Control(TKommControl::SendFunction))) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        // Keys without text pass, and only the first character is tested. Returning true swallows
        // a refused key before the edit gets it.
        if (!text.isEmpty() && !TKommInst::AcceptFunctionChar(text.at(0)))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// The page shown stays until it is valid: the tab the user chose is shown after the check.
void TKommInstDlg::PageChanged(int index)
{
    if (m_switching)
        return;
    // Example: page 0 is shown and the user clicks tab 1. The signal arrives with index 1 while
    // m_page is still 0, so the tab goes back to 0 and page 0 is checked. Only if that succeeds
    // does SelectPage move to 1. Going back first means that the focus can be put on a field of
    // the page being checked while it is visible.
    m_switching = true;
    pctPages->setCurrentIndex(m_page);
    m_switching = false;
    if (!m_logic.ValidatePage(ActivePage()))
        return;
    SelectPage(static_cast<TKommPage>(index));
}

void TKommInstDlg::OkClicked()
{
    // When Ok returns false, the dialog stays open with everything the user has typed.
    if (m_logic.Ok(ActivePage()))
        accept();
}

// --- TKommInstView -------------------------------------------------------------------------------

QString TKommInstDlg::Text(TKommControl control) const
{
    const QLineEdit* edit = Edit(control);
    // A control that is not an edit gives an empty text, the same answer as an empty field.
    return edit ? edit->text() : QString();
}

void TKommInstDlg::SetText(TKommControl control, const QString& text)
{
    if (QLineEdit* edit = Edit(control)) {
        // A stored value longer than what may be typed (a password of a newer service) is shown
        // whole: the field's limit grows to it, so that opening the dialog never changes it.
        const int limit = TKommInst::MaxLength(control);
        // With a limit of 20, a text of 30 characters raises the maximum to 30, and a later text
        // of 5 brings it back to 20. A field without a limit keeps at least its current maximum.
        // This must come before setText, which cuts the text to the maximum.
        edit->setMaxLength(std::max<int>(limit > 0 ? limit : edit->maxLength(), static_cast<int>(text.size())));
        edit->setText(text);
        edit->setCursorPosition(0); // a long path shows its beginning
    }
}

bool TKommInstDlg::Checked(TKommControl control) const
{
    const auto* box = qobject_cast<QCheckBox*>(Control(control));
    // False also when the control is not a check box.
    return box && box->isChecked();
}

void TKommInstDlg::SetChecked(TKommControl control, bool checked)
{
    // setChecked does not emit clicked, so ShowExecutionClicked runs only for the user's own
    // click.
    if (auto* box = qobject_cast<QCheckBox*>(Control(control)))
        box->setChecked(checked);
}

void TKommInstDlg::SetItems(TKommControl control, const QStringList& items)
{
    if (QComboBox* combo = Combo(control)) {
        combo->clear();
        combo->addItems(items);
        // An empty combo box selects its first item by itself when items are added. Going back to
        // -1 leaves the choice open until SetItemIndex makes it.
        combo->setCurrentIndex(-1);
    }
}

int TKommInstDlg::ItemIndex(TKommControl control) const
{
    const QComboBox* combo = Combo(control);
    // The same -1 stands for a box with nothing chosen and for a control that is not a combo box.
    return combo ? combo->currentIndex() : -1;
}

void TKommInstDlg::SetItemIndex(TKommControl control, int index)
{
    // Does not emit activated, so a choice made by m_logic does not come back as ManSysChanged or
    // MethodChanged.
    if (QComboBox* combo = Combo(control))
        combo->setCurrentIndex(index);
}

void TKommInstDlg::SetShown(TKommControl control, bool shown)
{
    // The widget is used without a null check, so the control must have been entered in m_controls
    // by one of the page builders. The label is optional, as check boxes and buttons have none.
    Control(control)->setVisible(shown);
    if (QLabel* label = m_labels[static_cast<int>(control)])
        label->setVisible(shown);
}

void TKommInstDlg::SetEnabled(TKommControl control, bool enabled)
{
    // Needs an entered control, just as SetShown does. The label follows, so that both look
    // disabled together.
    Control(control)->setEnabled(enabled);
    if (QLabel* label = m_labels[static_cast<int>(control)])
        label->setEnabled(enabled);
}

bool TKommInstDlg::IsEnabled(TKommControl control) const
{
    return Control(control)->isEnabled();
}

void TKommInstDlg::FocusAndSelect(TKommControl control)
{
    Control(control)->setFocus();
    // Selecting the whole text lets the user type over a wrong value at once. Other kinds of
    // control only get the focus.
    if (QLineEdit* edit = Edit(control))
        edit->selectAll();
}

bool TKommInstDlg::EditHerdFilter(bool* filter)
{
    TExtFuncDlg dialog(this);
    // The filter goes both in and out: it sets the box first and is written only after OK, so
    // cancelling leaves the caller's value untouched. The pointer must not be null.
    dialog.SetFilterOnHerdId(*filter);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *filter = dialog.FilterOnHerdId();
    return true;
}
