// GoogleTest entry for the tests of the core alone: an event loop without
// widgets, as a command-line tool on the core would have.
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
