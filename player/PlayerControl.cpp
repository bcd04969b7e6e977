#include "player/PlayerControl.h"

#include <QGuiApplication>
#include <array>

#include "player/HostFrame.h"
#include "player/VideoSurface.h"

namespace tunelark {
namespace {

// Only an X11 window id can be handed to mpv; other platforms' ids are not windows it can use.
bool HasNativeVideo() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

}  // namespace

PlayerControl::~PlayerControl() {
    Close();
}

QWidget* PlayerControl::Create(QWidget* parent, int x, int y, int width, int height,
                               std::optional<int32_t> borderStyle) {
    EndControl();
    if (parent == nullptr) return nullptr;
    // Owned by the parent from here on, like every child widget.
    auto* frame = new HostFrame(parent, borderStyle.value_or(0), HasNativeVideo());
    frame->setGeometry(x, y, width, height);
    frame->show();
    window_ = frame;
    control_.reset(new MediaControl(frame->Surface()->VideoWindow()));
    if (!control_->IsAlive()) {
        control_.reset();
        return frame;
    }
    events_.Fill(kMediaEventIds);
    control_->SetEventSink(
        [this](int32_t dispId, const EventArgs& args) { events_.Fire(dispId, args); });
    frame->Host(control_.get());
    windowEnding_ = QObject::connect(frame->Surface(), &VideoSurface::videoWindowEnding,
                                     frame->Surface(), [this] { EndControl(); });
    return frame;
}

void PlayerControl::EndControl() {
    events_.Clear();
    QObject::disconnect(windowEnding_);
    // Release ends mpv at once, even when called from inside one of the control's events.
    control_.reset();
}

MediaControl& PlayerControl::Control() const {
    return control_ ? *control_ : none_;
}

int PlayerControl::Place(std::size_t which, std::optional<int> value) {
    if (!window_) return 0;
    const QRect now = window_->geometry();
    const std::array<int, 4> current = {now.x(), now.y(), now.width(), now.height()};
    if (!value) return current[which];
    std::array<std::optional<int>, 4> wanted;
    wanted[which] = value;
    Move(wanted[0], wanted[1], wanted[2], wanted[3]);
    return 1;
}

int PlayerControl::Left(std::optional<int> value) {
    return Place(0, value);
}

int PlayerControl::Top(std::optional<int> value) {
    return Place(1, value);
}

int PlayerControl::Width(std::optional<int> value) {
    return Place(2, value);
}

int PlayerControl::Height(std::optional<int> value) {
    return Place(3, value);
}

void PlayerControl::Move(std::optional<int> x, std::optional<int> y, std::optional<int> width,
                         std::optional<int> height) {
    if (!window_) return;
    const QRect now = window_->geometry();
    window_->setGeometry(x.value_or(now.x()), y.value_or(now.y()), width.value_or(now.width()),
                         height.value_or(now.height()));
}

bool PlayerControl::Visible(std::optional<bool> show) {
    if (!window_) return false;
    const bool wasVisible = window_->isVisible();
    if (show) window_->setVisible(*show);
    return wasVisible;
}

bool PlayerControl::Enabled(std::optional<bool> enable) {
    if (!window_) return false;
    const bool wasEnabled = window_->isEnabled();
    if (!enable) return wasEnabled;
    window_->setEnabled(*enable);
    return !wasEnabled;
}

void PlayerControl::Close() {
    // mpv ends here, while its window's parent still exists: destroyed later, it would unmap a
    // window the X server had already removed with its parent.
    EndControl();
    if (window_) window_->close();
}

}  // namespace tunelark
