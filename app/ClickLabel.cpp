/*
 * Turns a left mouse press, or Space, Return or Enter, into LeftPressed.
 */
#include "app/ClickLabel.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace tunelark {

void ClickLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit LeftPressed();
    QLabel::mousePressEvent(event);
}

void ClickLabel::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter) {
        // Other keys go to QLabel; the three activation keys stop here.
        return QLabel::keyPressEvent(event);
    }
    emit LeftPressed();
}

}  // namespace tunelark
