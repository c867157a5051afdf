#include "app/sessions/terminal_session.h"

#include "app/model/git_pool.h"
#include "app/sessions/session_registry.h"
#include "app/terminal/terminal_emulator.h"

#include "kit/app_support.h"
#include "kit/error.h"
#include "kit/git/bounded_file.h"
#include "kit/json/uuid_text.h"
#include "kit/own_file.h"
#include "kit/review/agent_conversation.h"
#include "kit/sessions/agent_status.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QTimer>
#include <QtDebug>

#include <cerrno>
#include <csignal>

namespace corvask {

namespace {

constexpr qint64 conversationLimit = 1 << 20; // a hook payload is a few hundred bytes
constexpr qint64 quietMs = 2000;
// How long the output must rest after an interrupt or an answer before the agent counts as at its prompt.
constexpr qint64 settleMs = 1000;
// The agent's redraw after a report it redraws for, or after the report of its turn's end, arrives
// within this.
constexpr qint64 redrawMs = 1000;

// One inotify watch for the status files of all sessions (each watcher of its own would take one of the
// user's few inotify instances).
class StatusWatch : public QObject {
  public:
    static StatusWatch& shared() {
        static StatusWatch* watch = new StatusWatch(QCoreApplication::instance());
        return *watch;
    }

    void add(const QString& path, TerminalSession* session) {
        sessions.insert(path, session);
        watcher.addPath(path);
    }

    void remove(const QString& path) {
        sessions.remove(path);
        watcher.removePath(path);
    }

  private:
    explicit StatusWatch(QObject* parent) : QObject(parent) {
        connect(&watcher, &QFileSystemWatcher::fileChanged, this, [this](const QString& path) {
            if (TerminalSession* session = sessions.value(path)) session->readStatus();
        });
    }

