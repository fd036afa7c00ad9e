// The main window's start with a damaged list or scores file: a warning that says where the file
// was set aside, and the start goes on from what could be read.

#include "platform/clock.h"
#include "wizard_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

QString DataFile(const TTestEnvironment& env, const QString& name)
{
    return env.DataFolder() + QLatin1Char('/') + name;
}

} // namespace

TEST(DamagedStart, TheStartGoesOnFromWhatCouldBeRead)
{
    struct TCase
    {
        const char* file;
        int state;    // the step the start shows
        int listRows; // the rows of the list after the start
    };
    const TCase cases[] = {
        {"data.xml", 0, 0},    // nothing to resume: a new test milking
        {"bcsdata.xml", 5, 2}, // the list resumed at step 5 ("Efter"), without scores
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.file);
        TWizardFixture f;
        f.globals.ScanningDone = true; // a list of step 5
        ASSERT_TRUE(f.globals.Save(true));
        {
            TTestMilking saved;
            for (const int cow : {7, 8}) {
                saved.cdsData.Append();
                saved.cdsData.Field(QStringLiteral("CowId")).SetInteger(cow);
                saved.cdsData.Field(QStringLiteral("LastId")).SetInteger(cow);
                saved.cdsData.Post();
            }
            ASSERT_TRUE(saved.SaveMilkingList());
        }
        const QString name = QString::fromLatin1(c.file);
        const QByteArray damaged("<?xml version=\"1.0\"?>\n<DATAPACKET format=");
        f.env.WriteFile(DataFile(f.env, name), damaged);
        const QString aside = DataFile(f.env, name) + QStringLiteral(".damaged-20240315-120000");
        f.port.Expect(QStringLiteral("Filen \"%1\" är skadad och kunde inte läsas.\rDen har sparats undan som \"%2\".")
                          .arg(QDir::toNativeSeparators(DataFile(f.env, name)), QDir::toNativeSeparators(aside)),
                      TMsgDlgType::Warning, TMsgDlgBtn::OK, TMsgDlgBtn::OK);
        TClock::SetFixed(QDateTime(QDate(2024, 3, 15), QTime(12, 0)));
        f.Start();
        TClock::Reset();
        EXPECT_EQ(f.port.PendingExpectations(), 0);
        EXPECT_EQ(TTestEnvironment::ReadFile(aside), damaged);
        EXPECT_FALSE(QFileInfo::exists(DataFile(f.env, name)));
        EXPECT_EQ(f.StepCounter().State(), c.state);
        EXPECT_EQ(f.Milking().cdsData.RecordCount(), c.listRows);
        EXPECT_EQ(f.Milking().cdsImpHull.RecordCount(), 0);
    }
}
