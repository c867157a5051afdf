#pragma once

#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QToolButton;

namespace corvask {

class TabularCount;
class TerminalSession;

// One tab of the sessions strip: state dot, kind symbol, label with its number, pane count and a
// close button while hovered or current. Dragged, it carries its tab's id; a dropped id moves that
// tab here.
class SessionTab : public QWidget {
    Q_OBJECT

  public:
    struct Actions {
        std::function<void()> select;
        std::function<void()> close;
        std::function<void()> rename;
        std::function<void()> closeOthers;
        std::function<void(int offset)> move;
        std::function<void()> restart;
        std::function<void(const QUuid& dragged)> drop;
    };

    SessionTab(std::shared_ptr<TerminalSession> session, QUuid tabId, std::optional<int> number, int panes,
               bool active, Actions actions, QWidget* parent = nullptr);

    // The label as shown: shortened, numbered, marked shared.
    QString titleText() const;
    // The number after the label, which tells tabs of one label apart.
    void setNumber(std::optional<int> number);
    std::optional<int> number() const { return m_number; }
    bool isActive() const { return m_active; }
    const std::shared_ptr<TerminalSession>& session() const { return m_session; }
    // The terminal title, and for an agent its state.
    QString helpText() const;
    QString closeToolTip() const;
    QToolButton* closeButton() const { return m_close; }
    void fillMenu(class QMenu& menu);

    // At most n user-perceived characters: the head and the tail around "…".
    static QString middleTruncated(const QString& text, int n);
    static constexpr int labelLimit = 32;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void refresh();

    std::shared_ptr<TerminalSession> m_session;
    QUuid m_tabId;
    std::optional<int> m_number;
    int m_panes;
    bool m_active;
    Actions m_actions;
    bool m_hovering = false;
    QPoint m_pressedAt;
    QWidget* m_dot;
    QLabel* m_symbol;
    QLabel* m_title;
    TabularCount* m_count = nullptr;
    QToolButton* m_close;
};

// The session's state as a small coloured dot.
class StateDot : public QWidget {
    Q_OBJECT

  public:
    explicit StateDot(std::shared_ptr<TerminalSession> session, QWidget* parent = nullptr);
    QColor color() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::shared_ptr<TerminalSession> m_session;
};

} // namespace corvask
