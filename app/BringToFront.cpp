/*
 * Restores a minimised window, then shows it, raises it and asks for activation.
 */
#include "app/BringToFront.h"

#include <QWidget>

namespace tunelark {

void BringToFront(QWidget& window) {
    if (window.isMinimized()) window.showNormal();
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace tunelark
