/*
 * Turns the test-milking tables into a send file and takes it to the recording service, with
 * questions and errors shown as message dialogs. Start drives the sequence: it asks about earlier
 * sends, builds the file together with an archive copy, then sends it or saves it where the user
 * chooses. The archive copies double as the record of earlier sends, because the repeat check
 * looks for their names, made of herd number and day. Start reaches the service through a
 * callback, while SendToService takes the settings and panel hooks from its own caller. The
 * outcome is kept in m_sendConfirmed, which Start returns.
 */
#include "services/zun_export.h"

#include "build_config.h"
#include "dataset/cursor.h"
#include "foundation/globals.h"
#include "foundation/utils.h"
#include "platform/clock.h"
#include "platform/ini_file.h"
#include "register/milking_tables.h"
#include "services/zun_ws.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

const QString kNoRecords = u"Det finns inga poster att sända!"_s;

} // namespace

// The milking data is held by reference and must outlive this object; the header is the object's
// own copy, so later changes to the caller's header do not reach the file.
TZunExport::TZunExport(TTestMilking& testMilking, const QString& dataFolder, SendFile::THeader header)
    : m_testMilking(testMilking)
    , m_dataFolder(dataFolder)
    , m_header(std::move(header))
{}

QString TZunExport::MonthText(int itemIndex)
{
    // Item 3 gives "03" and item 12 gives "12"; 0, -1 and anything above 12 give an empty text,
    // which stands for no month.
    return itemIndex >= 1 && itemIndex <= 12 ? QString::number(itemIndex).rightJustified(2, u'0') : QString();
}

SendFile::THeader TZunExport::HeaderFromSettings(const TGlobals& globals)
{
    SendFile::THeader h;
    h.herdNumber = globals.HerdNumber();
    h.testDate = globals.TestDate;
    // Any mode other than 0 counts as a test without analysis.
    h.ordinary = globals.TestMilkingMode == 0;
    h.previousMonthTestFree = globals.NoAnalyzesLastMonth;
    h.hfMonth1 = MonthText(globals.HfMan1);
    h.hfKg1 = globals.HfKg1;
    h.hfMonth2 = MonthText(globals.HfMan2);
    h.hfKg2 = globals.HfKg2;
    h.managementSystemCode = ManagementSystemCode(globals.SettingsFileName());
    return h;
}

int TZunExport::ManagementSystemCode(const QString& settingsFile)
{
    // A missing key is read as 0, so a settings file without the section still yields a code.
    const TIniFile ini(settingsFile);
    return SendFile::ManagementSystemCode(ini.ReadInteger(u"Managementsystem"_s, u"Id"_s, 0),
                                          ini.ReadInteger(u"Managementsystem"_s, u"SystemNo"_s, 0));
}

bool TZunExport::ListIsEmpty() const
{
    return m_testMilking.cdsData.Table().RecordCount() == 0;
}

QStringList TZunExport::SendLines()
{
    // BuildLines changes the order and filter of the cursors it gets, so it is handed two made for
    // this call.
    TCursor list(m_testMilking.cdsData.TablePtr());
    TCursor bcs(m_testMilking.cdsImpHull.TablePtr());
    return SendFile::BuildLines(list, bcs, m_header, TGlobals::GetProductName(), TGlobals::GetProductVersion(),
                                TClock::Today());
}

QString TZunExport::SendFileName() const
{
    return QDir::toNativeSeparators(QDir(m_dataFolder).filePath(u"pcinvit.txt"_s));
}

bool TZunExport::BuildSendFile(const QString& archivePath)
{
    if (ListIsEmpty()) {
        ShowMessageDialog(kNoRecords, TMsgDlgType::Error, TMsgDlgBtn::OK);
        return false;
    }
    const QString fault = SendFile::HeaderFault(m_header);
    if (!fault.isEmpty()) {
        ShowMessageDialog(fault, TMsgDlgType::Error, TMsgDlgBtn::OK);
        return false;
    }
    // Read again just before the lines are made, since the "A811" record carries the code; without
    // a settings file the code given in the header stays.
    if (!m_settingsFile.isEmpty())
        m_header.managementSystemCode = ManagementSystemCode(m_settingsFile);
    const QString text = SendLines().join(u"\r\n"_s); // SaveTextToFile ends the last line
    // The archive copy is written first and removed again if either write fails, because a copy
    // left behind would make SentOnDay report a send for that day.
    for (const QString& path : {archivePath, SendFileName()}) {
        if (!SaveTextToFile(text, path)) {
            QFile::remove(archivePath);
            ShowMessageDialog(u"Kan inte skapa filen %1"_s.arg(path), TMsgDlgType::Error, TMsgDlgBtn::OK);
            return false;
        }
    }
    m_fileBuilt = true;
    return true;
}

