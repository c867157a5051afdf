/*
 * Works out syntax highlighting for the changed parts on show while the heavy work runs on pools.
 * A pass picks the parts whose language has a grammar, reads and decodes both versions of each,
 * parses the texts not yet cached, and hands everything to the review state at the end. Its
 * generation number makes it give up after a wait if a newer pass has started, and before
 * publishing it also compares worktree, scope and round. Parsed texts are kept between passes by
 * language and hash, so unchanged text is not parsed again.
 */
#include "app/model/repository_model.h"

#include "app/model/diff_section.h"
#include "app/model/git_pool.h"
#include "app/model/review_state.h"
#include "app/model/syntax_pool.h"
#include "app/model/worktree_file.h"
#include "app/model/worktree_state.h"
#include "kit/syntax/syntax_grammar.h"

#include <QStringDecoder>

namespace corvask {

namespace {

// The raw bytes of both sides. A side without a value ends up without syntax, and the other side
// is still highlighted.
struct Versions {
    std::optional<QByteArray> old;
    std::optional<QByteArray> new_;
};

// A version decoded, with its hash: both grow with the file, so they are worked out on the pool.
struct DecodedVersion {
    QString text;
    size_t hash = 0;
};
struct DecodedVersions {
    std::optional<DecodedVersion> old;
    std::optional<DecodedVersion> new_;
};

// Old side, then new side, of one shown part of a file.
Versions readVersions(const Repository& repository, const QString& worktree, const DiffSection& section,
                      const QString& base) {
    // Old sides are read under oldPath and new sides under newPath, so a renamed file is found
    // under both its names. Only a review part uses base.
    Versions versions;
    switch (section.part) {
    case DiffPart::staged:
        versions.old = repository.fileData(section.diff.oldPath, QStringLiteral("HEAD"));
        versions.new_ = repository.fileData(section.diff.newPath, QString()); // the index
        break;
    case DiffPart::unstaged:
        versions.old = repository.fileData(section.diff.oldPath, QString());
        versions.new_ = readWorktreeFile(worktree, section.diff.newPath);
        break;
    case DiffPart::review:
        versions.old = repository.fileData(section.diff.oldPath, base);
        versions.new_ = readWorktreeFile(worktree, section.diff.newPath);
        break;
    }
    return versions;
}

std::optional<QString> utf8(const std::optional<QByteArray>& bytes) {
    if (!bytes) return std::nullopt;
    // Stateless makes a sequence cut off at the end of the bytes an error, instead of keeping it
    // for a further call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(*bytes);
    // Asked only after the result has become a QString, as that conversion does the decoding.
    // Bytes that are not UTF-8 count as no version, so that side is not highlighted.
    if (decoder.hasError()) return std::nullopt;
    return text;
}

std::optional<DecodedVersion> decoded(const std::optional<QByteArray>& bytes) {
    std::optional<QString> text = utf8(bytes);
    if (!text) return std::nullopt;
    // Taken before the text is moved out on the next line.
    const size_t hash = qHash(*text);
    return DecodedVersion{std::move(*text), hash};
}

// A shown part of a file in a language with a grammar.
struct Highlighted {
    // The file's own path, which keys the result as lineSyntax looks it up. The language and the
    // grammar go by the new path of the section's diff.
    QString path;
    DiffSection section;
    QString language;
};

// The parts to highlight among many files, picked on the pool: most changed files of a large change
// may have no grammar, and walking them all is no work for the GUI thread.
QList<Highlighted> highlighted(const QList<FileChanges>& changes, bool showsReviewPart) {
    QList<Highlighted> chosen;
    for (const FileChanges& file : changes) {
        if (file.unreadableReason) continue;
        for (const DiffSection& section : ReviewState::sections(file, showsReviewPart))
            if (std::optional<QString> language = SyntaxGrammar::languageName(section.diff.newPath))
                chosen.append(Highlighted{file.path(), section, std::move(*language)});
    }
    return chosen;
}

std::optional<FileSyntax> parse(const QString& path, const QString& text) {
    const std::optional<SyntaxGrammar> grammar = SyntaxGrammar::forPath(path);
    if (!grammar) return std::nullopt;
    return FileSyntax(*grammar, text);
}

} // namespace

void RepositoryModel::highlightSyntax(const QList<FileChanges>& changes) {
    // Tasks cannot be cancelled: a newer pass makes the older one stop at its next check.
    syntaxPass(changes, ++m_syntaxGeneration);
}

QCoro::Task<> RepositoryModel::syntaxPass(QList<FileChanges> changes, quint64 generation) {
    // Taken before the first wait and compared with the state at the end, since the user may have
    // moved on by then.
    const QString worktree = m_worktreeState->selectedPath();
    const DiffScope scope = m_reviewState->scope();
    const RoundView view = m_reviewState->roundView();
    const Repository repository(worktree);
    // A working copy: a pass that gives up leaves the cache in the review state as it was.
    QHash<QString, FileSyntax> cache = m_reviewState->syntaxCache();
    QSet<QString> used;
    QHash<PartKey, DiffSyntax> result;
    std::optional<QString> base;
    // showsReviewPart() is called while the capture is made, so the pool gets a plain flag and
    // does not touch the review state.
    auto choosing =
        onGitPool(this, [changes = std::move(changes), review = m_reviewState->showsReviewPart()] {
            return highlighted(changes, review);
        });
    const QList<Highlighted> chosen = co_await choosing;
    if (generation != m_syntaxGeneration) co_return;
    for (const Highlighted& part : chosen) {
        const DiffSection& section = part.section;
        // The base is looked up once, for the first review part, and kept for the others.
        if (section.part == DiffPart::review && !base) {
            QCoro::Task<QString> basing = baseRevision();
            base = co_await basing;
            if (generation != m_syntaxGeneration) co_return;
        }
        auto reading = onGitPool(this, [repository, worktree, section, base = base.value_or(QString())] {
            const Versions versions = readVersions(repository, worktree, section, base);
            return DecodedVersions{decoded(versions.old), decoded(versions.new_)};
        });
        const DecodedVersions versions = co_await reading;
        if (generation != m_syntaxGeneration) co_return;
        DiffSyntax syntax;
        for (const auto& [version, side] :
             {std::pair(&versions.old, &syntax.old), std::pair(&versions.new_, &syntax.new_)}) {
            if (!*version) continue;
            const QString* text = &(*version)->text;
            // The path is left out of the key, so equal text in one language is parsed once. In a
            // file with both staged and unstaged changes, the index version is the new side of one
            // part and the old side of the other.
            const QString key = part.language + QLatin1Char(':') + QString::number((*version)->hash);
            // Recorded on a cache hit as well, or the clean-up at the end would remove an entry
            // still on show.
            used.insert(key);
            if (!cache.contains(key)) {
                auto parsing = onGitPool(
                    this, [path = section.diff.newPath, text = *text] { return parse(path, text); },
                    syntaxPool());
                const std::optional<FileSyntax> parsed = co_await parsing;
                if (generation != m_syntaxGeneration) co_return;
                m_reviewState->countSyntaxParse();
                // Without a grammar the side stays empty, and nothing is cached for it.
                if (!parsed) continue;
                cache.insert(key, *parsed);
            }
            *side = cache.value(key);
        }
        result.insert(PartKey{part.path, section.part}, syntax);
    }
    // The worktree, scope or round may have changed with no newer pass started yet. The result
    // would then belong to parts no longer on show, so it is dropped along with the changed cache.
    if (generation != m_syntaxGeneration || m_worktreeState->selectedPath() != worktree ||
        m_reviewState->scope() != scope || m_reviewState->roundView() != view)
        co_return;
    // Only the versions shown now stay cached.
    cache.removeIf(
        [&used](const QHash<QString, FileSyntax>::iterator entry) { return !used.contains(entry.key()); });
    m_reviewState->setSyntaxCache(std::move(cache));
    m_reviewState->setSyntax(result);
}

} // namespace corvask
