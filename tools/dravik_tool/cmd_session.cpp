// dravik-tool session SCRIPT: a test milking without windows, on the same logic as the main
// window, in the data folder with its settings and its management system. The script holds one
// action per line; what the user would see is printed (see TSessionUserPort and the step lines).
// The rack actions act on the rack view as its squares and buttons do; "scan" types its digits
// into the active barcode reader as a keyboard scanner does (in the list it presses "Läs
// streckkoder" first when reading is off). "keys TEXT" types TEXT through the window's key
// handling as a keyboard scanner does, character by character, "<Enter>" and "<Tab>" standing for
// those keys (in the list, too, after pressing "Läs streckkoder" when reading is off); "pause MS"
// lets MS milliseconds pass without a key. The session's time between keys moves only with
// "pause": the readers' clock is advanced, nobody waits.

#include "dataset/database_error.h"
#include "foundation/globals.h"
#include "foundation/utils.h"
#include "register/list_editing.h"
#include "register/milking_tables.h"
#include "services/send_file.h"
#include "session_user_port.h"
#include "tool.h"
#include "workflow/main_controller.h"
#include "workflow/milking_wizard.h"
#include "workflow/plain_main_view.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// One run of a script: the program's state and the actions on it.
class TSession
{
public:
    // Keeps a reference to the context, so the context must outlive the session. The port writes
    // to the same output stream as the step lines, which keeps messages and steps in the order
    // they occur.
    explicit TSession(const TToolContext& context)
        : m_context(context)
        , m_port(context.out)
    {}

    // Stops at the first line that fails and returns the failure with its line number; what
    // earlier lines did is not undone.
    int Run(const QStringList& script);

private:
    // An action: its words after the action's name and the rest of the line; false with the
    // reason when it cannot be done in the current state.
    using TAction = std::function<bool(const QStringList& words, const QString& rest, QString* why)>;
    // Builds the table from action names to handlers. The handlers hold this session's pointer and
    // must not outlive it.
    QHash<QString, TAction> Actions();

    bool Header(const QStringList& words, QString* why);
    bool Press(bool next, QString* why);
    bool Edit(const QStringList& words, const QString& rest, QString* why);
    bool EnterField(const QString& field, const QString& text);
    bool CheckKk(QString* why);
    // The rack view's squares and buttons, "Simulera", and a barcode scanner's digits.
    bool Square(const QString& action, const QStringList& words, QString* why);
    bool RackButton(const QStringList& words, QString* why);
    bool Simulate(QString* why);
    bool Scan(const QStringList& words, QString* why);
    bool Keys(const QString& text, QString* why);
    bool Pause(const QStringList& words, QString* why);
    // Types the keys into the reader of the shown panel, as the window's key handling hands them
    // over; in the list "Läs streckkoder" is pressed first when reading is off.
    bool TypeKeys(const QList<TScannerKey>& keys, QString* why);
    bool Close();
    // The logic closed the window itself (a serious error): it closes as a window does.
    void EndWhenClosed();

    const TToolContext& m_context;
    TSessionUserPort m_port;
    TGlobals m_globals;
    TPlainMainView m_view;
    // Declared after the settings and the view because it is built on both: members are destroyed
    // in reverse order, so the controller goes first.
    std::unique_ptr<TMainController> m_controller;
    // Set once FormClose has run. From then on every further action fails, while blank lines and #
    // lines still pass.
    bool m_closed = false;
};

