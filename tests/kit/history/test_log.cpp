/*
 * Checks how the output of git log becomes a list of commits, first from hand-built bytes and then
 * from real repositories. A record is eight fields, each ended by a NUL, followed by a line feed.
 * Commit::parseLog reads a whole output at once, LogStream takes it in pieces, and both must give
 * the same commits. Decorations and co-author trailers are tested on their own, and the last tests
 * run Repository::log with its scopes, paging, paths and failures.
 */
#include "kit/git/repository.h"
#include "kit/history/commit.h"
#include "kit/history/log_scope.h"
#include "kit/history/log_stream.h"
#include "support/isolation.h"
#include "support/temp_repo.h"

using namespace corvask;
using corvask::testing::TempRepo;

namespace {

// Forty hex digits, the length of a SHA-1 hash; the letters a to c are valid digits and easy to
// tell apart in a failure.
const QByteArray hashA(40, 'a');
const QByteArray hashB(40, 'b');
const QByteArray hashC(40, 'c');

// The last field gets its NUL as well, so `chopped(2)` in the tests below removes exactly that NUL
// and the line feed.
QByteArray record(const QList<QByteArray>& fields) {
    QByteArray text;
    // The NUL has to be added as a character; the string literal "\0" would append nothing.
    for (const QByteArray& field : fields)
        text += field + '\0';
    return text + '\n';
}

// The arguments are not in the order of the fields: time and decorations come last here, so that
// most callers can leave them out, but stand before the subject in the record.
QByteArray record(const QByteArray& hash, const QByteArray& parents, const QByteArray& subject = "Subject",
                  const QByteArray& body = "", const QByteArray& decorations = "",
                  const QByteArray& time = "1700000000") {
    return record({hash, parents, "Ann", "ann@example.com", time, decorations, subject, body});
}

// Reduces commits to their hashes, which is enough to check which ones were read and in what
// order.
QStringList hashes(const QList<Commit>& commits) {
    QStringList result;
    for (const Commit& commit : commits)
        result << commit.hash;
    return result;
}

CommitRef ref(CommitRef::Kind kind, const char* name) {
    return {kind, QString::fromUtf8(name)};
}

} // namespace

