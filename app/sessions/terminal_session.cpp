/*
 * Runs one agent or shell in a terminal and keeps the state that the rest of the program observes.
 * start() leads through launch(), which marks the session running at once, to spawn(), which waits
 * for the pool to write the files and then starts the process. The end comes back from the
 * emulator through processFinished() to processEnded(), while stop() records the end without
 * waiting for it. Setters signal real changes alone, and those that feed the agent state call
 * noteState() to keep its start time. While running, the session is also held by SessionRegistry,
 * so removing it there may release the last reference.
 */
#include "app/sessions/terminal_session.h"

#include "app/model/git_pool.h"
#include "app/model/login_environment.h"
#include "app/sessions/agent_terminal_view.h"
#include "app/sessions/session_registry.h"
#include "app/terminal/terminal_emulator.h"
#include "kit/json/uuid_text.h"
#include "kit/process/child_process.h"
#include "kit/process/git_variables.h"
#include "kit/process/shell_environment.h"
#include "kit/sessions/agent_command.h"
#include "kit/sessions/agent_status.h"
#include "kit/sessions/shell_integration.h"

#include <QFileInfo>
#include <QTimer>

namespace corvask {

namespace {

// The field is written before the signal goes out, so listeners read the new value; setting an
// equal value emits nothing.
template <typename T, typename Signal>
void assign(TerminalSession* session, T& field, const T& value, Signal changed) {
    if (field == value) return;
    field = value;
    Q_EMIT(session->*changed)();
}

QDateTime distantPast() {
    return QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
}

} // namespace

TerminalSession::TerminalSession(QUuid id, SessionKind kind, std::optional<QString> worktree,
                                 QString directory, std::optional<QString> conversation,
                                 std::optional<QString> name)
    : m_id(id), m_kind(kind), m_worktree(std::move(worktree)), m_directory(std::move(directory)),
      m_title(SessionKinds::title(kind)), m_name(std::move(name)), m_conversation(std::move(conversation)) {
    // No clock can have been set yet, so this first time comes from the system.
    m_stateSince = now();
    m_lastOutput = distantPast();
}

TerminalSession::~TerminalSession() {
    cancelWatch();
    delete m_terminal.data(); // before the emulator whose writes it counts
    if (m_emulator && m_emulator->isRunning()) {
        // The process is stopped and reaped in the background: waiting for it here would hold up the main
        // thread for the whole grace period.
        TerminalEmulator* retiring = m_emulator.release();
        retiring->disconnect(this);
        connect(retiring, &TerminalEmulator::finished, retiring, &QObject::deleteLater);
        retiring->terminate();
    }
}

// --- observed fields ---

void TerminalSession::setRunState(RunState state) {
    assign(this, m_runState, state, &TerminalSession::runStateChanged);
    noteState();
}

void TerminalSession::setHookState(AgentState state) {
    // Compared before assign() overwrites the field, so the badge is updated for real changes
    // alone.
    const bool changed = state != m_hookState;
    assign(this, m_hookState, state, &TerminalSession::hookStateChanged);
    if (changed) SessionRegistry::shared().updateDockBadge();
    noteState();
}

void TerminalSession::setHostsClaude(bool hosts) {
    assign(this, m_hostsClaude, hosts, &TerminalSession::hostsClaudeChanged);
    noteState();
}

void TerminalSession::setQuietState(AgentState state) {
    assign(this, m_quietState, state, &TerminalSession::quietStateChanged);
    noteState();
}

void TerminalSession::setTitle(const QString& title) {
    assign(this, m_title, title, &TerminalSession::titleChanged);
}

void TerminalSession::setName(const std::optional<QString>& name) {
    assign(this, m_name, name, &TerminalSession::nameChanged);
}

void TerminalSession::setPending(const std::optional<QString>& pending) {
    // The notes are cleared before any signal, so listeners never see them without their request.
    // If there is no pending text, assign() below finds nothing changed and stays silent, hence
    // the signal here; otherwise assign() sends the one signal for both.
    if (!pending && !m_pendingNotes.isEmpty()) {
        m_pendingNotes.clear();
        if (!m_pending) Q_EMIT pendingChanged();
    }
    assign(this, m_pending, pending, &TerminalSession::pendingChanged);
}

void TerminalSession::carryNotes(const QString& text, const QList<QUuid>& notes) {
    if (!m_pending || !m_pending->contains(text)) return;
    bool added = false;
    // Duplicates are skipped and one signal covers the whole list: carrying a and b, then b and c,
    // leaves a, b, c and emits once per call.
    for (const QUuid& note : notes) {
        if (m_pendingNotes.contains(note)) continue;
        m_pendingNotes.append(note);
        added = true;
    }
    if (added) Q_EMIT pendingChanged();
}

void TerminalSession::dropPending() {
    // Copied first, because setPending() empties the list. The callback runs last and finds the
    // request already gone; a plain setPending() with no value does not call it.
    const QList<QUuid> notes = m_pendingNotes;
    setPending(std::nullopt);
    if (onPendingDropped && !notes.isEmpty()) onPendingDropped(notes);
}

void TerminalSession::setConversation(const std::optional<QString>& conversation) {
    assign(this, m_conversation, conversation, &TerminalSession::conversationChanged);
}

void TerminalSession::setClock(Clock newClock) {
    m_clock = std::move(newClock);
}

QDateTime TerminalSession::now() const {
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

// --- derived ---

bool TerminalSession::hostsClaude() const {
    // For an agent session the flag is enough. For a shell the answer also depends on the
    // terminal's foreground group, so it can change without any setter being called.
    if (m_kind != SessionKind::shell) return m_hostsClaude;
    return m_hostsClaude && claudeHoldsTerminal();
}

bool TerminalSession::claudeHoldsTerminal() const {
    // A group of 0 means no Claude Code is known and must not match. With group 4210 recorded, the
    // answer is true while 4210 is in the foreground and false once the shell's own group is back
    // there.
    return m_claudeGroup > 0 && m_emulator && m_emulator->foregroundGroup() == m_claudeGroup;
}

bool TerminalSession::hostsAgent() const {
    if (m_kind != SessionKind::shell) return true;
    return m_runState.isRunning() && hostsClaude();
}

AgentState TerminalSession::state() const {
    if (!m_runState.isRunning() || !hostsAgent()) return AgentState::unknown;
    // A report from the hooks outranks what the output suggests: with the hook state unknown and
    // the quiet state busy the session is busy, until a hook reports something else.
    return m_hookState != AgentState::unknown ? m_hookState : m_quietState;
}

void TerminalSession::noteState() {
    const AgentState current = state();
    // Compares the derived state, not its inputs. If the hook state goes from unknown to busy
    // while the quiet state was already busy, the start time stays as it was.
    if (current == m_notedState) return;
    m_notedState = current;
    m_stateSince = now();
}

// --- process ---

void TerminalSession::start(bool resume) {
    // A start that waits for the environment counts as started, so a second call changes nothing,
    // not even the choice to resume.
    if (m_runState.isRunning() || m_awaitsEnvironment) return;
    if (ShellEnvironment::isReady()) {
        launch(resume);
        return;
    }
    launchWhenReady(resume);
}

QCoro::Task<> TerminalSession::launchWhenReady(bool resume) {
    // The login shell's environment may take seconds to capture: the window does not wait for it.
    m_awaitsEnvironment = true;
    auto capture = LoginEnvironment::ready(this);
    co_await capture;
    if (!m_awaitsEnvironment) co_return; // stopped meanwhile
    // Lowered before launching: after a stop() and a new start() during the wait, two coroutines
    // are pending, and the one that resumes second finds the flag down and leaves.
    m_awaitsEnvironment = false;
    if (!m_runState.isRunning()) launch(resume);
}

void TerminalSession::launch(bool resume) {
    const QString shell = ShellEnvironment::shell();
    // The login shell's variables, without those that would tie git to another repository.
    Environment environment = GitVariables::withoutLocal(ShellEnvironment::current());
    // Set after the login shell's variables, so these values win over inherited ones.
    environment.insert(QStringLiteral("TERM"), QStringLiteral("xterm-256color"));
    environment.insert(QStringLiteral("COLORTERM"), QStringLiteral("truecolor"));
    environment.insert(QStringLiteral("TERM_PROGRAM"), QStringLiteral("corvask"));
    environment.insert(QStringLiteral("CORVASK_SESSION"), UuidText::format(m_id));

    // Everything that writes a file runs on the pool with the fork, from copies of what it needs.
    const SessionKind kind = m_kind;
    const QString stem = fileStem();
    const QString status = statusFile();
    const QString conversation = conversationFile();
    const std::optional<QString> conversationId = m_conversation;
    const QString directory = m_directory;
    // This runs on a pool thread, so it uses the local copies above and static functions; naming a
    // member here would capture this. It is mutable because the shell case replaces its copy of
    // the environment.
    auto prepare = [=]() mutable {
        Prepared prepared;
        prepared.statusFileExists = prepareStatusFile(status, conversation);
        PtyLaunch& launch = prepared.launch;
        launch.program = shell;
        // A leading dash in argv[0] is the Unix convention for a login shell: /bin/zsh is started
        // as -zsh.
        launch.argv0 = QLatin1Char('-') + QFileInfo(shell).fileName();
        launch.arguments = {QStringLiteral("-l"), QStringLiteral("-i")};
        switch (kind) {
        case SessionKind::claude:
            launch.arguments << QStringLiteral("-c")
                             << AgentCommand::claude(writeClaudeSettings(stem, status, conversation), resume,
                                                     conversationId);
            break;
        case SessionKind::codex:
            launch.arguments << QStringLiteral("-c")
                             << AgentCommand::codex(AgentStatus::codexNotify(status, conversation), resume,
                                                    conversationId);
            break;
        case SessionKind::shell: {
            // A plain shell takes its arguments, name and environment from the integration,
            // replacing the defaults set above.
            const ShellIntegration::Launch integrated =
                ShellIntegration::prepare(shell, writeClaudeSettings(stem, status, conversation),
                                          stem + QStringLiteral(".shell"), environment);
            launch.arguments = integrated.arguments;
            launch.argv0 = integrated.argv0;
            environment = integrated.environment;
            break;
        }
        }
        // Flattened to KEY=value after the switch, since the shell case may have changed the
        // environment.
        for (auto entry = environment.cbegin(); entry != environment.cend(); ++entry)
            launch.environment << entry.key() + QLatin1Char('=') + entry.value();
        launch.directory = directory;
        return prepared;
    };

    setHookState(AgentState::unknown);
    endHostedClaude();
    setTitle(SessionKinds::title(m_kind));
    // Set before the run state, so an agent goes straight to busy and does not pass through the
    // idle left from before.
    setQuietState(AgentState::busy);
    m_lastOutput = now();
    // Running from here on: what is typed meanwhile waits for the program, and the end of one still
    // going is no longer reported.
    screen().expectStart();
    // An earlier stop() may have left this set, which would hide the exit status of the new
    // process.
    m_stopRequested = false;
    setRunState(RunState::running());
    // shared_from_this() needs the session to be owned by a shared_ptr already and throws
    // otherwise.
    SessionRegistry::shared().running.insert(m_id, shared_from_this());
    startActivityTimer();
    spawn(prepare, ++m_launches);
}

QCoro::Task<> TerminalSession::spawn(std::function<Prepared()> prepare, quint64 launchNumber) {
    auto files = onGitPool(this, std::move(prepare));
    const Prepared prepared = co_await files;
    // The number tells launches apart: after start, stop and start again, the first coroutine
    // holds 1 while m_launches is 2, and it leaves. After a stop alone the numbers match, but the
    // session is not running.
    const auto stillWanted = [this, launchNumber] {
        return launchNumber == m_launches && m_runState.isRunning();
    };
    if (!stillWanted()) co_return;                     // stopped or started again meanwhile
    m_statusTail = std::make_shared<StatusFileTail>(); // a look still reading the old one is dropped
    // Watching begins after the files were emptied and before the process starts, so old reports
    // are gone and early ones are seen.
    watchStatus(prepared.statusFileExists);
    QString failure;
    try {
        auto started = m_emulator->startOnPool(prepared.launch);
        co_await started;
    } catch (const LaunchError& error) {
        failure = error.errorDescription();
    }
    // A failure that arrives after a stop or a newer start must not write to the screen or end
    // that newer run.
    if (failure.isEmpty() || !stillWanted()) co_return;
    // The shell cannot run here (gone, or the folder is): say so where the process would have.
    m_emulator->feed(QString(failure + QLatin1String("\r\n")).toUtf8());
    cancelWatch();
    endActivity();
    auto self = weak_from_this().lock();
    // Carrying a status sets this apart from a stop by the user, which has none.
    setRunState(RunState::exited(127));
    SessionRegistry::shared().running.remove(m_id);
}

void TerminalSession::stop() {
    // Calls off a launch still waiting for the login environment.
    m_awaitsEnvironment = false;
    if (m_emulator && m_emulator->isRunning()) {
        m_stopRequested = true;
        m_emulator->terminate();
    }
    endActivity();
    // Reported at once, without waiting for the process. When its end arrives later,
    // processEnded() sets the same state without a status, and no second signal goes out.
    setRunState(RunState::exited(std::nullopt));
    // Last: the registry may hold the only reference to this session.
    auto self = weak_from_this().lock();
    SessionRegistry::shared().running.remove(m_id);
    SessionRegistry::shared().updateDockBadge();
}

void TerminalSession::restart() {
    // stop() leaves the session not running even if the old process is still ending, so start()
    // goes ahead. Shells, and agents without a conversation, begin afresh.
    if (m_runState.isRunning()) stop();
    start(m_kind != SessionKind::shell && m_conversation.has_value());
}

void TerminalSession::processFinished(int status) {
    // A process ended by stop() gets no status, so its termination does not look like a failure.
    processEnded(m_stopRequested ? std::nullopt : std::optional<int>(status));
}

void TerminalSession::processEnded(std::optional<int> status) {
    auto self = weak_from_this().lock();
    // First, because state() is unknown as soon as the session is not running: the resets below
    // then leave the noted time alone. Listeners to this signal still see the old title and the
    // registry's entry.
    setRunState(RunState::exited(status));
    setTitle(SessionKinds::title(m_kind));
    setHookState(AgentState::unknown);
    endHostedClaude();
    endActivity();
    SessionRegistry::shared().running.remove(m_id);
    SessionRegistry::shared().updateDockBadge();
}

void TerminalSession::endActivity() {
    cancelWatch();
    // stop() can be called on a session that never ran, whose timers are still null.
    if (m_activityTimer) m_activityTimer->stop();
    if (m_settleTimer) m_settleTimer->stop();
}

TerminalEmulator& TerminalSession::screen() {
    if (!m_emulator) {
        m_emulator = std::make_unique<TerminalEmulator>();
        // Title and end reports; both stop with the session.
        connect(m_emulator.get(), &TerminalEmulator::titleChanged, this, [this](const QString& title) {
            // An empty title is ignored, so the last one, or the kind's own, stays.
            if (!title.isEmpty()) setTitle(title);
        });
        connect(m_emulator.get(), &TerminalEmulator::finished, this, &TerminalSession::processFinished);
        connect(m_emulator.get(), &TerminalEmulator::outputReceived, this, [this] { noteOutput(); });
        connect(m_emulator.get(), &TerminalEmulator::redrawAsked, this, &TerminalSession::noteRedrawAsked);
    }
    return *m_emulator;
}

AgentTerminalView* TerminalSession::terminalView() const {
    // Becomes null by itself if the view is deleted elsewhere, as the member is a QPointer.
    return m_terminal;
}

void TerminalSession::attachView(AgentTerminalView* view) {
    m_terminal = view;
    // These callbacks capture this, so the view must not outlive the session; the destructor
    // deletes it. onFocused is read at each call and may be set after the view is attached.
    view->onInterruptKey = [this] { noteInterruptKey(); };
    view->onAnswerKey = [this] { return noteAnswerKey(); };
    view->onFocus = [this] {
        if (onFocused) onFocused();
    };
}

} // namespace corvask
