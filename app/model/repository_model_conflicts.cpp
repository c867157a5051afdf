/*
 * Settles conflicted files in the selected worktree by restoring the conflict, marking it
 * resolved, taking one side, or writing the text chosen for one hunk. Each method hands a closure
 * to runOperation and waits for its answer, and only a true answer leads to a notice. Merged text
 * is built from the conflict as last loaded, so it is compared with the file again before writing.
 */
#include "app/model/repository_model.h"

#include "app/model/conflict_file.h"
#include "app/model/history_state.h"
#include "kit/error.h"
#include "kit/history/conflict_choice.h"

#include <QSaveFile>

namespace corvask {

namespace {

// Shared, so that taking a side and saving merged text run under the same label.
const char* const resolveLabel = "Resolve conflict";

// Whole or not at all: a temporary file takes the target's place.
void writeAtomically(const QString& target, const QString& text) {
    QSaveFile file(target);
    const QByteArray bytes = text.toUtf8();
    // A short write counts as a failure too. Throwing before commit() leaves the target as it was,
    // since QSaveFile then drops its temporary file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw PlainError(file.errorString());
}

} // namespace

QCoro::Task<> RepositoryModel::restoreConflict(QString path) {
    QCoro::Task<bool> running =
        runOperation(QString::fromUtf8("Restore conflict"),
                     [path](const Repository& repository) { repository.restoreConflict(path); });
    co_await running;
}

QCoro::Task<> RepositoryModel::markResolved(QString path) {
    QCoro::Task<bool> running =
        runOperation(QString::fromUtf8("Mark resolved"),
                     [path](const Repository& repository) { repository.markResolved(path); });
    if (co_await running) conflictsResolvedNotice();
}

QCoro::Task<> RepositoryModel::takeConflictSide(ConflictSide side, QString path, ConflictedFile::Kind kind) {
    QCoro::Task<bool> running =
        runOperation(QString::fromUtf8(resolveLabel),
                     [side, file = ConflictedFile{path, kind}](const Repository& repository) {
                         repository.takeSide(side, file);
                     });
    if (co_await running) conflictsResolvedNotice();
}

QCoro::Task<> RepositoryModel::saveMergedText(int hunk, QString path, ConflictChoice choice) {
    const auto shown = m_historyState->conflictTexts().constFind(path);
    // Only files whose two sides exist and whose text could be read have an entry; for others
    // nothing happens.
    if (shown == m_historyState->conflictTexts().cend()) co_return;
    // A copy, because a refresh during the wait may replace the map that the iterator points into.
    const ConflictText parsed = *shown;
    const QString text = parsed.text(hunk, choice);
    // Set on the pool, read once the call has ended.
    auto changed = std::make_shared<bool>(false);
    QCoro::Task<bool> running = runOperation(
        QString::fromUtf8(resolveLabel), [path, parsed, text, changed](const Repository& repository) {
            // An agent or an editor may have written the file since the load: never overwrite that.
            if (readConflictText(repository.directory(), path) != parsed) {
                *changed = true;
                // Returning without a throw lets the operation count as a success, so the user
                // gets the notice below and not an error.
                return;
            }
            writeAtomically(repository.directory() + QLatin1Char('/') + path, text);
        });
    if (co_await running && *changed)
        setNotice(path + QString::fromUtf8(" changed after its conflicts were shown. Look at it again."));
}

} // namespace corvask
