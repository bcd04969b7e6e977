#pragma once

#include <QString>
#include <cstdint>

namespace tunelark {

// "3.0 kB", "2.1 MB": a size as the desktop's locale writes it.
[[nodiscard]] QString SizeText(int64_t bytes);
// "0:12", "4:03", "1:02:03".
[[nodiscard]] QString DurationText(int64_t seconds);
// "2.1 MB/s · 0:12": a running download's speed and the time left at that speed; the speed
// alone while its length is unknown; "" without a speed.
[[nodiscard]] QString SpeedText(double bytesPerSecond, int64_t done, int64_t total);

}  // namespace tunelark
