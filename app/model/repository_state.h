#pragma once

#include "app/model/session_access.h"
#include "kit/git/repository.h"
#include "kit/review/review_note.h"
#include "kit/review/round.h"
#include "kit/syntax/syntax_token.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <memory>
#include <optional>

namespace corvask {

class BranchOperations;
class BranchState;
class ChangesState;
class FileChanges;
class HistoryModel;
class HistoryState;
class HistoryOperations;
class OperationStatus;
class ReviewOperations;
class ReviewState;
class ReviewStore;
class RoundView;
class WindowPresentation;
class WorktreeOperations;
class WorktreeState;
struct DiffLine;
struct DiffSection;
struct DiffSyntax;
struct DiscardRecord;
struct DraftNote;
struct FileSyntax;
struct HunkEdit;
struct HunkStop;
struct LineRef;
struct NoteGroups;
struct PartKey;
struct ResolvedNotes;
struct ReviewRecord;
struct Worktree;
enum class DiffPart : quint8;
enum class DiffScope;

// What the windows of a repository hold of its one model: its root, store and sessions, and the
// subjects (the worktrees and their changes, the branches, the history's stand, the review, the operation
// status, the presentation) and the operations the model runs on them, by subject. Each subject is reached
// through its own header (`ReviewState::of(state)`), so a view includes the subjects it reads and
// only declares the state. The state itself tells nothing. Main thread only.
//
// Only RepositoryModel is one.
class RepositoryState : public QObject {
    Q_OBJECT

  public:
    using DraftNote = corvask::DraftNote;
    using HunkEdit = corvask::HunkEdit;

    ~RepositoryState() override;

    // The repository's sessions, made once by the factory the model was given; none without one.
    SessionAccess* sessions() const;

    const QUrl& root() const;
    // The model's running refresh loop, by its number; absent while no load is wanted (the model
    // tells its change).
    std::optional<quint64> refreshLoop() const { return m_refreshLoop; }
    ReviewStore& store() const;

  private:
    friend class RepositoryModel;
    friend class BranchState;
    friend class ChangesState;
    friend class HistoryState;
    friend class WorktreeState;
    friend class ReviewState;
    friend class OperationStatus;
    friend class WindowPresentation;
    friend class HistoryModel;
    friend class ReviewOperations;
    friend class BranchOperations;
    friend class WorktreeOperations;
    friend class HistoryOperations;

    RepositoryState(const QUrl& root, QObject* parent);

    // The model's own, which the windows read; its constructor makes the children.
    const QUrl m_root;
    HistoryModel* m_history = nullptr;
    WindowPresentation* m_presentation = nullptr;
    OperationStatus* m_status = nullptr;
    std::optional<quint64> m_refreshLoop;
    // The model's operations by subject, which the state hands to the views.
    ReviewOperations* m_reviewOperations = nullptr;
    BranchOperations* m_branchOperations = nullptr;
    WorktreeOperations* m_worktreeOperations = nullptr;
    HistoryOperations* m_historyOperations = nullptr;
    BranchState* m_branchState = nullptr;
    HistoryState* m_historyState = nullptr;
    WorktreeState* m_worktreeState = nullptr;
    ChangesState* m_changesState = nullptr;
    ReviewState* m_reviewState = nullptr;
    // Shared with a save running on the pool, which may outlive the model.
    std::shared_ptr<ReviewStore> m_store;
    std::unique_ptr<SessionAccess> m_sessions;
};

} // namespace corvask
