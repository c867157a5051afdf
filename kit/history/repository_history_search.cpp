/*
 * Searches history by message, author, path, hash or changed code, and answers smaller questions
 * about commits and branches. searchLog runs its log searches concurrently, joins their results by
 * hash, adds a commit the query names directly and sorts by date, while searchCode needs just one
 * search. Both fall back to the plain log when the query is blank. commitDiff works as a stream,
 * parsing finished files while git is still writing.
 */
#include "kit/git/concurrent_reads.h"
#include "kit/git/diff_parser.h"
#include "kit/git/git_arguments.h"
#include "kit/git/git_output.h"
#include "kit/git/repository.h"
#include "kit/history/commit.h"
#include "kit/history/log_scope.h"
#include "kit/history/spaces.h"
#include "kit/process/byte_text.h"

#include <algorithm>

namespace corvask {

namespace {

// A file name given by the caller is never a pattern.
Environment pathEnvironment(const std::optional<QString>& path) {
    if (!path) return {};
    return {{QStringLiteral("GIT_LITERAL_PATHSPECS"), QStringLiteral("1")}};
}

// The limit holds for one search, so joined results can exceed it. The closing "--" is added even
// without a path, so git never has to guess whether a scope argument is a revision or a file.
QStringList searchArguments(const LogScope& scope, int limit, const QStringList& filters,
                            const std::optional<QString>& path) {
    QStringList arguments = Commit::logArguments();
    arguments << QStringLiteral("-n") << QString::number(limit) << QStringLiteral("--regexp-ignore-case")
              << filters << scope.arguments() << QStringLiteral("--");
    if (path) arguments << *path;
    return arguments;
}

// The user's text inside the path search's one deliberate glob matches only itself.
QString escapedForGlob(const QString& text) {
    QString escaped;
    escaped.reserve(text.size());
    for (QChar c : text) {
        // A closing bracket needs no escape once the opening one has it: a[1]* becomes a\[1]\*.
        if (c == QLatin1Char('\\') || c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('['))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return escaped;
}

// Fullwidth digits and letters count too, beside the ASCII ones.
bool isHexDigit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F') ||
           (u >= u'\uFF10' && u <= u'\uFF19') || (u >= u'\uFF21' && u <= u'\uFF26') ||
           (u >= u'\uFF41' && u <= u'\uFF46');
}

// Only a hint: a word such as "face" passes as well, and rev-parse decides whether it names a
// commit.
bool looksLikeHash(const QString& text) {
    return text.size() >= 4 && std::all_of(text.cbegin(), text.cend(), isHexDigit);
}

} // namespace

QList<Commit> Repository::searchLog(const LogScope& scope, const QString& query,
                                    const std::optional<QString>& path, int limit) const {
    const QString text = trimmedSpaces(query).toString();
    if (text.isEmpty()) return log(scope, path, limit, 0);

    // The background tasks capture their own copy of the runner and arguments, so they do not
    // reach back into this object.
    const Git runner = git;
    auto search = [runner](QStringList arguments, Environment environment) {
        return ConcurrentReads::start(
            [runner, arguments = std::move(arguments), environment = std::move(environment)] {
                return Commit::parseLog(runner.runData(arguments, std::nullopt, environment));
            });
    };
    const QStringList fixedText{QStringLiteral("--fixed-strings")};
    auto messages =
        search(searchArguments(scope, limit, fixedText + QStringList{QStringLiteral("--grep=") + text}, path),
               pathEnvironment(path));
    auto authors = search(
        searchArguments(scope, limit, fixedText + QStringList{QStringLiteral("--author=") + text}, path),
        pathEnvironment(path));
    std::optional<QFuture<QList<Commit>>> paths;
    if (!path)
        paths = search(
            searchArguments(scope, limit, fixedText,
                            QStringLiteral(":(icase,glob)**/*") + escapedForGlob(text) + QLatin1Char('*')),
            {});

    ConcurrentReads reads;
    // The order of these takes sets the numbers below, so among commits of equal date message
    // matches precede author matches, and those precede path matches.
    QList<Commit> candidates = reads.take(messages);
    candidates += reads.take(authors);
    if (paths) candidates += reads.take(*paths);
    reads.finish();

    // An entry keeps the number of the first search that found its commit.
    struct Entry {
        qsizetype number;
        Commit commit;
    };
    // The hash maps to a position in entries, not to the candidate number. Messages A, B and
    // authors B, C give candidates 0 to 3; entries then holds A0, B1, C3, and C maps to position
    // 2.
    QList<Entry> entries;
    QHash<QString, qsizetype> entryOfHash;
    for (qsizetype number = 0; number < candidates.size(); ++number) {
        if (entryOfHash.contains(candidates[number].hash)) continue;
        // The hash is stored before the commit is moved out of candidates, and the size before the
        // append is the new entry's position.
        entryOfHash.insert(candidates[number].hash, entries.size());
        entries.append({number, std::move(candidates[number])});
    }

    // A hash finds its commit whatever the scope and the path.
    if (looksLikeHash(text)) {
        QString resolved;
        try {
            // The ^{commit} suffix turns an annotated tag's hash into its commit and makes git
            // fail for a file or tree.
            resolved = GitOutput::trimmingLineBreaks(
                git.run({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                         text + QStringLiteral("^{commit}")}));
        } catch (const Error&) {
            // not a commit
        }
        if (!resolved.isEmpty()) {
            const QList<Commit> named = log(LogScope::ref(resolved), std::nullopt, 1, 0);
            if (!named.isEmpty()) {
                const Entry entry{entries.size(), named.first()};
                // A commit the searches already found is replaced in its place, so it is not
                // listed twice.
                if (const auto found = entryOfHash.constFind(entry.commit.hash); found != entryOfHash.cend())
                    entries[*found] = entry;
                else
                    entries.append(entry);
            }
        }
    }

    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.commit.date != b.commit.date) return a.commit.date > b.commit.date;
        return a.number < b.number;
    });
    QList<Commit> result;
    // Cutting after the sort keeps the newest commits of all searches together, not those of
    // whichever search came first.
    for (qsizetype i = 0; i < entries.size() && i < limit; ++i)
        result.append(std::move(entries[i].commit));
    return result;
}

