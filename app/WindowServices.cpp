#include "app/WindowServices.h"

#include <functional>

#include "app/WindowParts.h"
#include "player/QtText.h"

namespace tunelark {

WindowServices::WindowServices(MainWindow& window, ProcessState& state, Ui& ui)
    : window_(window), state_(state), ui_(ui) {}

// Called from a worker: the players belong to this object's (the GUI) thread. A call still
// queued when this object goes is dropped with it.
void WindowServices::PlaySong(const Text& address) {
    QMetaObject::invokeMethod(this, std::bind_front(&WindowServices::PlaySongHere, this, address),
                              Qt::QueuedConnection);
}

// Two players never sound at once: the one starting pauses the other.
void WindowServices::PlaySongHere(const Text& address) {
    state_.mvPlayer.Controls().pause();
    (void)state_.songPlayer.URL(address);
}

void WindowServices::PlayMv(const Text& address) {
    state_.songPlayer.Controls().pause();
    (void)state_.mvPlayer.URL(address);
}

void WindowServices::MvFullScreen() {
    (void)state_.mvPlayer.fullScreen(true);
}

void WindowServices::ShowMvPage() {
    window_.Tabs().SetCurrentPage(MainWindow::kMvPage);
}

void WindowServices::SetClipboard(const Text& text) {
    ui_.SetClipboard(ToQString(text));
}

}  // namespace tunelark
