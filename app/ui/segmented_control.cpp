/*
 * Shows a row of labelled segments with one of them current, and lets the mouse or the arrow keys
 * change it. Both kinds of input go through `click()`, which sets the segment and then emits
 * `chosen()`; `setCurrent()` by itself changes it without that signal. Painting and hit testing
 * both take their places from `segmentRect()`, so a segment is hit where it is drawn.
 */
#include "app/ui/segmented_control.h"

#include "app/ui/font.h"
#include "app/ui/segmented_control_accessible.h"
#include "app/ui/tokens.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace corvask {

namespace {
constexpr int segmentHeight = 24;
constexpr int textPadding = 12;
constexpr int margin = 2;
} // namespace

SegmentedControl::SegmentedControl(const QStringList& segments, QWidget* parent)
    : QWidget(parent), m_segments(segments) {
    setFont(Font::style(TextStyle::callout));
    // Tab reaches the control, while a mouse click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    SegmentedControlAccessible::install();
}

void SegmentedControl::setCurrent(int index) {
    // Setting the current segment again does nothing, so assistive technology is not told twice.
    if (index == m_current || index < 0 || index >= m_segments.size()) return;
    m_current = index;
    update();
    if (QAccessible::isActive()) {
        QAccessibleInterface* segments = QAccessible::queryAccessibleInterface(this);
        // The event names the segment's own interface: a change counts as a move of focus while
        // the control has it, and as a selection otherwise.
        QAccessibleEvent event(segments->child(index),
                               hasFocus() ? QAccessible::Focus : QAccessible::Selection);
        QAccessible::updateAccessibility(&event);
    }
}

void SegmentedControl::click(int index) {
    if (index < 0 || index >= m_segments.size()) return;
    // Set before the signal, so a slot that reads the current segment finds the new one. The
    // signal goes out even for the segment already current.
    setCurrent(index);
    Q_EMIT chosen(index);
}

int SegmentedControl::segmentWidth(int index) const {
    return QFontMetrics(font()).horizontalAdvance(m_segments[index]) + 2 * textPadding;
}

QRect SegmentedControl::segmentRect(int index) const {
    int x = margin;
    // Labels 30 and 40 wide make segments of 54 and 64, starting at 2 and 56, and a hinted width
    // of 122.
    for (int i = 0; i < index; ++i)
        x += segmentWidth(i);
    return {x, (sizeHint().height() - segmentHeight) / 2, segmentWidth(index), segmentHeight};
}

QSize SegmentedControl::sizeHint() const {
    int width = 2 * margin;
    for (int i = 0; i < m_segments.size(); ++i)
        width += segmentWidth(i);
    return {width, 28};
}

void SegmentedControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int top = (height() - segmentHeight) / 2;
    // The half pixel puts the one-pixel outline on whole pixels instead of smearing it over two.
    const QRectF frame(0.5, top + 0.5, sizeHint().width() - 1, segmentHeight - 1);
    QPainterPath outline;
    outline.addRoundedRect(frame, 6, 6);
    painter.fillPath(outline, Tokens::color(Color::well, this));
    painter.setPen(QPen(Tokens::color(Color::border, this), 1));
    painter.drawPath(outline);
    painter.setFont(font());
    for (int i = 0; i < m_segments.size(); ++i) {
        const QRectF segment = QRectF(segmentRect(i)).adjusted(1, 2, -1, -2);
        if (i == m_current) {
            QPainterPath chosenShape;
            chosenShape.addRoundedRect(segment, 4, 4);
            painter.fillPath(chosenShape, Tokens::color(Color::raised, this));
            painter.setPen(QPen(Tokens::color(Color::border, this), 1));
            painter.drawPath(chosenShape);
        }
        painter.setPen(Tokens::color(i == m_current ? Color::ink : Color::inkSecondary, this));
        painter.drawText(segment, Qt::AlignCenter, m_segments[i]);
    }
    // The ring appears once the keyboard has moved the focus in this window. It is drawn last so
    // that the segments do not cover it.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        painter.setPen(QPen(Tokens::color(Color::accent, this), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outline);
    }
}

void SegmentedControl::mouseReleaseEvent(QMouseEvent* event) {
    // Segments do not overlap, so one release chooses one at most, and a release on the current
    // segment does nothing.
    for (int i = 0; i < m_segments.size(); ++i)
        if (segmentRect(i).contains(event->position().toPoint()) && i != m_current) click(i);
}

void SegmentedControl::keyPressEvent(QKeyEvent* event) {
    // At either end the arrow does not wrap: the key goes on to `QWidget`, which leaves it for the
    // parent.
    if (event->key() == Qt::Key_Left && m_current > 0)
        click(m_current - 1);
    else if (event->key() == Qt::Key_Right && m_current + 1 < m_segments.size())
        click(m_current + 1);
    else
        QWidget::keyPressEvent(event);
}

} // namespace corvask
