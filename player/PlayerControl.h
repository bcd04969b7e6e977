#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "player/EventTable.h"
#include "player/MediaControl.h"

namespace tunelark {

// One embedded media player: its host window (a child of the given parent with the border
// style's frame), the control inside it (one mpv instance, rendering into the window on an X11
// display and headless elsewhere) and the callbacks registered for the control's events. It
// alone owns the control and is the one place that ends mpv, by releasing the control: on
// Create, on Close, when the player goes, and when the host window's video window is about to
// go, so that mpv always ends before the window it draws into. The control's members (URL,
// playState, fullScreen, Controls(), settings(), ...) are reached through Control(); before
// Create, after Close, or once the host window is gone, Control() gives a control without mpv,
// which reads 0/false/empty and writes nothing. An omitted optional argument leaves the
// current value in place. GUI thread only.
//
// libmpv needs LC_NUMERIC "C": the application sets it right after creating QApplication.
class PlayerControl final {
public:
    PlayerControl() = default;
    // Closes the player: mpv ends before its window does.
    ~PlayerControl();
    PlayerControl(const PlayerControl&) = delete;
    PlayerControl& operator=(const PlayerControl&) = delete;

    // Hosts the player in parent at x, y, width, height with the border style (0 none, 1 sunken
    // edge, 2 raised dialog frame, 3 thin static edge, 4 sunken edge and dialog frame, 5 single
    // line, any other none; 0 when omitted). Returns the host window (owned by the parent,
    // deleted when closed), nullptr without a parent. A control made before is disconnected
    // and ended first, and its registrations dropped; its window stays, empty, until closed.
    QWidget* Create(QWidget* parent, int x, int y, int width, int height,
                    std::optional<int32_t> borderStyle = {});
    // Without a value: the edge or size in the parent's coordinates. With one: moves or resizes
    // that one edge or size and returns 1 (0 without a window).
    int Left(std::optional<int> value = {});
    int Top(std::optional<int> value = {});
    int Width(std::optional<int> value = {});
    int Height(std::optional<int> value = {});
    void Move(std::optional<int> x = {}, std::optional<int> y = {}, std::optional<int> width = {},
              std::optional<int> height = {});
    // With a value: shows or hides and returns whether the window was visible before.
    bool Visible(std::optional<bool> show = {});
    // With a value: enables or disables and returns whether the window was disabled before.
    bool Enabled(std::optional<bool> enable = {});
    // Drops the control and closes (deletes) the host window.
    void Close();

    // The control, or one without mpv when none is hosted: never keep the reference past a
    // Create or Close. Its signals are for whoever follows its changes besides the
    // registrations.
    [[nodiscard]] MediaControl& Control() const;
    // Registers the callback for the control's event dispId (MediaEvents.h; a later
    // registration replaces an earlier one): true when the control has that event, false (and
    // nothing changed) otherwise or when no control is hosted.
    bool Advise(int32_t dispId, EventCallback callback, std::intptr_t userValue) {
        return events_.Advise(dispId, std::move(callback), userValue);
    }

    [[nodiscard]] QWidget* Window() const { return window_; }

private:
    // Reads one of x, y, width, height (0..3), or changes it alone and returns 1.
    int Place(std::size_t which, std::optional<int> value);
    // Ends the control (and with it mpv) now and drops its registrations: mpv's video window
    // is a child of the host window, so mpv must end before that window goes.
    void EndControl();

    QPointer<QWidget> window_;
    std::unique_ptr<MediaControl, void (*)(MediaControl*)> control_{nullptr,
                                                                    &MediaControl::Release};
    // What Control() gives while none is hosted.
    mutable MediaControl none_;
    // The host window's word that its video window goes, while it hosts control_.
    QMetaObject::Connection windowEnding_;
    EventTable events_;
};

}  // namespace tunelark
