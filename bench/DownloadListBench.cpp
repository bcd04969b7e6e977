// The download list's own costs, printed (not a test): what the list's writes cost a download
// in CPU time, and how long the page "下载管理" takes to show 10,000 finished downloads and to
// scroll through them.
//
//   build/bench/download_list_bench [ENTRIES]      (default 10000; offscreen unless told)
#include <QApplication>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTreeView>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "app/DownloadsPage.h"
#include "transfers/DownloadQueue.h"

namespace {

using namespace tunelark;

double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double WallMs(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
        .count();
}

DownloadEntry Finished(int i) {
    DownloadEntry entry;
    entry.kind = DownloadKind::Song;
    entry.target = "D:\\\xD2\xF4\xC0\xD6\\artist " + std::to_string(i) + "\xA1\xB6x\xA1\xB7.MP3";
    entry.address = "http://127.0.0.1:1/media/" + std::to_string(i) + ".mp3";
    entry.pageLink = "http://127.0.0.1:1/tool/song/?kwid=" + std::to_string(i);
    entry.artist = "artist";
    entry.title = "title";
    return entry;
}

// The writes one download makes: listed, started, its progress once a second for `seconds`,
// ended.
void OneDownloadsWrites(DownloadStore& store, const ProcessMark& self, int i, int seconds) {
    DownloadEntry entry = Finished(i);
    const auto listed = store.Add(entry, self);
    if (const auto* added = std::get_if<DownloadStore::Added>(&listed)) entry.id = added->id;
    entry.state = DownloadState::Running;
    (void)store.Update(entry);
    for (int s = 1; s <= seconds; ++s) (void)store.SaveProgress(entry.id, s * 1'000'000, 4'194'304);
    entry.state = DownloadState::Done;
    entry.done = entry.total = 4'194'304;
    entry.owner = {};
    (void)store.Update(entry);
}

// Until the page's feed has read the list (on its own thread) and the rows show it.
void Settle(const DownloadListModel& model) {
    while (!model.Settled()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const int entries = argc > 1 ? std::atoi(argv[1]) : 10'000;
    QApplication application(argc, argv);
    QTemporaryDir folder;
    auto store = DownloadStore::Open((folder.path() + "/downloads.db").toStdString()).store;

    // A download of 4 MiB over the 30 ms / 40 MB/s path takes under a second: its writes are
    // the listing, the start, at most one progress write and the end.
    constexpr int kMeasured = 200;
    const double cpu0 = ThreadCpuMs();
    const ProcessMark self = ThisProcess();
    for (int i = 0; i < kMeasured; ++i) OneDownloadsWrites(*store, self, i, 1);
    const double perDownload = (ThreadCpuMs() - cpu0) / kMeasured;
    std::printf(
        "list writes per download (listed, started, a progress write, ended): "
        "%.3f ms CPU\n",
        perDownload);

    for (int i = kMeasured; i < entries; ++i) OneDownloadsWrites(*store, self, i, 0);
    DownloadQueue queue(*store, 3);
    const auto shown = std::chrono::steady_clock::now();
    DownloadsPage page(queue);
    page.resize(680, 272);
    page.show();
    Settle(*page.model);
    page.list->viewport()->repaint();
    std::printf("the list page with %d entries: shown in %.1f ms\n", page.model->rowCount(),
                WallMs(shown));

    QScrollBar* bar = page.list->verticalScrollBar();
    double slowest = 0;
    const auto scrolled = std::chrono::steady_clock::now();
    int steps = 0;
    for (int value = 0; value <= bar->maximum(); value += bar->pageStep(), ++steps) {
        const auto step = std::chrono::steady_clock::now();
        bar->setValue(value);
        page.list->viewport()->repaint();
        slowest = std::max(slowest, WallMs(step));
    }
    std::printf("scrolled through it a page at a time: %d pages in %.0f ms, the slowest %.2f ms\n",
                steps, WallMs(scrolled), slowest);
    const auto refreshed = std::chrono::steady_clock::now();
    page.model->Refresh();
    Settle(*page.model);
    std::printf("a refresh with nothing changed: %.2f ms\n", WallMs(refreshed));
    // One download more: the whole list is read again.
    DownloadEntry more = Finished(entries);
    more.address = "http://127.0.0.1:1/never";
    (void)queue.Add(more);
    const auto reloaded = std::chrono::steady_clock::now();
    page.model->Refresh();
    Settle(*page.model);
    std::printf("a refresh after a download was added: %.1f ms\n", WallMs(reloaded));
    return 0;
}
