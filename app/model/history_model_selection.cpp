/*
 * Loads what the views show when the selected commit, the file or the scope changes. select()
 * drops the old details and starts loadDiff(), which publishes the diff, then the signature, then
 * the syntax table, reading each on a thread pool. They share m_diffGeneration: a new selection
 * raises it, and a loader holding an older number stops at its next check without publishing.
 * closeFile() and setScope() empty the commit list first and then await reload().
 */
#include "app/model/history_model.h"

#include "app/model/git_pool.h"
#include "kit/history/spaces.h"
#include "kit/syntax/syntax_grammar.h"

#include <QPointer>
#include <QStringDecoder>

namespace corvask {

namespace {

// The two versions of a changed file, as bytes; a side is absent when it has none or git fails.
struct FileVersions {
    std::optional<QByteArray> old;
    std::optional<QByteArray> new_;
};

FileVersions readVersions(const Repository& repository, const FileDiff& file, const QString& hash,
                          const std::optional<QString>& parent) {
    FileVersions versions;
    // The old side is read under the old path in the parent, because a renamed file has its
    // earlier content there. An added file has no such side, nor has any file of a commit without
    // parents.
    if (parent && file.status != FileDiff::Status::added)
        versions.old = repository.fileData(file.oldPath, *parent);
    if (file.status != FileDiff::Status::deleted) versions.new_ = repository.fileData(file.newPath, hash);
    return versions;
}

std::optional<FileSyntax> syntaxOf(const std::optional<QByteArray>& bytes,
                                   const std::optional<SyntaxGrammar>& grammar) {
    if (!bytes || !grammar) return std::nullopt;
    // Stateless makes a UTF-8 sequence cut off at the end count as an error instead of being held
    // for a further call. Bytes that are not valid UTF-8 get no highlighting at all.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(*bytes);
    if (decoder.hasError()) return std::nullopt;
    return FileSyntax(*grammar, text);
}

// Both sides highlighted with the grammar of the file's new path.
DiffSyntax diffSyntax(const FileVersions& versions, const QString& path) {
    const std::optional<SyntaxGrammar> grammar = SyntaxGrammar::forPath(path);
    return {syntaxOf(versions.old, grammar), syntaxOf(versions.new_, grammar)};
}

} // namespace

void HistoryModel::select(const std::optional<Commit>& commit) {
    // Selecting the same commit again does nothing only while no stash or compared commit is set;
    // otherwise the call goes on, so that those are cleared.
    if (commit && m_selectedCommit && m_selectedCommit->hash == commit->hash && !m_selectedStash &&
        !m_comparedCommit)
        return;
    // Raised even when the selection becomes empty, so a load still running for the previous
    // commit can no longer publish.
    const quint64 generation = ++m_diffGeneration;
    // git reads the diff while the views follow the new selection; its answer comes through the
    // event loop, after all of this.
    const bool loads = commit && m_repository;
    if (loads) loadDiff(*m_repository, *commit, generation);
    clearStashSelection();
    clearComparison();
    assign(m_selectedCommit, commit, &HistoryModel::selectedCommitChanged);
    assign(m_diff, QList<FileDiff>(), &HistoryModel::diffChanged);
    if (!m_syntax.isEmpty()) {
        m_syntax.clear();
        Q_EMIT syntaxChanged();
    }
    assign(m_collapsedFiles, QSet<QString>(), &HistoryModel::collapsedFilesChanged);
    assign(m_signature, std::optional<CommitSignature>(), &HistoryModel::signatureChanged);
    // The signals above can run observers that select another commit at once. The generation has
    // then moved on, and this outer call must leave the loading flag to the newer one.
    if (loads && generation == m_diffGeneration)
        assign(m_isLoadingDiff, true, &HistoryModel::isLoadingDiffChanged);
}

// The arguments are taken by value because the coroutine goes on after select() has returned, when
// the caller's references may be gone.
QCoro::Task<> HistoryModel::loadDiff(Repository repository, Commit commit, quint64 generation) {
    QPointer<HistoryModel> self(this);
    // Asked after a wait, before a member is touched. `self` comes first: the model may have been
    // destroyed meanwhile, and the other tests read its members.
    const auto current = [&] {
        return self && generation == m_diffGeneration && m_selectedCommit &&
               m_selectedCommit->hash == commit.hash;
    };
    auto diffRead =
        onGitPool(this, orEmpty([repository, hash = commit.hash] { return repository.commitDiff(hash); }));
    const QList<FileDiff> diff = co_await diffRead;
    if (!current()) co_return;
    assign(m_diff, diff, &HistoryModel::diffChanged);
    // Loading ends with the diff; the signature and the highlighting arrive later without holding
    // it up.
    assign(m_isLoadingDiff, false, &HistoryModel::isLoadingDiffChanged);

    auto signatureRead =
        onGitPool(this, orEmpty([repository, hash = commit.hash] { return repository.signature(hash); }));
    const std::optional<CommitSignature> signature = co_await signatureRead;
    if (!current()) co_return;
    assign(m_signature, signature, &HistoryModel::signatureChanged);

    // For a merge the old side comes from its first parent.
    const std::optional<QString> parent =
        commit.parents.isEmpty() ? std::nullopt : std::optional<QString>(commit.parents.first());
    // Filled locally and published once at the end, so observers get one signal and never a
    // half-filled table.
    QHash<QString, DiffSyntax> table;
    for (const FileDiff& file : diff) {
        if (file.isBinary || !SyntaxGrammar::languageName(file.newPath)) continue;
        auto versionsRead = onGitPool(this, [repository, file, hash = commit.hash, parent] {
            return readVersions(repository, file, hash, parent);
        });
        const FileVersions versions = co_await versionsRead;
        // Checked after both waits for each file, so a new selection ends the loop instead of
        // working through the remaining files.
        if (!self || generation != m_diffGeneration) co_return;
        // Highlighting is the slow step: it runs off the git pool, one file after another.
        auto syntaxBuild = onGitPool(
            this, [versions, path = file.newPath] { return diffSyntax(versions, path); },
            *QThreadPool::globalInstance());
        DiffSyntax syntax = co_await syntaxBuild;
        if (!self || generation != m_diffGeneration) co_return;
        table.insert(file.newPath, std::move(syntax));
    }
    if (!current()) co_return;
    m_syntax = std::move(table);
    Q_EMIT syntaxChanged();
}

// With a file open, its entries are matched by either path: if a.txt became b.txt, both names find
// the entry. When nothing matches, the whole diff is returned rather than an empty list.
QList<FileDiff> HistoryModel::fileDiff() const {
    if (!m_file) return m_diff;
    QList<FileDiff> matching;
    for (const FileDiff& file : m_diff)
        if (file.newPath == *m_file || file.oldPath == *m_file) matching.append(file);
    return matching.isEmpty() ? m_diff : matching;
}

QCoro::Task<> HistoryModel::closeFile(std::optional<Commit> commit) {
    QPointer<HistoryModel> self(this);
    assign(m_file, std::optional<QString>(), &HistoryModel::fileChanged);
    assign(m_blame, std::optional<Blame>(), &HistoryModel::blameChanged);
    assign(m_targetLine, std::optional<int>(), &HistoryModel::targetLineChanged);
    setCommits({});
    QCoro::Task<> reloading = reload();
    co_await reloading;
    if (!self) co_return;
    // Selected only once the reload has finished, and only if the model outlived it.
    if (commit) select(commit);
}

QCoro::Task<> HistoryModel::setScope(Scope scope) {
    if (scope == m_scope) co_return;
    assign(m_scope, std::move(scope), &HistoryModel::scopeChanged);
    setCommits({});
    QCoro::Task<> reloading = reload();
    co_await reloading;
}

void HistoryModel::swapComparison() {
    if (!m_comparisonEnds) return;
    // Kept by nothing: the loader replaces the comparison's generation itself.
    loadComparison(m_comparisonEnds->to, m_comparisonEnds->from);
}

void HistoryModel::clearComparison() {
    ++m_comparisonGeneration;
    assign(m_comparedCommit, std::optional<Commit>(), &HistoryModel::comparedCommitChanged);
    // The comparison and its ends always tell their observers.
    m_comparisonEnds.reset();
    Q_EMIT comparisonEndsChanged();
    // Cleared after the signal for the ends, so an observer of that signal still finds the old
    // comparison here.
    m_comparison.reset();
    Q_EMIT comparisonChanged();
    assign(m_comparisonFailed, false, &HistoryModel::comparisonFailedChanged);
}

std::optional<QString> HistoryModel::codeQuery() const {
    if (!isSearching() || m_searchTarget != SearchTarget::code) return std::nullopt;
    return trimmedSpaces(m_query).toString();
}

} // namespace corvask
