#include "app/WindowServices.h"

#include <functional>

#include "app/WindowParts.h"
#include "player/QtText.h"

namespace tunelark {

WindowServices::WindowServices(MainWindow& window, ProcessState& state, Ui& ui)
    : window_(window), state_(state), ui_(ui) {}

// Called from a worker: the players belong to this object's (the GUI) thread. A call still
// queued when this object goes is dropped with it.
void WindowServices::PlaySong(const Text& address, const MediaTags& tags) {
    QMetaObject::invokeMethod(
        this,
        std::bind_front(&WindowServices::Play, this, std::ref(state_.songPlayer),
                        std::ref(state_.mvPlayer), address, tags),
        Qt::QueuedConnection);
}

void WindowServices::PlayMv(const Text& address, const MediaTags& tags) {
    Play(state_.mvPlayer, state_.songPlayer, address, tags);
}

// Two players never sound at once: the one starting pauses the other.
void WindowServices::Play(PlayerControl& player, PlayerControl& other, const Text& address,
                          const MediaTags& tags) {
    other.Control().Controls().pause();
    MediaControl& control = player.Control();
    // The proxy saved at this moment, as every request's.
    control.SetStreamProxy(Settings().services.proxy);
    (void)control.URL(address);
    playing_ = {.player = &player, .tags = tags, .serial = playing_.serial + 1};
    emit playingChanged();
}

void WindowServices::MvFullScreen() {
    (void)state_.mvPlayer.Control().fullScreen(true);
}

void WindowServices::ShowMvPage() {
    window_.Tabs().SetCurrentPage(MainWindow::kMvPage);
}

void WindowServices::SetClipboard(const Text& text) {
    ui_.SetClipboard(ToQString(text));
}

}  // namespace tunelark
