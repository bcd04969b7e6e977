#include "app/WindowParts.h"

#include <QCoreApplication>
#include <cstdio>

#include "catalog/CatalogCommandSet.h"
#include "download/KeptDownload.h"

namespace tunelark {

bool ProcessState::Shutdown(std::chrono::milliseconds limit) {
    if (!workers.StopAndJoin(limit)) return false;
    mvPlayer.Close();
    songPlayer.Close();
    return true;
}

std::unique_ptr<DownloadStore> OpenDownloadList(std::string& note) {
    DownloadStore::Opened opened = DownloadStore::Open(DownloadStore::DefaultFile());
    if (!opened.message.empty()) std::fprintf(stderr, "tunelark: %s\n", opened.message.c_str());
    note = std::move(opened.message);
    return std::move(opened.store);
}

WindowParts::WindowParts(Ui& ui)
    : window_(state_.results, state_.qualities, state_.downloads),
      services_(window_, state_, ui),
      folders_(ui),
      catalog_(std::make_unique<CatalogCommandSet>(state_.results, state_.qualities, services_,
                                                   state_.workers, state_.downloads,
                                                   [] { return Settings().services; })),
      commands_(window_, ui, *catalog_),
      downloadCommands_(window_.Downloads(), ui, folders_) {
    // Said on the terminal, as tunelark-cli says it: a continued download, or why it started
    // over.
    QObject::connect(
        &state_.downloadSignals, &DownloadSignals::Began, &window_,
        [](qint64, const QString& file, qint64 kept, qint64 total, const QString& reason) {
            const std::string text = BeginningText({kept, total, reason.toStdString()});
            if (text.empty()) return;
            std::fprintf(stderr, "tunelark: %s: %s\n", file.toUtf8().constData(), text.c_str());
        });
    // A list write that fails while the window runs (a full disk) is said once, as the
    // terminal says it when its command ends. The page's feed asks the list, off this thread.
    QObject::connect(window_.Downloads().model, &DownloadListModel::listProblem, &window_,
                     [&ui](const QString& problem) {
                         std::fprintf(stderr, "tunelark: %s\n", problem.toUtf8().constData());
                         ui.ShowMessage(
                             MessageIcon::Information,
                             QCoreApplication::translate("Tunelark", "下载管理"),
                             QCoreApplication::translate("Tunelark", "下载列表：") + problem);
                     });
}

}  // namespace tunelark
