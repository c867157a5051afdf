/*
 * Moves a session's one terminal view between the pane containers that show it. The session's host
 * pointer decides which container may hold the view: the constructor claims it, embed() reparents
 * the view to the claimant, and the destructor lets the view go unharmed. update() brings in
 * colours, font and focus from the pane, while the container itself paints the margins around the
 * view.
 */
#include "app/sessions/terminal_host.h"

#include "app/platform/appearance.h"
#include "app/sessions/agent_terminal_view.h"
#include "app/sessions/terminal_session.h"
#include "app/terminal/terminal_look.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace corvask {

// A new view has no parent and belongs to the session, whose destructor deletes it. Its size is
// provisional until placeView() sets the real one.
AgentTerminalView* TerminalHost::viewOf(TerminalSession& session) {
    if (AgentTerminalView* view = session.terminalView()) return view;
    auto* view = new AgentTerminalView(&session.screen(), session.draft());
    view->setGeometry(0, 0, 600, 400);
    TerminalLook& look = TerminalLook::shared();
    view->setTerminalFont(look.font(), look.fontSize());
    view->applyColors(look.colors(Appearance::shared().isDark()));
    view->setMinimumContrast(4.5);
    session.attachView(view);
    return view;
}

TerminalHost::TerminalHost(std::shared_ptr<TerminalSession> session, QWidget* parent)
    : QWidget(parent), m_session(std::move(session)) {
    setObjectName(QStringLiteral("terminalHost"));
    // viewOf() also makes the view if there is none yet; its base colour lets the margins match
    // before the first update().
    m_background = viewOf(*m_session)->palette().color(QPalette::Base);
    // The newest container takes the session over from any older one.
    m_session->host = this;
    embed();
}

TerminalHost::~TerminalHost() {
    AgentTerminalView* view = m_session->terminalView();
    // A newer container may already have taken the view. If it is still here it must be detached,
    // or QWidget would delete it with its other children.
    if (view && view->parentWidget() == this) {
        view->hide();
        view->setParent(nullptr);
    }
}

void TerminalHost::embed() {
    if (!m_session->host) m_session->host = this;
    AgentTerminalView* view = viewOf(*m_session);
    if (m_session->host != this || view->parentWidget() == this) return;
    // setParent() hides a widget, so show() has to follow; placing it in between makes it appear
    // at its final size.
    view->setParent(this);
    placeView();
    view->show();
}

void TerminalHost::placeView() {
    AgentTerminalView* view = m_session->terminalView();
    // A 300 by 200 container gives the view 294 by 196 at (6, 4). One narrower than the margin
    // gives width 0 instead of a negative one.
    if (view && view->parentWidget() == this)
        view->setGeometry(leftMargin, topMargin, qMax(0, width() - leftMargin),
                          qMax(0, height() - topMargin));
}

void TerminalHost::update(const TerminalColors& colors, const QFont& font, qreal fontSize, bool focused) {
    embed();
    AgentTerminalView* view = viewOf(*m_session);
    // Acts on the change to focused alone, so repeated updates of a focused pane do not pull the
    // keyboard back from another widget.
    if (focused && !m_wasFocused) {
        view->update();
        // After this update the view may only now be in its window.
        QTimer::singleShot(0, view, [view = QPointer<AgentTerminalView>(view)] {
            if (view && view->window() && view->isVisible() && !view->hasFocus())
                view->setFocus(Qt::OtherFocusReason);
        });
    }
    m_wasFocused = focused;
    if (view->terminalFont() != font || view->terminalFontSize() != fontSize)
        view->setTerminalFont(font, fontSize);
    view->applyColors(colors);
    const QColor background(colors.background.red, colors.background.green, colors.background.blue);
    if (background != m_background) {
        m_background = background;
        // Qualified because this class's own update() hides QWidget's; it repaints the margins.
        QWidget::update();
    }
}

void TerminalHost::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), m_background);
}

void TerminalHost::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeView();
}

} // namespace corvask
