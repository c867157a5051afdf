#include "app/views/review/pen_rule.h"

#include "app/ui/tokens.h"

#include <QPainter>
#include <QPainterPath>

namespace corvask {

PenRule::PenRule(QWidget* parent) : QWidget(parent) {
    setFixedWidth(ruleWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PenRule::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    // The card's radius, as far as a rule this narrow can take it; the trailing side stays square.
    const qreal r = std::min({cornerRadius, box.width(), box.height() / 2});
    QPainterPath path;
    path.moveTo(box.right(), box.top());
    path.lineTo(box.left() + r, box.top());
    path.quadTo(box.left(), box.top(), box.left(), box.top() + r);
    path.lineTo(box.left(), box.bottom() - r);
    path.quadTo(box.left(), box.bottom(), box.left() + r, box.bottom());
    path.lineTo(box.right(), box.bottom());
    path.closeSubpath();
    painter.fillPath(path, Tokens::color(Color::note, this));
}

} // namespace corvask
