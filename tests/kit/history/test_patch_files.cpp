/*
 * Exports commits as patch text and applies patches to throwaway git repositories, checking what
 * is left behind after success and after failure. A typical test builds history in one repository,
 * turns it into a patch with formatPatch or git diff, saves the bytes with writeFile and passes
 * the resulting path to applyPatch. Mailboxes are expected to become commits, while plain diffs
 * are expected to change the index and leave HEAD where it was. The failure tests compare message
 * wording as well as repository state, because the message has to tell the user truthfully whether
 * something was modified.
 */
#include "kit/git/repository.h"
#include "kit/history/commit_span.h"
#include "kit/history/patch_application.h"
#include "support/isolation.h"
#include "support/temp_repo.h"

#include <QTemporaryDir>

using namespace corvask;
using corvask::testing::TempRepo;

namespace {

// Returns the path so that the call can stand directly where a patch file is needed. The local
// QFile closes, and so flushes, on return, before git reads the file. WriteOnly truncates, which
// lets a loop reuse one name without old bytes remaining, and no text mode is set, so line endings
// and non-UTF-8 bytes reach the disk unchanged.
QString writeFile(const QTemporaryDir& folder, const QString& name, const QByteArray& content) {
    const QString path = folder.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
    return path;
}

} // namespace

// The patch folder belongs to the test object and is shared by its tests, so each test uses file
// names of its own. It is deleted together with the object.
class PatchFilesTest : public QObject {
    Q_OBJECT

    QTemporaryDir files;

  private Q_SLOTS:
    void exportsOneCommitOrARange() {
        TempRepo repo;
        const QString base = repo.commitFile(QStringLiteral("f"), "base\n", QStringLiteral("base"));
        const QString one = repo.commitFile(QStringLiteral("f"), "one\n", QStringLiteral("one"));
        const QString two = repo.commitFile(QStringLiteral("f"), "two\n", QStringLiteral("two"));
        const Repository repository = repo.repository();
        const QString single = QString::fromUtf8(repository.formatPatch(CommitSpan::fromCommit(one, false)));
        // The leading newline ties the match to the start of a header line, so the word inside a
        // commit message or a diff line is not counted.
        QCOMPARE(single.count(QStringLiteral("\nSubject: ")), 1);
        QVERIFY(single.startsWith(QStringLiteral("From ") + one));
        // The start of a span is left out: from base to two there are the patches for "one" and
        // "two", hence two subjects and not three.
        const QString range = QString::fromUtf8(repository.formatPatch(CommitSpan::fromStart(base, two)));
        QCOMPARE(range.count(QStringLiteral("\nSubject: ")), 2);
        // A single revision that is itself a range is not cut to one commit.
        const QString listed = QString::fromUtf8(
            repository.formatPatch({base, two, {base + QStringLiteral("..") + two}, false}));
        QCOMPARE(listed, range);
        // An unknown revision has to throw; an empty patch would look like a valid export of
        // nothing.
        QVERIFY_THROWS_EXCEPTION(
            GitError, repository.formatPatch(CommitSpan::fromCommit(QStringLiteral("nowhere"), false)));

        // Bytes that are not UTF-8 stay as git wrote them.
        const QString latin = repo.commitFile(QStringLiteral("latin"), "caf\xe9\n", QStringLiteral("latin"));
        // The byte e9 followed by a newline is not valid UTF-8. The check therefore searches the
        // raw byte array, since decoding it with fromUtf8, as done above, would turn the byte into
        // a replacement character.
        QVERIFY(repository.formatPatch(CommitSpan::fromCommit(latin, false)).contains("+caf\xe9\n"));
    }

    void appliesAMailboxAsCommits() {
        TempRepo source;
        const QString base = source.commitFile(QStringLiteral("f"), "base\n", QStringLiteral("base"));
        // Every commit rewrites the same line, so the patches apply only in order: base to 1, 1 to
        // 2, 2 to 3.
        for (int i = 1; i <= 3; ++i)
            source.commitFile(QStringLiteral("f"), QByteArray::number(i) + "\n",
                              QStringLiteral("change %1").arg(i));
        // The base commit is not exported, because the target creates its own file with the same
        // content.
        const QString mailbox =
            writeFile(files, QStringLiteral("three.patch"),
                      source.repository().formatPatch(CommitSpan::fromStart(base, source.head())));

        TempRepo target;
        target.commitFile(QStringLiteral("f"), "base\n", QStringLiteral("base"));
        // The extra commit gives the target a history the source does not have, so the mailbox
        // must apply by content and not by parent hash.
        target.commitFile(QStringLiteral("other"), "x\n", QStringLiteral("other"));
        QCOMPARE(target.repository().applyPatch(mailbox), PatchApplication::committed(3));
        // Finding 3 here shows that the last patch landed, which needs the two before it.
        QCOMPARE(target.read(QStringLiteral("f")), QByteArray("3\n"));
    }

