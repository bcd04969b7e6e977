/*
 * Installs itself as an event filter on the keyword box, which is also its parent and so owns it.
 * A plain Down key moves the focus into the results list and makes a row current there. Every
 * other key and event reaches the box as usual.
 */
#include "app/SearchKeys.h"

#include <QKeyEvent>

namespace tunelark {

SearchKeys::SearchKeys(QLineEdit& keyword, QTreeView& results)
    : QObject(&keyword), keyword_(keyword), results_(results) {
    keyword_.installEventFilter(this);
}

bool SearchKeys::eventFilter(QObject* watched, QEvent* event) {
    // Returning false passes the event on, so Shift+Down and other combinations keep their usual
    // meaning in the box.
    if (watched != &keyword_ || event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Down || key->modifiers() != Qt::NoModifier) return false;
    EnterResults();
    return true;
}

void SearchKeys::EnterResults() {
    results_.setFocus(Qt::TabFocusReason);
    // Taking the focus made the first row current, but not chosen.
    const QModelIndex current = results_.currentIndex();
    const QModelIndex row = current.isValid() ? current : results_.model()->index(0, 0);
    // Runs only when nothing is chosen yet, so an existing choice is kept. With no rows, index(0,
    // 0) is invalid and only the focus moves.
    if (row.isValid() && !results_.selectionModel()->hasSelection()) results_.setCurrentIndex(row);
}

}  // namespace tunelark
