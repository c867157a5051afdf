#pragma once

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;

namespace corvask {

class TerminalSession;
enum class SessionKind;

// Fills the pane of a session that is not running: names it, shows its folder and offers to start it;
// an agent can resume its previous conversation or begin a new one. Sessions never start on their own.
class StartPrompt : public QWidget {
    Q_OBJECT

  public:
    using SessionPointer = std::shared_ptr<TerminalSession>;

    StartPrompt(SessionPointer session, QList<SessionPointer> idleShells, QWidget* parent = nullptr);

    // "Shell", "Codex exited", "Codex exited (1)".
    static QString heading(const TerminalSession& session);
    // After a failure, the last line the program left on its screen (why it failed, as a rule: Codex
    // says so when it has no such conversation to resume); empty otherwise.
    static QString lastWords(const TerminalSession& session);
    // The kind's symbol name.
    static QString symbol(SessionKind kind);
    // A button drawn prominent: tinted with the inverse colours.
    static void makeProminent(QPushButton* button);

    // As wide as its widest button with its title on two lines, so a narrow pane never cuts one.
    QSize minimumSizeHint() const override;

  protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void fitButtons();
    // The title on two lines, broken at the space nearest its middle; the title when it has none.
    static QString onTwoLines(const QString& title);
    void measureLeastWidth();

    SessionPointer m_session;
    QList<SessionPointer> m_idleShells;
    QLabel* m_symbol = nullptr;
    int m_leastWidth = 0;
};

} // namespace corvask
