/*
 * Paints a toolbar button by hand instead of through the widget style. The parts run from left to
 * right: symbol, label, badge and menu chevron. sizeHint adds up the widths and gaps that
 * paintEvent steps through with x, so a change to one needs the same change in the other. The
 * setters do nothing for an unchanged value, and those that can alter the width also tell the
 * layout.
 */
#include "app/ui/toolbar_button.h"

#include "app/ui/font.h"
#include "app/ui/symbols.h"
#include "app/ui/tokens.h"

#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace corvask {

namespace {
constexpr int buttonHeight = 28;
constexpr int symbolSize = 16;
constexpr int sidePadding = 7;
constexpr int textGap = 6;
constexpr int badgeGap = 5;
constexpr int badgePadding = 5;
constexpr int chevronSize = 10;
} // namespace

ToolbarButton::ToolbarButton(const QString& symbol, QWidget* parent) : QToolButton(parent), m_symbol(symbol) {
    setAutoRaise(true);
    setFocusPolicy(Qt::TabFocus);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFont(Font::style(TextStyle::body));
}

// The symbol has a fixed size, so a new one needs a repaint but no new layout.
void ToolbarButton::setSymbol(const QString& symbol) {
    if (m_symbol == symbol) return;
    m_symbol = symbol;
    update();
}

void ToolbarButton::setLabel(const QString& label) {
    if (m_label == label) return;
    m_label = label;
    setAccessibleName(label);
    updateGeometry();
    update();
}

void ToolbarButton::setBadge(const std::optional<QString>& badge) {
    if (m_badge == badge) return;
    m_badge = badge;
    updateGeometry();
    update();
}

QSize ToolbarButton::badgeSize() const {
    if (!m_badge) return {};
    QFont font = Font::style(TextStyle::caption);
    font.setBold(true);
    // Measured in the same bold caption font that paintEvent draws with; otherwise the text would
    // not fit its capsule.
    const QFontMetrics metrics(font);
    return {metrics.horizontalAdvance(*m_badge) + 2 * badgePadding, metrics.height() + 2};
}

QSize ToolbarButton::sizeHint() const {
    // With the symbol alone the width is 2 * 7 + 16 = 30; a menu adds 4 + 10 for the chevron,
    // making 44.
    int width = 2 * sidePadding + symbolSize;
    if (!m_label.isEmpty()) width += textGap + QFontMetrics(font()).horizontalAdvance(m_label);
    if (m_badge) width += badgeGap + badgeSize().width();
    if (menu()) width += 4 + chevronSize;
    return {width, buttonHeight};
}

void ToolbarButton::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QToolButton::enterEvent(event);
}

void ToolbarButton::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QToolButton::leaveEvent(event);
}

void ToolbarButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The frame is inset more at top and bottom than at the sides: a button 28 high gets a fill 23
    // high.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 2.5, -0.5, -2.5);
    std::optional<Color> fill;
    // Pressed and checked come before hover, so a checked button keeps its fill under the pointer.
    // A disabled one shows no hover.
    if (isDown())
        fill = Color::selectionFill;
    else if (isChecked())
        fill = Color::selectionFill;
    else if (m_hovered && isEnabled())
        fill = Color::hoverFill;
    if (fill) {
        QPainterPath shape;
        shape.addRoundedRect(frame, 6, 6);
        painter.fillPath(shape, Tokens::color(*fill, this));
    }
    // Qt sets this attribute on a window once focus is moved with the keyboard, so a mouse click
    // alone does not bring up the ring.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        painter.setPen(QPen(Tokens::color(Color::accent, this), 1.5));
        painter.drawRoundedRect(frame, 6, 6);
    }

    QColor ink = Tokens::color(Color::ink, this);
    if (!isEnabled()) ink = Tokens::color(Color::inkTertiary, this);
    qreal x = sidePadding;
    const qreal middle = height() / 2.0;
    Symbols::paint(&painter, QRectF(x, middle - symbolSize / 2.0, symbolSize, symbolSize), m_symbol, ink);
    x += symbolSize;
    if (!m_label.isEmpty()) {
        x += textGap;
        painter.setFont(font());
        painter.setPen(ink);
        const int textWidth = QFontMetrics(font()).horizontalAdvance(m_label);
        // The rectangle is one pixel wider than the measured text, but x moves on by the measured
        // width alone, as sizeHint counts it.
        painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, m_label);
        x += textWidth;
    }
    if (m_badge) {
        x += badgeGap;
        const QSize size = badgeSize();
        const QRectF capsule(x, middle - size.height() / 2.0, size.width(), size.height());
        QPainterPath shape;
        // A radius of half the height makes the ends full half circles.
        shape.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        painter.fillPath(shape, Tokens::color(Color::note, this));
        QFont font = Font::style(TextStyle::caption);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Tokens::color(Color::onNote, this));
        painter.drawText(capsule, Qt::AlignCenter, *m_badge);
        x += size.width();
    }
    if (menu()) {
        x += 4;
        Symbols::paint(&painter, QRectF(x, middle - chevronSize / 2.0, chevronSize, chevronSize),
                       QStringLiteral("chevron.down"), Tokens::color(Color::inkSecondary, this));
    }
}

} // namespace corvask
