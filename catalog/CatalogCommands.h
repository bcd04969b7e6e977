#pragma once

#include <chrono>
#include <cstdint>

#include "catalog/CatalogSearch.h"
#include "platform/HostPath.h"
#include "tags/MediaTags.h"
#include "text/Text.h"

namespace tunelark {

// What the user has typed when a command starts: the search keyword and the download folder (as
// the user wrote it).
struct CommandInputs {
    Text keyword;
    Text folder;
};

// The catalogue's commands as the window calls them, always on the GUI thread. Every command
// that waits on the network (the searches, "在线试听", "立即下载", "解析下载地址", "下载MV到本地")
// starts a worker thread (through WorkerThreads, so that the exit can stop and wait for it) and
// returns at once; the others are quick. Each command takes the selected row of its list once,
// at its start, and writes only that row. The lists themselves (platform/RowList.h) are handed
// to the implementation when it is made.
class CatalogCommands {
public:
    virtual ~CatalogCommands() = default;

    // "搜索" in mode "音乐" / "MV"; the window has just emptied the result list.
    virtual void SearchMusic(const CommandInputs& inputs) = 0;
    virtual void SearchMv(const CommandInputs& inputs) = 0;
    // "在线试听" on the selected result row.
    virtual void ListenToSelected() = 0;
    // "立即下载"; the window has checked that inputs.folder is not empty.
    virtual void DownloadSong(const CommandInputs& inputs) = 0;
    // "解析下载地址" on the selected result row.
    virtual void ResolveSelectedMv() = 0;
    // "下载MV到本地" on the selected quality row; inputs.folder checked as for the song.
    virtual void DownloadMv(const CommandInputs& inputs) = 0;
    // Which result rows a batch takes: the selected ones, or the whole list.
    enum class RowChoice { Selected, All };
    // How a batch goes, from the settings in use when it starts.
    struct BatchChoices {
        std::chrono::milliseconds resolveInterval{500};
        int32_t resolvesAtOnce = 3;
        bool playlist = true;
        PathMap paths;
    };
    // "立即下载" with several result rows selected, "全部下载", and on MV rows "下载MV到本地" in
    // `quality` (the nearest lower where an MV lacks it): every row's song or MV, in the list's
    // order, as one batch that each row shows the progress of; inputs.folder checked.
    virtual void DownloadRows(const CommandInputs& inputs, SearchMode mode, RowChoice rows,
                              const Text& quality, const BatchChoices& choices) = 0;
    // "在线预览" and "复制下载地址" on the selected quality row.
    virtual void PreviewMv() = 0;
    virtual void CopyMvAddress() = 0;
    // "全屏播放".
    virtual void FullScreen() = 0;
};

// What the window does for the catalogue besides the lists; GUI thread only, except PlaySong.
class CatalogWindow {
public:
    virtual ~CatalogWindow() = default;

    // Plays an address in the song player or the MV player; nothing when that player could not
    // be made. PlaySong comes from the listening worker: the window carries it out later, on its
    // own thread, and drops it once the window is gone. `tags` name what plays (from the row).
    virtual void PlaySong(const Text& address, const MediaTags& tags) = 0;
    virtual void PlayMv(const Text& address, const MediaTags& tags) = 0;
    // The MV player full screen.
    virtual void MvFullScreen() = 0;
    // Selects the "MV在线" page.
    virtual void ShowMvPage() = 0;
    virtual void SetClipboard(const Text& text) = 0;
};

}  // namespace tunelark
