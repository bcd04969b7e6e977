#pragma once

#include <QLineEdit>
#include <QObject>
#include <QTreeView>

namespace tunelark {

// Down in the keyword box moves on into the results, choosing the first row when none is
// chosen yet: search, then choose, without leaving the keys for the arrows. (Enter searching is the
// window's command.)
class SearchKeys final : public QObject {
    Q_OBJECT

public:
    SearchKeys(QLineEdit& keyword, QTreeView& results);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void EnterResults();

    QLineEdit& keyword_;
    QTreeView& results_;
};

}  // namespace tunelark
