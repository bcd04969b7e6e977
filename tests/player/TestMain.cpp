#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <clocale>

// Player tests need a QApplication. They run on the offscreen platform unless the X11 smoke
// test starts this binary again under a real X server.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("TUNELARK_X11_CHILD")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never the user's settings or download list, however the test is started.
    const QTemporaryDir userFolders;
    qputenv("XDG_CONFIG_HOME", (userFolders.path() + "/config").toLocal8Bit());
    qputenv("XDG_STATE_HOME", (userFolders.path() + "/state").toLocal8Bit());
    QApplication app(argc, argv);
    // libmpv refuses to start under a locale whose decimal point is not '.'.
    std::setlocale(LC_NUMERIC, "C");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
