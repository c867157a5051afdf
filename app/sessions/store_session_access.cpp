/*
 * Puts the repository model's SessionAccess interface over a SessionStore that this object owns.
 * Queries and commands go to the store, and the terminal sessions it answers with pass through
 * wrap(), which hands out one Entry per session id from a shared cache. An Entry refers to its
 * session weakly and looks it up again on each call, so a pointer kept by the model does not keep
 * a terminal alive. The store's two callbacks are passed on to the callbacks of this interface and
 * are detached before the store is destroyed.
 */
#include "app/sessions/store_session_access.h"

#include "app/sessions/agent_terminal_view.h"
#include "app/sessions/session_store.h"
#include "app/sessions/terminal_session.h"

namespace corvask {

// Stands in for a session that may already be gone: each method then gives a neutral answer, such
// as notRunning, false or no value, so the caller needs no check of its own.
class StoreSessionAccess::Entry : public SessionAccess::Session {
  public:
    explicit Entry(std::weak_ptr<TerminalSession> session) : m_session(std::move(session)) {}

    // The strong reference taken by the first live() lasts to the end of the whole return
    // expression, so the session cannot go away between the test and the call.
    QUuid id() const override { return live() ? live()->id() : QUuid(); }
    Kind kind() const override { return live() ? live()->kind() : Kind::shell; }
    std::optional<QString> worktree() const override { return live() ? live()->worktree() : std::nullopt; }
    bool isRunning() const override { return live() && live()->runState().isRunning(); }
    bool hostsClaude() const override { return live() && live()->hostsClaude(); }
    AgentState state() const override { return live() ? live()->state() : AgentState::unknown; }
    Readiness readiness() const override { return live() ? live()->readiness() : Readiness::notRunning; }
    void start(bool resume) override {
        if (live()) live()->start(resume);
    }
    bool send(const QString& text, bool force) override { return live() && live()->send(text, force); }
    Readiness offer(const QString& text) override {
        return live() ? live()->offer(text) : Readiness::notRunning;
    }
    void carryNotes(const QString& text, const QList<QUuid>& notes) override {
        if (live()) live()->carryNotes(text, notes);
    }
    std::optional<QString> selectedText() const override {
        // Text is selected only in a view that a panel shows.
        if (!live() || !live()->runState().isRunning() || !live()->terminalView()) return std::nullopt;
        // An empty selection becomes no value, so callers have one case for "nothing selected".
        const QString text = live()->terminalView()->selectedText();
        return text.isEmpty() ? std::nullopt : std::optional(text);
    }

  private:
    std::shared_ptr<TerminalSession> live() const { return m_session.lock(); }
    std::weak_ptr<TerminalSession> m_session;
};

StoreSessionAccess::StoreSessionAccess(const QString& root) : m_store(std::make_unique<SessionStore>(root)) {
    // The lambda reads onAgentFinished when the store reports, not now, so the model can set it
    // after construction.
    m_store->onAgentFinished = [this](const std::optional<QString>& worktree) {
        if (onAgentFinished) onAgentFinished(worktree);
    };
    m_store->onRequestDropped = [this](const QList<QUuid>& notes) {
        if (onRequestDropped) onRequestDropped(notes);
    };
}

// The store outlives this body, as members are destroyed after it. Both callbacks capture this, so
// they are cleared first: a report made while the store shuts down would otherwise reach an object
// being taken apart.
StoreSessionAccess::~StoreSessionAccess() {
    m_store->onAgentFinished = nullptr;
    m_store->onRequestDropped = nullptr;
}

SessionAccessFactory StoreSessionAccess::factory() {
    return [](const QString& root) { return std::make_unique<StoreSessionAccess>(root); };
}

SessionAccess::Session* StoreSessionAccess::wrap(const std::shared_ptr<TerminalSession>& session) const {
    if (!session) return nullptr;
    // For an id not seen before, operator[] inserts an empty pointer, which the next line fills. A
    // known id gives the same Entry again, so pointers from sessions() and activeSession() for one
    // session compare equal.
    std::shared_ptr<Entry>& entry = m_entries[session->id()];
    if (!entry) entry = std::make_shared<Entry>(session);
    return entry.get();
}

QList<SessionAccess::Session*> StoreSessionAccess::sessions() const {
    QList<Session*> all;
    for (const auto& session : m_store->sessions())
        all.append(wrap(session));
    return all;
}

QList<SessionAccess::Session*> StoreSessionAccess::worktreeSessions(const QString& worktree) const {
    QList<Session*> all;
    for (const auto& session : m_store->worktreeSessions(worktree))
        all.append(wrap(session));
    return all;
}

SessionAccess::Session* StoreSessionAccess::agentSession(const QString& worktree,
                                                         const Session* leavingOut) const {
    // The interface's pointer is turned back into the store's own session by id; left holds that
    // session through the call below, which takes a bare pointer.
    const std::shared_ptr<TerminalSession> left = leavingOut ? m_store->session(leavingOut->id()) : nullptr;
    return wrap(m_store->agentSession(worktree, left.get()));
}

SessionAccess::Session* StoreSessionAccess::activeSession(const QString& worktree) const {
    return wrap(m_store->activeSession(worktree));
}

SessionAccess::Session* StoreSessionAccess::open(Kind kind, const std::optional<QString>& worktree,
                                                 bool start) {
    return wrap(m_store->open(kind, worktree, start));
}

void StoreSessionAccess::select(const QString& worktree, QUuid session) {
    // The whole map is copied, changed and handed back, so the store takes the change through its
    // setter. With w1 on A and w2 on C, selecting B in w1 gives w1 on B and w2 still on C.
    QHash<QString, QUuid> selected = m_store->selected();
    selected.insert(worktree, session);
    m_store->setSelected(selected);
}

void StoreSessionAccess::dropWorktree(const QString& worktree) {
    m_store->dropWorktree(worktree);
}

} // namespace corvask
