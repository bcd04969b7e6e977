/*
 * Wraps one libmpv client handle with move-only ownership and typed property access. Create builds
 * and initialises the instance, the getters and setters translate between C++ values and mpv
 * formats, and Reset is the one teardown path, used by the destructor and by move assignment.
 * Every accessor checks the handle first, so a default-built, failed or reset object answers
 * nullopt or false.
 */
#include "player/MpvHandle.h"

#include <mpv/client.h>

#include <cstring>

namespace tunelark {

// Options are set before mpv_initialize, and a rejected option does not stop creation. If
// initialisation fails, the half-made instance is destroyed and an empty object is returned.
MpvHandle MpvHandle::Create(const Options& options) {
    MpvHandle created(mpv_create());
    if (!created) return created;
    for (const auto& [name, value] : options) {
        mpv_set_option_string(created.handle_, name.c_str(), value.c_str());
    }
    if (mpv_initialize(created.handle_) < 0) created.Reset();
    return created;
}

MpvHandle::~MpvHandle() {
    Reset();
}

MpvHandle::MpvHandle(MpvHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

MpvHandle& MpvHandle::operator=(MpvHandle&& other) noexcept {
    if (this != &other) {
        Reset();
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

// The member is cleared before destruction, so a repeated Reset does nothing. The wakeup callback
// is removed first so that mpv no longer calls it.
void MpvHandle::Reset() {
    mpv_handle* handle = std::exchange(handle_, nullptr);
    if (handle == nullptr) return;
    mpv_set_wakeup_callback(handle, nullptr, nullptr);
    mpv_terminate_destroy(handle);
}

std::optional<double> MpvHandle::GetDouble(const char* name) const {
    double value = 0;
    if (!handle_ || mpv_get_property(handle_, name, MPV_FORMAT_DOUBLE, &value) < 0) return {};
    return value;
}

std::optional<int64_t> MpvHandle::GetInt(const char* name) const {
    int64_t value = 0;
    if (!handle_ || mpv_get_property(handle_, name, MPV_FORMAT_INT64, &value) < 0) return {};
    return value;
}

std::optional<bool> MpvHandle::GetFlag(const char* name) const {
    int value = 0;
    if (!handle_ || mpv_get_property(handle_, name, MPV_FORMAT_FLAG, &value) < 0) return {};
    return value != 0;
}

// The string mpv allocates is copied, then released with mpv_free.
std::optional<std::string> MpvHandle::GetString(const char* name) const {
    if (!handle_) return {};
    char* value = mpv_get_property_string(handle_, name);
    if (value == nullptr) return {};
    std::string result(value);
    mpv_free(value);
    return result;
}

// The node is freed on every path after a successful read. A non-map value, a missing key or a
// non-flag value gives nullopt; if a key repeats, the last flag wins.
std::optional<bool> MpvHandle::GetMapFlag(const char* name, const char* key) const {
    mpv_node node;
    if (!handle_ || mpv_get_property(handle_, name, MPV_FORMAT_NODE, &node) < 0) return {};
    std::optional<bool> result;
    if (node.format == MPV_FORMAT_NODE_MAP) {
        const mpv_node_list& map = *node.u.list;
        for (int i = 0; i < map.num; ++i) {
            if (std::strcmp(map.keys[i], key) == 0 && map.values[i].format == MPV_FORMAT_FLAG) {
                result = map.values[i].u.flag != 0;
            }
        }
    }
    mpv_free_node_contents(&node);
    return result;
}

bool MpvHandle::SetDouble(const char* name, double value) {
    return handle_ && mpv_set_property(handle_, name, MPV_FORMAT_DOUBLE, &value) >= 0;
}

bool MpvHandle::SetInt(const char* name, int64_t value) {
    return handle_ && mpv_set_property(handle_, name, MPV_FORMAT_INT64, &value) >= 0;
}

bool MpvHandle::SetFlag(const char* name, bool value) {
    int flag = value ? 1 : 0;
    return handle_ && mpv_set_property(handle_, name, MPV_FORMAT_FLAG, &flag) >= 0;
}

bool MpvHandle::SetString(const char* name, const std::string& value) {
    return handle_ && mpv_set_property_string(handle_, name, value.c_str()) >= 0;
}

// mpv_command needs a null-terminated array; the pointers borrow from words, so {"loadfile",
// "a.mp3"} becomes three entries, the last nullptr.
bool MpvHandle::Command(const std::vector<std::string>& words) {
    if (!handle_) return false;
    std::vector<const char*> args;
    args.reserve(words.size() + 1);
    for (const auto& word : words) args.push_back(word.c_str());
    args.push_back(nullptr);
    return mpv_command(handle_, args.data()) >= 0;
}

// Reply id 0 is used for every observation, so change events are told apart only by property name.
void MpvHandle::Observe(const char* name, int format) {
    if (handle_) mpv_observe_property(handle_, 0, name, static_cast<mpv_format>(format));
}

}  // namespace tunelark
