#pragma once

#include "app/model/repository_model.h"
#include "kit/git/repository.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace corvask {

// A session whose agent waits for a permission answer: what the permission bar shows of it.
struct AwaitingSession {
    QUuid id;
    QString kind; // "claude", "codex" or "shell"

    friend bool operator==(const AwaitingSession&, const AwaitingSession&) = default;
};

// What the repository window's toolbar, menus, alerts, toasts and permission bar start in the parts
// of the program that are built apart from them: operations of the model, the session store and
// the notification router. The program plugs each one in where it is built; an item whose
// operation is not plugged in is disabled, and a question without an answer reads as "nothing".
class WindowHooks : public QObject {
    Q_OBJECT

  public:
    static WindowHooks& shared();

    using ModelTask = std::function<QCoro::Task<>(RepositoryModel*)>;

    ModelTask fetch;
    ModelTask push;
    ModelTask openReview;
    ModelTask applyPatch;
    // Git's message when the pull failed, none when it worked.
    std::function<QCoro::Task<std::optional<QString>>(RepositoryModel*)> pull;
    // The request for an agent made from a failed pull's message.
    std::function<QString(RepositoryModel*, const QString& message)> pullFailureRequest;
    // Types the request into the selected worktree's agent session, or a new one.
    std::function<QCoro::Task<>(RepositoryModel*, QString request)> sendRequest;
    std::function<void(RepositoryModel*)> undoResolve;
    // Shows the hidden terminal, else hides it (opening review first when needed).
    std::function<void(RepositoryModel*)> toggleTerminal;
    // Opens the history pane over review and starts its load.
    std::function<void(RepositoryModel*)> showHistory;
    // The most urgent agent state of the worktree's sessions: "busy", "waiting" or none.
    std::function<std::optional<QString>(RepositoryModel*, const QString& worktree)> worktreeAgentState;
    // The record's notes of the worktree, whatever their file.
    std::function<qsizetype(RepositoryModel*, const QString& worktree)> worktreeNoteCount;
    std::function<std::optional<AwaitingSession>(RepositoryModel*)> sessionAwaitingPermission;
    // Brings the session's terminal back, in its worktree and tab.
    std::function<QCoro::Task<>(QUuid session)> showSession;

    // The toggle, history, note count answers that need nothing but the model's own flags.
    WindowHooks();

    // Whether the branch is both ahead of and behind an upstream.
    static bool hasDiverged(const Repository::Tracking& tracking);
    // Runs the pull and announces how it ended, so a failure shows wherever the pull was started.
    static QCoro::Task<> runPull(QPointer<RepositoryModel> model);

  Q_SIGNALS:
    // The sessions of a model, or their agents' states, changed.
    void sessionsChanged(RepositoryModel* model);
    // A pull ended: git's message when it failed, none when it worked.
    void pullEnded(RepositoryModel* model, const std::optional<QString>& failure);
};

} // namespace corvask
