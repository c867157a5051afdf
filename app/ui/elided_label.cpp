#include "app/ui/elided_label.h"

#include "app/ui/plain_tool_tip.h"

#include <QEvent>
#include <QPainter>

namespace corvask {

ElidedLabel::ElidedLabel(const QString& text, Color color, const QFont& font, Qt::TextElideMode mode,
                         QWidget* parent)
    : QLabel(text, parent), m_color(color), m_mode(mode) {
    setTextFormat(Qt::PlainText);
    setFont(font);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void ElidedLabel::setSelectable(bool on) {
    setTextInteractionFlags(on ? Qt::TextSelectableByMouse : Qt::NoTextInteraction);
    setCursor(on ? Qt::IBeamCursor : Qt::ArrowCursor);
}

QSize ElidedLabel::minimumSizeHint() const {
    return {40, QLabel::minimumSizeHint().height()};
}

QString ElidedLabel::shownText() const {
    // Cutting lays the text out: kept for as long as the text, width and font stay.
    const int width = contentsRect().width();
    if (m_cut.text != text() || m_cut.width != width || m_cut.font != font())
        m_cut = {text(), width, font(), fontMetrics().elidedText(text(), m_mode, width)};
    return m_cut.shown;
}

void ElidedLabel::paintEvent(QPaintEvent* event) {
    const QColor ink = Tokens::color(m_color, this);
    // Uncut, the label paints itself so that a selection shows.
    if ((textInteractionFlags() & Qt::TextSelectableByMouse) && shownText() == text()) {
        if (palette().color(QPalette::WindowText) != ink) {
            QPalette colors = palette();
            colors.setColor(QPalette::WindowText, ink);
            setPalette(colors);
        }
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setPen(ink);
    painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

bool ElidedLabel::event(QEvent* event) {
    // Decided when asked, so it follows both a new width and a new text.
    if (event->type() == QEvent::ToolTip)
        setToolTip(shownText() == text() ? QString() : plainToolTip(text()));
    return QLabel::event(event);
}

} // namespace corvask
