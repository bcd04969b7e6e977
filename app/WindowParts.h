#pragma once

#include <chrono>
#include <memory>

#include "app/DownloadCommands.h"
#include "app/DownloadSignals.h"
#include "app/FolderOpener.h"
#include "app/MainWindow.h"
#include "app/SkinEngine.h"
#include "app/Ui.h"
#include "app/WindowCommands.h"
#include "app/WindowServices.h"
#include "catalog/CatalogCommands.h"
#include "catalog/ListHooks.h"
#include "catalog/Rows.h"
#include "platform/RowStore.h"
#include "platform/ServiceConfig.h"
#include "platform/WorkerThreads.h"
#include "player/PlayerControl.h"

namespace tunelark {

// The list at $XDG_STATE_HOME/tunelark/downloads.db; what its opening had to do (a damaged file
// set aside, a list kept in memory) is said on stderr and kept in `note` for the window.
[[nodiscard]] std::unique_ptr<DownloadStore> OpenDownloadList(std::string& note);

// What every command shares for the whole run, made before the window in this order and
// released by Shutdown once the window has closed. The downloader belongs to the catalogue's
// command set (catalog/CatalogCommandSet.h), made with the window.
class ProcessState final {
public:
    ProcessState() = default;
    ProcessState(const ProcessState&) = delete;
    ProcessState& operator=(const ProcessState&) = delete;

    // "超级列表框1" and "超级列表框2": the window shows them, workers and downloads write them.
    RowStore results{SongColumn::kCount};
    RowStore qualities{MvQualityColumn::kCount};
    // The download list and the queue that runs it: every download the window starts goes
    // through it. Its events come out as Qt signals (ended, overall progress).
    DownloadSignals downloadSignals;
    std::string downloadListNote;  // what the user must hear about the list; "" for nothing
    std::unique_ptr<DownloadStore> downloadList = OpenDownloadList(downloadListNote);
    DownloadQueue downloads{*downloadList, Settings().maxActive, CatalogDownloadHooks([] {
                                const ServiceSettings now = Settings();
                                return DownloadChoices{now.services, now.tags, now.Paths()};
                            }),
                            downloadSignals.Events()};
    // Hosted in "分组框7" and "分组框3" when the window has been created.
    PlayerControl mvPlayer;
    PlayerControl songPlayer;
    SkinEngine skin;
    // Searches, song downloads and the update check.
    WorkerThreads workers;

    // Stops the workers and waits up to `limit` for them; only then does it close the players
    // (before their host windows go with the window). False when some worker did not end in
    // time: the caller must then end the process without releasing anything. The catalogue,
    // whose downloader's jobs write into the lists, goes after this and before the lists.
    [[nodiscard]] bool Shutdown(std::chrono::milliseconds limit);
};

// The window with everything its commands share, made in the order they depend on each other
// and released in reverse. The exit, once the event loop has ended: State().Shutdown stops the
// workers, waits for them and closes the players; only when it succeeds may this object go, and
// then the command handlers go first, then the catalogue (its downloader stops and waits for
// its jobs), the window, and last the lists the jobs wrote into.
class WindowParts final {
public:
    explicit WindowParts(Ui& ui);
    WindowParts(const WindowParts&) = delete;
    WindowParts& operator=(const WindowParts&) = delete;

    [[nodiscard]] ProcessState& State() { return state_; }
    [[nodiscard]] MainWindow& Window() { return window_; }
    [[nodiscard]] WindowServices& Services() { return services_; }
    // "打开所在文件夹", for whatever shows a saved file.
    [[nodiscard]] FolderOpener& Folders() { return folders_; }

private:
    ProcessState state_;
    MainWindow window_;
    WindowServices services_;
    FolderOpener folders_;
    // Writes the state's lists, runs its threads through the state's workers, plays and copies
    // through the services, and owns the downloader.
    std::unique_ptr<CatalogCommands> catalog_;
    WindowCommands commands_;
    DownloadCommands downloadCommands_;
};

}  // namespace tunelark
