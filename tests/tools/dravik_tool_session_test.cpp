// dravik-tool session: whole test milkings replayed from scripts on the main window's logic, with
// the demo link program as the management system.

#include "dataset/cursor.h"
#include "foundation/globals.h"
#include "platform/clock.h"
#include "platform/ini_file.h"
#include "register/milking_tables.h"
#include "session_fixture.h"
#include "sim_process.h"
#include "support/barcodes.h"
#include "support/qt_print.h"
#include "support/test_env.h"
#include "support/test_strings.h"
#include "tool_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

const QString kKkQuestion = S(
    "question: Du bör kontrollera listan mot kokontrollen innan du fortsätter.||Vill du kontrollera nu? -> no");
const QString kReportedQuestion = S("question: Är alla sinkor, sjuka kor och amkor rapporterade? -> yes");

class SessionFixture : public TSessionFixture
{};

// Without analysis: 0 -> 2 -> 5, a yield typed, the checks and questions of "&Nästa >", the send
// saved to a chosen file and confirmed: step 7. Closing then starts anew.
TEST_F(SessionFixture, WithoutAnalysisFromTheHeaderToTheSend)
{
    Settings().WriteInteger(S("Export"), S("Metod"), 1); // "Ange sökväg"
    const QString sent = Root() + S("/sent.txt");
    const TToolResult r = Session({
        S("# a test milking without analysis"),
        S("header herd=5-123456 kind=without-analysis date=2024-03-15"),
        S(""),
        S("next"),
        S("edit 3 AverageYield 18,5"),
        S("edit 3 AverageYield abc"),
        S("answer no"),
        S("next"), // the kilograms of the home consumption are missing
        S("header hf1=02:150"),
        S("answer no"),
        S("answer yes"),
        S("file ") + sent,
        S("answer yes"),
        S("next"),
        S("close"),
    });
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.OutLines(),
              QStringList({
                  S("step 0"),
                  S("step 2"),
                  S("step 5"),
                  S("message error: 'abc' är inte ett giltigt värde för fältet 'Avk 24 t'."),
                  kKkQuestion,
                  S("message information: Hemmaförbrukning kg måste anges!"),
                  kKkQuestion,
                  kReportedQuestion,
                  S("question: Lyckades sändningen? -> yes"),
                  S("step 7"),
              }));
    EXPECT_TRUE(QFileInfo::exists(sent));
    EXPECT_EQ(TTestEnvironment::ReadFile(sent), TTestEnvironment::ReadFile(DataFile("pcinvit.txt")));
    // After a send the list goes to the backups and the next start shows only the header.
    EXPECT_FALSE(QFileInfo::exists(DataFile("data.xml")));
    EXPECT_TRUE(QFileInfo::exists(DataFile("data.001")));
    const TToolResult next = Session({S("close")});
    EXPECT_EQ(next.OutLines(), QStringList({S("step 0")}));
}

// Kilograms the box would not hold, stored in the settings by hand or by an older version, are
// not taken into the box at start: the header check asks for them, and the file carries the typed ones.
TEST_F(SessionFixture, StoredKilogramsTheBoxWouldNotHoldAreNotSent)
{
    Settings().WriteInteger(S("Export"), S("Metod"), 1); // "Ange sökväg"
    const TToolResult first = Session(
        {S("header herd=5-123456 kind=without-analysis date=2024-03-15 hf1=02:150"), S("next"), S("close")});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    ASSERT_EQ(Settings().ReadString(S("Settings"), S("HfKg1"), QString()), S("150"));
    Settings().WriteString(S("Settings"), S("HfKg1"), S("2026-"));
    const QString sent = Root() + S("/sent.txt");
    const TToolResult r = Session({
        S("answer no"),
        S("next"), // resumed at step 5; the kilograms of the home consumption are missing
        S("header hf1=02:160"),
        S("answer no"),
        S("answer yes"),
        S("file ") + sent,
        S("answer yes"),
        S("next"),
    });
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.OutLines(),
              QStringList({
                  S("step 0"),
                  S("step 5"),
                  kKkQuestion,
                  S("message information: Hemmaförbrukning kg måste anges!"),
                  kKkQuestion,
                  kReportedQuestion,
                  S("question: Lyckades sändningen? -> yes"),
                  S("step 7"),
              }));
    const QList<QByteArray> lines = TTestEnvironment::ReadFile(DataFile("pcinvit.txt")).split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[1].mid(30, 8), "02000160");
}

