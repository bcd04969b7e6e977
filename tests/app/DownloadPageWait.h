#pragma once

#include <QTest>

#include "app/DownloadListModel.h"

namespace tunelark::test {

// Answers events until every read and command the page asked for so far is in its rows.
[[nodiscard]] inline bool Settled(const DownloadListModel& model) {
    constexpr int kLimitMs = 20'000;
    return QTest::qWaitFor([&model] { return model.Settled(); }, kLimitMs);
}

}  // namespace tunelark::test
