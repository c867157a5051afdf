/*
 * Checks how Repository reports changed files by running it on real git repositories built in
 * temporary folders. A test writes, stages, commits or merges files through TempRepo, takes a
 * Repository on that folder, and compares the returned FileChanges with values built by hand. The
 * order of the setup steps matters: staging fixes what the index holds, and a write after it shows
 * up only as an unstaged change. Small builders at the top make the expected diffs, so whole
 * entries can be compared for equality. One test skips git and hands made-up diffs straight to the
 * merging step.
 */
#include "kit/git/repository.h"
#include "kit/git/untracked_reads.h"
#include "support/diff_records.h"
#include "support/isolation.h"
#include "support/temp_repo.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

using namespace corvask;
using namespace corvask::testing;

namespace {

// The pointer reaches into the caller's list, so that list has to stay alive and unchanged while
// the pointer is used. It is null when no entry has the path.
const FileChanges* entryOf(const QList<FileChanges>& changes, const QString& path) {
    for (const FileChanges& entry : changes)
        if (entry.path() == path) return &entry;
    return nullptr;
}

// Keeps the list's order, so comparing the result checks the sorting and the number of entries as
// well as the names.
QStringList pathsOf(const QList<FileChanges>& changes) {
    QStringList paths;
    for (const FileChanges& entry : changes)
        paths.append(entry.path());
    return paths;
}

FileDiff madeUp(const QString& path, QList<DiffLine> lines, const QString& mode = QStringLiteral("100644")) {
    FileDiff diff;
    diff.oldPath = path;
    diff.newPath = path;
    diff.status = FileDiff::Status::added;
    diff.newMode = mode;
    // Counted before the call because the order in which arguments are evaluated is not fixed: the
    // lines could already have been moved out when their size is asked for.
    const int count = int(lines.size());
    diff.hunks = {hunk(0, 0, 1, count, std::move(lines))};
    return diff;
}

// Has no hunks and leaves the status at its default, since only the paths and the two flags matter
// when entries are merged.
FileDiff plainDiff(const QString& path, bool binary = false, bool conflicted = false) {
    FileDiff diff;
    diff.oldPath = path;
    diff.newPath = path;
    diff.isBinary = binary;
    diff.isConflicted = conflicted;
    return diff;
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data is not a test itself:
// it fills the table of rows for the slot named before the suffix, which then runs once per row.
class RepositoryChangesTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Changes each file in a different way, so that the staged diff, the unstaged diff and the
    // untracked files all have to end up in one list.
    void uncommittedScopeMergesEveryRead() {
        TempRepo repo;
        repo.write(QStringLiteral("both.txt"), "1\n2\n3\n4\n5\n6\n7\n8\n9\n");
        repo.write(QStringLiteral("gone.txt"), "bye\n");
        repo.write(QStringLiteral("old name.txt"), "a rename keeps enough of the text\nto be found as one\n");
        // The length is given because the zero byte would otherwise end the string at once. That
        // byte is also what makes git treat the committed version as binary.
        repo.write(QStringLiteral("image.bin"), QByteArray("\0\1\2", 3));
        repo.commit();

        repo.write(QStringLiteral("both.txt"), "one\n2\n3\n4\n5\n6\n7\n8\n9\n");
        repo.git({QStringLiteral("add"), QStringLiteral("both.txt")});
        repo.write(QStringLiteral("both.txt"), "one\n2\n3\n4\n5\n6\n7\n8\nnine\n");
        repo.git({QStringLiteral("mv"), QStringLiteral("old name.txt"), QStringLiteral("new name.txt")});
        repo.remove(QStringLiteral("gone.txt"));
        // The staged diff goes from the binary commit to text and so counts as binary, while the
        // diff from the index to the work tree compares text with text.
        repo.write(QStringLiteral("image.bin"), "text\n");
        repo.git({QStringLiteral("add"), QStringLiteral("image.bin")});
        repo.write(QStringLiteral("image.bin"), QByteArray("text now\n"));
        // Mixes a carriage return with a missing final line feed: the first must stay in the
        // line's text, the second must be marked on the last line.
        repo.write(QStringLiteral("dir/untracked.txt"), "first\r\nsecond");

        const QList<FileChanges> changes = repo.repository().changes(DiffScope::uncommitted);
        QCOMPARE(pathsOf(changes),
                 QStringList({QStringLiteral("dir/untracked.txt"), QStringLiteral("both.txt"),
                              QStringLiteral("gone.txt"), QStringLiteral("image.bin"),
                              QStringLiteral("new name.txt")}));

        const FileChanges& both = changes[1];
        QVERIFY(both.staged && both.unstaged);
        QCOMPARE(both.staged->hunks[0].lines[0], removedLine(QStringLiteral("1"), 1));
        QCOMPARE(both.unstaged->hunks[0].lines.last(), addedLine(QStringLiteral("nine"), 9));
        QCOMPARE(both.unreadableReason, std::nullopt);

        const FileChanges& renamed = changes[4];
        // git mv updates the index as well as the work tree, so the rename is wholly staged and
        // nothing is left for the unstaged half.
        QCOMPARE(renamed.staged->status, FileDiff::Status::renamed);
        QCOMPARE(renamed.staged->oldPath, QStringLiteral("old name.txt"));
        QVERIFY(!renamed.unstaged);

        // The file was deleted without staging the deletion, so the index still matches the commit
        // and only the unstaged half exists.
        QCOMPARE(changes[2].unstaged->status, FileDiff::Status::deleted);
        QVERIFY(!changes[2].staged && !changes[2].isUntracked);

        // A binary staged part keeps its reason beside a text change in the work tree.
        const FileChanges& image = changes[3];
        QVERIFY(image.staged->isBinary);
        QVERIFY(image.unstaged && !image.unstaged->isBinary);
        QCOMPARE(image.unreadableReason, QStringLiteral("Binary file"));

        const FileChanges& untracked = changes[0];
        QVERIFY(untracked.isUntracked);
        QCOMPARE(untracked.unstaged, madeUp(QStringLiteral("dir/untracked.txt"),
                                            {addedLine(QStringLiteral("first\r"), 1),
                                             withoutNewline(addedLine(QStringLiteral("second"), 2))}));
    }

    // Each row holds a file's raw bytes, the added lines expected from them and the reason
    // expected when they can't be shown. An empty reason marks a readable file; rows with a reason
    // have no lines.
    void untrackedEntries_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QList<DiffLine>>("lines");
        QTest::addColumn<QString>("reason");

        const QString none;
        // An empty file is not shown as zero lines but as one empty line without a newline, so its
        // diff still has a hunk.
        QTest::newRow("empty") << QByteArray() << QList<DiffLine>{withoutNewline(addedLine(QString(), 1))}
                               << none;
        QTest::newRow("final line feed")
            << QByteArray("a\nb\n")
            << QList<DiffLine>{addedLine(QStringLiteral("a"), 1), addedLine(QStringLiteral("b"), 2)} << none;
        QTest::newRow("carriage returns")
            << QByteArray("a\r\nb\r\n")
            << QList<DiffLine>{addedLine(QStringLiteral("a\r"), 1), addedLine(QStringLiteral("b\r"), 2)}
            << none;
        // A single line feed ends one empty line and does not start a second. Unlike the empty
        // file, this line has its newline.
        QTest::newRow("only a line feed")
            << QByteArray("\n") << QList<DiffLine>{addedLine(QString(), 1)} << none;
        // The three bytes decode to U+FEFF, which must stay as the first character of the line
        // instead of being swallowed by the decoder.
        QTest::newRow("byte order mark kept")
            << QByteArray("\xEF\xBB\xBFx\n") << QList<DiffLine>{addedLine(QStringLiteral("\uFEFFx"), 1)}
            << none;
        // The length of 4 covers a, the zero byte, b and the line feed; without it the content
        // would stop after the a.
        QTest::newRow("zero byte") << QByteArray("a\0b\n", 4) << QList<DiffLine>{}
                                   << QStringLiteral("Binary file");
        // In UTF-8 the byte E9 opens a sequence of three bytes, but a line feed follows where a
        // continuation byte is required.
        QTest::newRow("invalid UTF-8")
            << QByteArray("caf\xE9\n") << QList<DiffLine>{} << QStringLiteral("Not UTF-8");
        // These bytes follow the UTF-8 pattern but would decode to U+D800, a surrogate, which
        // UTF-8 does not allow. A decoder that checks only the bit pattern would let them through.
        QTest::newRow("encoded surrogate")
            << QByteArray("\xED\xA0\x80\n") << QList<DiffLine>{} << QStringLiteral("Not UTF-8");
        // The line feed counts towards the size: limit - 1 letters plus one byte make exactly the
        // limit, which is still read.
        QTest::newRow("exactly the limit")
            << QByteArray(Repository::largeFileLimit - 1, 'x') + '\n'
            << QList<DiffLine>{addedLine(QString(Repository::largeFileLimit - 1, QLatin1Char('x')), 1)}
            << none;
        // The size in the expected text follows from largeFileLimit, so changing the limit means
        // changing this text too.
        QTest::newRow("one byte over the limit")
            << QByteArray(Repository::largeFileLimit + 1, 'x') << QList<DiffLine>{}
            << QStringLiteral("Large file (2.1 MB)");
    }

