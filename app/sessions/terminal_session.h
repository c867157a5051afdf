#pragma once

#include "app/sessions/prompt_draft.h"
#include "app/terminal/pty_process.h"
#include "kit/sessions/agent_state.h"
#include "kit/sessions/readiness.h"
#include "kit/sessions/session_kind.h"
#include "kit/sessions/status_file_tail.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class QTimer;
class QWidget;

namespace corvask {

class AgentTerminalView;
class TerminalEmulator;

// One process on a pseudo-terminal: Claude Code, Codex or the user's login shell, started in the login
// shell. It owns its emulator (the process and its screen) and the view that shows it, follows the title
// and the end of the process, learns the agent's state from the status file its hooks append to and from
// the output activity, and types requests into the agent's prompt only when it can take them.
//
// Lives on the main thread and is always owned by a std::shared_ptr: while it runs, SessionRegistry holds
// it too, so a running process keeps its session alive without any window.
class TerminalSession : public QObject, public std::enable_shared_from_this<TerminalSession> {
    Q_OBJECT
  public:
    struct RunState {
        enum class Case { exited, notStarted, running };
        Case value = Case::notStarted;
        std::optional<int> status; // exited: the status the process ended with; none when the program
                                   // stopped it or no status was reported

        static RunState exited(std::optional<int> status) { return {Case::exited, status}; }
        static RunState notStarted() { return {Case::notStarted, std::nullopt}; }
        static RunState running() { return {Case::running, std::nullopt}; }
        bool isRunning() const { return value == Case::running; }
        bool operator==(const RunState& other) const = default;
    };

    using Readiness = corvask::Readiness;

    using Clock = std::function<QDateTime()>;

    // Starts nothing and writes no file.
    TerminalSession(QUuid id, SessionKind kind, std::optional<QString> worktree, QString directory,
                    std::optional<QString> conversation = std::nullopt,
                    std::optional<QString> name = std::nullopt);
    ~TerminalSession() override;

    // --- fixed ---
    QUuid id() const { return m_id; }
    SessionKind kind() const { return m_kind; }
    const std::optional<QString>& worktree() const { return m_worktree; }
    QString directory() const { return m_directory; }

    // --- observed ---
    RunState runState() const { return m_runState; }
    AgentState hookState() const { return m_hookState; }
    // A Claude Code conversation runs in the session. In a shell, that is the job Claude Code's start
    // was reported from, and only while that job holds the terminal: a Claude that was killed or
    // crashed reports no end.
    bool hostsClaude() const;
    AgentState quietState() const { return m_quietState; }
    QString title() const { return m_title; }
    const std::optional<QString>& name() const { return m_name; }
    void setName(const std::optional<QString>& name);
    const std::optional<QString>& pending() const { return m_pending; }
    // None also lets go of the notes it carried.
    void setPending(const std::optional<QString>& pending);
    // The review notes the pending request carries; announced by pendingChanged.
    const QList<QUuid>& pendingNotes() const { return m_pendingNotes; }
    // The notes go with the pending request when it holds the text; nothing happens otherwise.
    void carryNotes(const QString& text, const QList<QUuid>& notes);
    // The banner's Drop: the request is discarded, and onPendingDropped hears the notes it carried.
    void dropPending();
    const std::optional<QString>& conversation() const { return m_conversation; }
    void setConversation(const std::optional<QString>& conversation);

    // --- plain ---
    QDateTime stateSince() const { return m_stateSince; }
    AgentState notedState() const { return m_notedState; }
    QDateTime lastOutput() const { return m_lastOutput; }
    // The last Escape or Control-C, or an answer to a permission question, after which no hook reports
    // what the agent did; cleared by the next report or once the output settled.
    std::optional<QDateTime> interruptKeyPressed;
    QPointer<QWidget> host; // the container that embeds the terminal view now
    // Set by the session store; none takes arguments.
    std::function<void()> onFinished;
    std::function<void()> onConversationChanged;
    std::function<void()> onFocused;
    std::function<void(const QList<QUuid>& notes)> onPendingDropped;

    // Where "now" comes from; tests hand in their own.
    void setClock(Clock clock);

    // --- derived ---
    // Claude Code and Codex sessions; a shell only while it runs a Claude Code conversation.
    bool hostsAgent() const;
    AgentState state() const;
    void noteState();

    // --- process ---
    // Nothing while running. `resume` continues an agent's earlier conversation; shells ignore it.
    void start(bool resume);
    // Terminates the process (its end is then reported without a status) and ends the watches.
    void stop();
    void processEnded(std::optional<int> status);
    // Stops when running, then starts again in the same view, resuming an agent that has a conversation.
    void restart();
    // The emulator that keeps the program and its screen, made on first use.
    TerminalEmulator& screen();
    TerminalEmulator* emulator() const { return m_emulator.get(); }
    // The view the sessions panel made over the emulator and attached; none until a panel shows the
    // session. It goes with the session, before the emulator whose writes it counts.
    AgentTerminalView* terminalView() const;
    void attachView(AgentTerminalView* view);
    // What sits unsent in the prompt; the attached view counts into it.
    const std::shared_ptr<PromptDraft>& draft() const { return m_draft; }