bool TZunExport::SentOnDay(const QDate& day) const
{
    // The star covers the time part of the names from ArchivePath, so one build at any time of the
    // day is enough for a match. The two name patterns must be changed together.
    const QString pattern = m_header.herdNumber + u'_' + day.toString(u"yyyyMMdd"_s) + u"*.txt"_s;
    return !QDir(m_dataFolder).entryList({pattern}, QDir::Files).isEmpty();
}

QString TZunExport::ArchivePath(const QDateTime& now) const
{
    // A build at 14:15:30 gives a name ending in "_141530.txt".
    const QString name = m_header.herdNumber + u'_' + now.toString(u"yyyyMMdd_HHmmss"_s) + u".txt"_s;
    return QDir::toNativeSeparators(QDir(m_dataFolder).filePath(name));
}

// An ordinary test gives seven lines and one without analysis five, as the latter has a single
// line for cows with yield in place of the three on sampled cows and cups. The old lines are
// cleared before the list is checked, so an empty list leaves no summary.
bool TZunExport::ShowSendSummary()
{
    m_summary.clear();
    if (ListIsEmpty()) {
        ShowMessageDialog(kNoRecords, TMsgDlgType::Error, TMsgDlgBtn::OK);
        return false;
    }
    const auto cows = [this](int kind) {
        return QString::number(m_testMilking.CountDistinctCows(TTestMilking::SummaryFilter(kind)));
    };
    m_summary.append(u"Totalt antal djur: "_s + cows(1));
    if (m_header.ordinary)
        m_summary.append(u"Antal provmjölkade kor i AMS: "_s + cows(2));
    else
        m_summary.append(u"Antal kor med avkastning: "_s + cows(3));
    if (m_header.ordinary) {
        m_summary.append(u"Antal övriga provmjölkade kor: "_s + cows(4));
        // Counts rows, not cows: a cow with two rows that pass the filter adds 2 here but 1 to a
        // count of distinct cows.
        m_summary.append(u"Antal provkoppar (inkl tankprov): "_s
                         + QString::number(m_testMilking.CountRows(TTestMilking::SummaryFilter(5))));
    }
    m_summary.append(u"Antal sinlagda kor: "_s + cows(6));
    m_summary.append(u"Antal amkor: "_s + cows(7));
    m_summary.append(u"Antal övriga djur: "_s + cows(8));
    return true;
}

QString TZunExport::RepeatSendText()
{
    return u"1. Kontakta Kundsupport "_s + QString::fromUtf8(DRAVIK_SUPPORT_PHONE)
        + u" och be dem ta bort föregående sändning\r2. Gör därefter en ny sändning genom att välja OK eller "
          "välj Avbryt om du vill göra detta senare"_s;
}

QString TZunExport::WebSiteUrl()
{
    return QString::fromUtf8(DRAVIK_WEBSITE_URL);
}

QString TZunExport::SupportMailUrl()
{
    return u"mailto:"_s + QString::fromUtf8(DRAVIK_SUPPORT_MAIL);
}

int TZunExport::StoredMethod(const QString& settingsFile)
{
    const TIniFile ini(settingsFile);
    // The value is looked at as text first, because a missing key and a stored 0 would both come
    // back from ReadInteger as MethodDirect. A stored -1 is a value too and is returned as it is.
    if (!ini.ReadString(u"Export"_s, u"Metod"_s, QString()).isEmpty())
        return ini.ReadInteger(u"Export"_s, u"Metod"_s, MethodDirect);
    return ini.ReadInteger(u"Export"_s, u"Method"_s, MethodDirect);
}

bool TZunExport::StoreMethod(const QString& settingsFile, int method)
{
    return TIniFile(settingsFile).WriteInteger(u"Export"_s, u"Metod"_s, method);
}

// Today is tried before yesterday, so with copies from both days the user gets one question, about
// today. With no copy from either day it returns true without asking.
bool TZunExport::ConfirmRepeatSend(const QDate& today)
{
    QString question;
    if (SentOnDay(today))
        question = u"OBS! En sändning har redan gjorts idag.\r\r"_s;
    else if (SentOnDay(today.addDays(-1)))
        question = u"OBS! En sändning har redan gjorts igår.\r\r"_s;
    else
        return true;
    return ShowMessageDialog(question + RepeatSendText(), TMsgDlgType::Confirmation,
                             TMsgDlgBtn::OK | TMsgDlgBtn::Cancel)
        == TMsgDlgBtn::OK;
}