// "close" saves the list (with what was typed) and the header; the next session resumes at step 5.
TEST_F(SessionFixture, ClosingSavesAndTheNextSessionResumes)
{
    const TToolResult first = Session({
        S("header herd=5-123456 kind=without-analysis date=2024-03-15"),
        S("next"),
        S("edit 3 AverageYield 18,5"),
        S("edit 3 Code1 73 Mastit"),
        S("edit 3 Code1Date 240310"),
        S("close"),
    });
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_EQ(first.OutLines(), QStringList({S("step 0"), S("step 2"), S("step 5")}));

    TTestMilking saved;
    ASSERT_TRUE(saved.LoadMilkingList());
    ASSERT_TRUE(saved.cdsData.Locate(S("CowId"), {TValue::FromInteger(3)}));
    EXPECT_DOUBLE_EQ(saved.cdsData.Value(S("AverageYield")).AsFloat(), 18.5);
    EXPECT_EQ(saved.cdsData.Value(S("Code1")).AsInteger(), 73);
    EXPECT_EQ(saved.cdsData.Value(S("Code1Date")).AsDate(), QDate(2024, 3, 10));

    // Resumed at step 5 without a scan list: going back asks to start again from the beginning.
    const TToolResult second = Session({S("answer no"), S("back"), S("back")});
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_EQ(second.OutLines(),
              QStringList({S("step 0"), S("step 5"), S("question: Vill du avbryta och starta om från början? -> no"),
                           S("question: Vill du avbryta och starta om från början? -> yes"), S("step 0")}));
    EXPECT_FALSE(QFileInfo::exists(DataFile("data.xml.tmp")));
}

// A damaged start file: the session starts with a message that says where the file was set aside,
// goes on (exit 0), and its closing save leaves the damaged copy as it was.
TEST_F(SessionFixture, DamagedStartFilesAreSetAsideWithAMessage)
{
    const TToolResult first = Session({
        S("header herd=5-123456 kind=without-analysis date=2024-03-15"),
        S("next"),
        S("edit 3 AverageYield 18,5"),
        S("close"),
    });
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    const QByteArray list = TTestEnvironment::ReadFile(DataFile("data.xml"));
    const QByteArray settings = TTestEnvironment::ReadFile(DataFile("Dravik.ini"));

    // The steps and messages a session shows ("%m" stands for the damaged file's message); the news
    // window a lost settings file shows again is left out.
    struct TCase
    {
        const char* file;
        QByteArray bytes;
        QStringList shown;
    };
    const QString m = S("%m");
    const TCase cases[] = {
        {"data.xml", list.left(list.size() / 3), {S("step 0"), m}}, // a new test milking
        {"Dravik.ini",
         QByteArray("\x7f"
                    "ELF\x02\x01\x01\x00\x00\x00",
                    10),
         {m, S("step 0"), S("step 5")}}, // fresh settings, the list resumed
        {"bcsdata.xml", QByteArray("<DATAPACKET format=\"x\"><ROW"), {S("step 0"), m, S("step 5")}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.file);
        m_env.WriteFile(DataFile("data.xml"), list);
        m_env.WriteFile(DataFile("Dravik.ini"), settings);
        QFile::remove(DataFile("bcsdata.xml"));
        m_env.WriteFile(DataFile(c.file), c.bytes);

        const TToolResult r = Session({S("close")});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QStringList aside = QDir(m_env.DataFolder()).entryList({S(c.file) + S(".damaged-*")});
        ASSERT_EQ(aside.size(), 1) << aside.join(S(" ")).toStdString();
        const QString asidePath = m_env.DataFolder() + QLatin1Char('/') + aside.first();
        EXPECT_EQ(TTestEnvironment::ReadFile(asidePath), c.bytes);
        const QString message =
            S("message warning: Filen \"%1\" är skadad och kunde inte läsas.|Den har sparats undan som \"%2\".")
                .arg(DataFile(c.file), asidePath);
        QStringList expected = c.shown;
        expected.replaceInStrings(m, message);
        QStringList shown = r.OutLines();
        shown.removeIf(
            [](const QString& line) { return !line.startsWith(S("step ")) && !line.startsWith(S("message ")); });
        EXPECT_EQ(shown, expected);

        // A later session saves again; the damaged copy stays as it was.
        const bool resumed = c.shown.contains(S("step 5"));
        const TToolResult later = Session(
            resumed
                ? QStringList{S("close")}
                : QStringList{S("header herd=5-123456 kind=without-analysis date=2024-03-15"), S("next"), S("close")});
        ASSERT_EQ(later.exitCode, 0) << later.err.toStdString();
        EXPECT_EQ(TTestEnvironment::ReadFile(asidePath), c.bytes);
        EXPECT_TRUE(QFileInfo::exists(DataFile("data.xml")));
        EXPECT_TRUE(QFileInfo::exists(DataFile("Dravik.ini")));
        ASSERT_TRUE(QFile::remove(asidePath));
    }
}

