#pragma once

#include "kit/terminalstyle/terminal_colors.h"

#include <QFont>
#include <QWidget>

#include <memory>

namespace corvask {

class AgentTerminalView;
class TerminalSession;

// Shows a session's terminal view inside a pane. The view, once made, stays with the session, not with
// the pane: the container made last takes it over, so a rebuilt pane, another tab or a second window moves
// the terminal instead of starting it again, and its screen and scroll-back stay.
class TerminalHost : public QWidget {
    Q_OBJECT

  public:
    static constexpr int leftMargin = 6;
    static constexpr int topMargin = 4;

    // The session's view, made over its emulator in the chosen look and attached when it has none.
    static AgentTerminalView* viewOf(TerminalSession& session);

    explicit TerminalHost(std::shared_ptr<TerminalSession> session, QWidget* parent = nullptr);
    // Hands the view back to its session before Qt deletes the children.
    ~TerminalHost() override;

    TerminalSession& session() const { return *m_session; }

    // Embeds the view when this container is the host (or nothing is), pulls the keyboard into it
    // when the pane has just become the focused one, and applies font and colours where they differ.
    void update(const TerminalColors& colors, const QFont& font, qreal fontSize, bool focused);
    void embed();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void placeView();

    std::shared_ptr<TerminalSession> m_session;
    bool m_wasFocused = false;
    QColor m_background;
};

} // namespace corvask
