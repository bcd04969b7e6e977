#pragma once

class QWidget;

namespace tunelark {

// Shows the window (restored when minimised), raises it and asks for the keyboard.
void BringToFront(QWidget& window);

}  // namespace tunelark
