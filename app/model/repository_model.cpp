#include "app/model/repository_model.h"

#include "app/model/branch_state.h"
#include "app/model/changes_state.h"
#include "app/model/git_pool.h"
#include "app/model/history_model.h"
#include "app/model/history_state.h"
#include "app/model/operation_status.h"
#include "app/model/preferences.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "app/model/worktree_state.h"
#include "kit/error.h"
#include "kit/git/untracked_reads.h"
#include "kit/review/review_record_merge.h"
#include "kit/review/review_store.h"

#include <QCoreApplication>
#include <QDir>

namespace corvask {

RepositoryModel::RepositoryModel(const QUrl& root, WatcherFactory watcherFactory,
                                 SessionAccessFactory sessionsFactory, QObject* parent)
    : RepositoryState(root, parent), m_watcherFactory(std::move(watcherFactory)),
      m_untrackedReads(std::make_shared<UntrackedReads>()) {
    m_reviewOperations = this;
    m_branchOperations = this;
    m_worktreeOperations = this;
    m_historyOperations = this;
    m_history = new HistoryModel(this);
    m_presentation = new WindowPresentation(this);
    m_status = new OperationStatus(this);
    m_historyState = new HistoryState(this, this);
    m_worktreeState = new WorktreeState(QDir::cleanPath(m_root.toLocalFile()), *this, this);
    m_changesState = new ChangesState(this);
    m_branchState = new BranchState(*this, *m_worktreeState, this);
    m_reviewState = new ReviewState(this);
    m_reviewState->setOperations(this);
    m_reviewState->setSources(this, m_worktreeState, m_changesState, m_branchState, &m_savingRecord);
    connect(m_reviewState, &ReviewState::reviewClosed, this, [this] {
        m_presentation->setHidesTerminal(false);
        m_history->stopReading();
    });
    m_presentation->setReview(
        m_reviewState, [this] { openReview(); }, [this] { loadHistory(); }); // finished by the event loop
    // What the history no longer shows costs nothing: its log in git least of all.
    connect(m_presentation, &WindowPresentation::historyHidden, m_history, &HistoryModel::stopReading);
    m_reviewState->setIgnoresWhitespace(Preferences::shared().ignoresWhitespace());
    // A choice made in any window applies to every repository.
    connect(&Preferences::shared(), &Preferences::ignoresWhitespaceChanged, this, [this] {
        m_reviewState->setIgnoresWhitespace(Preferences::shared().ignoresWhitespace());
        refresh(); // started here, finished by the event loop
    });
    // A settings file (and the sessions kept in it) that cannot be written is said in every window.
    connect(&Preferences::shared(), &Preferences::saveFailed, this,
            [this](const QString& message) { setErrorMessage(message); });
    m_worktreeState->setSelectedPath(m_worktreeState->rootPath());
    m_store = std::make_shared<ReviewStore>(m_worktreeState->rootPath());
    // A record of many notes takes a while to decode: it is read on the pool while the window is
    // built, and start() takes it in before the first load.
    m_recordRead = QtConcurrent::run(&gitPool(), [store = m_store] {
        ReviewRecord record = store->load();
        NoteLineCounts counts = NoteLineCounts::of(record.notes);
        return std::pair(std::move(record), std::move(counts));
    });
    if (sessionsFactory) setSessions(sessionsFactory(m_worktreeState->rootPath()));
}

RepositoryModel::~RepositoryModel() {
    // A refresh loop cut short by the model's end leaves its waiters; they resume once the model is
    // gone and unwind.
    for (const std::coroutine_handle<> waiter : std::exchange(m_refreshWaiters, {}))
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    // A change made while the last save ran would otherwise be lost with the window.
    if (!m_recordUnsaved) return;
    try {
        m_store->save(m_recordBase, m_reviewState->record());
    } catch (const Error&) {
        // Shown at the change that failed; nothing is left to show it in.
    }
}

const void* RepositoryModel::watcher() const {
    return m_watcher.get();
}

void RepositoryModel::setIgnoresWhitespace(bool ignores) {
    // A change reaches every model through the preference; the same value still refreshes.
    const bool changes = Preferences::shared().ignoresWhitespace() != ignores;
    Preferences::shared().setIgnoresWhitespace(ignores);
    if (changes) return;
    m_reviewState->setIgnoresWhitespace(ignores);
    refresh(); // started here, finished by the event loop
}

void RepositoryModel::saveRecord() {
    m_reviewState->tellRecordChanged();
    queueRecordWrite();
}

void RepositoryModel::queueRecordWrite() {
    ++m_recordChanges;
    m_recordUnsaved = true;
    if (!m_savingRecord) writeRecord(); // finished by the event loop
}

void RepositoryModel::finishSavingRecord() {
    // A change made while the last save ran, or a save whose pool call was dropped at the end.
    if (!m_recordUnsaved && !m_savingRecord) return;
    try {
        m_recordBase = m_store->save(m_recordBase, m_reviewState->record());
        m_recordUnsaved = false;
    } catch (const Error& error) {
        qWarning("%s", qPrintable(error.errorDescription()));
    }
}

namespace {

// What a save or a read on the pool found: the file's record, and the record joined with it.
struct RecordOnDisk {
    std::optional<ReviewRecord> onDisk;
    std::optional<ReviewRecord> joined; // absent when the join is this instance's record as it was
    bool addsToDisk = false;            // the join holds what the file does not
    std::optional<QString> failure;
};

} // namespace

QCoro::Task<> RepositoryModel::writeRecord() {
    m_savingRecord = true;
    // Changes made while one save runs go out together in the next.
    while (m_recordUnsaved) {
        m_recordUnsaved = false;
        const ReviewRecord held = m_reviewState->record();
        const quint64 change = m_recordChanges;
        auto write = onGitPool(this, [store = m_store, base = m_recordBase, held]() {
            RecordOnDisk result;
            try {
                result.onDisk = store->save(base, held);
                if (!(*result.onDisk == held)) result.joined = result.onDisk;
            } catch (const Error& error) {
                result.failure = error.errorDescription();
            }
            return result;
        });
        const RecordOnDisk written = co_await write;
        if (written.failure) {
            m_saveError = written.failure;
            m_recordUnsaved = true;
            setErrorMessage(written.failure);
        } else {
            if (m_saveError && m_status->errorMessage() == m_saveError) setErrorMessage(std::nullopt);
            m_saveError.reset();
            adoptRecord(held, change, *written.onDisk, written.joined, true);
        }
        tellSetAside(m_store->takeSetAside(), &RepositoryModel::recordReplacedText);
        if (written.failure) break;
    }
    m_savingRecord = false;
    Q_EMIT m_reviewState->recordSaved();
}

QCoro::Task<> RepositoryModel::takeInFirstRecord() {
    if (!m_recordRead) co_return;
    PoolCall<std::pair<ReviewRecord, NoteLineCounts>> reading(*m_recordRead, this, true);
    std::pair<ReviewRecord, NoteLineCounts> taken = co_await reading;
    ReviewRecord& read = taken.first;
    // Taken in once, by the first of the starts waiting for it.
    if (!m_recordRead) co_return;
    m_recordRead.reset();
    tellSetAside(m_store->takeSetAside(), &RepositoryModel::recordUnreadableText);
    // A change saved meanwhile joined the file's record already.
    if (m_recordChanges != 0 || m_savingRecord) co_return;
    m_recordBase = read;
    // Resolved notes leave the record in memory only; the file keeps them until the next save.
    read.notes.removeIf([](const ReviewNote& note) { return !note.isUnresolved(); });
    if (read.lastWorktree) m_worktreeState->setSelectedPath(*read.lastWorktree);
    m_reviewState->editedRecord() = read;
    m_reviewState->setNoteLineCounts(std::move(taken.second));
    m_recordUntold = true;
}

QCoro::Task<> RepositoryModel::takeInRecord() {
    if (m_savingRecord) co_return; // the save takes it in
    const quint64 change = m_recordChanges;
    auto reading = onGitPool(this, [store = m_store, base = m_recordBase, held = m_reviewState->record()]() {
        RecordOnDisk result;
        result.onDisk = store->loadIfChanged();
        if (result.onDisk) {
            ReviewRecord joined = ReviewRecordMerge::merge(base, held, *result.onDisk);
            result.addsToDisk = !(joined == *result.onDisk);
            if (!(joined == held)) result.joined = std::move(joined);
        }
        return result;
    });
    const RecordOnDisk read = co_await reading;
    tellSetAside(m_store->takeSetAside(), &RepositoryModel::recordUnreadableText);
    if (!read.onDisk || m_savingRecord) co_return;
    const bool current = change == m_recordChanges;
    adoptRecord(m_reviewState->record(), change, *read.onDisk, read.joined, false);
    // What this instance holds and the file does not yet (after a save that failed) goes out again.
    if (current && read.addsToDisk) queueRecordWrite();
}

void RepositoryModel::adoptRecord(const ReviewRecord& held, quint64 change, const ReviewRecord& onDisk,
                                  const std::optional<ReviewRecord>& joined, bool wrote) {
    if (change != m_recordChanges) {
        if (wrote) m_recordBase = held;
        return;
    }
    m_recordBase = onDisk;
    if (!joined) return;
    m_reviewState->editedRecord() = *joined;
    m_reviewState->tellRecordChanged();
}

QString RepositoryModel::recordUnreadableText(const QString& copy) {
    return QStringLiteral("Your review notes could not be read, so corvask set them aside as %1. New notes "
                          "start a fresh record.")
        .arg(copy);
}

QString RepositoryModel::recordReplacedText(const QString& copy) {
    return QStringLiteral("The review record was not a plain file, so corvask set it aside as %1 and saved "
                          "your notes in a new file.")
        .arg(copy);
}

void RepositoryModel::tellSetAside(const QStringList& copies, QString (*text)(const QString&)) {
    QStringList messages;
    for (const QString& copy : copies)
        messages.append(text(copy));
    tellSetAside(messages);
}

void RepositoryModel::tellSetAside(const QStringList& messages) {
    if (messages.isEmpty()) return;
    QStringList shown;
    if (m_status->errorMessage()) shown.append(*m_status->errorMessage());
    shown.append(messages);
    setErrorMessage(shown.join(QStringLiteral("\n\n")));
}

std::optional<QString> RepositoryModel::headOf(const QString& worktreePath) const {
    for (const Worktree& worktree : m_worktreeState->worktrees())
        if (worktree.path == worktreePath) return worktree.head;
    return std::nullopt;
}

} // namespace corvask
