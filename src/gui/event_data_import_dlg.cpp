/*
 * Puts a window on m_import, which holds the settings and runs the fetch, while the dialog copies
 * values between it and the controls. The first showing loads the settings into the controls.
 * Start and closing hand the method and the days back to m_import again. During a run m_import
 * calls back through the view interface: SetRunning switches the controls at the start and the
 * end, and ShowProgress moves the bar. When a run ends, SetRunning also fetches the result lines
 * and decides which list buttons appear.
 */
#include "gui/event_data_import_dlg.h"

#include "foundation/user_port.h"
#include "gui/dialog_buttons.h"
#include "gui/zun_dialog_parts.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using ZunDialogParts::AddButton;

TEventDataImportDlg::TEventDataImportDlg(TGlobals& globals, TTestMilking& testMilking, bool testMode, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_import(globals, testMilking, testMode)
{
    setObjectName(u"EventDataImportDlg"_s);
    setWindowTitle(u"Hämta från managementsystem"_s);
    AddHelpKey(this, QStringLiteral("dialog-hamta-managementsystem.html"));
    resize(440, 320);
    // The view base is private, so this conversion is possible only inside the class. The view
    // methods use the widgets created below, so m_import may call them only after the constructor
    // is done.
    m_import.SetView(this);

    gbxMethod = new QGroupBox(u"Metod"_s, this);
    gbxMethod->setObjectName(u"gbxMethod"_s);
    cboMethod = new QComboBox(gbxMethod);
    cboMethod->setObjectName(u"cboMethod"_s);
    // The row numbers serve as method numbers: FormActivate selects the row given by Method(), and
    // the current row goes back through SetMethod. A new or moved row must therefore match the
    // numbers in TEventDataImport.
    cboMethod->addItems({u"Via kommunikationsprogram"_s, u"Ange sökväg (filnamn)"_s});
    edtWebAPI = new QLineEdit(u"Direktkommunikation"_s, gbxMethod);
    edtWebAPI->setObjectName(u"edtWebAPI"_s);
    // A fixed text that takes the place of the method box in direct mode, where there is nothing
    // to choose.
    edtWebAPI->setEnabled(false);
    edtWebAPI->hide();
    auto* methodLayout = new QVBoxLayout(gbxMethod);
    methodLayout->addWidget(cboMethod);
    methodLayout->addWidget(edtWebAPI);

    pnlDaysBack = new QGroupBox(u"Hämta sinlagda och utgångna djur"_s, this);
    pnlDaysBack->setObjectName(u"gbxDaysBack"_s);
    auto* lblDaysBack = new QLabel(u"Dagar före provningmjölkningsdatum:"_s, pnlDaysBack);
    lblDaysBack->setObjectName(u"lblDaysBack"_s);
    edtDaysBack = new QLineEdit(pnlDaysBack);
    edtDaysBack->setObjectName(u"edtDaysBack"_s);
    edtDaysBack->setMaxLength(3);
    edtDaysBack->setMaximumWidth(50);
    // The filter sees only key presses. Text that arrives in another way is handled by
    // DaysBackOnExit when the editing ends or a run starts.
    edtDaysBack->installEventFilter(this);
    lblDaysBack->setBuddy(edtDaysBack);
    auto* daysLayout = new QHBoxLayout(pnlDaysBack);
    daysLayout->addWidget(lblDaysBack);
    daysLayout->addWidget(edtDaysBack);
    daysLayout->addStretch();
    pnlDaysBack->hide();

    gbxResult = new QGroupBox(u"Resultat"_s, this);
    gbxResult->setObjectName(u"gbxResult"_s);
    memResult = new QPlainTextEdit(gbxResult);
    memResult->setObjectName(u"memResult"_s);
    memResult->setReadOnly(true);
    auto* resultLayout = new QVBoxLayout(gbxResult);
    resultLayout->addWidget(memResult);
    gbxResult->hide();

    lblProgress = new QLabel(u"Läser ADIS-fil..."_s, this);
    lblProgress->setObjectName(u"lblProgress"_s);
    pbrProgress = new QProgressBar(this);
    pbrProgress->setObjectName(u"pbrProgress"_s);
    lblProgress->hide();
    pbrProgress->hide();
    pnlInfo = ZunDialogParts::AddInfoPanel(u"Hämtar data..."_s, this);

    auto* left = new QVBoxLayout;
    left->addWidget(gbxMethod);
    left->addWidget(pnlDaysBack);
    left->addWidget(pnlInfo);
    // When the result box is visible, its stretch factor of 1 takes the free height. When it is
    // hidden, the stretch at the end takes that height and keeps the other parts at the top.
    left->addWidget(gbxResult, 1);
    left->addWidget(lblProgress);
    left->addWidget(pbrProgress);
    left->addStretch();

    bbnStart = AddButton(u"bbnStart"_s, u"St&arta"_s, QString(), this);
    bbnStart->setDefault(true);
    bbnInst = AddButton(u"bbnInst"_s, u"Ins&tällning..."_s, QString(), this);
    bbnShowAdisOutFile = AddButton(u"bbnShowAdisOutFile"_s, u"&Visa ADIS-fil"_s, QString(), this);
    bbnShowErrorList = AddButton(u"bbnShowErrorList"_s, u"Visa &fellista"_s, QString(), this);
    bbnClose = AddButton(u"bbnClose"_s, u"&Stäng"_s, QString(), this);
    bbnShowAdisOutFile->hide();
    bbnShowErrorList->hide();
    auto* right = new QVBoxLayout;
    right->addWidget(bbnStart);
    right->addWidget(bbnInst);
    right->addWidget(bbnShowAdisOutFile);
    right->addWidget(bbnShowErrorList);
    right->addStretch();
    right->addWidget(bbnClose);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right);

    connect(bbnStart, &QPushButton::clicked, this, &TEventDataImportDlg::bbnStartClick);
    connect(bbnInst, &QPushButton::clicked, this, &TEventDataImportDlg::bbnInstClick);
    connect(bbnShowAdisOutFile, &QPushButton::clicked, this, [this] { m_import.ShowAdisFile(); });
    connect(bbnShowErrorList, &QPushButton::clicked, this, [this] { m_import.ShowErrorList(); });
    // Goes through done() like every other way of closing, so the check for a run applies here
    // too.
    connect(bbnClose, &QPushButton::clicked, this, &QDialog::reject);
    // The panel's "Avbryt" ends a web API exchange itself; a link program is ended here.
    connect(pnlInfo->findChild<QPushButton*>(u"bbnCancel"_s), &QPushButton::clicked, this,
            [this] { m_import.EndLinkProgram(); });
    // Setting the text from code does not emit editingFinished, so this handler does not call
    // itself again.
    connect(edtDaysBack, &QLineEdit::editingFinished, this,
            [this] { edtDaysBack->setText(TEventDataImport::DaysBackOnExit(edtDaysBack->text())); });
}

