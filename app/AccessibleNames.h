#pragma once

#include <QWidget>

#include "app/MainWindow.h"

namespace tunelark {

// What a screen reader says of the window's controls that show no text of their own, or whose
// text does not say what they do. Nothing visible changes.
void NameControls(MainWindow& window);
// A player's host and everything in it, which the player makes at start.
void NamePlayer(QWidget& host, const QString& name);

}  // namespace tunelark
