#pragma once

#include <QLabel>

namespace tunelark {

// A label or picture box that reports a press of the left mouse button, or of Space or Enter
// when it takes the keyboard focus.
class ClickLabel final : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;

signals:
    void LeftPressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace tunelark
