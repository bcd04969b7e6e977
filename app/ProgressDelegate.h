#pragma once

#include <QStyleOptionProgressBar>
#include <QStyledItemDelegate>
#include <optional>

namespace tunelark {

// Draws a cell that has a percentage (an int 0..100 under `percentRole`) as the style's progress
// bar with the cell's text inside; any other cell as usual.
class ProgressDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    ProgressDelegate(int percentRole, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const override;
    // The bar the cell shows; nothing for a cell without a percentage.
    [[nodiscard]] std::optional<QStyleOptionProgressBar> Bar(const QStyleOptionViewItem& option,
                                                             const QModelIndex& index) const;

private:
    int percentRole_;
};

}  // namespace tunelark
