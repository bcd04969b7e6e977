#include "media/LoadedCheck.h"

#include <dlfcn.h>

#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "media/MediaModuleTable.h"

namespace tunelark {
namespace {

// Where the module may be: beside the installed programs (the path from their folder is set at
// build time), else where this build put it, for the programs and tests run from the tree.
std::vector<std::filesystem::path> ModulePlaces() {
    std::vector<std::filesystem::path> places;
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) places.push_back(program.parent_path() / TUNELARK_MODULE_FROM_BINDIR);
    places.emplace_back(TUNELARK_BUILD_MODULE_DIR);
    return places;
}

struct LoadedModule {
    const MediaModuleTable* table = nullptr;
    std::string whyNot;  // when table is null
};

// Opened once and never closed: FFmpeg's libraries are not made to be unloaded, and the
// program checks files until it ends.
LoadedModule Open() {
    std::string whyNot = "libtunelark-media.so was not found";
    for (const auto& folder : ModulePlaces()) {
        const std::filesystem::path file = folder / kMediaModuleFile;
        std::error_code error;
        if (!std::filesystem::exists(file, error)) continue;
        void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* said = dlerror();
            whyNot = said != nullptr ? said : "cannot load " + file.string();
            continue;
        }
        using Entry = const MediaModuleTable* (*)();
        const auto entry = reinterpret_cast<Entry>(dlsym(handle, kMediaModuleEntry));
        const MediaModuleTable* table = entry != nullptr ? entry() : nullptr;
        if (table == nullptr || table->version != kMediaModuleVersion) {
            whyNot = file.string() + " is from another build of the program";
            dlclose(handle);
            continue;
        }
        return {table, {}};
    }
    return {nullptr, whyNot};
}

std::mutex quietLock;
bool quietAsked = false;                       // under quietLock
const MediaModuleTable* quietTable = nullptr;  // the table once loaded, under quietLock

const LoadedModule& Module() {
    static const LoadedModule loaded = [] {
        LoadedModule opened = Open();
        const std::scoped_lock lock(quietLock);
        quietTable = opened.table;
        if (quietTable != nullptr && quietAsked) quietTable->quiet();
        return opened;
    }();
    return loaded;
}

}  // namespace

MediaCheck CheckMediaFile(const std::filesystem::path& file, MediaRole role, std::stop_token stop) {
    const LoadedModule& module = Module();
    if (module.table == nullptr) {
        MediaCheck check;
        check.verdict = MediaVerdict::Unchecked;
        check.message = "the file could not be checked: " + module.whyNot;
        return check;
    }
    return module.table->check(file, role, std::move(stop));
}

std::optional<MediaFormat> ProbeMediaFile(const std::filesystem::path& file) {
    const LoadedModule& module = Module();
    if (module.table == nullptr) return std::nullopt;
    return module.table->probe(file);
}

void QuietMediaCheck() {
    const std::scoped_lock lock(quietLock);
    quietAsked = true;
    if (quietTable != nullptr) quietTable->quiet();
}

MediaCheckPreload::MediaCheckPreload() : loader_([] { (void)Module(); }) {}

}  // namespace tunelark
