/*
 * Draws one tab of the terminal strip and turns clicks, menu choices and drags on it into calls to
 * the actions it was given. The session's signals lead to refresh, which rebuilds the texts, icons
 * and tooltips from the session's present state, while StateDot listens for itself and reads its
 * colour on each paint. The tab changes no store data itself: selecting, closing, renaming, moving
 * and dropping go through the actions. A drag carries the tab's id as plain text, and the tab it
 * is dropped on reads it back.
 */
#include "app/sessions/session_tab.h"

#include "app/sessions/session_store.h"
#include "app/sessions/start_prompt.h"
#include "app/sessions/terminal_session.h"
#include "app/ui/font.h"
#include "app/ui/plain_tool_tip.h"
#include "app/ui/symbols.h"
#include "app/ui/tabular_count.h"
#include "app/ui/tokens.h"
#include "kit/json/uuid_text.h"
#include "kit/sessions/session_kind.h"
#include "kit/syntax/grapheme_clusters.h"

#include <QApplication>
#include <QDrag>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace corvask {

namespace {

QString stateText(AgentState state) {
    switch (state) {
    case AgentState::idle:
        return QObject::tr("Waiting for you");
    case AgentState::busy:
        return QObject::tr("Working");
    case AgentState::waiting:
        return QObject::tr("Needs permission");
    case AgentState::unknown:
        return QObject::tr("Status unknown");
    }
    return {};
}

// A dropped tab names itself by its id and nothing else.
std::optional<QUuid> droppedId(const QMimeData* data) {
    if (!data || !data->hasText()) return std::nullopt;
    const QString text = data->text();
    // 36 is the length of a hyphenated UUID without braces, 32 digits and 4 hyphens; text of
    // another length is turned away before parsing.
    if (text.size() != 36) return std::nullopt;
    return UuidText::parse(text);
}

} // namespace

// The shared pointer keeps the session alive as long as the dot. qOverload picks the update that
// takes no arguments, as QWidget has several.
StateDot::StateDot(std::shared_ptr<TerminalSession> session, QWidget* parent)
    : QWidget(parent), m_session(std::move(session)) {
    setFixedSize(7, 7);
    for (auto signal : {&TerminalSession::runStateChanged, &TerminalSession::hookStateChanged,
                        &TerminalSession::quietStateChanged, &TerminalSession::hostsClaudeChanged})
        connect(m_session.get(), signal, this, qOverload<>(&QWidget::update));
}

QColor StateDot::color() const {
    if (!m_session->runState().isRunning()) {
        QColor faint = Tokens::color(Color::inkTertiary, this);
        // A stopped session gets the tertiary ink at 40 percent of its own opacity: 0.5 would
        // become 0.2.
        faint.setAlphaF(faint.alphaF() * 0.4f);
        return faint;
    }
    // The agent state counts only past this point; a running session without an agent is plain
    // positive.
    if (!m_session->hostsAgent()) return Tokens::color(Color::positive, this);
    switch (m_session->state()) {
    case AgentState::waiting:
        return Tokens::color(Color::negative, this);
    case AgentState::unknown:
        return Tokens::color(Color::unknownState, this);
    case AgentState::busy:
        return Tokens::color(Color::working, this);
    case AgentState::idle:
        return Tokens::color(Color::positive, this);
    }
    return Tokens::color(Color::positive, this);
}

void StateDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color());
    painter.drawEllipse(QRectF(rect()));
}

SessionTab::SessionTab(std::shared_ptr<TerminalSession> session, QUuid tabId, std::optional<int> number,
                       int panes, bool active, Actions actions, QWidget* parent)
    : QWidget(parent), m_session(std::move(session)), m_tabId(tabId), m_number(number), m_panes(panes),
      m_active(active), m_actions(std::move(actions)), m_dot(new StateDot(m_session, this)),
      m_symbol(new QLabel(this)), m_title(new QLabel(this)), m_close(new QToolButton(this)) {
    setObjectName(QStringLiteral("sessionTab"));
    setAcceptDrops(true);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Font::style(TextStyle::caption));
    m_close->setObjectName(QStringLiteral("closeTab"));
    m_close->setAutoRaise(true);
    m_close->setIconSize({8, 8});
    connect(m_close, &QToolButton::clicked, this, [this] { m_actions.close(); });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(6);
    row->addWidget(m_dot);
    row->addWidget(m_symbol);
    row->addWidget(m_title);
    if (m_panes >= 2) {
        // The count leaves out the pane the tab stands for: three panes show +2.
        m_count = new TabularCount(QStringLiteral("+%1").arg(m_panes - 1), Color::inkTertiary,
                                   Font::style(TextStyle::caption2), this);
        m_count->setObjectName(QStringLiteral("paneCount"));
        m_count->setToolTip(tr("%1 panes").arg(m_panes));
        row->addWidget(m_count);
    }
    row->addWidget(m_close);
    for (auto signal :
         {&TerminalSession::titleChanged, &TerminalSession::nameChanged, &TerminalSession::runStateChanged,
          &TerminalSession::hookStateChanged, &TerminalSession::quietStateChanged})
        connect(m_session.get(), signal, this, &SessionTab::refresh);
    refresh();
}

// Cuts at grapheme boundaries, so a combined character is not split. The boundaries number one
// more than the clusters, the last being the end of the text. With n 10 and 15 clusters, head is 4
// and tail 5: the first four clusters, the ellipsis, and the text from index 10 on, ten in all. n
// must be at least 1.
QString SessionTab::middleTruncated(const QString& text, int n) {
    const std::vector<int> starts = GraphemeClusters::boundaries(text);
    const int count = int(starts.size()) - 1;
    if (count <= n) return text;
    const int head = (n - 1) / 2;
    const int tail = n - 1 - head;
    return text.left(starts[size_t(head)]) + QStringLiteral("\u2026") +
           text.mid(starts[size_t(count - tail)]);
}

