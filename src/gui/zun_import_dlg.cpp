/*
 * Runs the window that fetches cow-recording data: it passes the chosen method, the data folder
 * and the test date to m_import and shows the resulting count lines. Start gets FetchFromService
 * as a callback, which adds today's date and the panel callbacks for the service call. As long as
 * an exchange runs, neither a new start nor closing is accepted.
 */
#include "gui/zun_import_dlg.h"

#include "foundation/globals.h"
#include "gui/dialog_buttons.h"
#include "gui/zun_dialog_parts.h"
#include "platform/clock.h"
#include "services/http_exchange.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace ZunDialogParts;

TZunImportDlg::TZunImportDlg(TGlobals& globals, TTestMilking& testMilking, const QDate& testDate, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_globals(globals)
    , m_import(testMilking)
    , m_testDate(testDate)
{
    setObjectName(u"ZunImportDlg"_s);
    setWindowTitle(u"Hämta från kokontrollen"_s);
    AddHelpKey(this, QStringLiteral("dialog-hamta-kokontrollen.html"));
    resize(430, 300);

    pnlInfo = AddInfoPanel(u"Hämtar data..."_s, this);
    memInfo = new QPlainTextEdit(this);
    memInfo->setObjectName(u"memInfo"_s);
    memInfo->setReadOnly(true);
    QGroupBox* method = AddMethodBox(this, &cboMetod);
    // The links exist but are not shown in this dialog.
    lblWebsite = AddLinkLabel(u"lblWebsite"_s, u"Öppna websida"_s, this, this);
    lblEmail = AddLinkLabel(u"lblEmail"_s, u"Skicka e-post"_s, this, this);
    lblWebsite->hide();
    lblEmail->hide();

    auto* left = new QVBoxLayout;
    left->addWidget(pnlInfo);
    left->addWidget(memInfo, 1);
    left->addWidget(method);

    const TButtonColumn buttons = LayOutWithButtons(this, left, u"bbnImport"_s);
    bbnImport = buttons.start;
    bbnInst = buttons.settings;
    bbnClose = buttons.close;

    connect(bbnImport, &QPushButton::clicked, this, &TZunImportDlg::bbnImportClick);
    connect(bbnInst, &QPushButton::clicked, this, &TZunImportDlg::bbnInstClick);
    connect(cboMetod, &QComboBox::currentIndexChanged, this, &TZunImportDlg::SetLinkTargets);

    // FormCreate
    cboMetod->setCurrentIndex(TZunImport::StoredMethod(globals.SettingsFileName()));
    // Sets the first targets by hand, since the box emits no signal when the stored index is
    // already the current one.
    SetLinkTargets();
    m_globals.LoadCredentials();
}

void TZunImportDlg::done(int result)
{
    // This also covers the window's close button, because QDialog routes it through reject to
    // done.
    if (HttpExchange::Running()) // closed only after the exchange (or "Avbryt")
        return;
    TZunImport::StoreMethod(m_globals.SettingsFileName(), cboMetod->currentIndex()); // FormClose
    QDialog::done(result);
}

void TZunImportDlg::bbnImportClick()
{
    if (HttpExchange::Running()) // a second start while one runs
        return;
    // The dialog stays open whatever Start does, so that the counts can be read.
    m_import.Start(
        cboMetod->currentIndex(), m_globals.DataFolder(), [this] { return FetchFromService(); }, m_testDate);
    // Without count lines the memo keeps its text, for example the counts of an earlier fetch.
    if (!m_import.CountLines().isEmpty()) // ShowImportCounts
        memInfo->setPlainText(m_import.CountLines().join(u'\n'));
}

bool TZunImportDlg::FetchFromService()
{
    return TZunImport::FetchFromService(m_globals, TClock::Today(),
                                        ServiceDialog(this, pnlInfo, [this] { bbnInstClick(); }));
}

void TZunImportDlg::bbnInstClick()
{
    // The argument asks for the page "Direktkommunikation" when that method is selected. The test
    // guards against an unset function, whose call would throw.
    if (m_openSettings)
        m_openSettings(cboMetod->currentIndex() == TZunImport::MethodDirect);
}

void TZunImportDlg::SetLinkTargets()
{
    // Without the namespace the call would find this member itself, which takes no arguments.
    ZunDialogParts::SetLinkTargets(lblWebsite, lblEmail);
}