    // The repository has no commit, so listing untracked files must work without a HEAD to compare
    // with. A readable file gives a diff and no reason, an unreadable one a reason and no diff.
    void untrackedEntries() {
        QFETCH(QByteArray, content);
        QFETCH(QList<DiffLine>, lines);
        QFETCH(QString, reason);
        TempRepo repo;
        repo.write(QStringLiteral("f"), content);
        const QList<FileChanges> changes = repo.repository().untrackedChanges();
        QCOMPARE(changes.size(), 1);
        const FileChanges& entry = changes[0];
        QVERIFY(entry.isUntracked);
        if (reason.isEmpty()) {
            QCOMPARE(entry.unreadableReason, std::nullopt);
            QCOMPARE(entry.unstaged, madeUp(QStringLiteral("f"), lines));
        } else {
            QCOMPARE(entry.unreadableReason, reason);
            QCOMPARE(entry.unstaged, std::nullopt);
        }
    }

    // A tracked file replaced by a FIFO makes git fail the whole diff; it is shown as a change of type,
    // never opened, and the other files' changes are all there.
    void trackedFilesReplacedByAFifoAreNotRead_data() {
        QTest::addColumn<bool>("socket");
        QTest::newRow("fifo") << false;
        QTest::newRow("socket") << true;
    }

