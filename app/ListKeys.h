#pragma once

#include <QAbstractItemView>
#include <QObject>

namespace tunelark {

// The keys a report list answers beyond moving the current row: the Menu key and Shift+F10
// ask for the row menu on the current row, as a right-click on it would (the row becomes
// selected unless it already is, so a multi-row selection that holds it stays), and Delete
// asks to remove it. Positions are the viewport's, as a right-click's.
class ListKeys final : public QObject {
    Q_OBJECT

public:
    explicit ListKeys(QAbstractItemView& view);

    // Where a menu asked for from the keyboard opens: below the current row's start, or the
    // list's top-left corner without one.
    [[nodiscard]] static QPoint MenuPoint(const QAbstractItemView& view);

signals:
    void MenuRequested(const QPoint& where);
    void DeleteRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AskForMenu();

    QAbstractItemView& view_;
};

}  // namespace tunelark
