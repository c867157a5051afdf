/*
 * Shows which coding agent a commit was written with, as a small tinted symbol followed by the
 * agent's name. The static functions map the agent to name, symbol and tool tip; the constructor,
 * sizeHint() and paintEvent() draw on them. Measuring and painting share the icon side and gap, so
 * a change to either constant moves both.
 */
#include "app/views/history/agent_label.h"

#include "app/shell/symbols.h"
#include "app/shell/tokens.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace corvask {

namespace {

constexpr qreal iconSide = 9;
constexpr qreal gap = 3;

} // namespace

AgentLabel::AgentLabel(CommitAgent agent, QWidget* parent) : QWidget(parent), m_agent(agent) {
    setToolTip(help(agent));
    setAccessibleName(name(agent));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString AgentLabel::name(CommitAgent agent) {
    // A two-way choice: any value but the tested one gets the second name. A further CommitAgent
    // value would need its own branch here, in symbol() and in the tint of paintEvent().
    return agent == CommitAgent::claude ? QStringLiteral("Claude Code") : QStringLiteral("Codex");
}

QString AgentLabel::symbol(CommitAgent agent) {
    return agent == CommitAgent::claude ? QStringLiteral("sparkle")
                                        : QStringLiteral("chevron.left.forwardslash.chevron.right");
}

QString AgentLabel::help(CommitAgent agent) {
    return QStringLiteral("Written with ") + name(agent);
}

QSize AgentLabel::sizeHint() const {
    const QFontMetricsF metrics(font());
    // Rounds up so that a fractional text width is not cut off: a name 60.3 wide gives 9 + 3 +
    // 60.3 = 72.3, hence 73.
    return {int(std::ceil(iconSide + gap + metrics.horizontalAdvance(name(m_agent)))),
            int(std::ceil(metrics.height()))};
}

void AgentLabel::paintEvent(QPaintEvent*) {
    // A painter opened on a widget starts with that widget's font, the same one sizeHint()
    // measures.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Color tint = m_agent == CommitAgent::claude ? Color::warning : Color::working;
    // The halving is done in floating point: a height of 16 puts the 9-pixel icon at 3.5.
    Symbols::paint(&painter, QRectF(0, (height() - iconSide) / 2, iconSide, iconSide), symbol(m_agent),
                   Tokens::color(tint, this), SymbolWeight::semibold);
    painter.setPen(Tokens::color(Color::inkSecondary, this));
    painter.drawText(QRectF(iconSide + gap, 0, width() - iconSide - gap, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, name(m_agent));
}

} // namespace corvask
