#pragma once

#include "text/Text.h"

namespace tunelark {

// Whether a one-byte character may not stand in a file name on any host the system knows:
// control characters, DEL and \ / : * ? " < > |. The one table of them.
[[nodiscard]] bool IsForbiddenInFileName(char byte);

// Leading dots become "_": a name that starts with "." is hidden from the user who looks for
// it, and a name of only dots ("..") could leave the folder.
void UnhideName(Text& name);

// The text of an address before its first "?" and after the last "/" or "\" there. May be
// empty.
[[nodiscard]] Text FileNameFromAddress(const Text& address);

// A name from the network made safe to create inside the chosen folder: no separator or other
// character file names do not allow (each becomes "_"), never "", "." or "..", no leading "."
// (each becomes "_": a hidden file is one the user cannot find), at most 240
// bytes once converted for the host (room for a ".part" suffix), no character split.
[[nodiscard]] Text SafeFileName(const Text& name);

// Whether the last component of a path has an extension: a "." after the last separator with
// no space after it.
[[nodiscard]] bool HasExtension(const Text& path);

// Whether the path's last character is "\" or "/" (not the second byte of a GBK character).
[[nodiscard]] bool EndsWithSeparator(const Text& path);

}  // namespace tunelark