// A dialog can get several show events. FormActivate lets only the first one load the settings, so
// a later one does not overwrite what the user has entered.
void TEventDataImportDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormActivate();
}

void TEventDataImportDlg::FormActivate()
{
    if (m_activated)
        return;
    // Set before the loading, so that a show event arriving meanwhile does not start it a second
    // time. done() also reads the flag to know that the controls hold real settings.
    m_activated = true;
    // Must come first: the method, the days and the visibility below are read from what this call
    // has prepared.
    m_import.FormActivate();
    cboMethod->setCurrentIndex(m_import.Method());
    edtDaysBack->setText(m_import.DaysBackText());
    ShowSettings();
}

// The dialog's part of loading the settings: caption, method box, days back.
void TEventDataImportDlg::ShowSettings()
{
    // The method box and the fixed text share one place in the layout, so exactly one of them is
    // made visible.
    const bool direct = m_import.DirectMode();
    setWindowTitle(m_import.Caption());
    cboMethod->setVisible(!direct);
    edtWebAPI->setVisible(direct);
    pnlDaysBack->setVisible(m_import.LimitDaysBack());
}

void TEventDataImportDlg::done(int result)
{
    // The close button, Escape and the title bar all end up here through reject(). Returning
    // without calling the base class keeps the dialog open until the run is over.
    if (m_import.Running())
        return;
    // A dialog that was never shown has only the controls' initial values, and writing those back
    // would replace the real settings. The values are handed over before FormClose so that it
    // works with the user's last choice.
    if (m_activated) { // FormClose
        m_import.SetMethod(cboMethod->currentIndex());
        m_import.SetDaysBackText(edtDaysBack->text());
        m_import.FormClose();
    }
    QDialog::done(result);
}

