/*
 * A Qt widget whose native window, obtained through VideoWindow, is what mpv renders into. It
 * relays input two ways: each mouse, wheel and key event goes to mpv as an input command, and is
 * also raised as a control event through Fire. Both stop while no control is attached or after the
 * control is gone (held by a QPointer). forwardedButtons_ pairs mpv's keydown with its keyup. The
 * window's end is announced from the destructor and from a filter on the native window.
 */
#include "player/VideoSurface.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlatformSurfaceEvent>
#include <QWheelEvent>
#include <QWindow>

#include "player/InputTranslation.h"
#include "player/MediaControl.h"

namespace tunelark {

VideoSurface::VideoSurface(QWidget* parent, bool nativeWindow)
    : QWidget(parent), native_(nativeWindow) {
    if (native_) {
        // Gives this widget a native window of its own for mpv, without making its parent widgets
        // native as well.
        setAttribute(Qt::WA_NativeWindow);
        setAttribute(Qt::WA_DontCreateNativeAncestors);
    }
    // With tracking on, moves with no button held are still delivered, so mpv sees the pointer
    // hover its on-screen controller; strong focus lets the surface take key events.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
}

VideoSurface::~VideoSurface() {
    emit videoWindowEnding();
}

void VideoSurface::Attach(MediaControl* control) {
    control_ = control;
}

uint64_t VideoSurface::VideoWindow() {
    if (!native_) return 0;
    // winId creates the native window if it does not exist yet; only after that is there a QWindow
    // whose destruction can be filtered.
    const uint64_t id = winId();
    if (QWindow* window = windowHandle()) window->installEventFilter(this);
    return id;
}

bool VideoSurface::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::PlatformSurface &&
        static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
            QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed) {
        // The signal can therefore come both from here and from the destructor.
        emit videoWindowEnding();
    }
    return QWidget::eventFilter(watched, event);
}

void VideoSurface::Forward(const std::vector<std::string>& command) {
    if (control_) control_->Mpv().Command(command);
}

void VideoSurface::ForwardPointer(QMouseEvent* event) {
    // mpv gets device pixels: at a ratio of 2, a pointer at (100.5, 40) is sent as "mouse 201 80",
    // while FireMouse passes the control Qt's unscaled coordinates.
    const QPointF at = event->position() * devicePixelRatio();
    Forward({"mouse", std::to_string(static_cast<int>(at.x())),
             std::to_string(static_cast<int>(at.y()))});
}

void VideoSurface::FireMouse(int32_t dispId, QMouseEvent* event, Qt::MouseButtons buttons) {
    if (!control_) return;
    const QPoint at = event->position().toPoint();
    control_->Fire(dispId, {ButtonCode(buttons), ShiftState(event->modifiers()), at.x(), at.y()});
}

void VideoSurface::mousePressEvent(QMouseEvent* event) {
    event->accept();
    ForwardPointer(event);
    // Only buttons that mpv has a name for are forwarded, and each one is noted so that its
    // release sends the matching keyup.
    if (const std::string name = MpvButtonName(event->button()); !name.empty()) {
        forwardedButtons_ |= event->button();
        Forward({"keydown", name});
    }
    FireMouse(kMouseDown, event, event->button());
}

void VideoSurface::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    ForwardPointer(event);
    // The second press of a double-click arrives through mouseDoubleClickEvent, which sets no bit,
    // so its release sends mpv no keyup and fires no click.
    const bool forwarded = forwardedButtons_ & event->button();
    if (forwarded) {
        forwardedButtons_ &= ~event->button();
        Forward({"keyup", MpvButtonName(event->button())});
    }
    FireMouse(kMouseUp, event, event->button());
    // The release that ends a double-click is not a click of its own.
    if (forwarded && rect().contains(event->position().toPoint())) {
        // A click also needs the release inside the surface: pressing, dragging out and releasing
        // fires a mouse up but no click.
        FireMouse(kClick, event, event->button());
    }
}

void VideoSurface::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    FireMouse(kDoubleClick, event, event->button());
    if (control_ && event->button() == Qt::LeftButton) {
        static_cast<void>(control_->fullScreen(!control_->fullScreen()));
    }
}

void VideoSurface::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    ForwardPointer(event);
    FireMouse(kMouseMove, event, event->buttons());
}

void VideoSurface::wheelEvent(QWheelEvent* event) {
    event->accept();
    // Each wheel event sends a single step whatever its size: an angleDelta of 120 and one of 240
    // both send one WHEEL_UP, and horizontal turns are not forwarded.
    const int steps = event->angleDelta().y();
    if (steps != 0) Forward({"keypress", steps > 0 ? "WHEEL_UP" : "WHEEL_DOWN"});
}

void VideoSurface::keyPressEvent(QKeyEvent* event) {
    event->accept();
    if (control_) {
        control_->Fire(kKeyDown, {KeyCode(event->key()), ShiftState(event->modifiers())});
        const QString text = event->text();
        // The keypress event fires only for a single character at 0x20 or above, so control
        // characters such as Tab or Return raise a key down alone.
        if (text.size() == 1 && text.front().unicode() >= 0x20) {
            control_->Fire(kKeyPress, {static_cast<int32_t>(text.front().unicode())});
        }
    }
    const std::string name = MpvKeyName(event->key(), event->modifiers(), event->text());
    if (!name.empty()) Forward({"keypress", name});
}

void VideoSurface::keyReleaseEvent(QKeyEvent* event) {
    event->accept();
    if (control_) control_->Fire(kKeyUp, {KeyCode(event->key()), ShiftState(event->modifiers())});
}

}  // namespace tunelark