// An ordinary test with "Före": 0 -> 1 -> 2 (date question, fetch, scan list) -> 3 -> 4, where
// "&Nästa >" waits for the barcode reading.
TEST_F(SessionFixture, OrdinaryTestUpToTheRacks)
{
    const TToolResult r = Session({
        S("header herd=5-123456 kind=ordinary order=before date=2024-03-15"),
        S("next"),
        S("answer cancel"),
        S("next"),
        S("next"),
        S("next"),
        S("next"),
        S("answer no"),
        S("close"),
    });
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString dateQuestion = S("question: Provmjölkningsdatum ska lämnas blankt eller sättas|till datumet när "
                                   "provmjölkningen avslutades!||Vill du fortsätta? -> ");
    const QStringList out = r.OutLines();
    ASSERT_EQ(out.size(), 12) << out.join(S("\n")).toStdString();
    EXPECT_EQ(
        out.mid(0, 6),
        QStringList({S("step 0"), S("step 1"), S("step 2"), dateQuestion + S("cancel"), S("step 1"), S("step 2")}));
    EXPECT_EQ(out[6], dateQuestion + S("ok"));
    EXPECT_TRUE(out[7].startsWith(S("message information: "))) << out[7].toStdString(); // the vials read
    EXPECT_EQ(out.mid(8),
              QStringList({S("step 3"), S("step 4"), S("message information: Streckkodsläsning är inte avslutad!"),
                           // the list is still empty: the short question
                           S("question: Vill du avsluta programmet och förlora alla streckkodsläsningar? -> no")}));
}

