/*
 * Runs StatusEntries::parse on git's real output for one repository holding many kinds of change,
 * and on handmade records that it must pass over. The repository is built and parsed once, before
 * the first test, and the tests that look up paths share that result. Another test reads the same
 * repository through Repository::changedNames and Repository::changes and expects both to agree.
 */
#include "kit/git/status_entries.h"
#include "kit/git/untracked_reads.h"
#include "support/isolation.h"
#include "support/temp_repo.h"

#include <QFile>

#include <memory>

using namespace corvask;
using namespace corvask::testing;

namespace {

// Each rename below moves this text unchanged, so git can match the old name to the new one by
// content. The other files hold short texts that share no line between a deleted and an added
// file: deleted.txt has "base" and added.txt has "new", so git does not pair them as a rename.
const QByteArray longText = "a text long enough to be found again\nwhen it moves\nto another name\n";

// One repository with each kind of change that git status tells apart, a merge's conflicts among them.
std::unique_ptr<TempRepo> everyKindOfChange() {
    auto repo = std::make_unique<TempRepo>();
    for (const char* name : {"modified.txt", "staged.txt", "both.txt", "deleted.txt", "removed.txt",
                             "link me.txt", "line\nbreak.txt", "conflict.txt", "ours gone.txt"})
        repo->write(QString::fromUtf8(name), "base\n");
    for (const char* name : {"old name.txt", "moved then edited.txt", "wt old.txt"})
        repo->write(QString::fromUtf8(name), longText);
    // Committed with the rest, so that it hides ignored.log without turning up as a change itself.
    repo->write(QStringLiteral(".gitignore"), "*.log\n");
    repo->commit();
    repo->branch(QStringLiteral("side"));
    repo->write(QStringLiteral("conflict.txt"), "ours\n");
    repo->write(QStringLiteral("ours gone.txt"), "ours\n");
    repo->commit();
    // The merge runs on side, so git's "us" is side and "them" is main. Side removes ours gone.txt
    // while main changes it, which makes the conflict deletedByUs.
    repo->checkout(QStringLiteral("side"));
    repo->write(QStringLiteral("conflict.txt"), "theirs\n");
    repo->remove(QStringLiteral("ours gone.txt"));
    repo->git({QStringLiteral("add"), QStringLiteral("-A")});
    repo->commit();
    // git exits with an error on a conflict, so the exception is the expected way out and leaves
    // the unmerged entries in the index. The merge has to come before the edits below, because git
    // refuses to merge while the index holds staged changes.
    try {
        repo->git({QStringLiteral("merge"), QStringLiteral("main")});
        qFatal("the merge should conflict");
    } catch (const GitError&) {
    }

    const auto add = [&](const char* path) { repo->git({QStringLiteral("add"), QString::fromUtf8(path)}); };
    repo->write(QStringLiteral("modified.txt"), "changed\n");
    repo->write(QStringLiteral("staged.txt"), "changed\n");
    add("staged.txt");
    // Index and work tree must each differ from the state before: HEAD has "base", the index
    // "staged" and the work tree "then more". This lists the path on both sides.
    repo->write(QStringLiteral("both.txt"), "staged\n");
    add("both.txt");
    repo->write(QStringLiteral("both.txt"), "then more\n");
    // git rm takes the file out of the index too, so the deletion is staged. The plain removal of
    // removed.txt leaves its index entry, so that deletion is unstaged.
    repo->git({QStringLiteral("rm"), QStringLiteral("--quiet"), QStringLiteral("deleted.txt")});
    repo->remove(QStringLiteral("removed.txt"));
    repo->git({QStringLiteral("mv"), QStringLiteral("old name.txt"), QStringLiteral("new name.txt")});
    repo->git({QStringLiteral("mv"), QStringLiteral("moved then edited.txt"),
               QStringLiteral("moved and edited.txt")});
    // Written after git mv and not added, so the index still has the old text under the new name:
    // an exact rename on the staged side, a modification on the unstaged one.
    repo->write(QStringLiteral("moved and edited.txt"), longText + "and one more line\n");
    repo->remove(QStringLiteral("wt old.txt"));
    repo->write(QStringLiteral("wt new.txt"), longText);
    // Puts the name in the index without its content. Otherwise git would call wt new.txt
    // untracked and wt old.txt deleted, and would see no rename in the work tree.
    repo->git({QStringLiteral("add"), QStringLiteral("--intent-to-add"), QStringLiteral("wt new.txt")});
    repo->write(QStringLiteral("added.txt"), "new\n");
    add("added.txt");
    repo->write(QStringLiteral("intent.txt"), "new\n");
    repo->git({QStringLiteral("add"), QStringLiteral("--intent-to-add"), QStringLiteral("intent.txt")});
    // QFile::link does not overwrite an existing file, so the old one has to go first.
    repo->remove(QStringLiteral("link me.txt"));
    if (!QFile::link(QStringLiteral("modified.txt"), repo->file(QStringLiteral("link me.txt"))))
        qFatal("cannot make a link");
    repo->write(QStringLiteral("line\nbreak.txt"), "changed\n");
    // By default git status would show only "new folder/". The row for this file expects its full
    // path, so the arguments must ask for the files inside new folders.
    repo->write(QStringLiteral("new folder/deep/file.txt"), "u\n");
    repo->write(QStringLiteral(" lead space.txt"), "u\n");
    repo->write(QStringLiteral("untracked\nline.txt"), "u\n");
    repo->write(QStringLiteral("ignored.log"), "i\n");
    return repo;
}

// A side's status name and the path it came from, or "" where the side has no change.
QString sideOf(const QList<FileDiff>& side, const QString& path) {
    // Matches by the new path and takes the first hit, so a rename is found under its new name
    // only: "new name.txt" gives "renamed from old name.txt".
    for (const FileDiff& diff : side)
        if (diff.newPath == path)
            return FileDiff::statusName(diff.status) +
                   (diff.oldPath == path ? QString() : QStringLiteral(" from ") + diff.oldPath);
    // A null QString equals the empty one in the rows, so no change compares as "".
    return {};
}

// A diff's status and where it came from, without its lines.
QString shapeOf(const std::optional<FileDiff>& diff) {
    // A missing diff gives an empty string, so a side present in one read and absent in the other
    // fails the comparison.
    return diff ? FileDiff::statusName(diff->status) + QStringLiteral(" from ") + diff->oldPath : QString();
}

} // namespace

class StatusEntriesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempRepo> repo;
    StatusEntries listed;

  private Q_SLOTS:
    void initTestCase() {
        repo = everyKindOfChange();
        listed = StatusEntries::parse(repo->git(StatusEntries::arguments()));
    }

    // What git's own status says of each path, read from its real output.
    void eachPathIsWhatGitSays_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("staged");
        QTest::addColumn<QString>("unstaged");
        QTest::addColumn<QString>("other"); // untracked, or the conflict's kind
        const auto row = [](const char* name, const char* path, const char* staged, const char* unstaged,
                            const char* other = "") {
            QTest::newRow(name) << QString::fromUtf8(path) << QString::fromUtf8(staged)
                                << QString::fromUtf8(unstaged) << QString::fromUtf8(other);
        };
        row("changed in the work tree", "modified.txt", "", "modified");
        row("staged", "staged.txt", "modified", "");
        row("staged, then changed again", "both.txt", "modified", "modified");
        row("deleted from the index", "deleted.txt", "deleted", "");
        row("deleted in the work tree", "removed.txt", "", "deleted");
        row("renamed, spaces in both names", "new name.txt", "renamed from old name.txt", "");
        row("renamed, then changed", "moved and edited.txt", "renamed from moved then edited.txt",
            "modified");
        row("renamed in the work tree", "wt new.txt", "", "renamed from wt old.txt");
        row("added", "added.txt", "added", "");
        row("intent to add", "intent.txt", "", "added");
        // As the diff has it: the file deleted and the link added.
        row("a file that became a link", "link me.txt", "", "added");
        row("a line break in the name", "line\nbreak.txt", "", "modified");
        // A conflicted path must stay out of both the staged and the unstaged list.
        row("both changed it", "conflict.txt", "", "", "bothModified");
        row("deleted here, changed on the merged branch", "ours gone.txt", "", "", "deletedByUs");
        row("untracked, deep in a new folder", "new folder/deep/file.txt", "", "", "untracked");
        row("untracked, a leading space", " lead space.txt", "", "", "untracked");
        row("untracked, a line break", "untracked\nline.txt", "", "", "untracked");
    }
    void eachPathIsWhatGitSays() {
        QFETCH(QString, path);
        QFETCH(QString, staged);
        QFETCH(QString, unstaged);
        QFETCH(QString, other);
        QCOMPARE(sideOf(listed.staged, path), staged);
        QCOMPARE(sideOf(listed.unstaged, path), unstaged);
        // Both answers go into one string, so a path listed as untracked and as a conflict would
        // match no row.
        QString others = listed.untracked.contains(path) ? QStringLiteral("untracked") : QString();
        for (const ConflictedFile& conflict : listed.conflicts)
            if (conflict.path == path) others += ConflictedFile::kindName(conflict.kind);
        QCOMPARE(others, other);
    }

    // Nothing else is listed: not the ignored file, not a rename's old name, not the origin's record.
    void listsNoOtherPath() {
        QStringList paths = listed.untracked;
        // A path can stand on both sides, as both.txt does, and is counted once.
        for (const QList<FileDiff>* side : {&listed.staged, &listed.unstaged})
            for (const FileDiff& diff : *side)
                if (!paths.contains(diff.newPath)) paths.append(diff.newPath);
        for (const ConflictedFile& conflict : listed.conflicts)
            paths.append(conflict.path);
        paths.sort();
        // One for each row of eachPathIsWhatGitSays_data; a new kind of change in the repository
        // needs a new row and a higher count here.
        QCOMPARE(paths.size(), 17);
        QVERIFY(!paths.contains(QStringLiteral("ignored.log")));
        QVERIFY(!paths.contains(QStringLiteral("old name.txt")));
    }

    // The names read lists each path the full read lists, in its order and with its states; only the
    // lines are missing.
    void theNamesAgreeWithTheFullRead_data() {
        QTest::addColumn<bool>("ignoresWhitespace");
        QTest::newRow("whitespace shown") << false;
        QTest::newRow("whitespace ignored") << true;
    }
    void theNamesAgreeWithTheFullRead() {
        QFETCH(bool, ignoresWhitespace);
        Repository repository = repo->repository();
        repository.ignoresWhitespace = ignoresWhitespace;
        // Made anew for each row, so the two whitespace settings share no earlier reads.
        repository.untrackedReads = std::make_shared<UntrackedReads>();
        const QList<FileChanges> usual = repository.changes(DiffScope::uncommitted);
        const QList<FileChanges> names = repository.changedNames();
        // Stops the test on a mismatch, before the loop uses one index for both lists.
        QCOMPARE(names.size(), usual.size());
        for (qsizetype i = 0; i < usual.size(); ++i) {
            const FileChanges& name = names[i];
            const FileChanges& whole = usual[i];
            QCOMPARE(name.path(), whole.path());
            QVERIFY(!name.linesRead && whole.linesRead);
            QCOMPARE(name.stageState(), whole.stageState());
            QCOMPARE(name.isUntracked, whole.isUntracked);
            QCOMPARE(name.conflict, whole.conflict);
            // The conflict kind was compared above; the staged and unstaged shapes are checked
            // only for paths without a conflict.
            if (name.isConflicted()) continue;
            QCOMPARE(shapeOf(name.staged), shapeOf(whole.staged));
            QCOMPARE(shapeOf(name.unstaged), shapeOf(whole.unstaged));
            QVERIFY(name.additions() == 0 && name.deletions() == 0);
        }
    }

    // Records git may add or that a parser must pass over.
    void skipsWhatIsNoChange_data() {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("untracked");
        QTest::addColumn<int>("tracked");
        // Eight fields stand before the path, so the path starts after the eighth space and its
        // own space belongs to the name. ".M" means unchanged in the index and modified in the
        // work tree, hence one unstaged entry.
        const QString modified =
            QStringLiteral("1 .M N... 100644 100644 100644 %1 %1 a b.txt").arg(QString(40, u'0'));
        // QStringLiteral takes its length from the literal, so the \0 separators inside it
        // survive.
        QTest::newRow("branch headers") << QStringLiteral("# branch.oid (initial)\0# branch.head main\0? u\0")
                                        << QStringList{QStringLiteral("u")} << 0;
        QTest::newRow("ignored and unknown kinds")
            << QStringLiteral("! x.log\0z what\0? u\0") << QStringList{QStringLiteral("u")} << 0;
        QTest::newRow("a path of spaces kept whole") << modified + QChar(0) << QStringList{} << 1;
        // A rename's old path is a field of its own after the \0. Without it the record is
        // dropped, not listed with an empty origin.
        QTest::newRow("a rename cut before its origin")
            << QStringLiteral("2 R. N... 100644 100644 100644 %1 %1 R100 new").arg(QString(40, u'0'))
            << QStringList{} << 0;
        // Too few fields for a change, yet the record after it must still be read.
        QTest::newRow("a record cut short")
            << QStringLiteral("1 .M N... 100644\0? u\0") << QStringList{QStringLiteral("u")} << 0;
        QTest::newRow("empty") << QString() << QStringList{} << 0;
    }
    void skipsWhatIsNoChange() {
        QFETCH(QString, output);
        QFETCH(QStringList, untracked);
        QFETCH(int, tracked);
        const StatusEntries parsed = StatusEntries::parse(output);
        QCOMPARE(parsed.untracked, untracked);
        QCOMPARE(int(parsed.staged.size() + parsed.unstaged.size()), tracked);
        QVERIFY(parsed.conflicts.isEmpty());
        for (const FileDiff& diff : parsed.unstaged)
            QCOMPARE(diff.newPath, QStringLiteral("a b.txt"));
    }
};

CORVASK_TEST_MAIN(StatusEntriesTest)
#include "test_status_entries.moc"
