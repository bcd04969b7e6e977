#include "app/ProgressDelegate.h"

#include <QApplication>
#include <QPainter>
#include <algorithm>

namespace tunelark {
namespace {

// Room around the bar, so that neighbouring rows' bars do not touch.
constexpr int kInset = 2;

QStyle* StyleOf(const QStyleOptionViewItem& option) {
    return option.widget ? option.widget->style() : QApplication::style();
}

}  // namespace

ProgressDelegate::ProgressDelegate(int percentRole, QObject* parent)
    : QStyledItemDelegate(parent), percentRole_(percentRole) {}

std::optional<QStyleOptionProgressBar> ProgressDelegate::Bar(const QStyleOptionViewItem& option,
                                                             const QModelIndex& index) const {
    const QVariant percent = index.data(percentRole_);
    if (!percent.isValid()) return std::nullopt;
    QStyleOptionProgressBar bar;
    bar.initFrom(option.widget);
    bar.state = option.state | QStyle::State_Horizontal;
    bar.rect = option.rect.adjusted(kInset, kInset, -kInset, -kInset);
    bar.fontMetrics = option.fontMetrics;
    bar.minimum = 0;
    bar.maximum = 100;
    bar.progress = std::clamp(percent.toInt(), 0, 100);
    bar.text = index.data(Qt::DisplayRole).toString();
    bar.textVisible = true;
    bar.textAlignment = Qt::AlignCenter;
    return bar;
}

void ProgressDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const std::optional<QStyleOptionProgressBar> bar = Bar(option, index);
    if (!bar) return QStyledItemDelegate::paint(painter, option, index);
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    // The row's background (its selection) stays under the bar.
    cell.text.clear();
    QStyle* style = StyleOf(option);
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, option.widget);
    // Without the view: a skin's rule for the view (its border) would have the bar's text
    // drawn in one colour over the fill and the groove alike.
    style->drawControl(QStyle::CE_ProgressBar, &*bar, painter, nullptr);
}

QSize ProgressDelegate::sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    // Tall enough for the percentage inside the bar's frame.
    const QSize text = QStyledItemDelegate::sizeHint(option, index);
    return {text.width(), std::max(text.height(), option.fontMetrics.height() + 4 * kInset)};
}

}  // namespace tunelark
