/*
 * Measures and draws a small symbol followed by a coding agent's name. AgentLabel does the work
 * with the font, position and theme it is given, so it can stand inside a line that another view
 * paints. AgentLabelView makes it a widget by building a short-lived AgentLabel for each
 * measurement and each paint.
 */
#include "app/views/common/agent_label.h"

#include "app/ui/symbols.h"
#include "app/ui/tokens.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace corvask {

namespace {

constexpr qreal symbolSize = 10;
constexpr qreal spacing = 3;

} // namespace

QString AgentLabel::name(CommitAgent agent) {
    // Every agent other than claude takes the second branch, here and in the symbol, the tooltip
    // and the symbol's colour, so a new agent needs all four choices extended.
    return agent == CommitAgent::claude ? QStringLiteral("Claude Code") : QStringLiteral("Codex");
}

QString AgentLabel::symbolName(CommitAgent agent) {
    return agent == CommitAgent::claude ? QStringLiteral("sparkle")
                                        : QStringLiteral("chevron.left.forwardslash.chevron.right");
}

QString AgentLabel::toolTip(CommitAgent agent) {
    return agent == CommitAgent::claude ? QStringLiteral("Written with Claude Code")
                                        : QStringLiteral("Written with Codex");
}

// A name 60 wide gives 10 + 3 + 60 = 73. The symbol has a fixed size and does not grow with the
// font.
qreal AgentLabel::width(const QFont& font) const {
    return symbolSize + spacing + QFontMetricsF(font).horizontalAdvance(name(agent));
}

void AgentLabel::paint(QPainter* painter, QPointF origin, qreal height, const QFont& font, bool dark) const {
    const Color symbolColor = agent == CommitAgent::claude ? Color::warning : Color::working;
    Symbols::paint(painter,
                   QRectF(origin.x(), origin.y() + (height - symbolSize) / 2, symbolSize, symbolSize),
                   symbolName(agent), Tokens::color(symbolColor, dark), SymbolWeight::semibold);
    painter->setFont(font);
    painter->setPen(Tokens::color(Color::inkSecondary, dark));
    const qreal x = origin.x() + symbolSize + spacing;
    // The extra 1 is slack against cutting the last letter through rounding; width does not count
    // it.
    painter->drawText(QRectF(x, origin.y(), QFontMetricsF(font).horizontalAdvance(name(agent)) + 1, height),
                      Qt::AlignLeft | Qt::AlignVCenter, name(agent));
}

AgentLabelView::AgentLabelView(CommitAgent agent, QWidget* parent) : QWidget(parent), m_agent(agent) {
    setToolTip(AgentLabel::toolTip(agent));
    setAccessibleName(AgentLabel::name(agent));
    // Keeps layouts from stretching the widget beyond its size hint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize AgentLabelView::sizeHint() const {
    return {int(std::ceil(AgentLabel(m_agent).width(font()))),
            int(std::ceil(QFontMetricsF(font()).height()))};
}

void AgentLabelView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    AgentLabel(m_agent).paint(&painter, QPointF(0, 0), height(), font(), Tokens::isDark(this));
}

} // namespace corvask
