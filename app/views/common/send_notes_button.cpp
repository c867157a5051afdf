#include "app/views/common/send_notes_button.h"

#include "app/model/review_operations.h"
#include "app/model/review_state.h"
#include "app/model/session_access.h"
#include "app/model/worktree_state.h"
#include "app/sessions/session_store.h"
#include "app/sessions/terminal_session.h"
#include "app/ui/font.h"
#include "app/ui/prominent_button.h"
#include "app/ui/symbol_button.h"
#include "app/ui/symbols.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

namespace corvask {

SendNotesButton::SendNotesButton(RepositoryState* model, const QList<ReviewNote>& notes, QWidget* parent)
    : QWidget(parent), m_model(model) {
    setToolTip(QStringLiteral("Types the request into the agent's input. You review it and press Return."));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);

    m_send = new ProminentButton(this);
    m_send->setProminent(true);
    m_send->setColors(Color::note, Color::onNote);
    m_send->setIcon(Symbols::icon(QStringLiteral("paperplane"), Color::onNote, m_send));
    m_send->setIconSize(QSize(12, 12));
    m_send->setFont(Font::style(TextStyle::caption));
    m_send->setCursor(Qt::PointingHandCursor);
    // A narrow sidebar cuts the title at its end rather than the button at its sides.
    m_send->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    row->addWidget(m_send);
    connect(m_send, &QPushButton::clicked, this, [this] { send(nullptr); });

    m_menu = new QMenu(this);
    m_menu->setAccessibleName(QStringLiteral("Send to another agent"));
    connect(m_menu, &QMenu::aboutToShow, this, &SendNotesButton::fillMenu);
    m_targets = new SymbolButton(QStringLiteral("chevron.down"), 10, Color::inkSecondary, this);
    m_targets->setObjectName(QStringLiteral("sendToAnotherAgent"));
    m_targets->setAccessibleName(QStringLiteral("Send to another agent"));
    m_targets->setToolTip(QStringLiteral("Send to another agent"));
    m_targets->setMenu(m_menu);
    m_targets->hide();
    row->addWidget(m_targets);
    row->addStretch(1);

    setNotes(notes);
}

QString SendNotesButton::itemTitle(const SessionAccess::Session& session) const {
    QString text;
    if (m_model) {
        const SessionStore& store = SessionStore::of(*m_model);
        // Named as its tab reads, so two agents of one kind are told apart here too.
        if (const SessionStore::SessionPointer terminal = store.session(session.id()))
            text = store.numberedLabel(*terminal, WorktreeState::of(*m_model).selectedPath());
    }
    if (text.isEmpty()) text = SessionAccess::title(session.kind());
    if (!session.worktree()) text += QStringLiteral(" (shared)");
    return text;
}

QString SendNotesButton::title(qsizetype count) {
    if (count == 1) return QStringLiteral("Send note to agent");
    return QStringLiteral("Send %1 notes to agent").arg(count);
}

void SendNotesButton::setNotes(const QList<ReviewNote>& notes) {
    m_notes = notes;
    m_send->setText(title(notes.size()));
    m_send->setAccessibleName(m_send->text());
    setVisible(!notes.isEmpty());
    refreshTargets();
}

void SendNotesButton::refreshTargets() {
    m_targets->setVisible(m_model && !m_notes.isEmpty() &&
                          ReviewState::of(*m_model).requestTargets().size() > 1);
    fillMenu();
}

void SendNotesButton::fillMenu() {
    m_menu->clear();
    if (!m_model) return;
    for (SessionAccess::Session* session : ReviewState::of(*m_model).requestTargets()) {
        QString text = itemTitle(*session);
        // A title is the terminal's; an ampersand in it is text, not a mnemonic.
        QAction* item = m_menu->addAction(text.replace(QLatin1Char('&'), QStringLiteral("&&")));
        item->setData(session->id());
        const QUuid id = session->id();
        connect(item, &QAction::triggered, this, [this, id] {
            if (!m_model) return;
            // The session is looked up again: the store may have dropped it while the menu was open.
            for (SessionAccess::Session* target : ReviewState::of(*m_model).requestTargets())
                if (target->id() == id) {
                    send(target);
                    return;
                }
        });
    }
}

void SendNotesButton::send(SessionAccess::Session* target) {
    if (!m_model) return;
    // A copy: the notes turn requested while they are sent, and whoever lists them gives this
    // button a new list at once.
    const QList<ReviewNote> notes = m_notes;
    ReviewOperations::of(*m_model).sendNotes(notes, target);
}

void SendNotesButton::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refreshTargets();
}

void SendNotesButton::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    refreshTargets();
}

} // namespace corvask