QString SessionTab::titleText() const {
    QString text = middleTruncated(SessionStore::labelOf(*m_session), labelLimit);
    // The number and the shared mark come after the shortening, so a long label cannot push them
    // out.
    if (m_number) text += QLatin1Char(' ') + QString::number(*m_number);
    if (!m_session->worktree()) text += tr(" \u00b7 shared");
    return text;
}

void SessionTab::setNumber(std::optional<int> number) {
    if (m_number == number) return;
    m_number = number;
    refresh();
}

QString SessionTab::helpText() const {
    // The tooltip gives the terminal's full title even when the user has named the session, as the
    // tab then shows only the name.
    QString text = m_session->title();
    if (m_session->hostsAgent()) text += QStringLiteral(" \u00b7 ") + stateText(m_session->state());
    return text;
}

QString SessionTab::closeToolTip() const {
    if (m_panes >= 2) return tr("Stop and close every pane");
    return m_session->runState().isRunning() ? tr("Stop and close") : tr("Close");
}

void SessionTab::refresh() {
    const Color ink = m_active ? Color::ink : Color::inkSecondary;
    const int side = QFontMetrics(Font::style(TextStyle::caption2)).height();
    m_symbol->setPixmap(Symbols::icon(StartPrompt::symbol(m_session->kind()), ink, this).pixmap(side, side));
    m_title->setText(titleText());
    QPalette colors = m_title->palette();
    colors.setColor(QPalette::WindowText, Tokens::color(ink, this));
    m_title->setPalette(colors);
    // Terminal titles come from the programs inside: shown as they are, never as markup.
    setToolTip(plainToolTip(helpText()));
    m_close->setIcon(Symbols::icon(QStringLiteral("xmark"), ink, m_close, SymbolWeight::bold));
    m_close->setToolTip(closeToolTip());
    QString label = SessionStore::labelOf(*m_session);
    if (m_number) label += QLatin1Char(' ') + QString::number(*m_number);
    m_close->setAccessibleName(m_panes >= 2 ? tr("Close tab") : tr("Close ") + label);
    // enterEvent and leaveEvent switch the button between refreshes, and m_hovering keeps a
    // refresh from hiding it under the pointer.
    m_close->setVisible(m_hovering || m_active);
    update();
}

void SessionTab::fillMenu(QMenu& menu) {
    // A QMenu shows no action tooltips by default, and the restart action has one to show.
    menu.setToolTipsVisible(true);
    // With this as context, the connections end with the tab, so no action runs on a deleted one.
    menu.addAction(tr("Rename\u2026"), this, [this] { m_actions.rename(); });
    const bool shell = m_session->kind() == SessionKind::shell;
    QAction* restart = menu.addAction(shell ? tr("Restart Shell")
                                            : tr("Restart %1").arg(SessionKinds::title(m_session->kind())),
                                      this, [this] { m_actions.restart(); });
    restart->setToolTip(shell ? tr("Stops the shell and starts a new one")
                              : tr("Stops it and starts it again, resuming the conversation"));
    menu.addSeparator();
    menu.addAction(m_panes >= 2 ? tr("Close Tab") : tr("Close"), this, [this] { m_actions.close(); });
    menu.addAction(tr("Close Other Tabs"), this, [this] { m_actions.closeOthers(); });
    menu.addSeparator();
    menu.addAction(tr("Move Tab Left"), this, [this] { m_actions.move(-1); });
    menu.addAction(tr("Move Tab Right"), this, [this] { m_actions.move(1); });
}

void SessionTab::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The texts' and symbols' colours were read for the appearance of the last refresh.
    if (event->type() == QEvent::PaletteChange) refresh();
}

void SessionTab::paintEvent(QPaintEvent*) {
    if (!m_active) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(shape, Tokens::color(Color::chip, this));
}

void SessionTab::enterEvent(QEnterEvent*) {
    m_hovering = true;
    m_close->setVisible(true);
}

void SessionTab::leaveEvent(QEvent*) {
    m_hovering = false;
    m_close->setVisible(m_active);
}

void SessionTab::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Stored before select, as mouseMoveEvent measures the drag from here. Selection happens on
    // the press, so a dragged tab is selected too.
    m_pressedAt = event->position().toPoint();
    m_actions.select();
}

void SessionTab::mouseMoveEvent(QMouseEvent* event) {
    // Small movements during a click stay below the platform's drag distance and start nothing.
    if (!(event->buttons() & Qt::LeftButton) ||
        (event->position().toPoint() - m_pressedAt).manhattanLength() < QApplication::startDragDistance())
        return;
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setText(UuidText::format(m_tabId));
    drag->setMimeData(data);
    // exec returns only once the drag has ended, and the drop may have reordered the tabs by then,
    // so nothing after it may rely on this tab.
    drag->exec(Qt::MoveAction);
}

void SessionTab::contextMenuEvent(QContextMenuEvent* event) {
    // Not exec(): the strip may rebuild, and delete this tab, while the menu is open.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("tabMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    fillMenu(*menu);
    // popup returns at once, so the menu lives on the heap: it deletes itself on close, or goes
    // with the tab, its parent.
    menu->popup(event->globalPos());
}

void SessionTab::dragEnterEvent(QDragEnterEvent* event) {
    // The same check as in dropEvent, so the pointer promises only what a drop will take. The
    // tab's own id passes as well.
    if (droppedId(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void SessionTab::dropEvent(QDropEvent* event) {
    const std::optional<QUuid> dragged = droppedId(event->mimeData());
    if (!dragged) return event->ignore();
    m_actions.drop(*dragged);
    event->acceptProposedAction();
}

} // namespace corvask
