/*
 * Breaks a list of layout items into lines and gives each shown item its rectangle. The line
 * breaking is in arrange(), which serves both measuring and placing: heightForWidth() and
 * lineCount() run it without a list to fill, and setGeometry() runs it with one and then moves the
 * items. Because they share that pass, the height promised for a width is the height used at that
 * width. The layout owns its items until takeAt() hands one out.
 */
#include "app/ui/flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace corvask {

namespace {

// The size an item takes in a line `width` wide: its ideal size, or for a wrapping item that is wider
// than the line, the line's width and the height it needs there.
QSize sizeIn(const QLayoutItem& item, int width) {
    const QSize ideal = item.sizeHint();
    // An item that cannot wrap keeps its ideal width even past the line's end. A wrapping one
    // never goes below its own minimum: with an ideal of 180 and a minimum of 40, a line of 100
    // gives it 100; with a minimum of 120 it gets 120.
    if (!item.hasHeightForWidth() || ideal.width() <= width) return ideal;
    const int narrowed = std::max(item.minimumSize().width(), width);
    return {narrowed, item.heightForWidth(narrowed)};
}

} // namespace

FlowLayout::FlowLayout(QWidget* parent, int spacing, int lineSpacing)
    : QLayout(parent), m_spacing(spacing), m_lineSpacing(lineSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    // takeAt() returns null once the list is empty, which ends the loop. This deletes the layout
    // items, not the widgets they stand for.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
}

int FlowLayout::count() const {
    return int(m_items.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const {
    // value() gives null for an index out of range, which is how Qt's walk over a layout's items
    // finds the end.
    return m_items.value(index);
}

QLayoutItem* FlowLayout::takeAt(int index) {
    // QList::takeAt() needs a valid index, while QLayout expects null for a bad one.
    if (index < 0 || index >= m_items.size()) return nullptr;
    return m_items.takeAt(index);
}

Qt::Orientations FlowLayout::expandingDirections() const {
    return {};
}

bool FlowLayout::hasHeightForWidth() const {
    return true;
}

QRect FlowLayout::inside(const QRect& rect) const {
    const QMargins margins = contentsMargins();
    return rect.marginsRemoved(margins);
}

// With spacing 6, line spacing 4 and an area 100 wide, items of 40x20, 50x10 and 30x20 go as
// follows: 40 + 6 + 50 = 96 fits, 96 + 6 + 30 = 132 does not, so the third starts a new line. The
// second sits 5 down, centred on its line, and the height is 20 + 4 + 20 = 44.
int FlowLayout::arrange(const QRect& area, QList<Placed>* placed, int* lineCount) const {
    struct Line {
        QList<Placed> items;
        int width = 0;
        int height = 0;
    };
    QList<Line> lines;
    for (QLayoutItem* item : m_items) {
        // An empty item, such as one for a hidden widget, takes neither width nor spacing.
        if (item->isEmpty()) continue;
        const QSize size = sizeIn(*item, area.width());
        if (lines.isEmpty() ||
            (!lines.last().items.isEmpty() && lines.last().width + m_spacing + size.width() > area.width()))
            lines.append(Line{});
        Line& line = lines.last();
        if (!line.items.isEmpty()) line.width += m_spacing;
        // The x is relative to the line's start; the indent and the y wait until the line is
        // complete and its width and height are known.
        line.items.append({item, QRect(QPoint(line.width, 0), size)});
        line.width += size.width();
        line.height = std::max(line.height, size.height());
    }
    if (lineCount) *lineCount = int(lines.size());
    int y = area.top();
    for (const Line& line : std::as_const(lines)) {
        // The max keeps a line that is wider than the area at the leading edge instead of shifting
        // it out to the left.
        const int indent =
            m_lineAlignment & Qt::AlignHCenter ? std::max(0, (area.width() - line.width) / 2) : 0;
        for (const Placed& each : line.items) {
            const QRect& rect = each.rect;
            if (placed)
                placed->append(
                    {each.item, QRect(area.left() + indent + rect.left(),
                                      y + (line.height - rect.height()) / 2, rect.width(), rect.height())});
        }
        y += line.height + m_lineSpacing;
    }
    // Each line added the spacing below it, so the last one's is taken off; with no lines there is
    // none to take.
    return lines.isEmpty() ? 0 : y - m_lineSpacing - area.top();
}

int FlowLayout::lineCount(int width) const {
    int lines = 0;
    arrange(inside(QRect(0, 0, width, 0)), nullptr, &lines);
    return lines;
}

int FlowLayout::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    // The rectangle can have no height because arrange() reads only its left, top and width. The
    // result leaves out the vertical margins, which are added back here.
    return arrange(inside(QRect(0, 0, width, 0)), nullptr) + margins.top() + margins.bottom();
}

QSize FlowLayout::minimumSize() const {
    // As narrow as the widest item that cannot wrap; as low as one line.
    QSize least(0, 0);
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty()) continue;
        // An item that can wrap counts with its minimum width, any other with its ideal width,
        // since sizeIn() won't narrow it.
        const QSize size = item->hasHeightForWidth() ? item->minimumSize() : item->sizeHint();
        least = least.expandedTo(QSize(size.width(), item->sizeHint().height()));
    }
    const QMargins margins = contentsMargins();
    return least.grownBy(margins);
}

QSize FlowLayout::sizeHint() const {
    // Everything on one line.
    QSize ideal(0, 0);
    bool first = true;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty()) continue;
        const QSize size = item->sizeHint();
        ideal.setWidth(ideal.width() + (first ? 0 : m_spacing) + size.width());
        ideal.setHeight(std::max(ideal.height(), size.height()));
        first = false;
    }
    return ideal.grownBy(contentsMargins());
}

void FlowLayout::setGeometry(const QRect& rect) {
    // The base class records the rectangle that geometry() reports.
    QLayout::setGeometry(rect);
    QList<Placed> placed;
    arrange(inside(rect), &placed);
    for (const Placed& each : std::as_const(placed))
        each.item->setGeometry(each.rect);
}

} // namespace corvask
