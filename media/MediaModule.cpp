// The entry point of libtunelark-media.so: the check, with FFmpeg's libraries behind it.
#include "media/MediaCheck.h"
#include "media/MediaModuleTable.h"

extern "C" __attribute__((visibility("default"))) const tunelark::MediaModuleTable*
tunelark_media_module() {
    static constexpr tunelark::MediaModuleTable table{
        tunelark::kMediaModuleVersion,
        &tunelark::CheckMedia,
        &tunelark::ProbeMedia,
        &tunelark::QuietMediaLibraries,
    };
    return &table;
}
