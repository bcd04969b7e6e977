#pragma once

#include <QApplication>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "app/MainWindow.h"
#include "app/Ui.h"
#include "app/UpdateFlow.h"
#include "platform/ProxySettings.h"

namespace tunelark {

class ProcessState;

// What a first start may do when no service is set yet and the check fails.
struct FirstStartActions {
    std::function<bool()> openSettings;      // true when the settings were saved
    std::function<StepFailure()> startDemo;  // the stand-in for every service; why not
};

struct StartupSettings {
    std::string probeUrl;                    // the connectivity check's page
    std::chrono::milliseconds probeTimeout;  // how long the check may take
    Text defaultFolder;                      // created when missing, e.g. "D:\音乐下载地址"
    PathMap paths;                           // where it is when it names a drive
    // Without it, or with any service set, a failed check is the offline box.
    std::optional<FirstStartActions> firstStart = std::nullopt;
    bool demo = false;         // the services are the bundled stand-in: the title says so
    ProxySettings proxy = {};  // how the connectivity check's request travels
};

// The window-created handler: the skin, the connectivity check, the default folder, the update
// check, the players, in that order.
class Startup final {
public:
    Startup(QApplication& application, ProcessState& state, MainWindow& window, Ui& ui,
            UpdateFlow& update, StartupSettings settings);

    // False when the program must end: the machine is offline and the user has been told.
    [[nodiscard]] bool OnWindowCreated();

private:
    [[nodiscard]] bool CheckConnection();
    // The question of a first start, once the check failed; false when the user quits.
    [[nodiscard]] bool AskForServices();
    void ShowDemoInTitle();
    void EnsureDefaultFolder() const;
    void HostPlayers();

    static constexpr int kPlayerVolume = 100;

    QApplication& application_;
    ProcessState& state_;
    MainWindow& window_;
    Ui& ui_;
    UpdateFlow& update_;
    StartupSettings settings_;
};

// The download folder the window starts with.
[[nodiscard]] Text DefaultDownloadFolder();

}  // namespace tunelark