int TSession::Run(const QStringList& script)
{
    TUserPort& previous = TUserPort::Current();
    TUserPort::SetCurrent(&m_port);
    struct TRestore
    {
        TUserPort& port;
        ~TRestore() { TUserPort::SetCurrent(&port); }
    } restore{previous};

    if (!m_globals.Create())
        return m_context.Fail(u"the settings file cannot be written"_s);
    m_view.stepShown = [this](std::uint8_t step) { m_context.Print(u"step "_s + QString::number(step)); };
    m_controller = std::make_unique<TMainController>(m_globals, m_view, false);
    m_controller->ScannerClock().SetManual(true);
    m_controller->RackScanner().SetView(&m_view);
    m_controller->GridScan().SetView(&m_view);
    m_controller->FormCreate();
    m_controller->FormActivate(TGlobals::GetProductVersion());

    const QHash<QString, TAction> actions = Actions();
    for (qsizetype n = 0; n < script.size(); ++n) {
        const QString line = script[n].trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QString name = line.section(u' ', 0, 0);
        const QString rest = line.section(u' ', 1).trimmed();
        const QStringList words = rest.split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts);
        QString why;
        // Any other control taking the focus leaves the grid's hidden barcode box: reading ends.
        static const QStringList keepsReading{u"scan"_s, u"keys"_s, u"pause"_s, u"answer"_s, u"file"_s};
        if (!keepsReading.contains(name) && m_controller->GridScan().Reading())
            m_controller->GridScan().Stop();
        if (!actions.contains(name))
            why = u"unknown action '%1'"_s.arg(name);
        else if (m_closed)
            why = u"the program has been closed"_s;
        else if (actions[name](words, rest, &why) && m_port.Fault().isEmpty()) {
            EndWhenClosed();
            continue;
        }
        if (why.isEmpty())
            why = m_port.Fault();
        return m_context.Fail(u"line %1: %2: %3"_s.arg(n + 1).arg(line, why));
    }
    return ToolOk;
}

QHash<QString, TSession::TAction> TSession::Actions()
{
    QHash<QString, TAction> a;
    a[u"header"_s] = [this](const QStringList& w, const QString&, QString* why) { return Header(w, why); };
    a[u"next"_s] = [this](const QStringList&, const QString&, QString* why) { return Press(true, why); };
    a[u"back"_s] = [this](const QStringList&, const QString&, QString* why) { return Press(false, why); };
    a[u"answer"_s] = [this](const QStringList& w, const QString&, QString* why) {
        if (w.size() == 1 && m_port.QueueAnswer(w.first()))
            return true;
        *why = u"answer takes one of yes, no, ok, cancel, first, second"_s;
        return false;
    };
    a[u"file"_s] = [this](const QStringList&, const QString& rest, QString* why) {
        if (rest.isEmpty()) {
            *why = u"file takes a path or -"_s;
            return false;
        }
        m_port.QueueFile(rest == u"-"_s ? QString() : rest);
        return true;
    };
    a[u"edit"_s] = [this](const QStringList& w, const QString& rest, QString* why) { return Edit(w, rest, why); };
    a[u"kk"_s] = [this](const QStringList&, const QString&, QString* why) { return CheckKk(why); };
    a[u"close"_s] = [this](const QStringList&, const QString&, QString*) { return Close(); };
    for (const QString& square : {u"mark"_s, u"click"_s, u"dblclick"_s}) {
        a[square] = [this, square](const QStringList& w, const QString&, QString* why) {
            return Square(square, w, why);
        };
    }
    a[u"rack"_s] = [this](const QStringList& w, const QString&, QString* why) { return RackButton(w, why); };
    a[u"simulate"_s] = [this](const QStringList&, const QString&, QString* why) { return Simulate(why); };
    a[u"scan"_s] = [this](const QStringList& w, const QString&, QString* why) { return Scan(w, why); };
    a[u"keys"_s] = [this](const QStringList&, const QString& rest, QString* why) { return Keys(rest, why); };
    a[u"pause"_s] = [this](const QStringList& w, const QString&, QString* why) { return Pause(w, why); };
    return a;
}

