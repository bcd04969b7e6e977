/*
 * Shows a RowStore as a flat, read-only table with one chosen row at a time. The view owns a
 * RowTableModel over the store, with this as its parent. Column widths come from the Column list.
 * Selection changes and model resets write the chosen row numbers back into the store.
 * Right-clicks and the keys handled by ListKeys both go through AskForMenu, which records a screen
 * position and emits MenuRequested. Tooltip events are answered from CutText instead of from the
 * model.
 */
#include "app/ReportList.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QToolTip>

#include "app/ListKeys.h"
#include "app/WindowFont.h"

namespace tunelark {
namespace {

// Titles are kept in column order, so header section i belongs to columns[i].
QStringList Titles(const std::vector<ReportList::Column>& columns) {
    QStringList titles;
    for (const auto& column : columns) titles << column.title;
    return titles;
}

}  // namespace

ReportList::ReportList(QWidget* parent, const char* name, QRect place, RowStore& store,
                       const std::vector<Column>& columns)
    : QTreeView(parent), model_(new RowTableModel(store, Titles(columns), this)) {
    setObjectName(QString::fromUtf8(name));
    setGeometry(place);
    setFont(ControlFont());
    setModel(model_);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Comes after setModel because the header's sections exist only once a model supplies the
    // columns.
    SetUpColumns(columns);
    connect(this, &QWidget::customContextMenuRequested, this, &ReportList::AskForMenu);
    // ListKeys is given the view. Its point goes through the same slot as a click's, so handlers
    // cannot tell the two apart.
    connect(new ListKeys(*this), &ListKeys::MenuRequested, this, &ReportList::AskForMenu);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ReportList::ReportSelection);
    // A reset can change the selection without selectionChanged firing. Reporting here as well
    // keeps the store's chosen rows in step with what the view shows.
    connect(model_, &QAbstractItemModel::modelReset, this, &ReportList::ReportSelection);
}

void ReportList::SetUpColumns(const std::vector<Column>& columns) {
    QHeaderView* head = header();
    head->setStretchLastSection(false);
    head->setSectionsMovable(false);
    // With a minimum of 0, resizeSection(i, 0) really makes the section zero wide; otherwise the
    // header would clamp it up to its minimum size.
    head->setMinimumSectionSize(0);
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        const int width = columns[static_cast<size_t>(i)].width;
        head->resizeSection(i, width);
        if (width == 0) {
            // Storage only: hidden sections cannot be dragged open by accident.
            head->setSectionResizeMode(i, QHeaderView::Fixed);
            head->setSectionHidden(i, true);
        }
    }
}

// Compares the width the cell's delegate wants with the column's width. If the text needs 180 px
// and the column is 150 px, the full text is returned. If it needs 120 px, the result is "".
QString ReportList::CutText(const QModelIndex& index) const {
    if (!index.isValid()) return {};
    QStyleOptionViewItem option;
    // Fills the option with the view's font and settings, so the width is measured the way the
    // cell is drawn.
    initViewItemOption(&option);
    const int needed = itemDelegateForIndex(index)->sizeHint(option, index).width();
    if (needed <= columnWidth(index.column())) return {};
    return index.data(Qt::DisplayRole).toString();
}

bool ReportList::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QTreeView::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    const QString text = CutText(index);
    // Returning true below consumes the event, so the model's own tooltip role is never used. An
    // empty text only hides any tip already showing.
    if (text.isEmpty()) {
        QToolTip::hideText();
    } else {
        // Passing the cell's rect makes the tip disappear once the pointer leaves that cell.
        QToolTip::showText(help->globalPos(), text, viewport(), visualRect(index));
    }
    return true;
}

void ReportList::AskForMenu(const QPoint& where) {
    // Stored before the signal, so handlers can read MenuPlace as soon as they receive
    // MenuRequested.
    menuPlace_ = viewport()->mapToGlobal(where);
    emit MenuRequested();
}

void ReportList::ReportSelection() {
    std::vector<int32_t> rows;
    // With single selection this holds at most one row, and is empty when nothing is chosen.
    for (const QModelIndex& index : selectionModel()->selectedRows()) rows.push_back(index.row());
    model_->Store().SetSelectedRows(std::move(rows));
}

}  // namespace tunelark