    void aFailedMailboxPutsTheBranchBack() {
        TempRepo source;
        const QString base = source.commitFile(QStringLiteral("f"), "base\n", QStringLiteral("base"));
        // The order matters: this patch applies cleanly before the one to f fails, so there is a
        // finished commit to undo.
        source.commitFile(QStringLiteral("g"), "g\n", QStringLiteral("adds g"));
        source.commitFile(QStringLiteral("f"), "theirs\n", QStringLiteral("changes f"));
        const QString mailbox =
            writeFile(files, QStringLiteral("conflict.patch"),
                      source.repository().formatPatch(CommitSpan::fromStart(base, source.head())));

        TempRepo target;
        // The second patch removes the line "base", which this file does not contain, so it cannot
        // apply.
        target.commitFile(QStringLiteral("f"), "mine\n", QStringLiteral("unrelated base"));
        const QString head = target.head();
        try {
            target.repository().applyPatch(mailbox);
            // QFAIL returns from the test, so reaching the checks after the handler means that
            // PatchError was thrown.
            QFAIL("applied");
        } catch (const PatchError& error) {
            QVERIFY(error.message.startsWith(
                QStringLiteral("The patch did not apply, so nothing changed. git said: ")));
            // The fixed prefix is 55 characters long, so a size above 60 proves that some of git's
            // own output follows it.
            QVERIFY(error.message.size() > 60);
        }
        // The commit that added g must be gone from the branch and from the work tree, and the
        // session folder too, as git refuses to start another am while it exists.
        QCOMPARE(target.head(), head);
        QVERIFY(!target.exists(QStringLiteral("g")));
        QVERIFY(!QFileInfo::exists(target.repository().gitPath(QStringLiteral("rebase-apply"))));
    }

    void anAmSessionInProgressIsLeftAlone() {
        TempRepo source;
        const QString base = source.commitFile(QStringLiteral("f"), "base\n", QStringLiteral("base"));
        source.commitFile(QStringLiteral("f"), "theirs\n", QStringLiteral("changes f"));
        const QString mailbox =
            writeFile(files, QStringLiteral("stopped.patch"),
                      source.repository().formatPatch(CommitSpan::fromStart(base, source.head())));
        TempRepo target;
        target.commitFile(QStringLiteral("f"), "mine\n", QStringLiteral("mine"));
        // Running git am directly plays the user's own session: it stops at the conflict and
        // leaves its folder behind.
        QVERIFY_THROWS_EXCEPTION(GitError, target.git({QStringLiteral("am"), mailbox}));
        const QString session = target.repository().gitPath(QStringLiteral("rebase-apply"));
        QVERIFY(QFileInfo::exists(session));
        QVERIFY_THROWS_EXCEPTION(PatchError, target.repository().applyPatch(mailbox));
        // git am keeps this marker in its folder while it is applying. If applyPatch cleaned up
        // after its failure by aborting, it would destroy a session it did not start.
        QVERIFY(QFileInfo::exists(session + QStringLiteral("/applying")));
    }

    void appliesAPlainDiffToTheIndex() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("f"), "one\n", QStringLiteral("base"));
        repo.write(QStringLiteral("f"), "two\n");
        const QString diff =
            writeFile(files, QStringLiteral("plain.diff"), repo.git({QStringLiteral("diff")}).toUtf8());
        // Puts f back to "one", the content the diff expects to find; with "two" still in place
        // the patch would not match.
        repo.git({QStringLiteral("checkout"), QStringLiteral("--"), QStringLiteral("f")});
        const QString head = repo.head();
        QCOMPARE(repo.repository().applyPatch(diff), PatchApplication::changed());
        QCOMPARE(repo.head(), head);
        // The --cached listing compares the index with HEAD, so it shows that the change was
        // staged and not merely written to the work tree.
        QCOMPARE(
            repo.git({QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-only")}),
            QStringLiteral("f\n"));

        // Not UTF-8 or empty: treated as a diff, which git refuses.
        for (const QByteArray& content : {QByteArray("From \xff\xfe"), QByteArray()}) {
            const QString path = writeFile(files, QStringLiteral("bad.diff"), content);
            try {
                repo.repository().applyPatch(path);
                QFAIL("applied");
            } catch (const PatchError& error) {
                // The wording says "diff" where a failed mailbox says "patch", which shows which
                // of the two routes the file took, even though the first sample begins like a
                // mailbox.
                QVERIFY(error.message.startsWith(
                    QStringLiteral("The diff did not apply, so nothing changed. git said: ")));
            }
        }
    }

    // git's three-way fallback writes conflict markers and still fails: the message must not say
    // that nothing changed.
    void aDiffThatConflictsSaysWhereTheMarkersAre() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("f"), "a\nb\nc\n", QStringLiteral("base"));
        repo.write(QStringLiteral("f"), "a\nB\nc\n");
        // The diff names the blob of the committed f. That blob stays in the repository, which
        // gives the three-way merge its common base.
        const QString diff =
            writeFile(files, QStringLiteral("conflict.diff"), repo.git({QStringLiteral("diff")}).toUtf8());
        repo.git({QStringLiteral("checkout"), QStringLiteral("--"), QStringLiteral("f")});
        // Both sides now change the middle line, b to B in the diff and b to X here, so the merge
        // cannot choose.
        repo.commitFile(QStringLiteral("f"), "a\nX\nc\n", QStringLiteral("mine"));
        try {
            repo.repository().applyPatch(diff);
            QFAIL("applied");
        } catch (const PatchError& error) {
            QVERIFY2(!error.message.contains(QStringLiteral("nothing changed")), qPrintable(error.message));
            QVERIFY2(error.message.contains(QStringLiteral("conflicts in f")), qPrintable(error.message));
        }
        QVERIFY(repo.read(QStringLiteral("f")).contains("<<<<<<<"));
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the generated .moc has to be included here, after
// the class definition.
CORVASK_TEST_MAIN(PatchFilesTest)
#include "test_patch_files.moc"
