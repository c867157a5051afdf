#include "app/sessions/terminal_host.h"

#include "app/sessions/agent_terminal_view.h"
#include "app/sessions/terminal_session.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace corvask {

TerminalHost::TerminalHost(std::shared_ptr<TerminalSession> session, QWidget* parent)
    : QWidget(parent), m_session(std::move(session)) {
    setObjectName(QStringLiteral("terminalHost"));
    m_background = m_session->terminalView()->palette().color(QPalette::Base);
    // The newest container takes the session over from any older one.
    m_session->host = this;
    embed();
}

TerminalHost::~TerminalHost() {
    AgentTerminalView* view = m_session->terminalView();
    if (view && view->parentWidget() == this) {
        view->hide();
        view->setParent(nullptr);
    }
}

void TerminalHost::embed() {
    if (!m_session->host) m_session->host = this;
    AgentTerminalView* view = m_session->terminalView();
    if (m_session->host != this || view->parentWidget() == this) return;
    view->setParent(this);
    placeView();
    view->show();
}

void TerminalHost::placeView() {
    AgentTerminalView* view = m_session->terminalView();
    if (view->parentWidget() == this)
        view->setGeometry(leftMargin, topMargin, qMax(0, width() - leftMargin),
                          qMax(0, height() - topMargin));
}

void TerminalHost::update(const TerminalColors& colors, const QFont& font, bool focused) {
    embed();
    AgentTerminalView* view = m_session->terminalView();
    if (focused && !m_wasFocused) {
        view->update();
        // After this update the view may only now be in its window.
        QTimer::singleShot(0, view, [view = QPointer<AgentTerminalView>(view)] {
            if (view && view->window() && view->isVisible() && !view->hasFocus())
                view->setFocus(Qt::OtherFocusReason);
        });
    }
    m_wasFocused = focused;
    if (view->terminalFont() != font) view->setTerminalFont(font);
    view->applyColors(colors);
    const QColor background(colors.background.red, colors.background.green, colors.background.blue);
    if (background != m_background) {
        m_background = background;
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
