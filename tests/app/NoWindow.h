#pragma once

#include "catalog/CatalogCommands.h"

namespace tunelark::test {

// The window as a catalogue command sees it, for tests where only downloads matter: it plays
// nothing and shows nothing.
class NoWindow final : public CatalogWindow {
public:
    void PlaySong(const Text&, const MediaTags&) override {}
    void PlayMv(const Text&, const MediaTags&) override {}
    void MvFullScreen() override {}
    void ShowMvPage() override {}
    void SetClipboard(const Text&) override {}
};

}  // namespace tunelark::test