// The chosen-file method of the fetch takes the path the script queued: chosen in the fetch
// dialog, or forced by a management system reached by file paths only. A cancelled choice goes
// back to step 0 with "Efter", a missing file is reported.
TEST_F(SessionFixture, FetchFromAChosenAnswerFile)
{
    for (const char* section : {"ImportEvents", "Managementsystem"}) {
        SCOPED_TRACE(section);
        Settings().WriteInteger(S(section), S("Method"), 1);
        const TToolResult r = Session({
            S("header herd=5-123456 kind=without-analysis date=2024-03-15"),
            S("file -"),
            S("next"),
            S("file ") + Root() + S("/missing.dat"),
            S("next"),
        });
        Settings().WriteInteger(S(section), S("Method"), 0);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(
            r.OutLines(),
            QStringList({S("step 0"), S("step 2"), S("step 0"), S("step 2"),
                         S("message information: Hittar inte filen:|") + Root() + S("/missing.dat"), S("step 0")}));
    }
    // The answer a link program left behind, chosen: the list is built.
    const QString header = S("header herd=5-123456 kind=without-analysis date=2024-03-15");
    ASSERT_EQ(Session({header, S("next")}).exitCode, 0);
    ASSERT_TRUE(QFile::remove(DataFile("data.xml"))); // that list is not resumed
    const QString answer = m_env.ProgramFiles() + S("/DelPro Link SE/isoout.dat");
    ASSERT_TRUE(QFileInfo::exists(answer));
    Settings().WriteInteger(S("ImportEvents"), S("Method"), 1);
    const TToolResult chosen = Session({header, S("file ") + answer, S("next")});
    EXPECT_EQ(chosen.OutLines(), QStringList({S("step 0"), S("step 2"), S("step 5")}));
}

// "kk" fetches the herd's cow-recording data from the chosen file and reconciles the list; the
// header's final question then knows that the data was fetched.
TEST_F(SessionFixture, CheckAgainstACowRecordingFile)
{
    Settings().WriteInteger(S("Import"), S("Metod"), 1); // "Ange sökväg"
    const TToolResult r = Session({
        S("header herd=5-123456 kind=without-analysis date=2024-03-15 hf1=02:150"),
        S("kk"),
        S("next"),
        S("file " DRAVIK_TEST_DATA_DIR "/kk/b86ca2.dat"),
        S("kk"),
        S("answer no"),
        S("next"),
    });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.trimmed(), S("line 2: kk: \"Kontrollera mot kokontrollen\" is disabled"));
    const TToolResult walk = Session({
        S("header herd=5-123456 kind=without-analysis date=2024-03-15 hf1=02:150"),
        S("next"),
        S("file " DRAVIK_TEST_DATA_DIR "/kk/b86ca2.dat"),
        S("kk"),
        S("answer no"),
        S("next"),
    });
    ASSERT_EQ(walk.exitCode, 0) << walk.err.toStdString();
    EXPECT_EQ(walk.OutLines(),
              QStringList({S("step 0"), S("step 2"), S("step 5"),
                           S("message information: Alla kor i kokontrollen finns med i listan!"),
                           S("question: Är alla sjuka kor rapporterade? -> no")}));
}

// A cow 0000 in the cow-recording answer is skipped with a line in the check's listing; the other
// missing cow (0077, not in the demo herd) is still added.
TEST_F(SessionFixture, CowZeroInTheCowRecordingAnswerIsSkipped)
{
    QByteArray kk = TTestEnvironment::ReadFile(S(DRAVIK_TEST_DATA_DIR "/kk/b86ca2.dat"));
    ASSERT_EQ(kk.count("        0001 "), 2);
    ASSERT_EQ(kk.count("        0002 "), 2);
    kk.replace("        0001 ", "        0000 ").replace("        0002 ", "        0077 ");
    const QString answer = m_env.WriteFile(Root() + S("/b86ca2.dat"), kk);
    Settings().WriteInteger(S("Import"), S("Metod"), 1); // "Ange sökväg"
    const TToolResult r = Session({
        S("header herd=5-123456 kind=without-analysis date=2024-03-15 hf1=02:150"),
        S("next"),
        S("file ") + answer,
        S("kk"),
        S("close"),
    });
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList out = r.OutLines();
    EXPECT_TRUE(out.contains(S("Ko:   77 kalvade: 2024-01-28 "))) << out.join(u'\n').toStdString();
    EXPECT_EQ(out.last(),
              S("Ko: 0000 i kokontrollen har inget giltigt löpnummer (1-9999) och läggs inte till i listan"));
    TTestMilking saved;
    ASSERT_TRUE(saved.LoadMilkingList());
    EXPECT_TRUE(saved.cdsData.Locate(S("CowId"), {TValue::FromInteger(77)}));
}

