/*
 * Draws a commit's ref as a capsule with an optional symbol before the text. The constructor
 * shortens the name once, and sizeHint and paintEvent both work from that stored text with the
 * same padding and icon sizes, so the chip is as wide as what it draws. The full name stays
 * available as the accessible name, and as a tooltip when it was cut.
 */
#include "app/views/history/ref_chip.h"

#include "app/shell/font.h"
#include "app/shell/plain_tool_tip.h"
#include "app/shell/symbols.h"
#include "app/shell/tokens.h"
#include "kit/syntax/grapheme_clusters.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace corvask {

namespace {

constexpr qreal padding = 6;
constexpr qreal iconSide = 10;
constexpr qreal iconGap = 3;
constexpr int chipHeight = 18;

} // namespace

RefChip::RefChip(const CommitRef& ref, int maxLength, QWidget* parent)
    : QWidget(parent), m_ref(ref), m_text(shortened(ref.name, maxLength)) {
    setFont(Font::style(TextStyle::caption));
    if (m_text != ref.name) setToolTip(plainToolTip(ref.name));
    setAccessibleName(ref.name);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString RefChip::shortened(const QString& name, int maxLength) {
    const std::vector<int> starts = GraphemeClusters::boundaries(name);
    // The end of the name counts as a boundary too, so there is one more entry than there are
    // characters.
    const int count = int(starts.size()) - 1;
    if (count <= maxLength || maxLength < 1) return name;
    // For 16 characters and a maxLength of 10, head is 4 and tail is 5, which with the ellipsis
    // makes 10; the tail starts at boundary 11. Cutting at boundaries keeps combined characters
    // whole.
    const int head = (maxLength - 1) / 2;
    const int tail = maxLength - 1 - head;
    return name.left(starts[size_t(head)]) + QStringLiteral("\u2026") +
           name.mid(starts[size_t(count - tail)]);
}

QString RefChip::symbol(CommitRef::Kind kind) {
    switch (kind) {
    case CommitRef::Kind::branch:
    case CommitRef::Kind::head:
        return QStringLiteral("arrow.triangle.branch");
    case CommitRef::Kind::tag:
        return QStringLiteral("tag");
    default:
        return {};
    }
}

QSize RefChip::sizeHint() const {
    const qreal text = QFontMetricsF(font()).horizontalAdvance(m_text);
    // An empty symbol takes no room, and paintEvent skips the same width.
    const qreal icon = symbol(m_ref.kind).isEmpty() ? 0 : iconSide + iconGap;
    // Rounded up so a fraction of a pixel does not cut the text: 40.2 of text with an icon needs
    // 65.2 and gets 66.
    return {int(std::ceil(2 * padding + icon + text)), chipHeight};
}

void RefChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    // Inset by half a pixel so the one pixel outline falls on whole pixels inside the widget.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    painter.fillPath(capsule, Tokens::color(Color::chip, this));
    painter.setPen(QPen(Tokens::color(Color::hairline, this), 1));
    painter.drawPath(capsule);
    const QColor ink = Tokens::color(Color::inkSecondary, this);
    qreal x = padding;
    const QString name = symbol(m_ref.kind);
    if (!name.isEmpty()) {
        Symbols::paint(&painter, QRectF(x, (height() - iconSide) / 2, iconSide, iconSide), name, ink,
                       SymbolWeight::medium);
        x += iconSide + iconGap;
    }
    painter.setPen(ink);
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, m_text);
}

} // namespace corvask
