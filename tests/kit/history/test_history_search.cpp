/*
 * Checks how Repository searches a history by message, author, path, hash and changed code, and
 * how it reads diffs, branches and reachable commits. The search tests build a repository through
 * commitAs, which pins author and date so that result order can be predicted, then compare the
 * subjects found with a written list. Searchable supplies the six-commit history that several of
 * them share in shape, though each test makes its own copy. Expected lists are newest first, so
 * the seconds handed to commitAs decide them as much as the subjects do. Where git refuses a
 * request, the tests expect GitError and not an empty result.
 */
#include "kit/git/diff_parser.h"
#include "kit/git/github_remote.h"
#include "kit/git/repository.h"
#include "kit/history/commit.h"
#include "kit/history/log_scope.h"
#include "support/commit_subjects.h"
#include "support/isolation.h"
#include "support/temp_repo.h"

using namespace corvask;
using namespace corvask::testing;

namespace {

struct Author {
    QString name;
    QString email;
};

// The two authors share no word in name or e-mail, so a query such as "zed" or "builders" can
// match only one of them as author. Changing either value means checking the query table and the
// "quill" test again.
const Author ann{QStringLiteral("Ann Archer"), QStringLiteral("ann@example.com")};
const Author zed{QStringLiteral("Zed Quill"), QStringLiteral("zed@builders.org")};

// Stages everything and commits as the author, authored and committed at the given second.
QString commitAs(const TempRepo& repo, const QString& subject, const Author& author, qint64 seconds) {
    repo.git({QStringLiteral("add"), QStringLiteral("-A")});
    // Git's raw date form. The @ marks the number as seconds since the epoch, which matters for
    // values as small as 100.
    const QString date = QStringLiteral("@%1 +0000").arg(seconds);
    // Author and dates go in as environment variables, which git prefers to its configuration. The
    // committer gets a date here but no name. --allow-empty lets a test commit a subject without
    // touching a file, as "older quill" and "lone root" do.
    Git(repo.path())
        .run({QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("--allow-empty"),
              QStringLiteral("-m"), subject},
             std::nullopt,
             {{QStringLiteral("GIT_AUTHOR_NAME"), author.name},
              {QStringLiteral("GIT_AUTHOR_EMAIL"), author.email},
              {QStringLiteral("GIT_AUTHOR_DATE"), date},
              {QStringLiteral("GIT_COMMITTER_DATE"), date}});
    return repo.head();
}

// A history in which every query of the table finds its commits by one way only, unless it says so.
struct Searchable {
    TempRepo repo;
    // Full commit hash by subject. A repeated subject would replace the earlier entry, so the
    // subjects in the constructor must stay distinct.
    QMap<QString, QString> hashOf;

    Searchable() {
        add(QStringLiteral("Initial import"), ann, 100, {QStringLiteral("README")});
        add(QStringLiteral("Fix parser crash"), zed, 200, {QStringLiteral("src/Parser.cpp")});
        add(QStringLiteral("Mention zed in notes"), ann, 300, {QStringLiteral("notes.txt")});
        // These names hold characters that are special in git pathspecs. The next commit holds the
        // names they would match if read as patterns: "[1]*" fits "a1 and more.txt", and "t?" fits
        // "whatX.txt". A search that forgot to quote them would return "Plain names" as well.
        add(QStringLiteral("Odd names"), ann, 400,
            {QStringLiteral("a[1]*.txt"), QStringLiteral("what?.txt"), QStringLiteral("back\\slash.txt")});
        add(QStringLiteral("Plain names"), ann, 500,
            {QStringLiteral("a1 and more.txt"), QStringLiteral("whatX.txt"), QStringLiteral("backslash.txt"),
             QStringLiteral("back/slash.txt")});
        add(QStringLiteral("Star * and question ?"), ann, 600, {QStringLiteral("plain.txt")});
    }

    // Each file's content is its commit's subject, so the content changes with the subject. No
    // file name is used by two commits, which ties a path match to exactly one of them.
    void add(const QString& subject, const Author& author, qint64 seconds, const QStringList& files) {
        for (const QString& name : files)
            repo.write(name, subject.toUtf8() + '\n');
        hashOf.insert(subject, commitAs(repo, subject, author, seconds));
    }
};

} // namespace

class HistorySearchTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void findsByMessageAuthorAndPath_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("message, any case")
            << QStringLiteral("IMPORT") << QStringList{QStringLiteral("Initial import")};
        // One commit matches by message (second 300) and the other by its author (second 200), so
        // the row also shows that the two kinds of match are merged by date.
        QTest::newRow("message and author, newest first")
            << QStringLiteral("zed")
            << QStringList{QStringLiteral("Mention zed in notes"), QStringLiteral("Fix parser crash")};
        QTest::newRow("author e-mail")
            << QStringLiteral("BUILDERS.org") << QStringList{QStringLiteral("Fix parser crash")};
        // "parser" is in both the subject and src/Parser.cpp of the same commit, so two ways of
        // searching find it and the merge has to drop the repeat.
        QTest::newRow("message and path of one commit, once")
            << QStringLiteral("parser") << QStringList{QStringLiteral("Fix parser crash")};
        QTest::newRow("path in a folder, any case")
            << QStringLiteral("SRC/par") << QStringList{QStringLiteral("Fix parser crash")};
        // The space and tab in front and the no-break space behind must all be trimmed. What
        // remains, "notes.t", is in the path notes.txt but not in the subject "Mention zed in
        // notes".
        QTest::newRow("spaces around the query")
            << QStringLiteral(" \t notes.t\u00a0") << QStringList{QStringLiteral("Mention zed in notes")};
        QTest::newRow("brackets and star are literal in paths")
            << QStringLiteral("[1]*") << QStringList{QStringLiteral("Odd names")};
        // If ? made the t optional, every message would match. If it stood for one character,
        // whatX.txt would match. The expected single result rules out both readings.
        QTest::newRow("question mark is literal in paths and messages")
            << QStringLiteral("t?") << QStringList{QStringLiteral("Odd names")};
        // The C++ literal is the three characters k, backslash, s. The "Plain names" commit has
        // backslash.txt, which a dropped backslash would match, and back/slash.txt, which a
        // backslash turned into a folder separator would match.
        QTest::newRow("backslash is literal in paths")
            << QStringLiteral("k\\s") << QStringList{QStringLiteral("Odd names")};
        QTest::newRow("star is fixed text in messages")
            << QStringLiteral("star *") << QStringList{QStringLiteral("Star * and question ?")};
        QTest::newRow("nothing") << QStringLiteral("absent words") << QStringList();
    }

    void findsByMessageAuthorAndPath() {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        // Built anew for each table row. The limit of 300 is far above the six commits, so it
        // never shortens a result here.
        const Searchable history;
        QCOMPARE(subjects(history.repo.repository().searchLog(LogScope::head(), query, std::nullopt, 300)),
                 expected);
    }

    // A query that is empty once trimmed is no filter at all: the search must return the same
    // commits in the same order as log, with scope, path and limit still applied. The code search
    // keeps the same rule.
    void aBlankQueryGivesThePlainLog() {
        const Searchable history;
        const Repository repository = history.repo.repository();
        const QString readme = QStringLiteral("README");
        QCOMPARE(repository.searchLog(LogScope::head(), QStringLiteral(" \t "), std::nullopt, 3),
                 repository.log(LogScope::head(), std::nullopt, 3, 0));
        QCOMPARE(repository.searchLog(LogScope::all(), QString(), readme, 10),
                 repository.log(LogScope::all(), readme, 10, 0));
        QCOMPARE(repository.searchCode(LogScope::head(), QStringLiteral("  "), std::nullopt, 2),
                 repository.log(LogScope::head(), std::nullopt, 2, 0));
    }

    // Four commits share second 500, so the date cannot order them. Message matches come first,
    // then author, then path: "quill again", "quill message", "tidy", "files". Within the message
    // group the later commit leads. "quill again" also matches by author but keeps its message
    // place, and "older quill" comes last because its date is older. A plain log would put "files"
    // second.
    void equalDatesKeepMessageThenAuthorThenPathOrder() {
        TempRepo repo;
        commitAs(repo, QStringLiteral("older quill"), ann, 100);
        repo.write(QStringLiteral("tidy.txt"), "x\n");
        commitAs(repo, QStringLiteral("tidy"), zed, 500);
        repo.write(QStringLiteral("m.txt"), "x\n");
        commitAs(repo, QStringLiteral("quill message"), ann, 500);
        repo.write(QStringLiteral("quill.txt"), "x\n");
        commitAs(repo, QStringLiteral("files"), ann, 500);
        repo.write(QStringLiteral("again.txt"), "x\n");
        commitAs(repo, QStringLiteral("quill again"), zed, 500);
        const Repository repository = repo.repository();
        const QStringList all{QStringLiteral("quill again"), QStringLiteral("quill message"),
                              QStringLiteral("tidy"), QStringLiteral("files"), QStringLiteral("older quill")};
        QCOMPARE(subjects(repository.searchLog(LogScope::head(), QStringLiteral("Quill"), std::nullopt, 300)),
                 all);
        // The limit counts commits after merging and ordering, so two results are the first two of
        // the full list and not two from each kind of search.
        QCOMPARE(subjects(repository.searchLog(LogScope::head(), QStringLiteral("Quill"), std::nullopt, 2)),
                 all.mid(0, 2));
    }

    void aPathRestrictsTheSearchAndSkipsThePathSearch() {
        TempRepo repo;
        repo.write(QStringLiteral("old.txt"), "x\n");
        commitAs(repo, QStringLiteral("add the file"), ann, 100);
        repo.git({QStringLiteral("mv"), QStringLiteral("old.txt"), QStringLiteral("new.txt")});
        commitAs(repo, QStringLiteral("rename the file"), ann, 200);
        repo.write(QStringLiteral("new.txt"), "y\n");
        commitAs(repo, QStringLiteral("edit the file"), ann, 300);
        repo.write(QStringLiteral("other.txt"), "y\n");
        commitAs(repo, QStringLiteral("the new one elsewhere"), ann, 400);
        const Repository repository = repo.repository();
        const QString path = QStringLiteral("new.txt");
        // No rename following: the commit that added old.txt is not found.
        QCOMPARE(subjects(repository.searchLog(LogScope::head(), QStringLiteral("the"), path, 300)),
                 QStringList({QStringLiteral("edit the file"), QStringLiteral("rename the file")}));
        // The only subject with "new" belongs to a commit that touches other.txt alone, so the
        // path excludes it. The commits that touch new.txt would match by file name, but names are
        // not searched once a path is given, so nothing is left.
        QCOMPARE(subjects(repository.searchLog(LogScope::head(), QStringLiteral("new"), path, 300)),
                 QStringList());
        // A pathspec-looking name is only that file.
        QCOMPARE(subjects(repository.searchLog(LogScope::head(), QStringLiteral("the"),
                                               QStringLiteral("*.txt"), 300)),
                 QStringList());
    }

    void aHashFindsItsCommitAnywhere() {
        const Searchable history;
        TempRepo& repo = const_cast<TempRepo&>(history.repo);
        const QString initial = history.hashOf.value(QStringLiteral("Initial import"));
        // The orphan branch has no parent, so from HEAD only "lone root" is reachable. "Initial
        // import" is then outside the scope and does not touch notes.txt either, yet its hash must
        // still find it.
        repo.git({QStringLiteral("switch"), QStringLiteral("--quiet"), QStringLiteral("--orphan"),
                  QStringLiteral("lone")});
        commitAs(repo, QStringLiteral("lone root"), ann, 50);
        const Repository repository = repo.repository();
        const QString notes = QStringLiteral("notes.txt");
        // Covers the shortest accepted prefix of four digits, an upper-case prefix, and the full
        // hash.
        for (const QString& query : {initial.left(4), initial.left(7).toUpper(), initial}) {
            const QList<Commit> found = repository.searchLog(LogScope::head(), query, notes, 300);
            QCOMPARE(found.size(), 1);
            QCOMPARE(found[0].hash, initial);
        }
        // Three digits are too few to count as a hash, and the g in the next query is not a
        // hexadecimal digit. Both fall back to the ordinary search, which finds nothing in this
        // scope and path.
        QVERIFY(repository.searchLog(LogScope::head(), initial.left(3), notes, 300).isEmpty());
        QVERIFY(
            repository.searchLog(LogScope::head(), initial.left(6) + QLatin1Char('g'), notes, 300).isEmpty());
        // Found both by the lookup and by its message, it is listed once.
        QCOMPARE(subjects(repository.searchLog(LogScope::all(), initial.left(8), std::nullopt, 300)),
                 QStringList{QStringLiteral("Initial import")});
    }

    void aFailingSearchThrows() {
        const Searchable history;
        QVERIFY_THROWS_EXCEPTION(
            GitError, history.repo.repository().searchLog(LogScope::ref(QStringLiteral("nowhere")),
                                                          QStringLiteral("zed"), std::nullopt, 300));
        QVERIFY_THROWS_EXCEPTION(
            GitError, history.repo.repository().searchCode(LogScope::ref(QStringLiteral("nowhere")),
                                                           QStringLiteral("zed"), std::nullopt, 300));
    }

    void codeSearchFindsAddingAndRemovingCommits() {
        TempRepo repo;
        repo.write(QStringLiteral("old.txt"), "a Needle here\n");
        commitAs(repo, QStringLiteral("adds"), ann, 100);
        repo.write(QStringLiteral("other.txt"), "needle elsewhere\n");
        commitAs(repo, QStringLiteral("elsewhere"), ann, 200);
        // A pure rename keeps the count of "needle" unchanged, so this commit must not appear in
        // the needle results below.
        repo.git({QStringLiteral("mv"), QStringLiteral("old.txt"), QStringLiteral("new.txt")});
        commitAs(repo, QStringLiteral("renames"), ann, 300);
        repo.write(QStringLiteral("new.txt"), "gone -x\n");
        commitAs(repo, QStringLiteral("removes"), ann, 400);
        const Repository repository = repo.repository();
        QCOMPARE(
            subjects(repository.searchCode(LogScope::head(), QStringLiteral(" NEEDLE "), std::nullopt, 300)),
            QStringList({QStringLiteral("removes"), QStringLiteral("elsewhere"), QStringLiteral("adds")}));
        QCOMPARE(subjects(repository.searchCode(LogScope::head(), QStringLiteral("needle"), std::nullopt, 1)),
                 QStringList{QStringLiteral("removes")});
        // Unlike searchLog, the code search with a path follows renames: "adds" touched the file
        // while it was still old.txt. "elsewhere" drops out because it changed another file.
        QCOMPARE(subjects(repository.searchCode(LogScope::head(), QStringLiteral("needle"),
                                                QStringLiteral("new.txt"), 300)),
                 QStringList({QStringLiteral("removes"), QStringLiteral("adds")}));
        // A query that begins with a dash has to reach git as search text and not as an option.
        QCOMPARE(subjects(repository.searchCode(LogScope::head(), QStringLiteral("-x"), std::nullopt, 300)),
                 QStringList{QStringLiteral("removes")});
    }

    void commitDiffs() {
        TempRepo repo;
        const QString root = repo.commitFile(QStringLiteral("a.txt"), "one\ntwo\nthree\n");
        repo.git({QStringLiteral("switch"), QStringLiteral("--quiet"), QStringLiteral("-c"),
                  QStringLiteral("topic")});
        repo.commitFile(QStringLiteral("t.txt"), "topic\n");
        repo.checkout(QStringLiteral("main"));
        repo.commitFile(QStringLiteral("m.txt"), "main\n");
        repo.git({QStringLiteral("merge"), QStringLiteral("--quiet"), QStringLiteral("--no-ff"),
                  QStringLiteral("-m"), QStringLiteral("merge"), QStringLiteral("topic")});
        const QString merge = repo.head();
        repo.git({QStringLiteral("mv"), QStringLiteral("a.txt"), QStringLiteral("b.txt")});
        const QString rename = repo.commit(QStringLiteral("rename"));
        const Repository repository = repo.repository();

        // A root commit has no parent to compare with, so its whole content counts as added: one
        // file, three lines.
        const QList<FileDiff> rootDiff = repository.commitDiff(root);
        QCOMPARE(rootDiff.size(), 1);
        QCOMPARE(rootDiff[0].status, FileDiff::Status::added);
        QCOMPARE(rootDiff[0].additions(), 3);

        // The merge is compared with its first parent, main. That side already had m.txt, so only
        // t.txt, brought in by topic, is listed.
        const QList<FileDiff> mergeDiff = repository.commitDiff(merge);
        QCOMPARE(mergeDiff.size(), 1);
        QCOMPARE(mergeDiff[0].newPath, QStringLiteral("t.txt"));

        const QList<FileDiff> renameDiff = repository.commitDiff(rename);
        QCOMPARE(renameDiff.size(), 1);
        QCOMPARE(renameDiff[0].status, FileDiff::Status::renamed);
        QCOMPARE(renameDiff[0].oldPath, QStringLiteral("a.txt"));
        QCOMPARE(renameDiff[0].newPath, QStringLiteral("b.txt"));

        // Text that looks like an option must be refused as a revision; git would otherwise take
        // --all as a request for every ref.
        QVERIFY_THROWS_EXCEPTION(GitError, repository.commitDiff(QStringLiteral("--all")));
    }

    // A diff of megabytes arrives in many pieces, cut anywhere, and is read as git's whole text is:
    // file headers, a binary file, lines that look like headers, and a name git quotes.
    void aLargeCommitDiffReadsAsItsWholeText() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("seed.txt"), "seed\n");
        for (int file = 0; file < 300; ++file) {
            QByteArray text;
            // Every fiftieth line, eight in each file, carries the text of a diff header. In the
            // patch it follows a plus sign, so a parser that looks for headers anywhere in a line
            // would split the file there. The numbers differ across all files, so misplaced lines
            // show up in the comparison.
            for (int line = 0; line < 400; ++line)
                text += (line % 50 == 0 ? "diff --git a/x b/x " : "line ") +
                        QByteArray::number(file * 1000 + line) + "\n";
            repo.write(QStringLiteral("dir/f%1.txt").arg(file), text);
        }
        // The length is given because the data starts with a NUL byte, where a plain C string
        // would end.
        repo.write(QStringLiteral("bin.dat"), QByteArray("\0\1\2binary\n", 11));
        repo.write(QStringLiteral("caf\u00e9 \u65e5\u672c.txt"), "name\n");
        repo.git({QStringLiteral("add"), QStringLiteral("-A")});
        const QString hash = repo.commit(QStringLiteral("large"));
        const Repository repository = repo.repository();
        const QList<FileDiff> streamed = repository.commitDiff(hash);
        // 300 text files, the binary file and the file with the non-ASCII name. seed.txt belongs
        // to the parent commit and is not in the diff.
        QCOMPARE(streamed.size(), 302);
        // The reference: the same diff fetched in one piece and parsed whole. --format= leaves out
        // the commit header so that only the patch remains, and the closing -- makes git read the
        // hash as a revision and not as a path.
        const QStringList show = QStringList{QStringLiteral("show"), QStringLiteral("--format="),
                                             QStringLiteral("--diff-merges=first-parent")} +
                                 Repository::diffOptions() + QStringList{hash, QStringLiteral("--")};
        QVERIFY(streamed == DiffParser::parse(repository.git.run(show)));
    }

    void reachableHashes() {
        TempRepo repo;
        const QString base = repo.commit(QStringLiteral("base"));
        repo.commit(QStringLiteral("main only"));
        repo.git({QStringLiteral("switch"), QStringLiteral("--quiet"), QStringLiteral("-c"),
                  QStringLiteral("topic"), base});
        const QString first = repo.commit(QStringLiteral("first"));
        const QString second = repo.commit(QStringLiteral("second"));
        const Repository repository = repo.repository();
        // The result is what the first revision reaches and the second does not, so base, which
        // both reach, is left out. Swapping the arguments would give "main only" instead.
        QCOMPARE(repository.hashesReachable(QStringLiteral("HEAD"), QStringLiteral("main")),
                 QSet<QString>({first, second}));
        // base is an ancestor of HEAD, so nothing remains. An empty set is a valid answer, whereas
        // an unknown name raises GitError.
        QVERIFY(repository.hashesReachable(base, QStringLiteral("HEAD")).isEmpty());
        QVERIFY_THROWS_EXCEPTION(
            GitError, repository.hashesReachable(QStringLiteral("HEAD"), QStringLiteral("nowhere")));
    }

    void branchesNewestFirstAndMadeWithoutSwitching() {
        TempRepo repo;
        const QString base = repo.commit(QStringLiteral("base"));
        const Repository repository = repo.repository();
        repository.createBranchAt(QStringLiteral("older"), base);
        repo.commit(QStringLiteral("newer"));
        repository.createBranchAt(QStringLiteral("feature/x"), QStringLiteral("HEAD"));
        QCOMPARE(repository.currentBranch(), QStringLiteral("main"));
        QCOMPARE(repo.git({QStringLiteral("rev-parse"), QStringLiteral("older")}).trimmed(), base);
        // With a tag of the same name, git's shortened ref name becomes "heads/older". The list
        // must still give the bare branch name.
        repo.git({QStringLiteral("tag"), QStringLiteral("older"), base}); // not "heads/older" beside it
        const QStringList names = repository.localBranchNames();
        // main, feature/x and older. The first two point at the same commit, so their order is
        // left unchecked and only the oldest is pinned, at the end.
        QCOMPARE(names.size(), 3);
        QCOMPARE(names.last(), QStringLiteral("older"));
        // A name like an option must fail and not act as git's force flag. A name already taken
        // fails too, so an existing branch is not moved to HEAD.
        QVERIFY_THROWS_EXCEPTION(GitError, repository.createBranchAt(QStringLiteral("-f"), base));
        QVERIFY_THROWS_EXCEPTION(GitError,
                                 repository.createBranchAt(QStringLiteral("older"), QStringLiteral("HEAD")));
        QCOMPARE(repo.git({QStringLiteral("rev-parse"), QStringLiteral("older")}).trimmed(), base);

        const TempRepo notARepository(TempRepo::Options{false, false, {}});
        // Here the list is simply empty; a GitError would fail the test.
        QVERIFY(notARepository.repository().localBranchNames().isEmpty());
    }

    void detachedCheckout() {
        TempRepo repo;
        const QString base = repo.commit(QStringLiteral("base"));
        repo.commit(QStringLiteral("next"));
        const Repository repository = repo.repository();
        repository.checkoutDetached(base);
        QCOMPARE(repo.head(), base);
        // currentBranch has no value while HEAD is detached, so callers must handle that case
        // apart from a branch name.
        QCOMPARE(repository.currentBranch(), std::nullopt);
        QVERIFY_THROWS_EXCEPTION(GitError, repository.checkoutDetached(QStringLiteral("nowhere")));
    }

    // Works on text alone and needs no repository. The SSH form of a remote becomes a web address
    // without the .git ending. Another host, or a space in the owner's name, gives no address at
    // all.
    void githubCommitPages() {
        const QString hash = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
        QCOMPARE(GitHubRemote::commitURL(QStringLiteral("git@github.com:octo/kit.git"), hash),
                 QUrl(QStringLiteral("https://github.com/octo/kit/commit/") + hash));
        QCOMPARE(GitHubRemote::commitURL(QStringLiteral("https://gitlab.com/octo/kit.git"), hash),
                 std::nullopt);
        QCOMPARE(GitHubRemote::commitURL(QStringLiteral("https://github.com/oc to/kit"), hash), std::nullopt);
    }
};

// The moc output is included after this line because the Q_OBJECT class is defined in a source
// file and not in a header.
CORVASK_TEST_MAIN(HistorySearchTest)
#include "test_history_search.moc"
