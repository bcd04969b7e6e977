/*
 * Turns a GBK system path into a host path, mapping a drive prefix onto driveRoot.
 */
#include "platform/HostPath.h"

#include "text/CodePage.h"

namespace tunelark {
namespace {

bool HasDrivePrefix(const std::string& path) {
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

}  // namespace

std::filesystem::path PathMap::HostPath(const Text& textPath) const {
    std::string path = GbkToUtf8(textPath);
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    if (!HasDrivePrefix(path)) return std::filesystem::path(path);
    std::string rest = path.substr(2);
    while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
    return rest.empty() ? driveRoot : driveRoot / rest;
}

}  // namespace tunelark