// "&Nästa >" from step 5 checks the herd: association number 7 is refused and the step stays;
// the header is not stored by a refused move.
TEST_F(SessionFixture, RefusedNextWithABadAssociationNumber)
{
    const TToolResult r = Session({
        S("header herd=5-123456 kind=without-analysis date=2024-03-15 hf1=02:150"),
        S("next"),
        S("header herd=7-123456"),
        S("answer no"),
        S("next"),
    });
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.OutLines(),
              QStringList({S("step 0"), S("step 2"), S("step 5"), kKkQuestion,
                           S("message information: Ett giltigt föreningsnummer måste anges!")}));
    EXPECT_EQ(Settings().ReadInteger(S("Settings"), S("ForNr"), 0), 5);
}

// The racks of the demo herd's answer: unit 1 holds vials 1 to 28, unit 2 vials 1 to 26, all in
// rack 1. Step 3 marks vial 3 of unit 1 empty (and vial 5 twice: no mark) and looks at the other
// rack; step 4 reads every other vial with valid barcodes (unit U, position P: number U*1000+P),
// meets a wrong check digit, a barcode already used and the change of rack (and does not go back
// to the rack before), and starts unit 2 again from position 1 after two vials. The list of step 5 holds the barcodes.
QStringList RackWalk()
{
    QStringList script = {S("mark 3"),
                          S("mark 5"),
                          S("mark 5"),
                          S("rack >"),
                          S("rack <"),
                          S("next"),
                          S("scan ") + Ean8(1001),
                          S("scan 12345678"),
                          S("scan ") + Ean8(1001)};
    for (int position = 2; position <= 28; ++position) {
        if (position != 3)
            script << S("scan ") + Ean8(1000 + position);
    }
    script << S("answer no") << S("rack <") << S("scan ") + Ean8(2001) << S("scan ") + Ean8(2002) << S("answer yes")
           << S("dblclick 1");
    for (int position = 1; position <= 26; ++position)
        script << S("scan ") + Ean8(2000 + position);
    return script << S("next");
}

const QStringList kRackWalkLines = {
    S("step 3"),
    S("step 4"),
    S("message error: Fel checksumma på streckkoden!"),
    S("message error: Streckkoden är redan använd!||Enhet 1 kassett 1 position 1"),
    S("message information: Byt kassett!"),
    S("question: Vill du starta om streckkodsläsning från Mjölkningsenhet: 1 Kassett: 1 ? -> no"),
    S("question: Vill du starta om ifrån position 1 ? -> yes"),
    S("step 5"),
};

// An ordinary test milking with "Före" and with "Efter", walked from the header through the racks
// to the list of step 5; closing saves it and the next session resumes at step 5.
TEST_F(SessionFixture, OrdinaryTestThroughTheRacksToTheList)
{
    const QString dateQuestion = S("question: Provmjölkningsdatum ska lämnas blankt eller sättas|till datumet när "
                                   "provmjölkningen avslutades!||Vill du fortsätta? -> ok");
    for (const bool after : {false, true}) {
        SCOPED_TRACE(after ? "Efter" : "Före");
        QStringList script = {S("header herd=5-123456 kind=ordinary date=2024-03-15 order=")
                              + (after ? S("after") : S("before"))};
        QStringList expected = {S("step 0")};
        if (!after) {
            script << S("next");
            expected << S("step 1");
        }
        script << S("answer ok") << S("next") << RackWalk() << S("close");
        expected << S("step 2") << dateQuestion << S("message information: 54  lästa provkoppar") << kRackWalkLines;
        const TToolResult r = Session(script);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.OutLines(), expected);

        TTestMilking saved;
        ASSERT_TRUE(saved.LoadMilkingList());
        TCursor& data = saved.cdsData;
        const auto barcodeAt = [&data](int unit, int position) {
            EXPECT_TRUE(
                data.Locate(S("MilkingUnit;Rack;Position"),
                            {TValue::FromInteger(unit), TValue::FromInteger(1), TValue::FromInteger(position)}));
            return data.Value(S("BarCode"));
        };
        EXPECT_EQ(barcodeAt(1, 1).AsInteger(), 1001);
        EXPECT_EQ(barcodeAt(1, 28).AsInteger(), 1028);
        EXPECT_TRUE(barcodeAt(1, 3).IsNull());
        EXPECT_TRUE(data.Value(S("Empty")).AsBoolean());
        EXPECT_EQ(barcodeAt(1, 5).AsInteger(), 1005);
        EXPECT_EQ(barcodeAt(2, 1).AsInteger(), 2001);
        EXPECT_EQ(barcodeAt(2, 26).AsInteger(), 2026);

        const TToolResult resumed = Session({S("close")});
        EXPECT_EQ(resumed.OutLines(), QStringList({S("step 0"), S("step 5")}));
        ASSERT_TRUE(QFile::remove(DataFile("data.xml")));
    }
}