bool TEventDataImportDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtDaysBack && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        // Keys without text, such as the arrows, pass untouched. Only the first character of the
        // text is tested, and a refused key gives a beep and never reaches the edit.
        if (!text.isEmpty() && !TEventDataImport::DaysBackKeyAccepted(text.front())) {
            TUserPort::Current().Beep();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TEventDataImportDlg::bbnStartClick()
{
    // Alt+A clicks the button without moving the focus, so editingFinished may not have come yet.
    // Adjusting the text here as well makes the field show the same value that the run gets.
    edtDaysBack->setText(TEventDataImport::DaysBackOnExit(edtDaysBack->text()));
    m_import.SetMethod(cboMethod->currentIndex());
    m_import.SetDaysBackText(edtDaysBack->text());
    m_import.Start();
}

void TEventDataImportDlg::SetRunning(bool running, bool direct)
{
    bbnStart->setEnabled(!running);
    bbnClose->setEnabled(!running);
    bbnInst->setEnabled(!running);
    // In direct mode the days stay visible but locked. Otherwise both input groups disappear
    // during the run, and the information panel appears only for the link program; with a file
    // name there is no panel.
    if (direct) {
        pnlInfo->setVisible(running);
        edtDaysBack->setReadOnly(running);
    } else {
        gbxMethod->setVisible(!running);
        pnlDaysBack->setVisible(!running && m_import.LimitDaysBack());
        pnlInfo->setVisible(running && m_import.Method() == TEventDataImport::MethodLinkProgram);
    }
    if (running) {
        // An earlier result must not stand there while a new run is working. The end of the run
        // fills the box again through ShowResult.
        gbxResult->hide();
    } else {
        lblProgress->hide();
        pbrProgress->hide();
        ShowResult();
    }
    // Draws at once, because the work that follows may keep the event loop from doing it.
    repaint();
}

void TEventDataImportDlg::ShowResult()
{
    memResult->setPlainText(m_import.ResultLines().join(u'\n'));
    // With no result lines the whole group disappears, frame and title included.
    gbxResult->setVisible(!m_import.ResultLines().isEmpty());
    bbnShowAdisOutFile->setVisible(m_import.AdisFileShown());
    bbnShowErrorList->setVisible(m_import.ErrorListShown());
}

void TEventDataImportDlg::ShowProgress(int position, int maximum)
{
    // The answer is read without the event loop: the caption and the bar are laid out and drawn
    // here and now.
    if (!pbrProgress->isVisible()) {
        lblProgress->show();
        pbrProgress->show();
        // Newly shown widgets otherwise get their place only when the event loop handles the
        // layout request, and the repaint would draw them in the wrong spot.
        layout()->activate();
        lblProgress->repaint();
    }
    // The maximum must come before the value, since QProgressBar ignores a value outside its
    // range. With the default range of 0 to 100, position 150 of 400 would be dropped if it were
    // set first.
    pbrProgress->setMaximum(maximum);
    pbrProgress->setValue(position);
    pbrProgress->repaint();
}

void TEventDataImportDlg::bbnInstClick()
{
    // A missing callback and a cancelled settings dialog both leave everything as it is.
    if (!m_openSettings || !m_openSettings(m_import.DirectMode()))
        return;
    m_import.ReloadSettings();
    // Renews only the caption and what is visible. The chosen method row and the typed days stay
    // in the controls and reach m_import at the next start.
    ShowSettings();
}