bool TSession::Header(const QStringList& words, QString* why)
{
    THeaderValues& h = m_view.Header();
    for (const QString& word : words) {
        const QString key = word.section(u'=', 0, 0);
        const QString value = word.section(u'=', 1);
        const TPanelState panels = m_controller->PanelState(m_controller->StepCounter().State());
        bool ok = true;
        if (key == u"herd"_s) {
            // The two boxes' texts, each as the box would hold it.
            const QString forNr = value.section(u'-', 0, 0);
            const QString besNr = value.section(u'-', 1);
            ok = value.contains(u'-') && SendFile::AcceptableHeaderText(SendFile::THeaderBox::ForNr, forNr)
                && SendFile::AcceptableHeaderText(SendFile::THeaderBox::BesNr, besNr);
            if (ok) {
                h.forNr = forNr;
                h.besNr = besNr;
            }
        } else if (key == u"kind"_s) {
            ok = (value == u"ordinary"_s || value == u"without-analysis"_s) && panels.kindEnabled;
            if (ok) {
                h.testMilkingMode = value == u"ordinary"_s ? 0 : 1;
                m_controller->KindClicked();
            }
        } else if (key == u"order"_s) {
            ok = (value == u"before"_s || value == u"after"_s) && panels.scanOrderEnabled;
            if (ok)
                h.scanOrder = value == u"before"_s ? 0 : 1;
        } else if (key == u"date"_s) {
            const QDate date = QDate::fromString(value, u"yyyy-MM-dd"_s);
            ok = value == u"none"_s || date.isValid();
            if (ok) {
                h.testDate = date;
                m_controller->UpdateHomeConsumption();
            }
        } else if (key == u"no-test-last-month"_s) {
            ok = value == u"0"_s || value == u"1"_s;
            if (ok) {
                h.noAnalyzesLastMonth = value == u"1"_s;
                m_controller->UpdateHomeConsumption();
            }
        } else if (key == u"hf1"_s || key == u"hf2"_s) {
            // MONTH is the month box's item (0 or nothing: the empty item), KG the kilogram box's text.
            static const QRegularExpression item(u"^[0-9]{0,2}$"_s);
            const QString monthItem = value.section(u':', 0, 0);
            const QString kg = value.section(u':', 1);
            const bool first = key == u"hf1"_s;
            const int month = monthItem.toInt();
            ok = value.contains(u':') && item.match(monthItem).hasMatch()
                && (month == 0
                    || SendFile::AcceptableHeaderText(SendFile::THeaderBox::HfMonth,
                                                      QString::number(month).rightJustified(2, u'0')))
                && SendFile::AcceptableHeaderText(SendFile::THeaderBox::HfKg, kg)
                && m_view.HomeConsumptionEnabled(first ? 1 : 2);
            if (ok) {
                (first ? h.hfMan1 : h.hfMan2) = month;
                (first ? h.hfKg1 : h.hfKg2) = kg;
            }
        } else {
            *why = u"unknown header box '%1'"_s.arg(key);
            return false;
        }
        if (!ok) {
            *why = u"'%1' cannot be set now"_s.arg(word);
            return false;
        }
    }
    // The window's header boxes show what was set; the panels follow the kind.
    m_controller->ShowPanels(m_controller->StepCounter().State());
    return true;
}

bool TSession::Press(bool next, QString* why)
{
    const TPanelState panels = m_controller->PanelState(m_controller->StepCounter().State());
    if (next ? !panels.nextEnabled : !panels.backEnabled) {
        *why = (next ? u"\"&Nästa >\""_s : u"\"< &Tillbaka\""_s) + u" is disabled in this step"_s;
        return false;
    }
    if (next)
        m_controller->NextClick();
    else
        m_controller->BackClick();
    return true;
}

bool TSession::Edit(const QStringList& words, const QString& rest, QString* why)
{
    if (words.size() < 2) {
        *why = u"edit takes COW FIELD TEXT"_s;
        return false;
    }
    if (m_view.Panels().workPanel != TWorkPanel::Grid) {
        *why = u"the list is not shown"_s;
        return false;
    }
    const QString& cow = words[0];
    const QString& field = words[1];
    int cowId = cow.toInt();
    if (cow.compare(u"T1"_s, Qt::CaseInsensitive) == 0 || cow.compare(u"T2"_s, Qt::CaseInsensitive) == 0)
        cowId = TTestMilking::TankSample1 + cow.right(1).toInt() - 1;
    TCursor& data = m_controller->TestMilking().cdsData;
    if (data.FindField(field) < 0) {
        *why = u"the list has no field '%1'"_s.arg(field);
        return false;
    }
    if (!m_controller->PostOpenEdit())
        return true; // refused and reported; the script goes on as the user would
    if (cowId <= 0 || !data.Locate(ListField::CowId, {TValue::FromInteger(cowId)})) {
        *why = u"the list has no row of cow '%1'"_s.arg(cow);
        return false;
    }
    if (!m_controller->ListEditing().FieldEditable(field)) {
        *why = u"'%1' of cow %2 cannot be edited"_s.arg(field, cow);
        return false;
    }
    // The text is the rest of the line after COW and FIELD, as it was typed.
    const QString text = rest.section(QRegularExpression(u"\\s+"_s), 2);
    EnterField(field, text);
    return true;
}