// A cow numbered 12345 by the management system: its vials stay in the racks (read like the
// others) but the build leaves them out with a line naming them, and the rest of the list is built.
TEST_F(SessionFixture, AVialOfNoCowIsLeftOutOfTheBuiltList)
{
    const QString header = S("header herd=5-123456 kind=ordinary order=after date=2024-03-15");
    ASSERT_EQ(Session({header, S("answer ok"), S("next")}).exitCode, 0);
    QByteArray answer = TTestEnvironment::ReadFile(m_env.ProgramFiles() + S("/DelPro Link SE/isoout.dat"));
    ASSERT_TRUE(answer.contains("VN055043SE-123456-1037-7000001"));
    answer.replace("VN055043SE-123456-1037-7000001", "VN055043SE-123456-1037-7012345");
    const QString chosen = m_env.WriteFile(Root() + S("/answer.dat"), answer);
    Settings().WriteInteger(S("ImportEvents"), S("Method"), 1);

    const TToolResult r = Session(QStringList{header, S("file ") + chosen, S("answer ok"), S("next")} << RackWalk()
                                                                                                      << S("close"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList out = r.OutLines();
    const qsizetype window = out.lastIndexOf(S("window Information"));
    ASSERT_GE(window, 0) << out.join(u'\n').toStdString();
    ASSERT_LT(window + 1, out.size());
    EXPECT_TRUE(out[window + 1].startsWith(S("Löpnr:12345 Datum:2024-03-15 Tid:05:48:00 Enhet:")))
        << out[window + 1].toStdString();
    EXPECT_TRUE(out[window + 1].endsWith(S(" har inget giltigt löpnummer (1-9999) och är inte med i listan")));
    // Shown by the build on the way into step 5; nothing follows (the vial is the only one left out).
    EXPECT_EQ(out[window - 1], S("step 5"));
    EXPECT_EQ(window + 2, out.size());

    TTestMilking saved;
    ASSERT_TRUE(saved.LoadMilkingList());
    EXPECT_FALSE(saved.cdsData.Locate(S("CowId"), {TValue::FromInteger(12345)}));
    int vials = 0;
    for (saved.cdsData.First(); !saved.cdsData.Eof(); saved.cdsData.Next())
        vials += saved.cdsData.Value(S("Position")).IsNull() ? 0 : 1;
    EXPECT_EQ(vials, 53); // the 54 vials read but the one of no cow
}

// In step 5 "scan" presses "Läs streckkoder" and reads into the row waiting for a vial: a typed
// yield makes the dry cow 2 wait once its code is changed. A barcode of a rack vial is refused with
// its place; when no row waits any longer the button is disabled.
TEST_F(SessionFixture, BarcodesReadIntoTheListInStepFive)
{
    const QStringList script =
        QStringList({S("header herd=5-123456 kind=ordinary order=after date=2024-03-15"), S("answer ok"), S("next")})
        << RackWalk()
        << QStringList({S("edit 2 Code1 73 Mastit"), S("edit 2 Code1Date 240310"), S("edit 2 AverageYield 20,0"),
                        S("scan ") + Ean8(1001), S("scan ") + Ean8(9000), S("close")});
    const TToolResult r = Session(script);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.OutLines().last(), S("message error: Streckkoden är redan använd!||Enhet 1 kassett 1 position 1"));
    TTestMilking saved;
    ASSERT_TRUE(saved.LoadMilkingList());
    ASSERT_TRUE(saved.cdsData.Locate(S("CowId"), {TValue::FromInteger(2)}));
    EXPECT_EQ(saved.cdsData.Value(S("BarCode")).AsInteger(), 9000);

    const TToolResult resumed = Session({S("scan ") + Ean8(9001)});
    EXPECT_EQ(resumed.exitCode, 1);
    EXPECT_EQ(resumed.err.trimmed(), S("line 1: scan ") + Ean8(9001) + S(": \"Läs streckkoder\" is disabled"));
}

// With the setting UseFake, "Simulera" reads made-up barcodes from 9990001 on; in step 4 a click on
// the blinking square records its vial as empty.
TEST_F(SessionFixture, SimulatedBarcodes)
{
    Settings().WriteBool(S("Misc"), S("UseFake"), true);
    QStringList script = {S("header herd=5-123456 kind=ordinary order=after date=2024-03-15"), S("answer ok"),
                          S("next"), S("next"), S("click 1")};
    for (int vial = 2; vial <= 54; ++vial)
        script << S("simulate");
    script << S("next") << S("close");
    const TToolResult r = Session(script);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.OutLines().last(), S("step 5"));
    TTestMilking saved;
    ASSERT_TRUE(saved.LoadMilkingList());
    ASSERT_TRUE(saved.cdsData.Locate(S("MilkingUnit;Position"), {TValue::FromInteger(1), TValue::FromInteger(1)}));
    EXPECT_TRUE(saved.cdsData.Value(S("Empty")).AsBoolean());
    ASSERT_TRUE(saved.cdsData.Locate(S("MilkingUnit;Position"), {TValue::FromInteger(2), TValue::FromInteger(26)}));
    EXPECT_EQ(saved.cdsData.Value(S("BarCode")).AsInteger(), 9990053);
}