// A slot whose name ends in `_data` fills a table; Qt Test then runs the slot without that ending
// once per row, and QFETCH reads the columns of the row.
class LogTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void readsEveryField() {
        const QList<Commit> commits =
            Commit::parseLog(record({hashA, hashB + " " + hashC, "Ann \xc3\xa9", "ann@example.com",
                                     "1700000123", "HEAD -> refs/heads/main, tag: refs/tags/v1",
                                     "  Merge things  ", "\n\n  Para one\n\nPara two\n\n"}) +
                             record(hashB, "", "Root"));
        QCOMPARE(commits.size(), 2);
        const Commit& merge = commits[0];
        QCOMPARE(merge.hash, QString::fromLatin1(hashA));
        QCOMPARE(merge.parents, QStringList({QString::fromLatin1(hashB), QString::fromLatin1(hashC)}));
        QCOMPARE(merge.author, QString::fromUtf8("Ann \u00e9"));
        QCOMPARE(merge.authorEmail, QStringLiteral("ann@example.com"));
        QCOMPARE(merge.date, QDateTime::fromSecsSinceEpoch(1700000123, Qt::UTC));
        // The subject keeps its outer blanks, whereas the body loses the blanks and line breaks
        // around it and keeps the blank line between its paragraphs.
        QCOMPARE(merge.subject, QStringLiteral("  Merge things  "));
        QCOMPARE(merge.body, QStringLiteral("Para one\n\nPara two"));
        // `HEAD -> ` marks the branch that is checked out, so that piece becomes one ref of kind
        // head and not two refs; the names lose their `refs/heads/` and `refs/tags/` prefixes.
        QCOMPARE(merge.refs,
                 QList<CommitRef>({ref(CommitRef::Kind::head, "main"), ref(CommitRef::Kind::tag, "v1")}));
        QCOMPARE(merge.shortHash(), QStringLiteral("aaaaaaa"));
        QCOMPARE(merge.summary(), (CommitSummary{QStringLiteral("aaaaaaa"), merge.subject, merge.date}));
        QVERIFY(merge.isMerge());
        // An empty parents field has to give an empty list, not a list with one empty hash.
        QVERIFY(commits[1].parents.isEmpty());
        QVERIFY(!commits[1].isMerge());
        // A commit without a hash gives an empty short hash instead of reading past the end of the
        // text.
        QCOMPARE(Commit{}.shortHash(), QString());
    }

    void leavesOutUnreadableRecords_data() {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QStringList>("expected");
        const QString a = QString::fromLatin1(hashA), b = QString::fromLatin1(hashB);
        QTest::newRow("empty output") << QByteArray() << QStringList();
        // The size is passed because the text starts with a NUL and would otherwise be taken as
        // empty.
        QTest::newRow("only field ends and line feeds") << QByteArray("\0\n\0\n\n", 5) << QStringList();
        QTest::newRow("other separators in the messages are text")
            << record(hashA, "", "one\x1fsplit\x1e", "body\x1e\x1f") + record(hashB, "") << QStringList{a, b};
        // One unreadable record is left out by itself; the one after it is still read.
        QTest::newRow("time is not a number")
            << record(hashA, "", "s", "", "", "soon") + record(hashB, "") << QStringList{b};
        QTest::newRow("empty time") << record(hashA, "", "s", "", "", "") << QStringList();
        QTest::newRow("infinite time") << record(hashA, "", "s", "", "", "inf") << QStringList();
        // Fractions of a second are accepted, while "inf" is refused although number parsers
        // commonly take it.
        QTest::newRow("fractional time") << record(hashA, "", "s", "", "", "12.5") << QStringList{a};
        // One field short of the eight, so nothing is read even though the hash and the time are
        // fine.
        QTest::newRow("seven fields") << record({hashA, "", "Ann", "a@x", "1", "", "s"}) << QStringList();
        // git ends every field; output cut short ends with a record that is not read.
        QTest::newRow("last record cut short")
            << record(hashA, "") + record(hashB, "").chopped(2) << QStringList{a};
    }

    void leavesOutUnreadableRecords() {
        QFETCH(QByteArray, output);
        QFETCH(QStringList, expected);
        QCOMPARE(hashes(Commit::parseLog(output)), expected);
    }

    void wholeBodyAndRepairedText() {
        // A byte that is not valid UTF-8 becomes U+FFFD and the commit stays, so one bad character
        // in an old message does not hide it.
        const QList<Commit> commits =
            Commit::parseLog(record(hashA, "", "bad \xff byte", "before\x1e after") + record(hashB, ""));
        QCOMPARE(commits[0].body, QStringLiteral("before\x1e after"));
        QCOMPARE(commits[0].subject, QString::fromUtf8("bad \uFFFD byte"));
        // 12.5 seconds are kept to the millisecond: 12.5 × 1000 = 12500.
        QCOMPARE(Commit::parseLog(record(hashA, "", "s", "", "", "12.5"))[0].date.toMSecsSinceEpoch(), 12500);
        // fromRecord takes a single record without its end, that is, without the NUL of the last
        // field and the line feed.
        QVERIFY(Commit::fromRecord(record(hashA, "").chopped(2)).has_value());
        // Only line feeds before a record are dropped.
        QCOMPARE(Commit::fromRecord("\n\n\r" + record(hashA, "").chopped(2))->hash,
                 u'\r' + QString::fromLatin1(hashA));
    }

    void streamingReadsAsTheWholeOutput() {
        // The leading line feed, the empty fields and the two-byte characters are there for the
        // cuts below: with pieces of one byte, records, fields and characters are all split.
        const QByteArray output = "\n" + record(hashA, hashB, "first") + record(hashB, "", "odd\x1f") +
                                  record(hashB, hashC, "\xc3\xa9t\xc3\xa9", "body\x1e kept") +
                                  record(hashC, "");
        const QList<Commit> whole = Commit::parseLog(output);
        QCOMPARE(whole.size(), 4);
        // The output is about 420 bytes long, so a piece of 1000 feeds it in one go, while the
        // smaller ones cut it inside records.
        for (const qsizetype piece : {1, 2, 7, 64, 1000}) {
            LogStream stream;
            for (qsizetype at = 0; at < output.size(); at += piece)
                stream.feed(QByteArrayView(output).sliced(at, std::min(piece, output.size() - at)));
            QVERIFY2(stream.finish() == whole, QByteArray::number(piece));
        }
        // A parent's text is shared with the record of that parent.
        QVERIFY(whole[0].parents[0].constData() == whole[1].hash.constData());
    }

    // Output large enough to be read on several threads reads as it does in one piece after another.
    void largeOutputReadsEveryRecordOnce() {
        QByteArray output;
        const int count = 40000;
        // Padding the counter to 40 digits gives each record its own hash. The body grows by `i %
        // 97` bytes, so records differ in length and their ends do not fall at regular offsets.
        for (int i = 0; i < count; ++i)
            output +=
                record(QByteArray::number(i).rightJustified(40, '0'), hashA,
                       "Subject " + QByteArray::number(i), QByteArray(i % 97, '\x1e') + "body line\n\nmore");
        // `4 << 20` is 4,194,304 bytes. This guards the test itself: with less data the reading on
        // several threads might no longer be exercised.
        QVERIFY(output.size() > 4 << 20);
        const QList<Commit> whole = Commit::parseLog(output);
        QCOMPARE(whole.size(), count);
        LogStream stream;
        for (qsizetype at = 0; at < output.size(); at += 65536)
            stream.feed(QByteArrayView(output).sliced(at, std::min<qsizetype>(65536, output.size() - at)));
        QVERIFY(stream.finish() == whole);
        // The last record has index 39999; reading its subject shows that the tail was kept and in
        // its place.
        QCOMPARE(whole.last().subject, QStringLiteral("Subject %1").arg(count - 1));
    }

    void decorations_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<CommitRef>>("expected");
        using K = CommitRef::Kind;
        QTest::newRow("empty") << QString() << QList<CommitRef>();
        // `origin/HEAD` is left out: it only points to another remote branch and would show up as
        // a second label.
        QTest::newRow("head, remotes and a tag")
            << QStringLiteral("HEAD -> refs/heads/main, refs/remotes/origin/main, refs/remotes/origin/HEAD, "
                              "tag: refs/tags/release")
            << QList<CommitRef>{ref(K::head, "main"), ref(K::remote, "origin/main"), ref(K::tag, "release")};
        // `HEAD` without an arrow means that no branch is checked out, even when one points at the
        // same commit.
        QTest::newRow("detached at a branch tip")
            << QStringLiteral("HEAD, refs/heads/topic")
            << QList<CommitRef>{ref(K::detachedHead, "HEAD"), ref(K::branch, "topic")};
        // Notes and bisect refs are neither branches, remotes nor tags and give nothing. The last
        // piece has no `tag: ` in front and gives nothing either.
        QTest::newRow("other namespaces and empty pieces")
            << QStringLiteral(", refs/notes/commits, , refs/bisect/bad , refs/heads/a/b, \trefs/tags/bare")
            << QList<CommitRef>{ref(K::branch, "a/b")};
        // Blanks beyond ASCII, here U+00A0 and U+2003, are trimmed like ordinary ones, and the
        // slash in `feature/x` stays in the name.
        QTest::newRow("spaces trimmed, names kept whole")
            << QString::fromUtf8("\u00a0tag: refs/tags/v1 ,  HEAD -> refs/heads/feature/x\u2003")
            << QList<CommitRef>{ref(K::tag, "v1"), ref(K::head, "feature/x")};
        // With its line feed the piece is not equal to `HEAD`, so it matches no kind of ref.
        QTest::newRow("a line break is not trimmed") << QStringLiteral("HEAD\n") << QList<CommitRef>();
        // Ref names may hold commas; git separates decorations with a comma and a space.
        QTest::newRow("commas inside names")
            << QStringLiteral("HEAD -> refs/heads/fix,typo, refs/remotes/origin/a,b, tag: refs/tags/v1,2")
            << QList<CommitRef>{ref(K::head, "fix,typo"), ref(K::remote, "origin/a,b"), ref(K::tag, "v1,2")};
    }

    void decorations() {
        QFETCH(QString, text);
        QFETCH(QList<CommitRef>, expected);
        QCOMPARE(CommitRef::parseDecorations(text), expected);
    }

    void coAuthoringAgent_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << QString() << QString();
        // The key is matched without regard to letter case.
        QTest::newRow("claude, any letter case")
            << QStringLiteral("Fix.\n\nCo-Authored-By: Claude <noreply@anthropic.com>")
            << QStringLiteral("claude");
        QTest::newRow("codex without spaces")
            << QStringLiteral("co-authored-by:codex") << QStringLiteral("codex");
        // A trailer that names a person does not end the search, and `claude-code` counts as
        // claude.
        QTest::newRow("a person first")
            << QStringLiteral("Co-authored-by: Ann <a@x>\nCo-authored-by: claude-code <c@x>")
            << QStringLiteral("claude");
        QTest::newRow("another trailer") << QStringLiteral("Reviewed-by: Claude <c@x>") << QString();
        QTest::newRow("padded key and name")
            << QStringLiteral("\t Co-authored-by \t:  CODEX bot") << QStringLiteral("codex");
        // Only the name in front of the address is looked at; here it is empty, and the match
        // inside the address does not count.
        QTest::newRow("name after the address") << QStringLiteral("Co-authored-by: <claude@x>") << QString();
    }

    void coAuthoringAgent() {
        QFETCH(QString, body);
        QFETCH(QString, expected);
        Commit commit;
        commit.body = body;
        const std::optional<CommitAgent> agent = commit.agent();
        // No agent is written as an empty string in the table, which lets a row state either
        // result in one text column.
        QCOMPARE(agent ? CommitAgents::rawValue(*agent) : QString(), expected);
        if (agent) QCOMPARE(CommitAgents::fromRawValue(expected), agent);
    }

    // Builds a merge of two short branches and surrounds it with refs of many kinds, to see which
    // of them git's own decorations turn into labels.
    void readsRealHistoryWithDecorations() {
        TempRepo repo;
        const QString root = repo.commitFile(QStringLiteral("a.txt"), "1\n", QStringLiteral("Root"));
        // The branch is made while HEAD is at the root, so "Side" and "Second" become siblings and
        // the merge has two real parents.
        repo.branch(QStringLiteral("side"));
        repo.commitFile(QStringLiteral("a.txt"), "2\n",
                        QStringLiteral("Second\n\nFirst paragraph.\n\n\nCo-authored-by: Claude <c@x>\n"));
        repo.checkout(QStringLiteral("side"));
        const QString side = repo.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("Side"));
        repo.checkout(QStringLiteral("main"));
        repo.git({QStringLiteral("merge"), QStringLiteral("--no-ff"), QStringLiteral("-q"),
                  QStringLiteral("-m"), QStringLiteral("Merge side"), QStringLiteral("side")});
        const QString merge = repo.head();
        auto remote = repo.addBareRemote();
        repo.git(
            {QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("origin"), QStringLiteral("main")});
        repo.git({QStringLiteral("fetch"), QStringLiteral("-q"), QStringLiteral("origin")});
        // This creates `refs/remotes/origin/HEAD`, which must not appear among the refs of the
        // merge commit.
        repo.git({QStringLiteral("remote"), QStringLiteral("set-head"), QStringLiteral("origin"),
                  QStringLiteral("main")});
        repo.git({QStringLiteral("tag"), QStringLiteral("v1"), root});
        repo.git({QStringLiteral("tag"), QStringLiteral("-a"), QStringLiteral("-m"),
                  QStringLiteral("annotated"), QStringLiteral("v2"), merge});
        // A ref outside the branches, remotes and tags; it points at the merge commit but must not
        // become a label there.
        repo.git({QStringLiteral("update-ref"), QStringLiteral("refs/corvask/rounds/1/1"), merge});
        // Stash needs a change to store; without this line there would be no stash ref.
        repo.write(QStringLiteral("a.txt"), "dirty\n");
        repo.git({QStringLiteral("stash"), QStringLiteral("-q")});
        repo.git({QStringLiteral("notes"), QStringLiteral("add"), QStringLiteral("-m"), QStringLiteral("n"),
                  merge});

        const QList<Commit> commits = repo.repository().log(LogScope::head(), std::nullopt, 100, 0);
        QCOMPARE(commits.size(), 4);
        using K = CommitRef::Kind;
        QCOMPARE(commits[0].hash, merge);
        // An annotated tag is an object of its own, yet `v2` has to show on the commit it points
        // to.
        QCOMPARE(commits[0].refs,
                 QList<CommitRef>({ref(K::head, "main"), ref(K::tag, "v2"), ref(K::remote, "origin/main")}));
        QVERIFY(commits[0].isMerge());
        // The second parent is the tip of the branch that was merged in.
        QCOMPARE(commits[0].parents[1], side);
        QCOMPARE(commits[1].refs, QList<CommitRef>({ref(K::branch, "side")}));
        QCOMPARE(commits[2].subject, QStringLiteral("Second"));
        // The message was given with two blank lines between the paragraphs; git's cleanup on
        // commit leaves one.
        QCOMPARE(commits[2].body, QStringLiteral("First paragraph.\n\nCo-authored-by: Claude <c@x>"));
        QCOMPARE(commits[2].agent(), CommitAgent::claude);
        QCOMPARE(commits[2].author, QStringLiteral("Test User"));
        QCOMPARE(commits[3].hash, root);
        QVERIFY(commits[3].parents.isEmpty());
        QCOMPARE(commits[3].refs, QList<CommitRef>({ref(K::tag, "v1")}));

        // Checking out a hash detaches HEAD although `side` points at the same commit, so both
        // labels are expected.
        repo.checkout(side);
        const QList<Commit> detached = repo.repository().log(LogScope::head(), std::nullopt, 1, 0);
        QCOMPARE(detached[0].refs, QList<CommitRef>({ref(K::detachedHead, "HEAD"), ref(K::branch, "side")}));
    }

    // Control characters in a message are text: they neither hide the commit nor make up another one.
    void separatorsInMessagesAreText() {
        TempRepo repo;
        const QString first = repo.commitFile(QStringLiteral("a"), "1", QStringLiteral("First"));
        const QString second =
            repo.commitFile(QStringLiteral("a"), "2", QStringLiteral("Odd \u001f subject"));
        // The text imitates a whole record of eight fields, from a real commit's hash to an empty
        // body, with 0x1f between them in place of NUL. A reader that split there would list a
        // fourth commit.
        const QString body =
            QStringLiteral("body\u001e\n") + first +
            QStringLiteral("\u001f\u001fMallory\u001fm@x\u001f1700000000\u001f\u001fPhantom\u001f");
        const QString third = repo.commitFile(QStringLiteral("a"), "3", QStringLiteral("Third\n\n") + body);
        const QList<Commit> commits = repo.repository().log(LogScope::head(), std::nullopt, 10, 0);
        QCOMPARE(hashes(commits), QStringList({third, second, first}));
        QCOMPARE(commits[0].body, body);
        QCOMPARE(commits[1].subject, QStringLiteral("Odd \u001f subject"));
        QCOMPARE(commits[2].subject, QStringLiteral("First"));
    }

    // git takes any number of seconds as a date; a commit dated far past any calendar is still listed.
    void aDateFarAheadKeepsItsCommit() {
        TempRepo repo;
        const QString first = repo.commitFile(QStringLiteral("a"), "1", QStringLiteral("First"));
        // rev-parse ends its output with a line feed, which would break the header line of the
        // object built below.
        const QString tree = repo.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD^{tree}")}).trimmed();
        // The commit object is written out by hand so that the author date gets in exactly as
        // given; the committer date stays an ordinary one.
        const QString object = QStringLiteral("tree %1\nparent %2\nauthor Ann <a@x> 99999999999999999 +0000\n"
                                              "committer Ann <a@x> 1700000000 +0000\n\nFar ahead\n")
                                   .arg(tree, first);
        const QString far =
            repo.git({QStringLiteral("hash-object"), QStringLiteral("-t"), QStringLiteral("commit"),
                      QStringLiteral("-w"), QStringLiteral("--stdin")},
                     object)
                .trimmed();
        // HEAD has to be moved by hand, since hash-object only stores the object.
        repo.git({QStringLiteral("update-ref"), QStringLiteral("HEAD"), far});
        const QList<Commit> commits = repo.repository().log(LogScope::head(), std::nullopt, 10, 0);
        QCOMPARE(hashes(commits), QStringList({far, first}));
        // Only a date beyond 1e12 seconds, some 31,700 years after 1970, is asked for; the exact
        // value may be limited by what a date can hold.
        QVERIFY(commits[0].date > QDateTime::fromSecsSinceEpoch(1e12, Qt::UTC));
    }

    void scopesPagesAndPaths() {
        TempRepo repo;
        QStringList main;
        // Prepending puts the newest commit at index 0, the order in which the log lists them.
        for (int i = 0; i < 5; ++i)
            main.prepend(repo.commitFile(QStringLiteral("a.txt"), QByteArray::number(i)));
        repo.branch(QStringLiteral("topic"));
        repo.checkout(QStringLiteral("topic"));
        // The rename is committed without a change to the content, so git can recognise it when it
        // follows the file. The brackets in the new name would be a character class if it were
        // read as a pattern.
        const QString renamed = [&] {
            repo.git({QStringLiteral("mv"), QStringLiteral("a.txt"), QStringLiteral("b[1].txt")});
            return repo.commit(QStringLiteral("rename"));
        }();
        const QString star = repo.commitFile(QStringLiteral("*"), "star");
        repo.checkout(QStringLiteral("main"));
        // A tag whose name reads like an option, as a fetch can bring one.
        repo.git({QStringLiteral("update-ref"), QStringLiteral("refs/tags/--output=x"), main[3]});
        const Repository repository = repo.repository();

        // Two commits after skipping one: `main[1]` and `main[2]`.
        QCOMPARE(hashes(repository.log(LogScope::head(), std::nullopt, 2, 1)), main.mid(1, 2));
        // Skipping as many commits as there are gives an empty page and not an error, so a caller
        // can page until nothing comes back.
        QCOMPARE(hashes(repository.log(LogScope::head(), std::nullopt, 10, 5)), QStringList());
        // `main` is checked out, but the scope of everything also reaches the two newer commits on
        // `topic`.
        QCOMPARE(hashes(repository.log(LogScope::all(), std::nullopt, 3, 0)),
                 QStringList({star, renamed, main[0]}));
        QCOMPARE(hashes(repository.log(LogScope::ref(QStringLiteral("topic")), std::nullopt, 1, 0)),
                 QStringList{star});
        // A range is accepted where a ref is expected and gives the commits that `topic` has
        // beyond `main`.
        QCOMPARE(hashes(repository.log(LogScope::ref(QStringLiteral("main..topic")), std::nullopt, 10, 0)),
                 QStringList({star, renamed}));
        QCOMPARE(hashes(repository.log(LogScope::ref(QStringLiteral("--output=x")), std::nullopt, 10, 0)),
                 main.mid(3));
        // Had git taken the tag's name as an option, it would have written the log to a file
        // called `x`.
        QVERIFY(!repo.exists(QStringLiteral("x")));
        // The file is followed across its rename; the name is not a pattern.
        QCOMPARE(
            hashes(repository.log(LogScope::ref(QStringLiteral("topic")), QStringLiteral("b[1].txt"), 3, 0)),
            QStringList({renamed, main[0], main[1]}));
        // Read as a pattern, `*` would match every file and list the whole branch; as a name it
        // finds the one commit that added it.
        QCOMPARE(hashes(repository.log(LogScope::ref(QStringLiteral("topic")), QStringLiteral("*"), 10, 0)),
                 QStringList{star});
        QVERIFY(LogScope::ref(QStringLiteral("a")) == LogScope::ref(QStringLiteral("a")));
        QVERIFY(!(LogScope::ref(QStringLiteral("a")) == LogScope::ref(QStringLiteral("b"))));
        QVERIFY(!(LogScope::head() == LogScope::all()));
    }

    void failuresCarryTheCommandLine() {
        TempRepo repo;
        try {
            repo.repository().log(LogScope::head(), std::nullopt, 5, 0);
            // QFAIL records the failure and returns, so it is reached only when the call above did
            // not throw.
            QFAIL("a repository without commits has no log");
        } catch (const GitError&) {
        }
        repo.commitFile(QStringLiteral("a"), "1");
        try {
            // A ref and a path are both given, so the error carries the complete command line,
            // including its paging and file options.
            repo.repository().log(LogScope::ref(QStringLiteral("nowhere")), QStringLiteral("a"), 300, 600);
            QFAIL("an unknown revision fails");
        } catch (const GitError& error) {
            QStringList expected = Commit::logArguments();
            expected.removeOne(QStringLiteral("--date-order")); // a file's log keeps git's own order
            // The order is part of the check: `--end-of-options` keeps a ref from being read as an
            // option, and `--` separates the ref from the path.
            expected << QStringLiteral("-n") << QStringLiteral("300") << QStringLiteral("--skip=600")
                     << QStringLiteral("--follow") << QStringLiteral("--end-of-options")
                     << QStringLiteral("nowhere") << QStringLiteral("--") << QStringLiteral("a");
            QCOMPARE(error.arguments, expected);
        }
    }
};

CORVASK_TEST_MAIN(LogTest)
#include "test_log.moc"