bool TSession::EnterField(const QString& field, const QString& text)
{
    TListEditing& editing = m_controller->ListEditing();
    editing.SetOrdinaryTest(m_controller->OrdinaryTest());
    if (field == ListField::Code1 || field == ListField::Code2) {
        // The pick list is left with the text: an offered item or typed text.
        const auto column = field == ListField::Code1 ? TListEditing::TCodeColumn::Code1
                                                      : TListEditing::TCodeColumn::Code2;
        const QStringList offer = editing.CodeOffer(column);
        if (!editing.LeavePickList(text, offer))
            return false;
        editing.StoreCode(column, text);
        return true;
    }
    if (field == ListField::Code1Date)
        return editing.EnterCode1Date(text);
    TCursor& data = m_controller->TestMilking().cdsData;
    try {
        if (data.State() == TDataSetState::Browse)
            data.Edit();
        data.Field(field).SetText(text);
    } catch (const EDatabaseError& e) {
        ShowMessageDialog(e.Message(), TMsgDlgType::Error, TMsgDlgBtn::OK);
        return false;
    }
    m_controller->GridFieldEdited(field);
    return true;
}

bool TSession::CheckKk(QString* why)
{
    if (m_view.Panels().workPanel != TWorkPanel::Grid || !m_view.ImportKkEnabled()) {
        *why = u"\"Kontrollera mot kokontrollen\" is disabled"_s;
        return false;
    }
    // When the post is refused the check is left out, yet the action counts as done and the script
    // goes on.
    if (m_controller->PostOpenEdit())
        m_controller->Steps().CheckAgainstKk();
    return true;
}

bool TSession::Square(const QString& action, const QStringList& words, QString* why)
{
    bool number = false;
    // With no word or several, number stays false, so "click 3 4" is refused just like "click x".
    const int position = words.size() == 1 ? words.first().toInt(&number) : 0;
    if (!number || position < 1 || position > kRackPositions) {
        *why = action + u" takes a square from 1 to %1"_s.arg(kRackPositions);
        return false;
    }
    if (m_view.Panels().workPanel != TWorkPanel::Scan) {
        *why = u"the rack view is not shown"_s;
        return false;
    }
    TRackScanner& rack = m_controller->RackScanner();
    // Only mark demands the marking state; click and dblclick need no more than the visible rack
    // view. Past this test, mark is the same call as click.
    if (action == u"mark"_s && !rack.Marking()) {
        *why = u"empty vials are marked in step 3"_s;
        return false;
    }
    // A double click reaches the squares as a click followed by the double click, as in the window.
    rack.SquareClicked(position);
    if (action == u"dblclick"_s)
        rack.SquareDoubleClicked(position);
    return true;
}

bool TSession::RackButton(const QStringList& words, QString* why)
{
    // The whole word list is compared, so "rack > >" is refused as well as a missing sign.
    const bool prev = words == QStringList{u"<"_s};
    if (!prev && words != QStringList{u">"_s}) {
        *why = u"rack takes < or >"_s;
        return false;
    }
    const TRackScanState& state = m_view.Rack();
    // The button must be both visible and enabled in its own direction, so "<" can be refused
    // while ">" works.
    if (m_view.Panels().workPanel != TWorkPanel::Scan || !m_view.Panels().rackButtonsVisible
        || !(prev ? state.prevEnabled : state.nextEnabled)) {
        *why = u"the rack button "_s + words.first() + u" is disabled"_s;
        return false;
    }
    TRackScanner& rack = m_controller->RackScanner();
    if (prev)
        rack.PrevRack();
    else
        rack.NextRack();
    return true;
}