// -S finds commits that change how often the text occurs in a file. For "foo", adding a second foo
// counts, but turning foo(1) into foo(2) does not.
QList<Commit> Repository::searchCode(const LogScope& scope, const QString& term,
                                     const std::optional<QString>& path, int limit) const {
    const QString text = trimmedSpaces(term).toString();
    if (text.isEmpty()) return log(scope, path, limit, 0);
    QStringList filters{QStringLiteral("-S"), text};
    // git follows renames for exactly one path, so the option depends on having it.
    if (path) filters << QStringLiteral("--follow");
    return Commit::parseLog(
        git.runData(searchArguments(scope, limit, filters, path), std::nullopt, pathEnvironment(path)));
}

// The empty format drops the commit header, leaving only the diff; a merge is compared with its
// first parent.
QList<FileDiff> Repository::commitDiff(const QString& hash) const {
    QStringList arguments{QStringLiteral("show"), QStringLiteral("--format="),
                          QStringLiteral("--diff-merges=first-parent")};
    arguments << diffArguments() << GitArguments::endOfOptions() << hash << QStringLiteral("--");
    // The files git has finished are parsed while it writes the rest: one ends where the next one's
    // header starts, which no content, binary patch or name line can look like.
    static constexpr QByteArrayView nextFile("\ndiff --git ");
    QList<FileDiff> files;
    QByteArray pending;
    git.runStreaming(arguments, [&](QByteArrayView bytes) {
        // A header may be split between two chunks, so the search steps back by its 12 characters:
        // with 100 bytes pending it starts at 88.
        const qsizetype searchFrom = std::max<qsizetype>(0, pending.size() - nextFile.size());
        pending.append(bytes);
        const qsizetype found = QByteArrayView(pending).sliced(searchFrom).lastIndexOf(nextFile);
        if (found < 0 || searchFrom + found == 0) return;
        // The line break stays with the finished part. A header found at 140 gives an end of 141,
        // and pending then begins with "diff --git ", which cannot match again without its line
        // break.
        const qsizetype end = searchFrom + found + 1;
        files += DiffParser::parse(ByteText::decode(QByteArrayView(pending).first(end)));
        pending.remove(0, end);
    });
    // No header follows the last file, so it is still pending when git ends.
    files += DiffParser::parse(ByteText::decode(pending));
    return files;
}

// In a history A, B, C, D, from D with B excluded gives C and D.
QSet<QString> Repository::hashesReachable(const QString& from, const QString& excluded) const {
    const QString output = git.run({QStringLiteral("rev-list"), GitArguments::endOfOptions(), from,
                                    QLatin1Char('^') + excluded, QStringLiteral("--")});
    QSet<QString> hashes;
    for (const QString& line : GitOutput::lines(output))
        hashes.insert(line);
    return hashes;
}

// The branch with the latest commit comes first, and refs/heads/feature/x is listed as feature/x.
// A failure gives an empty list, the same as having no branches.
QStringList Repository::localBranchNames() const {
    try {
        return GitOutput::lines(
            git.run({QStringLiteral("for-each-ref"), QStringLiteral("--sort=-committerdate"),
                     QStringLiteral("--format=%(refname:lstrip=2)"), QStringLiteral("refs/heads")}));
    } catch (...) {
        return {};
    }
}

void Repository::checkoutDetached(const QString& hash) const {
    git.run({QStringLiteral("switch"), QStringLiteral("--detach"), GitArguments::endOfOptions(), hash});
}

// The current branch stays checked out, and git refuses a name that is already taken.
void Repository::createBranchAt(const QString& name, const QString& start) const {
    git.run({QStringLiteral("branch"), GitArguments::endOfOptions(), name, start});
}

} // namespace corvask
