#include "platform/ini_file.h"

#include "support/qt_print.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

TEST(IniFile, KeepsUntouchedLinesByteForByte)
{
    TTestEnvironment env;
    const QByteArray original = "; comment\r\n[Settings]\r\nforNR=7\r\n\r\n[Other]\nx = 1\n";
    const QString path = env.WriteFile(QStringLiteral("t.ini"), original);
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("SETTINGS"), QStringLiteral("ForNr"), 0), 7);
    ASSERT_TRUE(ini.WriteInteger(QStringLiteral("settings"), QStringLiteral("BesNr"), 12345));
    EXPECT_EQ(TTestEnvironment::ReadFile(path),
              QByteArray("; comment\r\n[Settings]\r\nforNR=7\r\nBesNr=12345\r\n\r\n[Other]\nx = 1\n"));
}
