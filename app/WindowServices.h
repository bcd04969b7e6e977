#pragma once

#include <QObject>

#include "app/MainWindow.h"
#include "app/Ui.h"
#include "catalog/CatalogCommands.h"

namespace tunelark {

class PlayerControl;
class ProcessState;

// What plays now: the player given an address last, and the row's artist and title.
struct NowPlaying {
    PlayerControl* player = nullptr;
    MediaTags tags;
    uint64_t serial = 0;  // counts the addresses given, so each play is told from the last
};

// What the window does for the catalogue: the two players, the MV page, the clipboard.
class WindowServices final : public QObject, public CatalogWindow {
    Q_OBJECT

public:
    WindowServices(MainWindow& window, ProcessState& state, Ui& ui);

    void PlaySong(const Text& address, const MediaTags& tags) override;
    void PlayMv(const Text& address, const MediaTags& tags) override;
    void MvFullScreen() override;
    void ShowMvPage() override;
    void SetClipboard(const Text& text) override;

    [[nodiscard]] const NowPlaying& Playing() const { return playing_; }

signals:
    // A player has just been given an address to play.
    void playingChanged();

private:
    void Play(PlayerControl& player, PlayerControl& other, const Text& address,
              const MediaTags& tags);

    MainWindow& window_;
    ProcessState& state_;
    Ui& ui_;
    NowPlaying playing_;
};

}  // namespace tunelark
