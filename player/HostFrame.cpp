/*
 * Builds the bordered host window of one control. The constructor turns the border style into
 * edges, puts the video surface in a layout inset by the frame's width, and paintEvent draws the
 * frame's layers from the outside in within that inset. With native video, the frame follows its
 * own moves and those of its non-window ancestors to reposition the surface's native window. Host
 * attaches a control and hands its full-screen requests to the keeper, which is left again on
 * destruction.
 */
#include "player/HostFrame.h"

#include <qdrawutil.h>

#include <QPainter>
#include <QVBoxLayout>
#include <QWindow>

#include "player/MediaControl.h"
#include "player/VideoSurface.h"

namespace tunelark {

HostFrame::HostFrame(QWidget* parent, int32_t borderStyle, bool nativeVideo)
    : QWidget(parent),
      edges_(BorderEdgesOf(borderStyle)),
      surface_(new VideoSurface(this, nativeVideo)),
      keeper_(this) {
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    // These margins match the total of the insets paintEvent applies, so the surface fills exactly
    // the area inside the drawn frame.
    const int width = BorderWidth(edges_);
    layout->setContentsMargins(width, width, width, width);
    layout->setSpacing(0);
    layout->addWidget(surface_);
    if (nativeVideo) WatchAncestors();
}

void HostFrame::WatchAncestors() {
    // The walk stops at the first window: moving a window does not change the surface's offset
    // inside it, so only the ancestors in between need watching.
    for (QWidget* ancestor = parentWidget(); ancestor && !ancestor->isWindow();
         ancestor = ancestor->parentWidget()) {
        ancestor->installEventFilter(this);
    }
}

bool HostFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Move) PlaceNativeSurface();
    // The filter only observes and never consumes: the base result lets the move still reach the
    // watched ancestor.
    return QWidget::eventFilter(watched, event);
}

void HostFrame::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    PlaceNativeSurface();
}

void HostFrame::PlaceNativeSurface() {
    QWindow* native = surface_->windowHandle();
    QWidget* anchor = surface_->nativeParentWidget();
    // The position is relative to the native parent, so the offsets of all alien widgets in
    // between are summed: a surface at (5, 5) in a frame at (10, 20) of an alien ancestor gives
    // (15, 25). Nothing happens while the surface has no native window.
    if (native && anchor) native->setPosition(surface_->mapTo(anchor, QPoint(0, 0)));
}

HostFrame::~HostFrame() {
    // Restore the main window before the widgets it refers to go.
    keeper_.Leave();
}

void HostFrame::Host(MediaControl* control) {
    surface_->Attach(control);
    // The frame is the connection's context, so the connection ends when the frame is deleted.
    connect(control, &MediaControl::fullScreenChanged, this, &HostFrame::FullScreenChanged);
}

void HostFrame::FullScreenChanged(bool fullScreen) {
    if (!fullScreen) {
        keeper_.Leave();
        return;
    }
    keeper_.Enter();
    // Esc must reach the player to leave full screen again.
    surface_->setFocus(Qt::OtherFocusReason);
}

void HostFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QRect area = rect();
    // Each layer shrinks the area for the next. For a 100×50 frame with a dialog frame and a
    // client edge, the client edge is drawn at (3, 3) at 94×44, and the remaining area is 90×40.
    const auto inset = [&area](int by) { area.adjust(by, by, -by, -by); };
    if (edges_.dialogFrame) {
        qDrawShadePanel(&painter, area, palette(), false, 3);
        inset(3);
    }
    if (edges_.clientEdge) {
        qDrawWinPanel(&painter, area, palette(), true);
        inset(2);
    }
    if (edges_.staticEdge) {
        qDrawShadePanel(&painter, area, palette(), true, 1);
        inset(1);
    }
    // The single line is the innermost layer, so no inset follows it.
    if (edges_.singleLine) qDrawPlainRect(&painter, area, palette().color(QPalette::WindowText), 1);
}

}  // namespace tunelark
