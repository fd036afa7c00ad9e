// main() of the logic test programs: one QCoreApplication per process (no widgets, no display)
// and the Swedish locale formats.
#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("DRAVIK_LOCALE", "swedish");
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