bool TSession::Simulate(QString* why)
{
    if (m_view.Panels().workPanel != TWorkPanel::Scan || !m_view.Panels().fakeVisible) {
        *why = u"\"Simulera\" is not shown"_s;
        return false;
    }
    m_controller->RackScanner().Simulate();
    return true;
}

bool TSession::Scan(const QStringList& words, QString* why)
{
    static const QRegularExpression digits(u"^\\d+$"_s);
    if (words.size() != 1 || !digits.match(words.first()).hasMatch()) {
        *why = u"scan takes digits"_s;
        return false;
    }
    QList<TScannerKey> keys;
    for (const QChar c : words.first())
        keys.append(TScannerKey::Char(c));
    return TypeKeys(keys, why);
}

bool TSession::Keys(const QString& text, QString* why)
{
    if (text.isEmpty()) {
        *why = u"keys takes text"_s;
        return false;
    }
    QList<TScannerKey> keys;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.mid(i, 7) == u"<Enter>"_s) {
            keys.append(TScannerKey::Enter());
            i += 6;
        } else if (text.mid(i, 5) == u"<Tab>"_s) {
            keys.append(TScannerKey::Tab());
            i += 4;
        } else {
            keys.append(TScannerKey::Char(text.at(i)));
        }
    }
    return TypeKeys(keys, why);
}

bool TSession::Pause(const QStringList& words, QString* why)
{
    bool number = false;
    const qint64 msecs = words.size() == 1 ? words.first().toLongLong(&number) : -1;
    if (!number || msecs < 0 || msecs > 86400000) {
        *why = u"pause takes milliseconds from 0 to 86400000"_s;
        return false;
    }
    // As in the window: time passes, then the readers notice that no key came.
    m_controller->ScannerClock().Advance(msecs);
    m_controller->ScannerPaused();
    return true;
}

bool TSession::TypeKeys(const QList<TScannerKey>& keys, QString* why)
{
    const TWorkPanel panel = m_view.Panels().workPanel;
    if (panel != TWorkPanel::Scan && panel != TWorkPanel::Grid) {
        *why = u"no barcode can be read in this step"_s;
        return false;
    }
    // In the list the scanner's digits need "Läs streckkoder" down: the session presses it.
    if (panel == TWorkPanel::Grid && !m_controller->GridScan().Reading()) {
        if (!m_controller->BarcodeButtons(false).readEnabled) {
            *why = u"\"Läs streckkoder\" is disabled"_s;
            return false;
        }
        if (!m_controller->PostOpenEdit())
            return true; // refused and reported; the digits go nowhere
        if (!m_controller->GridScan().Start()) {
            *why = u"no row of the list waits for a barcode"_s;
            return false;
        }
    }
    // The hidden barcode box has the focus while reading into the list: no other control takes it here.
    for (const TScannerKey& key : keys) {
        if (!m_controller->ScannerKeyTyped(panel, true, key)) {
            *why = u"the barcode reading is not active"_s;
            return false;
        }
    }
    return true;
}

bool TSession::Close()
{
    // A save that fails at closing keeps the program open, as the window stays.
    if (m_controller->FormCloseQuery())
        m_closed = m_controller->FormClose();
    return true;
}

void TSession::EndWhenClosed()
{
    if (m_view.Closed() && !m_closed) {
        m_closed = m_controller->FormClose();
        if (!m_closed)
            m_view.Reopen(); // the save failed: the window stays open
    }
}

int RunSession(const TToolContext& context)
{
    if (context.args.size() != 1)
        return context.Usage(u"dravik-tool session SCRIPT"_s);
    QFile file(context.args.first());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return context.Fail(u"cannot read %1: %2"_s.arg(context.args.first(), file.errorString()));
    // The whole script is read before the session is made, so an unreadable file fails without
    // touching the settings. Text mode turns Windows line ends into plain newlines.
    const QStringList script = QString::fromUtf8(file.readAll()).split(u'\n');
    TSession session(context);
    return session.Run(script);
}

// Constructed during static initialization, it ties the name "session" and its usage text to
// RunSession.
const TToolRegistration registration({u"session"_s, u"session SCRIPT"_s, RunSession});

} // namespace
