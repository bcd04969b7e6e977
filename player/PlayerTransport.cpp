/*
 * Maps the transport calls onto the media control and mpv: play, pause, stop and fast forward go
 * through the control, next and previous are mpv playlist commands, and the position is mpv's
 * time-pos property.
 */
#include "player/PlayerTransport.h"

#include "player/ClockText.h"
#include "player/MediaControl.h"

namespace tunelark {

void PlayerTransport::play() {
    control_.StartOrResume();
}

void PlayerTransport::pause() {
    control_.PausePlayback();
}

void PlayerTransport::stop() {
    control_.StopPlayback();
}

void PlayerTransport::fastForward() {
    control_.PlayFast();
}

void PlayerTransport::fastReverse() {}

void PlayerTransport::next() {
    control_.Mpv().Command({"playlist-next"});
}

void PlayerTransport::previous() {
    control_.Mpv().Command({"playlist-prev"});
}

Text PlayerTransport::currentPositionString() const {
    const auto position = control_.Mpv().GetDouble("time-pos");
    // The text is empty when mpv reports no position.
    return position ? ClockText(*position) : Text{};
}

double PlayerTransport::currentPosition(std::optional<double> value) {
    // Writing time-pos makes mpv seek; the read that follows returns mpv's position at that point,
    // or 0 when it has none.
    if (value) control_.Mpv().SetDouble("time-pos", *value);
    return control_.Mpv().GetDouble("time-pos").value_or(0);
}

}  // namespace tunelark
