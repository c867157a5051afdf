/*
 * Lays out, paints and builds the menu for a section's header row from a plain value, with no
 * widget of its own. Painting and hit testing both start from the same inset area, so the ellipsis
 * is drawn exactly where menuRect takes clicks. The caller passes the same row rectangle to both.
 */
#include "app/views/sidebar/section_header.h"

#include "app/ui/font.h"
#include "app/ui/symbols.h"
#include "app/ui/tabular_digits.h"
#include "app/ui/tokens.h"

#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>

namespace corvask {

namespace {

constexpr qreal top = 12;
constexpr qreal bottom = 4;
constexpr qreal padding = 6;
constexpr qreal spacing = 4;
constexpr qreal chevron = 9;
constexpr qreal ellipsis = 14;

QFont headerFont() {
    QFont font = Font::style(TextStyle::caption2);
    font.setWeight(QFont::DemiBold);
    return font;
}

// For a row of the height given by height(), this leaves exactly one line of header text.
QRectF inner(const QRectF& rect) {
    return rect.adjusted(padding, top, -padding, -bottom);
}

} // namespace

qreal SectionHeader::height() {
    return top + QFontMetricsF(headerFont()).height() + bottom;
}

QString SectionHeader::accessibleValue() const {
    // Tests whether the optional holds a value, not whether the section is open; `*expanded` gives
    // the state itself.
    if (!expanded) return {};
    return *expanded ? QStringLiteral("Expanded") : QStringLiteral("Collapsed");
}

QString SectionHeader::menuLabel() const {
    return title + QStringLiteral(" actions");
}

QRectF SectionHeader::disclosureRect(const QRectF& rect) const {
    if (!expanded) return {};
    const QRectF area = inner(rect);
    const qreal width = QFontMetricsF(headerFont()).horizontalAdvance(title) + spacing + chevron;
    // The whole label takes clicks, up to the row's top and bottom.
    return QRectF(area.left(), rect.top(), width, rect.height());
}

QRectF SectionHeader::menuRect(const QRectF& rect) const {
    if (actions.isEmpty()) return {};
    const QRectF area = inner(rect);
    return QRectF(area.right() - ellipsis, area.center().y() - ellipsis / 2, ellipsis, ellipsis);
}

QMenu* SectionHeader::menu(QWidget* parent) const {
    // Each call builds a new menu that belongs to the parent. Each action's callback is copied
    // into its item, so the menu still works once this header value is gone.
    auto* menu = new QMenu(parent);
    menu->setTitle(menuLabel());
    menu->setAccessibleName(menuLabel());
    for (const SectionAction& action : actions) {
        QAction* item = menu->addAction(action.title, action.run);
        if (action.destructive) item->setProperty("destructive", true);
    }
    return menu;
}

void SectionHeader::paint(QPainter* painter, const QRectF& rect, const QWidget* widget) const {
    const QRectF area = inner(rect);
    const QColor color = Tokens::color(Color::inkTertiary, widget);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setFont(headerFont());
    painter->setPen(color);
    const QFontMetricsF metrics(headerFont());
    // The right edge moves left as each part is placed. In a row 240 wide the area runs from 6 to
    // 234; with actions the count ends at 216, and a count 18 wide leaves the title an edge at
    // 194.
    qreal right = area.right();
    if (!actions.isEmpty()) {
        Symbols::paint(painter, menuRect(rect), QStringLiteral("ellipsis"), color, SymbolWeight::semibold);
        right -= ellipsis + spacing;
    }
    const QString number = QString::number(count);
    TabularDigits::paint(painter, QRectF(area.left(), area.top(), right - area.left(), area.height()),
                         Qt::AlignRight, number);
    right -= TabularDigits::width(headerFont(), number) + spacing;
    // The width is held at zero or more, as a very narrow row can push the right edge past the
    // left one.
    const QString shown = metrics.elidedText(title, Qt::ElideRight, std::max<qreal>(0, right - area.left()));
    painter->drawText(QRectF(area.left(), area.top(), right - area.left(), area.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, shown);
    if (expanded) {
        const qreal x = area.left() + metrics.horizontalAdvance(shown) + spacing;
        const QRectF box(x, area.center().y() - chevron / 2, chevron, chevron);
        // Turns the right-pointing chevron about its own centre, so the open state needs no second
        // symbol. The restore below undoes the transform.
        painter->translate(box.center());
        if (*expanded) painter->rotate(90);
        painter->translate(-box.center());
        Symbols::paint(painter, box, QStringLiteral("chevron.right"), color, SymbolWeight::bold);
    }
    painter->restore();
}

} // namespace corvask