bool TZunExport::Start(int method, const std::function<bool()>& sendToService)
{
    // This must come before the build, which writes an archive copy for today that the check would
    // otherwise find.
    if (!ConfirmRepeatSend(TClock::Today()))
        return m_sendConfirmed;
    if (!BuildSendFile(ArchivePath(TClock::Now()))) {
        ShowMessageDialog(u"Inga poster har skapats!"_s, TMsgDlgType::Information, TMsgDlgBtn::OK);
        return m_sendConfirmed;
    }
    switch (method) {
    case MethodDirect:
        // The service is called after OK and if a callback was given; the send is confirmed when
        // that callback returns true. On Cancel the built file and its archive copy stay, so
        // another start the same day asks about an earlier send.
        if (ShowMessageDialog(u"Sänd data?\r\rVikigt! Filen är överförd först när bekräftelseruta\rmed datum och "
                              "antal överförda poster visas."_s,
                              TMsgDlgType::Confirmation, TMsgDlgBtn::OK | TMsgDlgBtn::Cancel)
                == TMsgDlgBtn::OK
            && sendToService && sendToService())
            m_sendConfirmed = true;
        break;
    case MethodChoosePath: SaveToChosenPath(); break;
    // Also taken for MethodNone: the file is built and nothing is sent, so the send is not
    // confirmed here.
    default: ShowMessageDialog(u"Exportfil har skapats!"_s, TMsgDlgType::Information, TMsgDlgBtn::OK); break;
    }
    return m_sendConfirmed;
}

void TZunExport::SaveToChosenPath()
{
    const QString source = SendFileName();
    QString chosen = TUserPort::Current().ChooseSaveFile(QString(), source,
                                                         u"Sändningsfil (pcinvit.txt);;Alla filer (*.*)"_s, false);
    if (chosen.isEmpty())
        return;
    // Done before the overwrite question, so that the question concerns the final name: "prov"
    // becomes "prov.txt", while "prov.dat" stays.
    if (QFileInfo(chosen).suffix().isEmpty())
        chosen += u".txt"_s; // the save dialog's default extension
    const QString target = QDir::toNativeSeparators(QFileInfo(chosen).absoluteFilePath());
    // When the user picks the send file itself there is nothing to copy, and removing the target
    // would delete the source. Both paths are made absolute with the same separators, and letter
    // case is ignored, so that different spellings of one path compare equal.
    if (target.compare(QDir::toNativeSeparators(QFileInfo(source).absoluteFilePath()), Qt::CaseInsensitive) != 0) {
        if (QFileInfo::exists(target)
            && ShowMessageDialog(u"Filen finns redan, vill du skriva över?"_s, TMsgDlgType::Confirmation,
                                 TMsgDlgBtn::OK | TMsgDlgBtn::Cancel)
                == TMsgDlgBtn::OK)
            QFile::remove(target);
        if (!QFileInfo::exists(target)) {
            try {
                CopyFileTo(source, target, false); // the copy keeps the send file's date
            } catch (const EDravikError& e) {
                // The farmer must not be asked whether a send succeeded that was never saved.
                ShowMessageDialog(e.Message(), TMsgDlgType::Error, TMsgDlgBtn::OK);
                return;
            }
        }
    }
    // The program cannot see what happens to a saved copy, so the user's answer decides whether
    // the send counts as confirmed.
    if (ShowMessageDialog(u"Lyckades sändningen?"_s, TMsgDlgType::Confirmation, TMsgDlgBtn::Yes | TMsgDlgBtn::No)
        == TMsgDlgBtn::Yes)
        m_sendConfirmed = true;
}

bool TZunExport::SendToService(const TGlobals& globals, const TServiceDialog& dialog)
{
    // Cleared first, so that an early return does not leave the receipt of a previous send.
    m_receipt.clear();
    if (!TZunWS::ReadyToCall(globals.URL, globals.UserId, globals.Password, globals.SendFunction, dialog))
        return false;
    // Checked before the connection, as the dialog always did.
    const QString text = LoadTextFile(SendFileName(), QStringLiteral("\n"));
    if (IsBlank(text)) {
        ShowMessageDialog(QStringLiteral("Det går inte att ladda innehållet i filen för sändning!"), TMsgDlgType::Error,
                          TMsgDlgBtn::OK);
        return false;
    }
    if (dialog.showPanel)
        dialog.showPanel(); // "Skickar exportfil..."
    // Hides the panel on every way out from here. The same hook is also handed to ws.SendFile, so
    // it must bear being called more than once.
    const auto hide = qScopeGuard([&dialog] {
        if (dialog.hidePanel)
            dialog.hidePanel();
    });
    TZunWS ws(globals.BesNr);
    ws.SendMethod = globals.SendMethod;
    const bool sent = ws.SendFile(globals.URL, globals.UserId, globals.Password, SendFileName(),
                                  QDir(m_dataFolder).filePath(QStringLiteral("baweb.ret")), text, globals.SendFunction,
                                  dialog.hidePanel, true);
    // Taken over whether or not the send succeeded, as ws ends with this call.
    m_receipt = ws.ReceiptText;
    return sent;
}
