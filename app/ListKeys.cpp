#include "app/ListKeys.h"

#include <QApplication>
#include <QKeyEvent>

namespace tunelark {
namespace {

bool IsMenuKey(const QKeyEvent& key) {
    if (key.key() == Qt::Key_Menu) return true;
    return key.key() == Qt::Key_F10 && key.modifiers() == Qt::ShiftModifier;
}

}  // namespace

ListKeys::ListKeys(QAbstractItemView& view) : QObject(&view), view_(view) {
    view_.installEventFilter(this);
}

QPoint ListKeys::MenuPoint(const QAbstractItemView& view) {
    const QRect row = view.visualRect(view.currentIndex());
    if (!row.isValid()) return {0, 0};
    return {row.left(), row.bottom()};
}

void ListKeys::AskForMenu() {
    const QModelIndex current = view_.currentIndex();
    QItemSelectionModel* selection = view_.selectionModel();
    if (current.isValid() && selection && !selection->isRowSelected(current.row(), {})) {
        selection->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    emit MenuRequested(MenuPoint(view_));
}

bool ListKeys::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &view_) return QObject::eventFilter(watched, event);
    // A menu request without a pointer (a screen reader's "show menu", or the platform's own
    // for the Menu key, after the key itself opened the menu) opens it at the row too, once.
    if (event->type() == QEvent::ContextMenu &&
        static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
        if (QApplication::activePopupWidget() == nullptr) AskForMenu();
        return true;
    }
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (IsMenuKey(*key)) {
        AskForMenu();
        return true;
    }
    if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
        emit DeleteRequested();
        return true;
    }
    return false;
}

}  // namespace tunelark