    QFileSystemWatcher watcher;
    QHash<QString, QPointer<TerminalSession>> sessions;
};

// Writes a session file readable by the user alone; a failure is not reported.
void writeSessionFile(const QString& path, const QByteArray& bytes) {
    try {
        OwnFile::write(path, bytes);
    } catch (const Error& error) {
        // The agent starts without its status hooks; its state then follows the output.
        qWarning().noquote() << QStringLiteral("corvask: ") + error.errorDescription();
    }
}

} // namespace

QString TerminalSession::sessionsFolder() {
    return AppSupport::directory() + QStringLiteral("/sessions");
}

QString TerminalSession::fileStem() const {
    return sessionsFolder() + QLatin1Char('/') + UuidText::format(m_id);
}

QString TerminalSession::statusFile() const {
    return fileStem() + QStringLiteral(".status");
}

QString TerminalSession::conversationFile() const {
    return fileStem() + QStringLiteral(".conversation.json");
}

bool TerminalSession::prepareStatusFile(const QString& statusFile, const QString& conversationFile) {
    try {
        AppSupport::createFolder(QFileInfo(statusFile).path());
    } catch (const Error&) {
    }
    StatusFileTail::prepare(statusFile);
    // The hooks write into it with the shell's umask; made here first, it stays private.
    StatusFileTail::prepare(conversationFile);
    return QFile::exists(statusFile);
}

QString TerminalSession::writeClaudeSettings(const QString& stem, const QString& statusFile,
                                             const QString& conversationFile) {
    const QString path = stem + QStringLiteral(".claude-settings.json");
    writeSessionFile(path, AgentStatus::claudeSettings(statusFile, conversationFile));
    return path;
}

void TerminalSession::cancelWatch() {
    if (!m_watching) return;
    m_watching = false;
    StatusWatch::shared().remove(statusFile());
}

void TerminalSession::watchStatus(bool statusFileExists) {
    cancelWatch();
    if (!statusFileExists) return; // no watch: the state follows the output activity
    StatusWatch::shared().add(statusFile(), this);
    m_watching = true;
}

QCoro::Task<> TerminalSession::readStatus() {
    const QPointer<TerminalSession> self(this);
    const quint64 asked = ++m_statusAsked;
    if (m_statusReading) {
        // Anyone may write the file: a flood is read in bounded looks on the pool, one at a time.
        while (self && m_statusSeen < asked) {
            auto pause = QCoro::sleepFor(std::chrono::milliseconds(5));
            co_await pause;
        }
        co_return;
    }
    m_statusReading = true;
    while (m_statusSeen < m_statusAsked) {
        const quint64 upTo = m_statusAsked;
        const std::shared_ptr<StatusFileTail> tail = m_statusTail;
        auto look = onGitPool(this, [tail, path = statusFile()] { return tail->next(path); });
        QByteArray appended;
        try {
            appended = co_await look;
        } catch (const PoolCallCancelled&) {
            co_return; // the session is gone
        }
        m_statusSeen = upTo;
        if (tail == m_statusTail) takeStatus(appended);
        if (!self) co_return;
    }
    m_statusReading = false;
}

void TerminalSession::takeStatus(const QByteArray& appended) {
    if (appended.isEmpty()) return;
    const AgentStatus::Reading reading = AgentStatus::read(appended);
    if (reading.conversation) adoptConversation();
    if (reading.ended) {
        setHookState(AgentState::unknown);
        endHostedClaude();
    }
    if (reading.conversationAfterEnded) adoptHostedClaude();
    if (!reading.word) return;

    if (m_kind == SessionKind::codex) {
        // Codex reports only the ends of its turns; its state stays that of the output activity.
        setQuietState(AgentState::idle);
        noteRedrawAsked(); // what Codex draws as the turn ends follows this report
        if (onFinished) onFinished();
        Q_EMIT SessionRegistry::shared().agentNotified(false, this);
        sendPending();
        return;
    }
    const AgentState old = m_hookState;
    const bool wasWorking = old == AgentState::busy || old == AgentState::waiting;
    setHookState(*reading.word);
    interruptKeyPressed.reset();
    if (*reading.word == AgentState::waiting) {
        if (old != AgentState::waiting) Q_EMIT SessionRegistry::shared().agentNotified(true, this);
    } else if (*reading.word == AgentState::idle) {
        if (wasWorking) {
            if (onFinished) onFinished();
            Q_EMIT SessionRegistry::shared().agentNotified(false, this);
        }
        sendPending();
    }
}

void TerminalSession::adoptHostedClaude() {
    if (m_kind == SessionKind::shell) {
        // Claude Code is the job that holds the terminal when its start is read; when the shell holds it
        // again, that Claude has ended already, whatever its hooks said.
        const pid_t group = m_emulator ? m_emulator->foregroundGroup() : -1;
        if (group <= 0 || group == m_emulator->processId()) return;
        m_claudeGroup = group;
    }
    setHostsClaude(true);
}

void TerminalSession::endHostedClaude() {
    m_claudeGroup = 0;
    setHostsClaude(false);
}

void TerminalSession::checkHostedClaude() {
    if (m_claudeGroup <= 0) return;
    if (::kill(-m_claudeGroup, 0) != 0 && errno == ESRCH) {
        // Killed or crashed, and reaped by the shell: the session is a shell again.
        setHookState(AgentState::unknown);
        endHostedClaude();
        return;
    }
    // Stopped (Control-Z) it is the shell's prompt that takes input; back in the foreground it is Claude.
    setHostsClaude(claudeHoldsTerminal());
}

void TerminalSession::adoptConversation() {
    const std::optional<QByteArray> contents = BoundedFile::readWhole(conversationFile(), conversationLimit);
    if (!contents) return;
    const std::optional<QString> id = AgentConversation::id(*contents);
    if (!id || id == m_conversation) return;
    setConversation(id);
    if (onConversationChanged) onConversationChanged();
}

void TerminalSession::noteOutput() {
    checkHostedClaude();
    const QDateTime current = now();
    // An agent at its prompt redraws when told of a focus change, a mouse event or a new size, and
    // finishes drawing a turn after reporting its end: that is no work. Counted as such, it would turn
    // the tab to "Working" and hold a request sent meanwhile.
    if (m_quietState != AgentState::busy && m_redrawAsked && m_redrawAsked->msecsTo(current) <= redrawMs)
        return;
    m_lastOutput = current;
    if (m_quietState != AgentState::busy) setQuietState(AgentState::busy);
    if (interruptKeyPressed) {
        m_outputAfterKey = true;
        awaitSettling();
    }
}

void TerminalSession::noteRedrawAsked() {
    m_redrawAsked = now();
}

void TerminalSession::noteInterruptKey() {
    if (m_hookState == AgentState::busy) {
        // Claude puts the interrupted prompt back into its input: a request typed now would land behind
        // it, so the input counts as holding something until it is sent or cleared.
        std::lock_guard guard(m_draft->lock);
        m_draft->length = std::max(m_draft->length, 1);
    }
    noteUnreportedKey();
}

bool TerminalSession::noteAnswerKey() {
    if (m_hookState != AgentState::waiting) return false;
    noteUnreportedKey();
    return true;
}

void TerminalSession::noteUnreportedKey() {
    interruptKeyPressed = now();
    m_outputAfterKey = false;
    awaitSettling();
}

void TerminalSession::awaitSettling() {
    if (!m_settleTimer) {
        m_settleTimer = new QTimer(this);
        m_settleTimer->setSingleShot(true);
        m_settleTimer->setTimerType(Qt::PreciseTimer);
        m_settleTimer->setInterval(int(settleMs) + 20);
        connect(m_settleTimer, &QTimer::timeout, this, &TerminalSession::checkActivity);
    }
    m_settleTimer->start(); // from the last output on
}

void TerminalSession::startActivityTimer() {
    if (!m_activityTimer) {
        m_activityTimer = new QTimer(this);
        m_activityTimer->setInterval(1000);
        connect(m_activityTimer, &QTimer::timeout, this, &TerminalSession::checkActivity);
    }
    m_activityTimer->start(); // restarts an earlier one
}

void TerminalSession::checkActivity() {
    checkHostedClaude();
    const QDateTime current = now();
    const qint64 quiet = m_lastOutput.msecsTo(current);
    if (m_quietState == AgentState::busy && quiet > quietMs) setQuietState(AgentState::idle);
    if (interruptKeyPressed && m_outputAfterKey && quiet >= settleMs &&
        interruptKeyPressed->msecsTo(current) >= settleMs) {
        // No hook follows a declined question or an interrupted turn: once the screen took the key and
        // rests, the agent is back at its prompt. A turn that goes on keeps drawing its spinner; a key
        // the agent ignored changes nothing on the screen.
        if (m_hookState == AgentState::busy || m_hookState == AgentState::waiting)
            setHookState(AgentState::idle);
        interruptKeyPressed.reset();
    }
    sendPending();
}

} // namespace corvask