    // git would block opening a FIFO, or fail on a socket, in the middle of the changes' diff.
    void trackedFilesReplacedByAFifoAreNotRead() {
        QFETCH(bool, socket);
        TempRepo repo;
        // Brackets are special in git's path patterns, where a[1].txt stands for a1.txt, yet this
        // file must still get its own diff. The names a[1].txt and z also sort before and after
        // pipe, so a read that stopped at pipe would lose z.
        repo.commitFile(QStringLiteral("a[1].txt"), "a\n");
        repo.commitFile(QStringLiteral("pipe"), "p\n");
        repo.commitFile(QStringLiteral("z"), "z\n");
        repo.write(QStringLiteral("a[1].txt"), "a\nb\n");
        repo.write(QStringLiteral("z"), "y\n");
        const QByteArray pipe = QFile::encodeName(repo.file(QStringLiteral("pipe")));
        // The regular file has to go first, because both mkfifo and bind fail when the path
        // already exists.
        QVERIFY(QFile::remove(repo.file(QStringLiteral("pipe"))));
        if (socket) {
            const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // sun_path has a fixed size. The strict comparison leaves room for a closing zero,
            // which the zeroed structure already holds, so a temporary path that is too long fails
            // here instead of overflowing the copy.
            QVERIFY(static_cast<size_t>(pipe.size()) < sizeof address.sun_path);
            std::memcpy(address.sun_path, pipe.constData(), static_cast<size_t>(pipe.size()));
            // Binding is what creates the socket file. Closing the descriptor does not remove it,
            // so the path still names a socket when the changes are read.
            QVERIFY(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0);
            ::close(listening);
        } else {
            QVERIFY(::mkfifo(pipe.constData(), 0600) == 0);
        }

        const QList<FileChanges> changes = repo.repository().changes(DiffScope::uncommitted, std::nullopt);
        QCOMPARE(changes.size(), 3);
        const FileChanges* fifo = entryOf(changes, QStringLiteral("pipe"));
        QVERIFY(fifo);
        QCOMPARE(fifo->unreadableReason, QStringLiteral("Changed type: no longer a file"));
        // The entry keeps an unstaged diff beside its reason, but without hunks, since no content
        // was compared.
        QVERIFY(fifo->unstaged && fifo->unstaged->hunks.isEmpty());
        // Each of these files gains one line: a[1].txt gets b appended, and z has its only line
        // replaced, which counts as one addition and one removal.
        for (const QString& path : {QStringLiteral("a[1].txt"), QStringLiteral("z")}) {
            const FileChanges* file = entryOf(changes, path);
            QVERIFY(file && file->unstaged && file->unstaged->additions() == 1);
        }
    }

