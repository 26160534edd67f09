#include <QApplication>

#include <gtest/gtest.h>

// Every test runs with the Qt application object of the GUI thread, without a screen.
int main(int argc, char* argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("BrivelGateway"));
    return RUN_ALL_TESTS();
}
