#pragma once

// Replays the inputs kept in tests/data/fuzz/TARGET (inputs that once crashed a libFuzzer target)
// through the target's own entry function in an ordinary test program: a crash or an abort of the
// target's invariants fails the test program.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <functional>

inline void ReplayFuzzInputs(const QString& folder, const std::function<int(const QByteArray&)>& entry)
{
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(names.isEmpty()) << "no inputs in " << folder.toStdString();
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(entry(file.readAll()), 0);
    }
}
