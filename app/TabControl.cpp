#include "app/TabControl.h"

#include <QApplication>
#include <QEvent>
#include <QShortcut>
#include <utility>

#include "app/Controls.h"

namespace tunelark {

TabControl::TabControl(QWidget* parent, const char* name, QRect place)
    : QWidget(parent), pages_(new QStackedWidget(this)), headers_(new QTabBar(this)) {
    setObjectName(QString::fromUtf8(name));
    setGeometry(place);
    ShowHandPointer(this);
    pages_->setGeometry(0, 0, place.width(), place.height());
    headers_->setGeometry(0, 0, place.width(), kHeaderHeight);
    headers_->setExpanding(false);
    headers_->setDrawBase(false);
    headers_->raise();
    // The pages lie under the headers' strip: raised over it (as the full-screen player does
    // with the widgets around it), they would take every click meant for the headers.
    pages_->installEventFilter(this);
    connect(headers_, &QTabBar::currentChanged, pages_, &QStackedWidget::setCurrentIndex);
    AddPageKeys();
}

void TabControl::AddPageKeys() {
    const std::pair<QKeySequence, int> keys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1},
        // What X11 sends for Shift+Tab.
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1},
    };
    for (const auto& [key, step] : keys) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, step] { StepPage(step); });
    }
}

void TabControl::StepPage(int step) {
    const int count = headers_->count();
    if (count == 0) return;
    // From a control on the page, the keys carry on on the new page; from the headers, the
    // focus stays on them.
    const QWidget* focus = QApplication::focusWidget();
    const bool onPage = focus && pages_->isAncestorOf(focus);
    headers_->setCurrentIndex((headers_->currentIndex() + step + count) % count);
    if (onPage) FocusFirstControl(*pages_->currentWidget());
}

void TabControl::FocusFirstControl(QWidget& page) {
    for (QWidget* next = page.nextInFocusChain(); next != &page; next = next->nextInFocusChain()) {
        if (page.isAncestorOf(next) && next->isVisible() && next->isEnabled() &&
            (next->focusPolicy() & Qt::TabFocus)) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void TabControl::AddPage(QWidget* page, const QString& title) {
    page->setGeometry(0, 0, width(), height());
    // The hand pointer belongs to the headers, not to the controls on the page.
    page->setCursor(Qt::ArrowCursor);
    pages_->addWidget(page);
    headers_->addTab(title);
    headers_->raise();
}

void TabControl::SetCurrentPage(int index) {
    headers_->setCurrentIndex(index);
}

int TabControl::CurrentPage() const {
    return headers_->currentIndex();
}

bool TabControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pages_ && event->type() == QEvent::ZOrderChange) headers_->raise();
    return QWidget::eventFilter(watched, event);
}

}  // namespace tunelark
