#include "app/Application.h"

#include <QApplication>
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "app/DesktopSession.h"
#include "app/QtUi.h"
#include "app/SettingsDialog.h"
#include "app/SingleInstance.h"
#include "app/Startup.h"
#include "app/Translation.h"
#include "app/WindowFont.h"
#include "app/WindowParts.h"
#include "platform/ServiceConfig.h"

namespace tunelark {
namespace {

constexpr std::chrono::seconds kProbeTimeout{5};
// How long the exit waits for worker threads before it gives up on them.
constexpr std::chrono::seconds kWorkerGrace{3};

constexpr int kEndedEarly = 1;

int RunWindow(QApplication& application, const ApplicationOptions& options,
              const std::optional<QDBusConnection>& bus) {
    QtUi ui;
    // The window and what its commands share; they go in reverse order after the exit below.
    WindowParts parts(ui);
    ProcessState& state = parts.State();
    MainWindow& window = parts.Window();
    // The address as the settings are when the check starts: a first start may set them.
    UpdateFlow update(
        ui, state.workers, [] { QCoreApplication::exit(kEndedEarly); },
        [](std::stop_token stop) {
            const ServiceConfig services = Services();
            return FetchUpdateDocument(UpdateDocumentAddress(services.updateBase), services.proxy,
                                       stop);
        });
    Startup startup(application, state, window, ui, update,
                    {.probeUrl = Services().probeUrl,
                     .probeTimeout = kProbeTimeout,
                     .defaultFolder = DefaultDownloadFolder(),
                     .paths = Settings().Paths(),
                     .firstStart = FirstStartActions{.openSettings =
                                                         [] {
                                                             SettingsDialog dialog;
                                                             return dialog.exec() ==
                                                                    QDialog::Accepted;
                                                         },
                                                     .startDemo = options.startDemo},
                     .demo = options.demo,
                     .proxy = Services().proxy});

    int status = kEndedEarly;
    if (startup.OnWindowCreated()) {
        window.show();
        std::optional<DesktopSession> desktop;
        if (bus) desktop.emplace(*bus, parts);
        // What a closed or killed window left running or queued goes on, in order: on the
        // list's own thread, since taking it over may wait for another program's lock.
        window.Downloads().model->Command(
            [](DownloadQueue& queue) { (void)queue.ContinueOrphans(); });
        if (!state.downloadListNote.empty()) {
            ui.ShowMessage(MessageIcon::Information,
                           QCoreApplication::translate("Tunelark", "下载管理"),
                           QCoreApplication::translate("Tunelark", "下载列表：") +
                               QString::fromStdString(state.downloadListNote));
        }
        status = QApplication::exec();
    }
    if (!state.Shutdown(kWorkerGrace)) {
        // A worker is stuck in a call that cannot be cut short: releasing what it uses would
        // crash, so the process ends here, with nothing of ours left to lose.
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}

}  // namespace

int RunApplication(int argc, char** argv, const ApplicationOptions& options) {
    QApplication application(argc, argv);
    // libmpv refuses to start under a locale whose decimal point is not ".".
    std::setlocale(LC_NUMERIC, "C");
    InstallFontSubstitution();
    InstallTranslation(application);
    if (options.settingsOnly) {
        SettingsDialog dialog;
        return dialog.exec() == QDialog::Accepted ? 0 : kEndedEarly;
    }
    std::optional<QDBusConnection> bus = SessionBus();
    if (bus) {
        switch (ClaimInstance(*bus)) {
            case InstanceClaim::First:
                break;
            case InstanceClaim::Handed:
                return 0;
            case InstanceClaim::Silent:
                std::fprintf(stderr, "tunelark: another instance runs but does not answer\n");
                return kEndedEarly;
        }
    }
    // Only once this process is the one to show the window: a second start starts nothing.
    if (options.demo) {
        if (const StepFailure problem = options.startDemo()) {
            std::fprintf(stderr, "tunelark: --demo: %s\n", problem->reason.c_str());
            return kEndedEarly;
        }
    }
    return RunWindow(application, options, bus);
}

}  // namespace tunelark
