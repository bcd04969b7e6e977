#pragma once

#include <QTreeView>
#include <vector>

#include "app/RowTableModel.h"

namespace tunelark {

// A list in report view over one row store: fixed column widths (a zero width hides the
// column for good; it only stores addresses), whole-row single selection reported back to the
// store, a signal when the user asks for its menu (a right-click, the Menu key or Shift+F10),
// and a cell's whole text as a tip where its column cuts it.
class ReportList final : public QTreeView {
    Q_OBJECT

public:
    struct Column {
        QString title;
        int width;
    };

    ReportList(QWidget* parent, const char* name, QRect place, RowStore& store,
               const std::vector<Column>& columns);

    [[nodiscard]] RowTableModel& Model() const { return *model_; }
    // The cell's whole text when the column is too narrow to show it all, else "": the tip
    // a pointer resting on the cell shows.
    [[nodiscard]] QString CutText(const QModelIndex& index) const;
    // Where the menu last asked for opens, on the screen: at the pointer for a click, at the
    // current row for a key.
    [[nodiscard]] QPoint MenuPlace() const { return menuPlace_; }

signals:
    void MenuRequested();

protected:
    bool viewportEvent(QEvent* event) override;

private:
    void SetUpColumns(const std::vector<Column>& columns);
    void ReportSelection();
    void AskForMenu(const QPoint& where);

    RowTableModel* model_;
    QPoint menuPlace_;
};

}  // namespace tunelark
