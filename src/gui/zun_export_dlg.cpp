/*
 * Runs the window that sends a milking list: it takes the method from the combo box, leaves the
 * building and sending to m_export and shows its summary lines. A click on the start button calls
 * Start with SendToService as a callback, which in turn supplies the panel callbacks and the way
 * to the settings. While HttpExchange::Running() is true, both starting and closing are refused.
 * The method is read from the settings file on construction and written back in done.
 */
#include "gui/zun_export_dlg.h"

#include "foundation/globals.h"
#include "gui/dialog_buttons.h"
#include "gui/zun_dialog_parts.h"
#include "services/http_exchange.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace ZunDialogParts;

TZunExportDlg::TZunExportDlg(TGlobals& globals, TTestMilking& testMilking, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_globals(globals)
    , m_export(testMilking, globals.DataFolder(), TZunExport::HeaderFromSettings(globals))
{
    setObjectName(u"ZunExportDlg"_s);
    setWindowTitle(u"Sänd till kokontroll"_s);
    AddHelpKey(this, QStringLiteral("dialog-sand-kokontroll.html"));
    resize(430, 300);

    rgpSend = new QGroupBox(u"Sändning av"_s, this);
    rgpSend->setObjectName(u"rgpSend"_s);
    rbnCurrent = new QRadioButton(u"Aktuellt material"_s, rgpSend);
    rbnEarlier = new QRadioButton(u"Föregående sändningar"_s, rgpSend);
    auto* sendLayout = new QVBoxLayout(rgpSend);
    sendLayout->addWidget(rbnCurrent);
    sendLayout->addWidget(rbnEarlier);
    // Hidden, but it has to exist because SelectCurrentMaterial checks and locks it.
    rgpSend->hide();

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(u"Memo1"_s);
    Memo1->setReadOnly(true);
    QSizePolicy memoPolicy = Memo1->sizePolicy();
    // The memo keeps its space while hidden, so the other controls do not jump when bbnExportClick
    // hides it and brings it back.
    memoPolicy.setRetainSizeWhenHidden(true);
    Memo1->setSizePolicy(memoPolicy);
    Memo1->hide();
    pnlInfo = AddInfoPanel(u"Skickar exportfil..."_s, this);

    QGroupBox* method = AddMethodBox(this, &cboMetod);
    lblWebsite = AddLinkLabel(u"lblWebsite"_s, u"Öppna websida"_s, this, this);
    lblEmail = AddLinkLabel(u"lblEmail"_s, u"Skicka e-post"_s, this, this);
    auto* links = new QHBoxLayout;
    links->addWidget(lblWebsite);
    links->addSpacing(16);
    links->addWidget(lblEmail);
    links->addStretch();

    auto* left = new QVBoxLayout;
    left->addWidget(rgpSend);
    left->addWidget(pnlInfo);
    left->addWidget(Memo1, 1);
    left->addWidget(method);
    left->addLayout(links);

    const TButtonColumn buttons = LayOutWithButtons(this, left, u"bbnExport"_s);
    bbnExport = buttons.start;
    bbnInst = buttons.settings;
    bbnClose = buttons.close;

    connect(bbnExport, &QPushButton::clicked, this, &TZunExportDlg::bbnExportClick);
    connect(bbnInst, &QPushButton::clicked, this, &TZunExportDlg::bbnInstClick);
    connect(cboMetod, &QComboBox::currentIndexChanged, this, &TZunExportDlg::SetLinkTargets);

    // FormCreate
    cboMetod->setCurrentIndex(TZunExport::StoredMethod(globals.SettingsFileName()));
    // Needed besides the connection above: currentIndexChanged is not emitted when the stored
    // index is already current, as with 0 in a freshly filled box.
    SetLinkTargets();
    m_globals.LoadCredentials();
    // "&Inställning..." may change the management system before "St&arta".
    m_export.ReadManagementSystemFrom(globals.SettingsFileName());
}

void TZunExportDlg::SelectCurrentMaterial()
{
    rbnCurrent->setChecked(true);
    rgpSend->setEnabled(false);
}

void TZunExportDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormActivate();
}

void TZunExportDlg::FormActivate()
{
    Memo1->setVisible(m_export.ShowSendSummary());
    Memo1->setPlainText(m_export.SummaryLines().join(u'\n'));
}

void TZunExportDlg::done(int result)
{
    // Accepting, rejecting and the window's close button all end up in done, so this one check
    // holds the dialog open for each of them.
    if (HttpExchange::Running()) // closed only after the exchange (or "Avbryt")
        return;
    TZunExport::StoreMethod(m_globals.SettingsFileName(), cboMetod->currentIndex()); // FormClose
    QDialog::done(result);
}

void TZunExportDlg::bbnExportClick()
{
    if (HttpExchange::Running()) // a second start while one runs
        return;
    Memo1->hide();
    // On true, accept closes the dialog through done, which also stores the method.
    if (m_export.Start(cboMetod->currentIndex(), [this] { return SendToService(); })) {
        accept();
        return;
    }
    // The dialog stays: the summary of the list comes back in place.
    Memo1->setVisible(!m_export.SummaryLines().isEmpty());
}

bool TZunExportDlg::SendToService()
{
    // The callbacks hold plain pointers to this dialog and its panel, so they must not be used
    // after the dialog is gone.
    return m_export.SendToService(m_globals, ServiceDialog(this, pnlInfo, [this] { bbnInstClick(); }));
}

void TZunExportDlg::bbnInstClick()
{
    // Calling an empty std::function throws, hence the first test. The targets are read again only
    // after the settings were closed with OK.
    if (m_openSettings && m_openSettings(false))
        SetLinkTargets();
}

void TZunExportDlg::SetLinkTargets()
{
    // The qualification is required: the member of the same name hides the namespace function.
    ZunDialogParts::SetLinkTargets(lblWebsite, lblEmail);
}

bool TZunExportDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true ends the handling here, so the label itself does not get the release.
    if (OpenClickedLink(watched, event, lblWebsite, lblEmail)) // UrlMailToClick
        return true;
    return QDialog::eventFilter(watched, event);
}