    // --- request delivery ---
    Readiness readiness() const;
    // Running, with bracketed paste on: a request can be typed at all, forced or not.
    bool takesPastes() const;
    bool send(const QString& text, bool force);
    // An unforced send that answers the one reading of the readiness it went by.
    Readiness offer(const QString& text);
    void sendPending();

    // --- status protocol ---
    // The sessions folder, "sessions" in the application's data folder.
    static QString sessionsFolder();
    QString statusFile() const;
    // Both write files: the pool's work, as part of a start. prepareStatusFile empties the status and
    // conversation files, both readable by the user alone, and answers whether the status file is there
    // to watch; writeClaudeSettings answers the settings file's path.
    static bool prepareStatusFile(const QString& statusFile, const QString& conversationFile);
    static QString writeClaudeSettings(const QString& stem, const QString& statusFile,
                                       const QString& conversationFile);
    QString conversationFile() const;
    void watchStatus(bool statusFileExists);
    // Reads what the hooks appended, off the main thread; ends once it is taken in. Calls while one
    // reads are taken in by its next look.
    QCoro::Task<> readStatus();
    void adoptConversation();
    void noteOutput();
    // The program was told of something it redraws for (TerminalEmulator::redrawAsked).
    void noteRedrawAsked();
    // The view's interrupt keys (Escape, Control-C) and answer keys (Return, a digit); the answer key
    // answers whether it answered a question.
    void noteInterruptKey();
    bool noteAnswerKey();
    void startActivityTimer();
    void checkActivity();

  Q_SIGNALS:
    void runStateChanged();
    void hookStateChanged();
    void hostsClaudeChanged();
    void quietStateChanged();
    void titleChanged();
    void nameChanged();
    void pendingChanged();
    void conversationChanged();

  private:
    QCoro::Task<> launchWhenReady(bool resume);
    // Types the text as one bracketed paste, or keeps it as (or after) the pending request.
    void type(const QString& text);
    void hold(const QString& text);
    void takeStatus(const QByteArray& appended);
    void setRunState(RunState state);
    void setHookState(AgentState state);
    void setHostsClaude(bool hosts);
    // In a shell: takes the terminal's foreground job as the Claude Code that reported its start.
    void adoptHostedClaude();
    void endHostedClaude();
    bool claudeHoldsTerminal() const;
    // Follows a shell's Claude Code by its process: a cheap look at the terminal's foreground group.
    void checkHostedClaude();
    void setQuietState(AgentState state);
    void setTitle(const QString& title);
    QDateTime now() const;
    QString fileStem() const; // sessions folder + the id as an upper-case UUID
    void cancelWatch();
    void endActivity();
    void noteUnreportedKey();
    void awaitSettling();
    void launch(bool resume);
    struct Prepared {
        PtyLaunch launch;
        bool statusFileExists = false;
    };
    QCoro::Task<> spawn(std::function<Prepared()> prepare, quint64 launchNumber);
    void processFinished(int status);

    const QUuid m_id;
    const SessionKind m_kind;
    const std::optional<QString> m_worktree;
    const QString m_directory;

    RunState m_runState;
    AgentState m_hookState = AgentState::unknown;
    bool m_hostsClaude = false;
    pid_t m_claudeGroup = 0; // a shell's Claude Code: its job's process group, none when it has ended
    QDateTime m_stateSince;
    AgentState m_notedState = AgentState::unknown;
    QDateTime m_lastOutput;
    AgentState m_quietState = AgentState::idle;
    QString m_title;
    std::optional<QString> m_name;
    std::optional<QString> m_pending;
    QList<QUuid> m_pendingNotes;
    std::optional<QString> m_conversation;

    std::unique_ptr<TerminalEmulator> m_emulator;
    QPointer<AgentTerminalView> m_terminal;
    std::shared_ptr<PromptDraft> m_draft = std::make_shared<PromptDraft>();
    bool m_watching = false;
    std::shared_ptr<StatusFileTail> m_statusTail =
        std::make_shared<StatusFileTail>(); // replaced on a restart
    bool m_statusReading = false;
    quint64 m_statusAsked = 0; // reads asked for, and those the last look answered
    quint64 m_statusSeen = 0;
    QTimer* m_activityTimer = nullptr;
    QTimer* m_settleTimer = nullptr;        // after an unreported key, fires once the output rests
    bool m_outputAfterKey = false;          // the screen changed after that key
    std::optional<QDateTime> m_redrawAsked; // the last report the program redraws for
    bool m_awaitsEnvironment = false;       // started, waiting for the login environment
    bool m_stopRequested = false; // the running process was stopped by us: its end carries no status
    quint64 m_launches = 0;       // a start whose files are still being written checks it is the last
    Clock m_clock;
};

} // namespace corvask
