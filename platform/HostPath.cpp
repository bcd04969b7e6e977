#include "platform/HostPath.h"

#include "platform/ServiceConfig.h"
#include "text/CodePage.h"

namespace tunelark {
namespace {

bool HasDrivePrefix(const std::string& path) {
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

}  // namespace

std::filesystem::path DriveRoot() {
    // The variable is looked at on every call, so that a test can point each case at a folder
    // of its own; the file and the default are read once.
    const auto root = ProcessEnvironment("TUNELARK_DRIVE_ROOT");
    if (root && root->starts_with('/')) return *root;
    return Settings().driveRoot;
}

std::filesystem::path HostPath(const Text& textPath) {
    std::string path = GbkToUtf8(textPath);
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    if (!HasDrivePrefix(path)) return std::filesystem::path(path);
    std::string rest = path.substr(2);
    while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
    return rest.empty() ? DriveRoot() : DriveRoot() / rest;
}

}  // namespace tunelark
