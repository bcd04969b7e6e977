#include "app/Startup.h"

#include <QCoreApplication>
#include <filesystem>

#include "app/AccessibleNames.h"
#include "app/WindowParts.h"
#include "net/Connectivity.h"
#include "platform/ServiceConfig.h"
#include "text/CodePage.h"

namespace tunelark {

Startup::Startup(QApplication& application, ProcessState& state, MainWindow& window, Ui& ui,
                 UpdateFlow& update, StartupSettings settings)
    : application_(application),
      state_(state),
      window_(window),
      ui_(ui),
      update_(update),
      settings_(std::move(settings)) {}

bool Startup::OnWindowCreated() {
    // A skin that cannot be applied leaves the platform look; nothing to report.
    (void)state_.skin.Attach(application_, kWindowSkin);
    if (!CheckConnection()) return false;
    EnsureDefaultFolder();
    update_.Start();
    // The progress locks are ready from their construction on.
    HostPlayers();
    return true;
}

void Startup::HostPlayers() {
    // A player that cannot be made leaves its group box empty; its commands then do nothing.
    (void)state_.mvPlayer.Create(window_.Mv().mvPlayer, 1, 9, 485, 240);
    (void)state_.mvPlayer.Control().settings().volume(kPlayerVolume);
    (void)state_.songPlayer.Create(window_.Main().songPlayer, 2, 8, 245, 104);
    (void)state_.songPlayer.Control().settings().volume(kPlayerVolume);
    NamePlayer(*window_.Mv().mvPlayer, QCoreApplication::translate("Tunelark", "MV播放器"));
    NamePlayer(*window_.Main().songPlayer, QCoreApplication::translate("Tunelark", "歌曲播放器"));
}

bool Startup::CheckConnection() {
    if (settings_.demo) ShowDemoInTitle();
    // Before the window shows, so there is nothing to keep alive while it waits.
    while (!IsOnline(settings_.probeUrl, settings_.proxy, settings_.probeTimeout)) {
        // Nothing set at all points at the stand-in, which only the demonstration starts: the
        // machine is not offline, the services are not set yet.
        if (!settings_.firstStart || AnyServiceSet(Settings())) {
            ui_.ShowMessage(
                MessageIcon::Error, QCoreApplication::translate("Tunelark", "信息："),
                QCoreApplication::translate(
                    "Tunelark", "软件当前未与互联网连接，请查看电脑能否上网，再重新打开软件！"));
            return false;
        }
        if (!AskForServices()) return false;
        const ServiceSettings now = Settings();
        settings_.probeUrl = now.services.probeUrl;
        settings_.proxy = now.services.proxy;
        settings_.paths = now.Paths();
    }
    return true;
}

bool Startup::AskForServices() {
    switch (ui_.AskServicesNotSet()) {
        case FirstStartChoice::Settings:
            (void)settings_.firstStart->openSettings();
            return true;
        case FirstStartChoice::Demo: {
            const StepFailure problem = settings_.firstStart->startDemo();
            if (!problem) {
                ShowDemoInTitle();
            } else {
                ui_.ShowMessage(MessageIcon::Error,
                                QCoreApplication::translate("Tunelark", "演示模式"),
                                QCoreApplication::translate("Tunelark", "演示服务无法启动：") +
                                    QString::fromStdString(problem->reason));
            }
            return true;
        }
        case FirstStartChoice::Quit:
            break;
    }
    return false;
}

void Startup::ShowDemoInTitle() {
    const QString mark = QCoreApplication::translate("Tunelark", " - 演示模式");
    if (!window_.windowTitle().endsWith(mark)) window_.setWindowTitle(window_.windowTitle() + mark);
}

void Startup::EnsureDefaultFolder() const {
    const std::filesystem::path folder = settings_.paths.HostPath(settings_.defaultFolder);
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) return;
    // A file of that name, or a drive root that cannot be made: the downloads fail later.
    (void)std::filesystem::create_directories(folder, error);
}

Text DefaultDownloadFolder() {
    return Utf8ToGbk(kDefaultFolder);
}

}  // namespace tunelark
