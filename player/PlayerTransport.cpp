#include "player/PlayerTransport.h"

#include "player/ClockText.h"
#include "player/MediaControl.h"

namespace tunelark {

void PlayerTransport::play() {
    if (control_) control_->StartOrResume();
}

void PlayerTransport::pause() {
    if (control_) control_->Mpv().SetFlag("pause", true);
}

void PlayerTransport::stop() {
    if (control_) control_->StopPlayback();
}

void PlayerTransport::fastForward() {
    if (control_) control_->PlayFast();
}

void PlayerTransport::fastReverse() {}

void PlayerTransport::next() {
    if (control_) control_->Mpv().Command({"playlist-next"});
}

void PlayerTransport::previous() {
    if (control_) control_->Mpv().Command({"playlist-prev"});
}

Text PlayerTransport::currentPositionString() const {
    if (!control_) return {};
    const auto position = control_->Mpv().GetDouble("time-pos");
    return position ? ClockText(*position) : Text{};
}

double PlayerTransport::currentPosition(std::optional<double> value) {
    if (!control_) return 0;
    if (value) control_->Mpv().SetDouble("time-pos", *value);
    return control_->Mpv().GetDouble("time-pos").value_or(0);
}

}  // namespace tunelark
