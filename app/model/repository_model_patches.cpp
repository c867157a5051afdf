/*
 * Moves work between the repository and patch files, and adds patterns to .gitignore. Applying
 * runs from a file chooser through a named git operation and ends either in a notice, when the
 * patch became commits, or in the review of uncommitted changes. Saving runs the other way: git
 * formats the selection, the chooser names a file, and a pool call writes it. A cancelled chooser
 * ends both without a message.
 */
#include "app/model/repository_model.h"

#include "app/model/branch_state.h"
#include "app/model/commit_selection.h"
#include "app/model/git_pool.h"
#include "app/model/operation_failure_message.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "app/model/worktree_state.h"
#include "app/platform/file_chooser.h"
#include "kit/history/patch_application.h"

#include <QFileInfo>
#include <QSaveFile>

namespace corvask {

QCoro::Task<> RepositoryModel::applyPatchFile(QUrl file) {
    const QString path = file.toLocalFile();
    // runOperation answers only whether the call succeeded, so the lambda hands its result out
    // through this shared slot. The slot stays empty if applyPatch throws.
    auto landed = std::make_shared<std::optional<PatchApplication>>();
    QCoro::Task<bool> running =
        runOperation(QString::fromUtf8("Apply patch"),
                     [path, landed](const Repository& repository) { *landed = repository.applyPatch(path); });
    if (!co_await running || !*landed) co_return;
    const PatchApplication application = **landed;
    if (application.kind() == PatchApplication::Kind::committed) {
        const QString branch = m_branchState->branch().value_or(QString::fromUtf8("HEAD"));
        setNotice(application.count() == 1
                      ? QString::fromUtf8("Committed the patch to ") + branch + QLatin1Char('.')
                      : QString::fromUtf8("Committed ") + QString::number(application.count()) +
                            QString::fromUtf8(" patches to ") + branch + QLatin1Char('.'));
        co_return;
    }
    // A patch that was not committed is left staged for reading, so the window leaves the history
    // and opens the review on uncommitted changes. The notice waits until the new scope has been
    // awaited.
    m_presentation->setShowsHistory(false);
    m_reviewState->setIsReviewing(true);
    QCoro::Task<> scoping = setScope(DiffScope::uncommitted);
    co_await scoping;
    setNotice(QString::fromUtf8("The diff is applied and staged. Read it, then commit."));
}

// Cuts the text at every character that is neither a letter nor a number and joins the first six
// pieces with hyphens. "Fix the user's log-in on 2 tabs" gives fix-the-user-s-log-in. Text without
// letters or numbers gives an empty string.
QString HistoryOperations::subjectSlug(const QString& text) {
    QStringList words;
    QString word;
    const QString lower = text.toLower();
    // By code point, so letters outside the Basic Multilingual Plane count as letters.
    for (const char32_t character : lower.toUcs4()) {
        if (QChar::isLetterOrNumber(character)) {
            word += QString::fromUcs4(&character, 1);
            continue;
        }
        // A run of separators adds no empty words: only its first character finds a word to close.
        if (!word.isEmpty()) words.append(word);
        word.clear();
    }
    // Text that ends in a letter or number has no separator left to close its last word.
    if (!word.isEmpty()) words.append(word);
    return words.mid(0, 6).join(QLatin1Char('-'));
}

QCoro::Task<> RepositoryModel::ignore(QString pattern) {
    QCoro::Task<bool> running =
        runOperation(QString::fromUtf8("Ignore"),
                     [pattern](const Repository& repository) { repository.addToGitignore(pattern); });
    if (co_await running)
        setNotice(QString::fromUtf8("Added ") + pattern + QString::fromUtf8(" to .gitignore."));
}

void RepositoryModel::setFileChooser(std::shared_ptr<FileChooser> chooser) {
    m_fileChooser = std::move(chooser);
}

std::shared_ptr<FileChooser> RepositoryModel::fileChooser() const {
    if (m_fileChooser) return m_fileChooser;
    // Built anew on each call, so it gets the window that the presentation reports at that moment.
    return std::make_shared<DialogFileChooser>(m_presentation->window());
}

QCoro::Task<> RepositoryModel::applyPatch() {
    // The panel is awaited, so the model may be gone by the answer.
    QPointer<RepositoryModel> self(this);
    const std::shared_ptr<FileChooser> chooser = fileChooser();
    QCoro::Task<std::optional<QUrl>> choosing = chooser->chooseFile(
        QString::fromUtf8("Apply"), QString::fromUtf8("A patch from git format-patch is committed as it was. "
                                                      "A plain diff is left as changes to read."));
    const std::optional<QUrl> chosen = co_await choosing;
    if (!chosen || !self) co_return;
    QCoro::Task<> applying = applyPatchFile(*chosen);
    co_await applying;
}

QCoro::Task<> RepositoryModel::savePatch(CommitSelection selection) {
    const QString failed = QString::fromUtf8("Save as patch failed: ");
    // The text comes first: a slow git delays the panel, and a failure shows no panel at all.
    auto formatting = onGitPool(this, [repository = Repository(m_worktreeState->selectedPath()),
                                       span = selection.span()] { return repository.formatPatch(span); });
    QByteArray patch;
    try {
        patch = co_await formatting;
    } catch (const std::exception& error) {
        setErrorMessage(failed + errorDescription(error));
        co_return;
    }
    QString proposed;
    // A commit with short hash 1a2b3c4 and subject "Fix crash" proposes 1a2b3c4-fix-crash.patch. A
    // range joins the short hashes of its two ends with two dots, the older first.
    if (const Commit* commit = selection.commit())
        proposed = commit->shortHash() + QLatin1Char('-') + subjectSlug(commit->subject) +
                   QString::fromUtf8(".patch");
    else
        proposed = selection.asRange()->older.shortHash() + QString::fromUtf8("..") +
                   selection.asRange()->newer.shortHash() + QString::fromUtf8(".patch");
    QPointer<RepositoryModel> self(this);
    const std::shared_ptr<FileChooser> chooser = fileChooser();
    QCoro::Task<std::optional<QUrl>> choosing = chooser->chooseSaveLocation(
        proposed, QString::fromUtf8("Anyone can apply it with git am, or with Apply Patch\u2026 in corvask"));
    const std::optional<QUrl> target = co_await choosing;
    if (!target || !self) co_return;
    auto writing = onGitPool(this, [path = target->toLocalFile(), patch]() -> std::optional<QString> {
        // QSaveFile writes to a temporary file and replaces the target only in commit(), so a
        // failed write leaves an existing file as it was. The conditions run in order: a short
        // write does not reach commit().
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(patch) != patch.size() || !file.commit())
            return file.errorString();
        return std::nullopt;
    });
    const std::optional<QString> writeFailure = co_await writing;
    if (writeFailure) {
        setErrorMessage(failed + *writeFailure);
        co_return;
    }
    setNotice(QString::fromUtf8("Saved ") + selection.title() + QString::fromUtf8(" to ") +
              QFileInfo(target->toLocalFile()).fileName() + QLatin1Char('.'));
}

} // namespace corvask