    // A window keeps what the last read made of each untracked file and reads again only what
    // changed: after any edit the kept read answers as a read from nothing would.
    void untrackedReadsKeepOnlyWhatDidNotChange() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("tracked"), "x\n");
        repo.write(QStringLiteral("grows.txt"), "one\n");
        repo.write(QStringLiteral("goes.txt"), "gone soon\n");
        repo.write(QStringLiteral("swapped.txt"), "aaaa\n");
        // A folder holding an untracked file; further down its name is reused for a plain file, so
        // what was kept for the old path must not leak into the new one.
        repo.write(QStringLiteral("becomes/a folder"), "x\n");
        repo.write(QStringLiteral("stays.txt"), "kept\n");
        Repository kept = repo.repository();
        kept.untrackedReads = std::make_shared<UntrackedReads>(0); // every file counts as settled
        // Gets no store from the test, so its answers serve as the measure for those of kept.
        const Repository fresh = repo.repository();
        // The first comparison fills the store; the second, with nothing edited in between, checks
        // the answers given from it.
        QCOMPARE(kept.untrackedChanges(), fresh.untrackedChanges());
        QCOMPARE(kept.untrackedChanges(), fresh.untrackedChanges());

        repo.write(QStringLiteral("grows.txt"), "one\ntwo\n");
        QVERIFY(QFile::remove(repo.file(QStringLiteral("goes.txt"))));
        // The same size, put in place by a rename: only the inode tells it apart.
        repo.write(QStringLiteral("swap.tmp"), "bbbb\n");
        // The system call replaces an existing target, which QFile::rename refuses to do. It also
        // takes swap.tmp away, so that name must not show up in the list.
        QVERIFY(::rename(QFile::encodeName(repo.file(QStringLiteral("swap.tmp"))).constData(),
                         QFile::encodeName(repo.file(QStringLiteral("swapped.txt"))).constData()) == 0);
        QVERIFY(QDir(repo.file(QStringLiteral("becomes"))).removeRecursively());
        repo.write(QStringLiteral("becomes"), "now a file\n");
        repo.write(QStringLiteral("new.txt"), "new\n");
        const QList<FileChanges> after = kept.untrackedChanges();
        QCOMPARE(after, fresh.untrackedChanges());
        // goes.txt has dropped out and becomes is now listed as a file itself. The tracked file is
        // absent because only untracked ones are asked for.
        QCOMPARE(pathsOf(after), QStringList({QStringLiteral("becomes"), QStringLiteral("grows.txt"),
                                              QStringLiteral("new.txt"), QStringLiteral("stays.txt"),
                                              QStringLiteral("swapped.txt")}));
        // The lookup can be used without a null check because the paths were compared just above.
        QCOMPARE(entryOf(after, QStringLiteral("swapped.txt"))->unstaged->hunks[0].lines[0].text,
                 QStringLiteral("bbbb"));

        // The same files listed again, one of them edited.
        repo.write(QStringLiteral("stays.txt"), "kept\nand more\n");
        QCOMPARE(kept.untrackedChanges(), fresh.untrackedChanges());
        // Goes through the full read as well, so the kept entries must also survive being merged
        // with the tracked file's state.
        QCOMPARE(kept.changes(DiffScope::uncommitted), fresh.changes(DiffScope::uncommitted));
    }

    // A file rewritten within the clock's grain can keep its size and times; one written just now is
    // therefore read again, so a quick same-size edit is never missed.
    void untrackedReadsReadRecentFilesAgain() {
        TempRepo repo;
        repo.write(QStringLiteral("f"), "aaaa\n");
        Repository repository = repo.repository();
        // Uses the default settling time rather than the 0 of the test above, so a file written
        // moments ago does not count as settled.
        repository.untrackedReads = std::make_shared<UntrackedReads>();
        QCOMPARE(repository.untrackedChanges()[0].unstaged->hunks[0].lines[0].text, QStringLiteral("aaaa"));
        // Both contents are five bytes long, so the size gives no hint that the file has changed.
        repo.write(QStringLiteral("f"), "bbbb\n");
        QCOMPARE(repository.untrackedChanges()[0].unstaged->hunks[0].lines[0].text, QStringLiteral("bbbb"));
    }

    // Opening a FIFO without a writer blocks and reading /dev/zero never ends, so a mistake here
    // would show as a hanging test rather than a failed comparison.
    void untrackedSpecialFilesAreNotRead() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("tracked"), "x\n");
        QVERIFY(::mkfifo(QFile::encodeName(repo.file(QStringLiteral("pipe"))).constData(), 0600) == 0);
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), repo.file(QStringLiteral("zeros"))));
        QVERIFY(QFile::link(QStringLiteral("tracked"), repo.file(QStringLiteral("link"))));
        repo.git({QStringLiteral("init"), QStringLiteral("--quiet"), QStringLiteral("sub")});

        const Repository repository = repo.repository();
        // Asks for single paths directly instead of listing them. A path that does not exist gets
        // the same reason as one that is not a regular file, and neither throws.
        QCOMPARE(repository.untrackedChange(QStringLiteral("pipe")).unreadableReason,
                 QStringLiteral("Unreadable file"));
        QCOMPARE(repository.untrackedChange(QStringLiteral("missing")).unreadableReason,
                 QStringLiteral("Unreadable file"));
        // A link is staged as the name it points to, whatever lies behind it.
        for (const auto& [link, target] : {std::pair{QStringLiteral("zeros"), QStringLiteral("/dev/zero")},
                                           std::pair{QStringLiteral("link"), QStringLiteral("tracked")}}) {
            const FileChanges entry = repository.untrackedChange(link);
            QCOMPARE(entry.unreadableReason, std::nullopt);
            // 120000 is git's mode for a symbolic link. The target's name is the whole content and
            // has no line feed, hence the mark on its only line.
            QCOMPARE(entry.unstaged,
                     madeUp(link, {withoutNewline(addedLine(target, 1))}, QStringLiteral("120000")));
        }

        const QList<FileChanges> listed = repository.untrackedChanges();
        // git lists a nested repository as one folder with a trailing slash and does not descend
        // into it, so the lookup needs the slash too.
        const FileChanges* sub = entryOf(listed, QStringLiteral("sub/"));
        QVERIFY(sub);
        QCOMPARE(sub->unreadableReason, QStringLiteral("Nested repository or submodule"));
    }

    // The merge runs while side is checked out, so main is the incoming side. modified.txt was
    // deleted on main and edited on side, which makes it deletedByThem.
    void conflictsFromARealMerge() {
        TempRepo repo;
        repo.write(QStringLiteral("both.txt"), "base\n");
        // The leading space must survive the parsing of git's output; trimming a record would give
        // a path that does not exist. It also sorts this file first.
        repo.write(QStringLiteral(" lead space.txt"), "base\n");
        repo.write(QStringLiteral("modified.txt"), "base\n");
        repo.write(QStringLiteral("rename me.txt"),
                   "a text long enough to be seen as renamed\nacross lines\n");
        repo.commit();
        repo.branch(QStringLiteral("side"));
        repo.write(QStringLiteral("both.txt"), "ours\n");
        repo.write(QStringLiteral(" lead space.txt"), "ours\n");
        repo.remove(QStringLiteral("modified.txt"));
        repo.git({QStringLiteral("add"), QStringLiteral("-A")});
        repo.commit();
        repo.checkout(QStringLiteral("side"));
        repo.write(QStringLiteral("both.txt"), "theirs\n");
        repo.write(QStringLiteral(" lead space.txt"), "theirs\n");
        repo.write(QStringLiteral("modified.txt"), "theirs\n");
        repo.commit();
        try {
            // git exits with an error on a conflict, which arrives here as GitError. The exception
            // is expected and leaves the repository in the middle of the merge, with several
            // stages per file in the index.
            repo.git({QStringLiteral("merge"), QStringLiteral("main")});
            QFAIL("the merge should conflict");
        } catch (const GitError&) {
        }
        // Stages a clean rename during the unfinished merge, to show that an ordinary change is
        // listed beside the conflicts and takes no conflict reason from them.
        repo.git({QStringLiteral("mv"), QStringLiteral("rename me.txt"), QStringLiteral("renamed.txt")});

        const Repository repository = repo.repository();
        using Kind = ConflictedFile::Kind;
        QCOMPARE(repository.conflictedFiles(),
                 QList<ConflictedFile>({{QStringLiteral(" lead space.txt"), Kind::bothModified},
                                        {QStringLiteral("both.txt"), Kind::bothModified},
                                        {QStringLiteral("modified.txt"), Kind::deletedByThem}}));

        const QList<FileChanges> changes = repository.changes(DiffScope::uncommitted);
        QCOMPARE(pathsOf(changes),
                 QStringList({QStringLiteral(" lead space.txt"), QStringLiteral("both.txt"),
                              QStringLiteral("modified.txt"), QStringLiteral("renamed.txt")}));
        const FileChanges& both = changes[1];
        QCOMPARE(both.conflict, ConflictedFile({QStringLiteral("both.txt"), Kind::bothModified}));
        QCOMPARE(both.unreadableReason, QStringLiteral("Conflicted"));
        // A conflicted file has an unstaged part that carries the flag but no hunks.
        QVERIFY(both.unstaged && both.unstaged->isConflicted && both.unstaged->hunks.isEmpty());
        QCOMPARE(changes[2].conflict->kind, Kind::deletedByThem);
        QCOMPARE(changes[3].unreadableReason, std::nullopt);
        QCOMPARE(changes[3].staged->status, FileDiff::Status::renamed);
    }

    // Every mix of the base's, our and their stages in the index names the case git's own status names.
    void eachMixOfStagesIsTheCaseGitNames() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("kept.txt"), "kept\n");
        // The -w option stores the blob, so the index entries below refer to an object that
        // exists. The output ends in a line feed, which would break those entries if it were not
        // trimmed.
        const QString blob =
            repo.git({QStringLiteral("hash-object"), QStringLiteral("-w"), QStringLiteral("--stdin")},
                     QStringLiteral("text\n"))
                .trimmed();
        QString entries;
        // The number is a bit mask over the index stages: 1 for the base, 2 for ours, 4 for
        // theirs. Counting from 1 to 7 gives every non-empty mix. For 5 the file has the base's
        // and their stage but not ours, which git names DU, deleted by us.
        for (int stages = 1; stages < 8; ++stages)
            for (int stage = 1; stage <= 3; ++stage)
                if (stages & (1 << (stage - 1)))
                    entries += QStringLiteral("100644 %1 %2\tmix %3.txt\n").arg(blob).arg(stage).arg(stages);
        // Writes the stages straight into the index, so no merges have to be staged for the seven
        // cases and no such files exist in the work tree.
        repo.git({QStringLiteral("update-index"), QStringLiteral("--index-info")}, entries);

        QHash<QString, QString> named;
        // With -z the records end in a zero byte and paths are not quoted. In an unmerged record
        // the code is field 1 and the path starts at field 10; taking everything from there on
        // keeps the space in a name such as "mix 5.txt".
        for (const QString& record :
             repo.git({QStringLiteral("status"), QStringLiteral("--porcelain=v2"), QStringLiteral("-z")})
                 .split(QChar(0), Qt::SkipEmptyParts))
            if (record.startsWith(u"u ")) named.insert(record.section(u' ', 10), record.section(u' ', 1, 1));
        QCOMPARE(named.size(), 7);
        const QList<ConflictedFile> files = repo.repository().conflictedFiles();
        // Checked before the loop, which would pass without comparing anything if the list were
        // empty.
        QCOMPARE(files.size(), 7);
        for (const ConflictedFile& file : files)
            QCOMPARE(file, *ConflictedFile::fromCode(file.path, named.value(file.path)));
    }

    // Path b appears in all four inputs and dir/z twice among the untracked ones, yet each may be
    // listed only once.
    void mergeKeepsOneEntryPerPath() {
        const FileChanges untrackedTwin(QStringLiteral("b"), std::nullopt, std::nullopt, true);
        const FileChanges untrackedOnly(QStringLiteral("dir/z"), std::nullopt, std::nullopt, true);
        const ConflictedFile conflict{QStringLiteral("b"), ConflictedFile::Kind::bothAdded};
        // The arguments are the staged diffs, the unstaged diffs, the untracked entries and the
        // conflicts. They are passed out of order, so the sorted result has to come from the
        // merge.
        const QList<FileChanges> merged = Repository::mergeChanges(
            {plainDiff(QStringLiteral("b"), true), plainDiff(QStringLiteral("a"), true)},
            {plainDiff(QStringLiteral("a")), plainDiff(QStringLiteral("b"), false, true)},
            {untrackedTwin, untrackedOnly,
             FileChanges(QStringLiteral("dir/z"), std::nullopt, std::nullopt, true,
                         QStringLiteral("Binary file"))},
            {conflict});
        // The first dir/z wins, so the second one's reason is lost. The untracked twin of b gives
        // way to its diffs. Entry a takes its reason from the binary staged half alone, while for
        // b the conflict outranks the binary staged half.
        QCOMPARE(merged,
                 QList<FileChanges>(
                     {untrackedOnly,
                      FileChanges(QStringLiteral("a"), plainDiff(QStringLiteral("a"), true),
                                  plainDiff(QStringLiteral("a")), false, QStringLiteral("Binary file")),
                      FileChanges(QStringLiteral("b"), plainDiff(QStringLiteral("b"), true),
                                  plainDiff(QStringLiteral("b"), false, true), false,
                                  QStringLiteral("Conflicted"), conflict)}));
    }

    void stagedScopeShowsOnlyTheIndex() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a"), "1\n");
        repo.write(QStringLiteral("a"), "2\n");
        repo.write(QStringLiteral("b"), "new\n");
        repo.git({QStringLiteral("add"), QStringLiteral("b")});
        repo.write(QStringLiteral("c"), "untracked\n");
        // The base names no branch, yet nothing throws: this scope does not use it. The unstaged
        // edit of a and the untracked c stay out of the list.
        const QList<FileChanges> changes =
            repo.repository().changes(DiffScope::staged, QStringLiteral("no such base"));
        QCOMPARE(pathsOf(changes), QStringList({QStringLiteral("b")}));
        QCOMPARE(changes[0].staged->status, FileDiff::Status::added);
        QVERIFY(!changes[0].unstaged);
    }

    // The file "main only" is committed after feature has split off, so it lies beyond the merge
    // base and must not be listed. A diff from the tip of main would show it as deleted.
    void branchScopeDiffsFromTheMergeBase() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a"), "1\n");
        repo.branch(QStringLiteral("feature"));
        repo.commitFile(QStringLiteral("main only"), "x\n");
        repo.checkout(QStringLiteral("feature"));
        repo.commitFile(QStringLiteral("committed"), "c\n");
        repo.write(QStringLiteral("staged"), "s\n");
        repo.git({QStringLiteral("add"), QStringLiteral("staged")});
        repo.write(QStringLiteral("a"), "2\n");
        repo.write(QStringLiteral("untracked"), "u\n");
        const Repository repository = repo.repository();

        const QList<FileChanges> changes = repository.changes(DiffScope::branch, QStringLiteral("main"));
        QCOMPARE(pathsOf(changes), QStringList({QStringLiteral("a"), QStringLiteral("committed"),
                                                QStringLiteral("staged"), QStringLiteral("untracked")}));
        // This scope makes one diff from the merge base to the work tree, so committed, staged and
        // unstaged edits all land in the unstaged half.
        for (const FileChanges& entry : changes) {
            QVERIFY(entry.unstaged);
            QVERIFY(!entry.staged && !entry.conflict);
        }
        QVERIFY(changes[3].isUntracked);

        // Without a base the branch scope gives the same answer as the uncommitted one.
        QCOMPARE(repository.changes(DiffScope::branch), repository.changes(DiffScope::uncommitted));
        QVERIFY_THROWS_EXCEPTION(GitError,
                                 repository.changes(DiffScope::branch, QStringLiteral("no-such-branch")));
        // A base that looks like an option must fail the way an unknown branch does, not change
        // what git is asked.
        QVERIFY_THROWS_EXCEPTION(GitError, repository.changes(DiffScope::branch, QStringLiteral("--all")));
    }

    // The file both goes from one space to two in the index and to three in the work tree, so
    // neither half holds a real change. In real the letter changes too, so its diff must remain.
    void whitespaceOnlyChanges() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("both"), "a b\n");
        repo.commitFile(QStringLiteral("real"), "x\n");
        repo.write(QStringLiteral("both"), "a  b\n");
        repo.git({QStringLiteral("add"), QStringLiteral("both")});
        repo.write(QStringLiteral("both"), "a   b\n");
        repo.write(QStringLiteral("real"), "y \n");
        Repository repository = repo.repository();

        const QList<FileChanges> shown = repository.changes(DiffScope::uncommitted);
        QCOMPARE(pathsOf(shown), QStringList({QStringLiteral("both"), QStringLiteral("real")}));
        QVERIFY(shown[0].staged && shown[0].unstaged);

        repository.ignoresWhitespace = true;
        const QList<FileChanges> ignored = repository.changes(DiffScope::uncommitted);
        QCOMPARE(pathsOf(ignored), QStringList({QStringLiteral("both"), QStringLiteral("real")}));
        // The file stays in the list with a reason and without diffs; dropping it would hide that
        // it differs from the commit.
        QCOMPARE(ignored[0], FileChanges(QStringLiteral("both"), std::nullopt, std::nullopt, false,
                                         QStringLiteral("Only whitespace changed")));
        QVERIFY(ignored[1].unstaged);
        QCOMPARE(ignored[1].unreadableReason, std::nullopt);
        // The setting applies to the staged scope as well, and both is still listed there. The
        // file real was not staged.
        QCOMPARE(pathsOf(repository.changes(DiffScope::staged)), QStringList({QStringLiteral("both")}));
    }

    // A failed read must throw, since an empty list would look the same as a repository without
    // changes.
    void failingReadThrows() {
        QTemporaryDir notARepository;
        QVERIFY_THROWS_EXCEPTION(GitError, Repository(notARepository.path()).changes(DiffScope::uncommitted));
    }
};

// The test class is declared in a source file, so the moc output for it has to be included below,
// after the class.
CORVASK_TEST_MAIN(RepositoryChangesTest)
#include "test_repository_changes.moc"
