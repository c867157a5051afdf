/*
 * Measures and paints a small rounded label for a commit ref, directly through a painter or inside
 * a widget. The ref's kind picks colours, corner radius, symbol and tooltip, while the name is
 * shortened by grapheme clusters. Measuring and painting must agree on font, symbol, spacing and
 * shortened name, or the text no longer fits its box. The widget builds a temporary chip from its
 * own copy of the ref whenever it needs a size or a repaint.
 */
#include "app/views/common/ref_chip.h"

#include "app/ui/font.h"
#include "app/ui/symbols.h"
#include "app/ui/tokens.h"
#include "kit/syntax/grapheme_clusters.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace corvask {

namespace {

constexpr qreal padding = 6;
constexpr qreal spacing = 3;
constexpr qreal symbolSize = 9;

// A fill wins over a border: paint() looks at the border only when there is no fill. A radius of 9
// is more than half the 17-pixel height, so those ends come out fully round, while a tag's 4
// leaves visible corners.
struct Look {
    Color ink;
    std::optional<Color> fill;
    std::optional<Color> border;
    qreal radius;
};

Look lookOf(CommitRef::Kind kind) {
    switch (kind) {
    case CommitRef::Kind::head:
    case CommitRef::Kind::detachedHead:
        return {Color::inverseInk, Color::inverseFill, std::nullopt, 9};
    case CommitRef::Kind::branch:
        return {Color::inkSecondary, std::nullopt, Color::border, 9};
    case CommitRef::Kind::remote:
        return {Color::inkTertiary, std::nullopt, Color::hairline, 9};
    case CommitRef::Kind::tag:
        return {Color::inkSecondary, std::nullopt, Color::border, 4};
    }
    return {Color::inkSecondary, std::nullopt, Color::border, 9};
}

} // namespace

// The ellipsis counts towards the limit, and the tail gets the odd character: a limit of 10 keeps
// 4 + 1 + 5, a limit of 2 keeps none + 1 + 1. Below 1 not even the ellipsis fits, so the result is
// empty.
QString RefChip::displayName(const QString& name, int maxLength) {
    if (maxLength < 1) return {};
    if (GraphemeClusters::isAscii(name)) {
        if (name.size() <= maxLength) return name;
        const int head = (maxLength - 1) / 2;
        return name.left(head) + QChar(0x2026) + name.right(maxLength - head - 1);
    }
    // The boundaries include the end of the text, hence one fewer character than entries. With a
    // limit of 1 the tail is 0 and the last index is that end, so nothing follows the ellipsis.
    const std::vector<int> starts = GraphemeClusters::boundaries(name);
    const int characters = int(starts.size()) - 1;
    if (characters <= maxLength) return name;
    const int head = (maxLength - 1) / 2;
    const int tail = maxLength - head - 1;
    return name.left(starts[size_t(head)]) + QChar(0x2026) + name.mid(starts[size_t(characters - tail)]);
}

QString RefChip::symbolName(CommitRef::Kind kind) {
    switch (kind) {
    case CommitRef::Kind::head:
    case CommitRef::Kind::branch:
        return QStringLiteral("arrow.triangle.branch");
    case CommitRef::Kind::tag:
        return QStringLiteral("tag");
    case CommitRef::Kind::detachedHead:
    case CommitRef::Kind::remote:
        return {};
    }
    return {};
}

QString RefChip::toolTip(CommitRef::Kind kind) {
    switch (kind) {
    case CommitRef::Kind::head:
        return QStringLiteral("Checked out in this worktree");
    case CommitRef::Kind::detachedHead:
        return QStringLiteral("This worktree is here, detached from any branch");
    case CommitRef::Kind::branch:
        return QStringLiteral("Branch");
    case CommitRef::Kind::remote:
        return QStringLiteral("Remote branch");
    case CommitRef::Kind::tag:
        return QStringLiteral("Tag");
    }
    return {};
}

QFont RefChip::font() {
    QFont font = Font::style(TextStyle::caption2);
    font.setWeight(QFont::Medium);
    return font;
}

// The gap after the symbol counts only when there is a symbol, as in paint().
qreal RefChip::width() const {
    static const QFontMetricsF metrics(font());
    const qreal symbol = symbolName(ref.kind).isEmpty() ? 0 : symbolSize + spacing;
    return padding + symbol + metrics.horizontalAdvance(displayName(ref.name, maxLength)) + padding;
}

void RefChip::paint(QPainter* painter, QPointF origin, bool dark) const {
    const Look look = lookOf(ref.kind);
    const QRectF box(origin, QSizeF(width(), height));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (look.fill) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(Tokens::color(*look.fill, dark));
        painter->drawRoundedRect(box, look.radius, look.radius);
    } else if (look.border) {
        // A 1-pixel border inside the shape.
        painter->setPen(QPen(Tokens::color(*look.border, dark), 1));
        painter->setBrush(Qt::NoBrush);
        // The pen is centred on its path, so insetting by half its width keeps the stroke inside
        // the box; the radius shrinks equally, 9 to 8.5.
        const QRectF inner = box.adjusted(0.5, 0.5, -0.5, -0.5);
        painter->drawRoundedRect(inner, look.radius - 0.5, look.radius - 0.5);
    }
    const QColor ink = Tokens::color(look.ink, dark);
    qreal x = box.left() + padding;
    const QString symbol = symbolName(ref.kind);
    if (!symbol.isEmpty()) {
        Symbols::paint(painter, QRectF(x, box.center().y() - symbolSize / 2, symbolSize, symbolSize), symbol,
                       ink, SymbolWeight::semibold);
        x += symbolSize + spacing;
    }
    painter->setFont(font());
    painter->setPen(ink);
    painter->drawText(QRectF(x, box.top(), box.right() - x, height), Qt::AlignLeft | Qt::AlignVCenter,
                      displayName(ref.name, maxLength));
    painter->restore();
}

RefChipView::RefChipView(const CommitRef& ref, int maxLength, QWidget* parent)
    : QWidget(parent), m_ref(ref), m_maxLength(maxLength) {
    setToolTip(RefChip::toolTip(ref.kind));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize RefChipView::sizeHint() const {
    // Rounded up, as a width of 52.3 cut to 52 would clip the chip's right edge.
    return {int(std::ceil(RefChip(m_ref, m_maxLength).width())), int(std::ceil(RefChip::height))};
}

void RefChipView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The chip only refers to m_ref, which outlives this temporary.
    RefChip(m_ref, m_maxLength).paint(&painter, QPointF(0, 0), Tokens::isDark(this));
}

} // namespace corvask
