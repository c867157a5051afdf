#pragma once

#include "app/switcher/switcher_row.h"

#include <QColor>
#include <QFont>
#include <QRectF>

class QPainter;
class QWidget;

namespace corvask {

// How one switcher row is drawn: symbol, title, detail and status on one 40-high line, on a
// rounded highlight when it is the current row.
namespace SwitcherRowView {

constexpr int height = 40;

struct Layout {
    QRectF symbol;
    QRectF title;
    QRectF detail;
    QRectF status;      // the dot and the status text; empty without a status
    QString titleText;  // cut at its end when it cannot fit
    QString detailText; // shortened in its middle
};

QFont titleFont();
QFont detailFont();
QFont statusFont(bool urgent);
QColor symbolColor(SwitcherRow::Group group, const QWidget* widget);

// The title keeps its whole width until the detail is down to its ellipsis.
Layout layout(const SwitcherRow& row, const QRectF& rect);
void paint(QPainter* painter, const QRectF& rect, const SwitcherRow& row, bool isSelected,
           const QWidget* widget);

} // namespace SwitcherRowView

} // namespace corvask
