// The download notices and the folder opener against a notification service of the test's own
// on a private session bus.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>
#include <mutex>

#include "app/DownloadNotices.h"
#include "app/FolderOpener.h"
#include "tests/app/PrivateBus.h"
#include "tests/app/RecordingUi.h"

namespace tunelark {
namespace {

// Object path that receives the notification service's calls; the ActionInvoked signal in the
// first test is sent from the same path, where the program's notices object would listen for it.
constexpr const char* kPath = "/org/freedesktop/Notifications";

// A service's object that takes calls of one method, keeps their arguments and when they
// came, and answers each (a Notify with the notice's id).
class RecordingObject final : public QDBusVirtualObject {
public:
    explicit RecordingObject(QString member) : member_(std::move(member)) {}

    QString introspect(const QString&) const override { return {}; }
    // Takes only messages whose member is the one given at construction and returns false for
    // others, so the connection handles them itself. Arguments and arrival time are stored under
    // the mutex, which also guards the test's reads through Count, Call and Time.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != member_) return false;
        std::lock_guard lock(mutex_);
        calls_.push_back(message.arguments());
        times_.push_back(clock_.elapsed());
        // A Notify reply carries the number of calls so far as the notice's id, so the first
        // notice gets id 1 and the second id 2; any other member gets an empty reply.
        const bool notice = member_ == QLatin1String("Notify");
        (void)connection.send(notice ? message.createReply(uint(calls_.size()))
                                     : message.createReply());
        return true;
    }
    [[nodiscard]] std::size_t Count() {
        std::lock_guard lock(mutex_);
        return calls_.size();
    }
    [[nodiscard]] QVariantList Call(std::size_t index) {
        std::lock_guard lock(mutex_);
        return calls_.at(index);
    }
    [[nodiscard]] qint64 Time(std::size_t index) {
        std::lock_guard lock(mutex_);
        return times_.at(index);
    }

private:
    const QString member_;
    std::mutex mutex_;
    std::vector<QVariantList> calls_;
    std::vector<qint64> times_;
    // The clock starts when the object is built, so each stored time is milliseconds since
    // construction and only differences between two times are meaningful.
    QElapsedTimer clock_ = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
};

// One bus for the whole binary: the program's parts keep the first session bus they meet.
test::PrivateBus& SharedBus() {
    // Built on first use and kept for the whole process, so every test reuses the one daemon.
    static test::PrivateBus bus;
    return bus;
}

class DownloadNoticesTest : public testing::Test {
protected:
    void SetUp() override {
        if (!test::PrivateBus::Installed()) GTEST_SKIP() << "no dbus-daemon";
        ASSERT_TRUE(SharedBus().Ready()) << "dbus-daemon did not start";
        const QString address = QString::fromStdString(SharedBus().Address());
        // The folder opener asks the session bus: this one.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
        // Two named connections to the same daemon: the program's Notify travels through the bus
        // to the recording object rather than staying inside one connection.
        service_ = QDBusConnection::connectToBus(address, "notification-service");
        ASSERT_TRUE(service_.registerVirtualObject(kPath, &notifications_));
        ASSERT_TRUE(service_.registerService("org.freedesktop.Notifications"));
        client_ = QDBusConnection::connectToBus(address, "program");
        ASSERT_TRUE(client_.isConnected());
        // Created last because it needs the client connection, the window and the folder opener
        // already in place.
        notices_ = std::make_unique<DownloadNotices>(client_, window_, folders_);
    }
    void TearDown() override {
        // The notices object goes before the connection it was given is closed.
        notices_.reset();
        service_.unregisterService("org.freedesktop.Notifications");
        QDBusConnection::disconnectFromBus("notification-service");
        QDBusConnection::disconnectFromBus("program");
    }
    // Runs the event loop for up to 5 s until at least `count` Notify calls arrived; false on
    // timeout.
    bool WaitForCalls(std::size_t count) {
        return QTest::qWaitFor([&] { return notifications_.Count() >= count; }, 5000);
    }