// A whole ordinary test milking against the data-service simulator: fetch, racks read with
// "Simulera", the list built, the check against cow recording, the header completed, the direct send
// and its receipt; closing then moves the list to the backups.
TEST_F(SessionFixture, OrdinaryTestFromTheHeaderToTheReceipt)
{
    const TSimulator sim({S("--user"), S("demo:Demo-730")});
    ASSERT_FALSE(sim.Url().isEmpty());
    {
        TGlobals globals;
        ASSERT_TRUE(globals.Create());
        globals.UserId = S("demo");
        globals.Password = S("Demo-730");
        globals.SaveCredentials();
    }
    Settings().WriteString(S("WebService"), S("URL"), sim.Url());
    Settings().WriteBool(S("Misc"), S("UseFake"), true);
    const QDate today = TClock::Today();
    const QString month = today.addMonths(-1).toString(S("MM"));
    QStringList script = {S("header herd=5-123456 kind=ordinary order=after date=none"), S("next"), S("next")};
    for (int vial = 1; vial <= 54; ++vial)
        script << S("simulate");
    script << S("next") << S("answer yes") << S("next")
           << S("header date=%1 hf1=%2:120").arg(today.toString(Qt::ISODate), month) << S("answer yes")
           << S("answer ok") << S("next") << S("close");
    const TToolResult r = Session(script);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList out = r.OutLines();
    EXPECT_TRUE(out.contains(S("message information: Alla kor i kokontrollen finns med i listan!")))
        << r.out.toStdString();
    EXPECT_TRUE(out.contains(S("question: Är alla sjuka kor rapporterade? -> yes")));
    const auto receipt = std::find_if(out.begin(), out.end(), [](const QString& line) {
        return line.contains(S("KVITTO")) && line.contains(S("MOTTAGET AV"));
    });
    EXPECT_NE(receipt, out.end()) << r.out.toStdString();
    EXPECT_EQ(out.last(), S("step 7"));
    EXPECT_TRUE(QFileInfo::exists(DataFile("data.001")));
    EXPECT_FALSE(QFileInfo::exists(DataFile("data.xml")));
}

