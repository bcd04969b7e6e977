#pragma once

#include <memory>

#include "app/MainWindow.h"

namespace tunelark::test {

// The main window over empty lists and a download list in memory.
struct TestWindow {
    RowStore results{SongColumn::kCount};
    RowStore qualities{MvQualityColumn::kCount};
    std::unique_ptr<DownloadStore> list = DownloadStore::InMemory();
    DownloadQueue downloads{*list, 3};
    MainWindow window{results, qualities, downloads};
};

}  // namespace tunelark::test
