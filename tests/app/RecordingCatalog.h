/*
 * Records each catalogue command the window hands on, as a name plus its inputs, in call order.
 * Commands that take no inputs store default-built inputs.
 */
#pragma once

#include <string>
#include <vector>

#include "catalog/CatalogCommands.h"

namespace tunelark::test {

// Keeps the catalogue commands the window handed on, with their inputs.
class RecordingCatalog final : public CatalogCommands {
public:
    struct Call {
        std::string command;
        CommandInputs inputs;
    };

    void SearchMusic(const CommandInputs& inputs) override {
        calls.push_back({"SearchMusic", inputs});
    }
    void SearchMv(const CommandInputs& inputs) override { calls.push_back({"SearchMv", inputs}); }
    void ListenToSelected() override { calls.push_back({"ListenToSelected", {}}); }
    void DownloadSong(const CommandInputs& inputs) override {
        calls.push_back({"DownloadSong", inputs});
    }
    void ResolveSelectedMv() override { calls.push_back({"ResolveSelectedMv", {}}); }
    void DownloadMv(const CommandInputs& inputs) override {
        calls.push_back({"DownloadMv", inputs});
    }
    void DownloadRows(const CommandInputs& inputs, SearchMode mode, RowChoice rows,
                      const Text& quality, const BatchChoices&) override {
        // The choices are folded into the name. For example, mode Mv, RowChoice::All and quality
        // "320" give "DownloadRows mv all 320". An empty quality adds nothing, and the
        // BatchChoices are dropped.
        calls.push_back({std::string("DownloadRows ") +
                             (mode == SearchMode::Mv ? "mv " : "music ") +
                             (rows == RowChoice::All ? "all" : "selected") +
                             (quality.empty() ? "" : " " + quality),
                         inputs});
    }
    void PreviewMv() override { calls.push_back({"PreviewMv", {}}); }
    void CopyMvAddress() override { calls.push_back({"CopyMvAddress", {}}); }
    void FullScreen() override { calls.push_back({"FullScreen", {}}); }

    // Names only, in call order, for comparing against a vector of expected commands.
    [[nodiscard]] std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const Call& call : calls) names.push_back(call.command);
        return names;
    }

    std::vector<Call> calls;
};

}  // namespace tunelark::test
