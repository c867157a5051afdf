#pragma once

#include <QWidget>

#include <memory>

class QLabel;
class QVBoxLayout;

namespace corvask {

class RepositoryState;
class SessionStore;
class TerminalHost;
class TerminalSession;

// One pane: a running session's terminal, with a bar above it while a request waits to be typed, or
// the start prompt of a session that is not running. Panes without the focus are dimmed.
class SessionBody : public QWidget {
    Q_OBJECT

  public:
    using SessionPointer = std::shared_ptr<TerminalSession>;

    SessionBody(RepositoryState& model, SessionStore& sessions, SessionPointer session, bool focused,
                bool dimmed, QList<SessionPointer> idleShells, QWidget* parent = nullptr);

    TerminalSession& session() const { return *m_session; }
    void setFocused(bool focused, bool dimmed);
    void setIdleShells(const QList<SessionPointer>& idleShells);
    bool isDimmed() const { return m_dimmed; }
    // "A request is waiting until Codex finishes."; empty without a pending request.
    QString requestText() const;

    static constexpr int minimumWidth = 120;
    static constexpr int minimumHeight = 60;
    // At least that, and as wide as the pane's content needs (a start prompt's buttons).
    QSize minimumSizeHint() const override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void rebuild();
    void showRequest();
    void applyLook();

    RepositoryState& m_model;
    SessionStore& m_sessions;
    SessionPointer m_session;
    bool m_focused;
    bool m_dimmed;
    QList<SessionPointer> m_idleShells;
    QVBoxLayout* m_column;
    QWidget* m_bar = nullptr;
    QLabel* m_barText = nullptr;
    QWidget* m_content = nullptr;
    TerminalHost* m_host = nullptr;
    QWidget* m_cover;
};

} // namespace corvask