    RecordingObject notifications_{"Notify"};
    QDBusConnection service_{QString()};
    QDBusConnection client_{QString()};
    QWidget window_;  // never shown, so never the active window
    test::RecordingUi ui_;
    // Takes `ui_`, so `ui_` is declared above it and constructed first.
    FolderOpener folders_{ui_};
    std::unique_ptr<DownloadNotices> notices_;
};

TEST_F(DownloadNoticesTest, DownloadsEndingTogetherShareOneNoticeWhoseActionShowsTheFolder) {
    notices_->Ended("/tmp/saved/a<b>&c.MP3", true, {});
    notices_->Ended("/tmp/saved/mv.MP4", true, {});
    notices_->Ended("/tmp/other/bad.MP3", false, QStringLiteral("服务器无应答"));
    // Three endings in a row must give one notice; the extra 300 ms lets a second call arrive if
    // one were sent, and the count check catches it.
    ASSERT_TRUE(WaitForCalls(1));
    QTest::qWait(300);
    ASSERT_EQ(notifications_.Count(), 1u);
    const QVariantList notice = notifications_.Call(0);
    // Notify has eight arguments under the desktop notification interface: application name,
    // replaced id, icon, summary, body, actions, hints and timeout, so index 3 is the summary and
    // 4 the body.
    ASSERT_EQ(notice.size(), 8);
    EXPECT_EQ(notice[0].toString(), "Tunelark");
    EXPECT_EQ(notice[2].toString(), "org.tunelark.Tunelark");
    EXPECT_EQ(notice[3].toString(), QStringLiteral("下载完成 2 个，失败 1 个"));
    // Names are text, never the service's markup.
    EXPECT_EQ(notice[4].toString(),
              QStringLiteral("a&lt;b&gt;&amp;c.MP3\nmv.MP4\nbad.MP3：服务器无应答"));
    // Actions come as key and label pairs: the key is what ActionInvoked sends back.
    EXPECT_EQ(notice[5].toStringList(),
              (QStringList{"open-folder", QStringLiteral("打开所在文件夹")}));

    // No file manager on this bus: the folder of the last saved file goes to the opener.
    QDBusMessage action =
        QDBusMessage::createSignal(kPath, "org.freedesktop.Notifications", "ActionInvoked");
    // Id 1 is what the recording object answered to the first Notify; the key is the one offered
    // in notice[5].
    action << 1u << QStringLiteral("open-folder");
    ASSERT_TRUE(service_.send(action));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ui_.opened.empty(); }, 5000));
    // The folder is that of mv.MP4, the last file saved, not /tmp/other of the failed one.
    EXPECT_EQ(ui_.opened.front(), QUrl::fromLocalFile("/tmp/saved"));

    // The next one waits for its second.
    notices_->Ended("/tmp/saved/late.MP3", false, {});
    ASSERT_TRUE(WaitForCalls(2));
    // At least 950 ms between the two Notify calls: a second apart, with 50 ms of allowance.
    EXPECT_GE(notifications_.Time(1) - notifications_.Time(0), 950);
    EXPECT_EQ(notifications_.Call(1)[3].toString(), QStringLiteral("下载失败"));
    EXPECT_EQ(notifications_.Call(1)[4].toString(), "late.MP3");
}

TEST_F(DownloadNoticesTest, NothingIsAnnouncedWhileTheWindowIsActive) {
    window_.show();
    window_.activateWindow();
    // Only an active window must silence notices, so the test waits until the window manager
    // really activates it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    notices_->Ended("/tmp/saved/seen.MP3", true, {});
    // Long enough that a notice, if one were sent, would already have been recorded.
    QTest::qWait(600);
    EXPECT_EQ(notifications_.Count(), 0u);
}

}  // namespace
}  // namespace tunelark

namespace tunelark {
namespace {

TEST_F(DownloadNoticesTest, AFileManagerOnTheBusSelectsTheFileItself) {
    RecordingObject fileManager("ShowItems");
    // Registers a ShowItems recorder under the file manager's path and name, so the opener finds a
    // file manager on the bus.
    ASSERT_TRUE(service_.registerVirtualObject("/org/freedesktop/FileManager1", &fileManager));
    ASSERT_TRUE(service_.registerService("org.freedesktop.FileManager1"));
    folders_.ShowFile("/tmp/saved/a b.MP3");
    ASSERT_TRUE(QTest::qWaitFor([&] { return fileManager.Count() == 1; }, 5000));
    // The file's URL, with its space encoded as %20, is the first argument of ShowItems.
    EXPECT_EQ(fileManager.Call(0).value(0).toStringList(),
              QStringList{"file:///tmp/saved/a%20b.MP3"});
    // Gives a fallback folder opening time to happen before the check that it did not.
    QTest::qWait(200);
    EXPECT_TRUE(ui_.opened.empty()) << "the folder was opened as well";
    // Removed again, because the bus is shared and later tests expect no file manager on it.
    service_.unregisterService("org.freedesktop.FileManager1");
    service_.unregisterObject("/org/freedesktop/FileManager1");
}

}  // namespace
}  // namespace tunelark
