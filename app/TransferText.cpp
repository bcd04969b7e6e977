/*
 * Turns transfer figures into short display text: sizes through the system locale, durations in
 * clock form, and SpeedText joining the two for a running download.
 */
#include "app/TransferText.h"

#include <QLocale>
#include <cmath>

namespace tunelark {

QString SizeText(int64_t bytes) {
    return QLocale::system().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

QString DurationText(int64_t seconds) {
    const auto two = [](int64_t value) {
        return QStringLiteral("%1").arg(value, 2, 10, QChar('0'));
    };
    const int64_t hours = seconds / 3600;
    // Minutes wrap at 60; hours never wrap. 3723 s gives "1:02:03", 243 s gives "4:03".
    const int64_t minutes = seconds / 60 % 60;
    if (hours > 0) {
        return QString::number(hours) + ':' + two(minutes) + ':' + two(seconds % 60);
    }
    return QString::number(minutes) + ':' + two(seconds % 60);
}

QString SpeedText(double bytesPerSecond, int64_t done, int64_t total) {
    // Zero, negative or NaN speed fails this test and gives "".
    if (!(bytesPerSecond > 0)) return {};
    QString text = SizeText(static_cast<int64_t>(bytesPerSecond)) + QStringLiteral("/s");
    // Unknown length, or more done than the total: speed only.
    if (total <= 0 || done > total) return text;
    // Rounded up: "0:00" only once nothing is left.
    const auto left =
        static_cast<int64_t>(std::ceil(static_cast<double>(total - done) / bytesPerSecond));
    return text + QStringLiteral(" · ") + DurationText(left);
}

}  // namespace tunelark