// Exit code 1 with the reason when an action cannot be done now or is unknown; 2 on bad usage.
// The header values go through the window's boxes' acceptance: only the digits 0-9, as many as
// the box holds; a value the box would not hold is refused like any action that cannot be done.
TEST_F(SessionFixture, HeaderValuesTheBoxesWouldNotHoldAreRefused)
{
    const QString start = S("header herd=5-123456 kind=without-analysis date=2024-03-15 no-test-last-month=1");
    for (const char* value : {"hf1=02:\u0661\u0665\u0660", "hf1=02:2026-", "hf1=02:123456", "hf1=13:150", "hf2=1:1:5",
                              "herd=\u0665-123456", "herd=5-1234567", "herd=512345", "hf1=02"}) {
        SCOPED_TRACE(value);
        const TToolResult r = Session({start, S("header ") + S(value)});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err.trimmed(), S("line 2: header %1: '%1' cannot be set now").arg(S(value)));
    }
    const TToolResult r = Session({start, S("header hf1=12:99999 hf2=:"), S("header herd=-")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
}

TEST_F(SessionFixture, ActionsThatCannotBeDone)
{
    struct TCase
    {
        QStringList script;
        QString reason;
    };
    const TCase cases[] = {
        {{S("back")}, S("line 1: back: \"< &Tillbaka\" is disabled in this step")},
        {{S("# comment"), S("scan 12345670")}, S("line 2: scan 12345670: no barcode can be read in this step")},
        {{S("mark 61")}, S("line 1: mark 61: mark takes a square from 1 to 60")},
        {{S("click 1")}, S("line 1: click 1: the rack view is not shown")},
        {{S("rack <")}, S("line 1: rack <: the rack button < is disabled")},
        {{S("simulate")}, S("line 1: simulate: \"Simulera\" is not shown")},
        {{S("scan 1234x")}, S("line 1: scan 1234x: scan takes digits")},
        {{S("edit 3 AverageYield 18,5")}, S("line 1: edit 3 AverageYield 18,5: the list is not shown")},
        {{S("answer maybe")}, S("line 1: answer maybe: answer takes one of yes, no, ok, cancel, first, second")},
        {{S("header herd=5-123456 kind=ordinary order=after date=2024-03-15"), S("answer yes"), S("next")},
         S("line 3: next: the answer 'yes' does not fit the question \"Provmjölkningsdatum ska lämnas blankt eller "
           "sättas|till datumet när provmjölkningen avslutades!||Vill du fortsätta?\"")},
        {{S("header colour=red")}, S("line 1: header colour=red: unknown header box 'colour'")},
        {{S("close"), S("next")}, S("line 2: next: the program has been closed")},
        {{S("header herd=5-123456 kind=without-analysis date=2024-03-15"), S("next"), S("scan 12345670")},
         S("line 3: scan 12345670: \"Läs streckkoder\" is disabled")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.reason.toStdString());
        const TToolResult r = Session(c.script);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err.trimmed(), c.reason);
    }
    EXPECT_EQ(RunTool({S("session")}).exitCode, 2);
    EXPECT_EQ(RunTool({S("session"), Root() + S("/none.txt")}).exitCode, 1);
}

} // namespace
