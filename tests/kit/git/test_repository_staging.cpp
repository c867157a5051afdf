/*
 * Exercises staging, unstaging and discarding of whole files, single lines and edited hunks
 * through Repository, in throwaway git repositories. A test writes a state through TempRepo, reads
 * the FileChanges entry of a path with changesOf, and hands that entry back to the repository,
 * often with a selection of lines from its staged or unstaged diff. Results are then read back
 * with git commands or from the file on disk. An entry is a snapshot and a selection holds
 * positions in its hunks, so a step that depends on new state reads the entry again; the tests
 * about stale state keep an old entry and expect a refusal.
 */
#include "kit/git/patch_builder.h"
#include "kit/git/repository.h"
#include "support/isolation.h"
#include "support/temp_repo.h"

#include <QFile>
#include <QFileInfo>

using namespace corvask;
using namespace corvask::testing;

namespace {

QByteArray numbered(int count, int changed = 0, const QByteArray& change = {}) {
    QByteArray text;
    for (int i = 1; i <= count; ++i)
        text += (i == changed ? change : QByteArray::number(i)) + '\n';
    return text;
}

// The selection of the added or removed line with this text.
LineSelection lineWith(const FileDiff& diff, const QString& text) {
    // The first match in hunk order wins, so a test needs a text that occurs once among the
    // changed lines. Context lines are skipped because an equal unchanged line could otherwise be
    // picked.
    for (int h = 0; h < diff.hunks.size(); ++h)
        for (int j = 0; j < diff.hunks[h].lines.size(); ++j)
            if (diff.hunks[h].lines[j].kind != DiffLine::Kind::context && diff.hunks[h].lines[j].text == text)
                return {{h, j}};
    // Without a match the selection is empty. A mistyped text therefore shows up as an operation
    // that changed nothing or was refused, not as an error here.
    return {};
}

// Compares the index with HEAD, one "status, tab, path" line per file. An empty answer means that
// nothing is staged, which is how the tests check that an unstage was complete.
QString cached(const TempRepo& repo) {
    return repo.git({QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-status")});
}

} // namespace

// Each slot builds its own TempRepo, so no test depends on what another left in an index or a
// working folder.
class RepositoryStagingTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void linesAndHunksOfATrackedFile() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("f"), numbered(20));
        repo.write(QStringLiteral("f"), numbered(20, 2, "two").replace("18\n", "eighteen\n"));
        const Repository repository = repo.repository();

        FileChanges f = changesOf(repository, QStringLiteral("f"));
        QCOMPARE(f.unstaged->hunks.size(), 2);
        // A replaced line is a removal plus an addition, and a selection can hold one without the
        // other. Both are joined here so that the index gets "two" in place of "2"; with the
        // addition alone it would hold both lines.
        repository.stage(f, lineWith(*f.unstaged, QStringLiteral("2")) +
                                lineWith(*f.unstaged, QStringLiteral("two")));
        // In git the name ":f" means the index version of f, so this reads what was staged and not
        // the file on disk.
        QCOMPARE(repo.git({QStringLiteral("show"), QStringLiteral(":f")}).toUtf8(), numbered(20, 2, "two"));

        // The other hunk is discarded; the index keeps the staged line.
        f = changesOf(repository, QStringLiteral("f"));
        // The entry was read again after the stage. Its unstaged diff now has just the "eighteen"
        // hunk, which is why that hunk is number 0 here and not 1.
        const std::optional<QString> patch =
            repository.discardLines(f, PatchBuilder::hunkLines(0, *f.unstaged));
        // A failed QVERIFY leaves the test function, so the patch is known to hold a value before
        // it is dereferenced for the undo below.
        QVERIFY(patch);
        QCOMPARE(repo.read(QStringLiteral("f")), numbered(20, 2, "two"));
        // The patch returned by the discard is all that the undo needs: applied again, it brings
        // "eighteen" back while "two" stays as it was.
        repository.restoreLines(*patch);
        QCOMPARE(repo.read(QStringLiteral("f")), numbered(20, 2, "two").replace("18\n", "eighteen\n"));

        f = changesOf(repository, QStringLiteral("f"));
        // The positions come from the staged diff this time, because unstaging takes lines out of
        // the difference between HEAD and the index.
        repository.unstage(f, lineWith(*f.staged, QStringLiteral("2")) +
                                  lineWith(*f.staged, QStringLiteral("two")));
        QCOMPARE(cached(repo), QString());

        // A selection without changed lines does nothing.
        f = changesOf(repository, QStringLiteral("f"));
        repository.stage(f, LineSelection{{0, 0}});
        // The empty optional tells a caller that nothing was discarded and that there is no patch
        // to undo.
        QCOMPARE(repository.discardLines(f, LineSelection{{0, 0}}), std::nullopt);
        QCOMPARE(cached(repo), QString());

        // Without a selection the calls from here on take the whole file: both hunks are staged,
        // unstaged and finally discarded, which ends at the committed twenty lines.
        repository.stage(f);
        QCOMPARE(cached(repo), QStringLiteral("M\tf\n"));
        repository.unstage(changesOf(repository, QStringLiteral("f")));
        QCOMPARE(cached(repo), QString());
        QCOMPARE(repository.discardLines(changesOf(repository, QStringLiteral("f"))).has_value(), true);
        QCOMPARE(repo.read(QStringLiteral("f")), numbered(20));
    }

    void untrackedAndNewFiles() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("base"), "x\n");
        repo.write(QStringLiteral("new"), "1\n2\n3\n");
        const Repository repository = repo.repository();
        FileChanges entry = changesOf(repository, QStringLiteral("new"));
        QVERIFY(entry.isUntracked);
        // An untracked file has no index version to go back to, so discardLines leaves it alone
        // and returns no patch.
        QCOMPARE(repository.discardLines(entry), std::nullopt);

        // A new file is one hunk of added lines, so position j is line j + 1 of the file.
        // Positions 0 and 2 pick "1" and "3", and the index gets a version without "2" that exists
        // nowhere on disk.
        repository.stage(entry, LineSelection{{0, 0}, {0, 2}});
        QCOMPARE(repo.git({QStringLiteral("show"), QStringLiteral(":new")}), QStringLiteral("1\n3\n"));
        QCOMPARE(repo.read(QStringLiteral("new")), QByteArray("1\n2\n3\n"));

        // Unstaging part of a staged new file keeps the file in the index.
        entry = changesOf(repository, QStringLiteral("new"));
        // The staged version is "1\n3\n", and taking "1" out leaves "3\n". The file is still an
        // addition compared with HEAD, so its index entry has to survive.
        repository.unstage(entry, lineWith(*entry.staged, QStringLiteral("1")));
        QCOMPARE(repo.git({QStringLiteral("show"), QStringLiteral(":new")}), QStringLiteral("3\n"));
        entry = changesOf(repository, QStringLiteral("new"));
        // Once the last staged line goes, the entry itself must leave the index. An empty file
        // left behind would still be listed as added.
        repository.unstage(entry, PatchBuilder::allLines(*entry.staged));
        QCOMPARE(cached(repo), QString());

        repo.write(QStringLiteral("other"), "a\n");
        // The one line of this file is the whole file, so a selection by lines ends in the same
        // state as staging the file. "new" is untracked again by now and is not listed.
        repository.stage(changesOf(repository, QStringLiteral("other")), LineSelection{{0, 0}});
        QCOMPARE(cached(repo), QStringLiteral("A\tother\n"));
    }

    void unstagingWithoutCommitsAndRenames() {
        TempRepo repo;
        repo.write(QStringLiteral("first"), "1\n");
        repo.git({QStringLiteral("add"), QStringLiteral("first")});
        const Repository repository = repo.repository();
        // There is no HEAD yet to reset the path to, so unstaging means taking the entry out of
        // the index while the file stays on disk.
        repository.unstage(changesOf(repository, QStringLiteral("first")));
        QCOMPARE(cached(repo), QString());
        QVERIFY(repo.exists(QStringLiteral("first")));

        repo.write(QStringLiteral("r"), "a long enough line for a rename\nand another one\n");
        repo.commit();
        // git mv stages two things at once, the removal of r and the addition of s, and the diff
        // shows them as one renamed file.
        repo.git({QStringLiteral("mv"), QStringLiteral("r"), QStringLiteral("s")});
        // The entry is looked up by its new name, yet both paths must return to HEAD. Resetting s
        // alone would leave the deletion of r staged, and the listing would show it.
        repository.unstage(changesOf(repository, QStringLiteral("s")));
        QCOMPARE(cached(repo), QString());
    }

    void modeChange() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("run"), "echo\n");
        // The executable bit is added to the permissions the file already has. The content stays
        // the same, so the mode is the whole change.
        QFile::setPermissions(repo.file(QStringLiteral("run")),
                              QFile::permissions(repo.file(QStringLiteral("run"))) | QFile::ExeOwner);
        const Repository repository = repo.repository();
        repository.stage(changesOf(repository, QStringLiteral("run")));
        QCOMPARE(repo.git({QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--summary")}),
                 QStringLiteral(" mode change 100644 => 100755 run\n"));

        // A discard of the mode change keeps the bit for its undo.
        repository.unstage(changesOf(repository, QStringLiteral("run")));
        // The result carries what an undo needs: blob stands for the file before the discard and
        // leftBlob for the file that the discard left in place.
        const Repository::DiscardedFile discarded =
            repository.discardFile(changesOf(repository, QStringLiteral("run")));
        QVERIFY(!QFileInfo(repo.file(QStringLiteral("run"))).isExecutable());
        // The text is equal before and after, so a restore that wrote just the content would pass
        // the read below but lose the bit checked here.
        repository.restoreFile(QStringLiteral("run"), discarded.blob, discarded.leftBlob);
        QVERIFY(QFileInfo(repo.file(QStringLiteral("run"))).isExecutable());
        QCOMPARE(repo.read(QStringLiteral("run")), QByteArray("echo\n"));
    }

    // As git patterns these names reach further than one file: "a[1].txt" matches a1.txt too, and
    // "*.txt" matches all four. Every file is modified, so a name taken as a pattern would show in
    // the other files.
    void pathsAreLiteral() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a1.txt"), "1\n");
        repo.commitFile(QStringLiteral("a[1].txt"), "1\n");
        repo.commitFile(QStringLiteral("*.txt"), "1\n");
        repo.commitFile(QStringLiteral("b.txt"), "1\n");
        for (const QString& name : {QStringLiteral("a1.txt"), QStringLiteral("a[1].txt"),
                                    QStringLiteral("*.txt"), QStringLiteral("b.txt")})
            repo.write(name, "2\n");
        const Repository repository = repo.repository();
        repository.stage(changesOf(repository, QStringLiteral("a[1].txt")));
        QCOMPARE(cached(repo), QStringLiteral("M\ta[1].txt\n"));
        repository.unstage(changesOf(repository, QStringLiteral("a[1].txt")));
        QCOMPARE(cached(repo), QString());
        // A discard is where a pattern would cost most: "*.txt" would also reset b.txt and a1.txt,
        // so the test checks that both still hold their edit.
        repository.discardFile(changesOf(repository, QStringLiteral("*.txt")));
        QCOMPARE(repo.read(QStringLiteral("*.txt")), QByteArray("1\n"));
        QCOMPARE(repo.read(QStringLiteral("b.txt")), QByteArray("2\n"));
        QCOMPARE(repo.read(QStringLiteral("a1.txt")), QByteArray("2\n"));
    }

    void discardAndRestoreExactBytes() {
        TempRepo repo;
        // With this setting git stores the text with bare line feeds and writes it out with
        // carriage returns. The bytes on disk and in the repository differ, so the undo has to go
        // through that conversion and still give back the same bytes.
        repo.git({QStringLiteral("config"), QStringLiteral("core.autocrlf"), QStringLiteral("true")});
        repo.commitFile(QStringLiteral("crlf.txt"), "one\r\ntwo\r\n");
        QVERIFY(QFile::link(QStringLiteral("crlf.txt"), repo.file(QStringLiteral("link"))));
        repo.commit();
        const QByteArray edited = "one\r\nTWO\r\n";
        repo.write(QStringLiteral("crlf.txt"), edited);
        repo.remove(QStringLiteral("link"));
        // The new target does not exist. The link has to be handled as a link, since following it
        // leads to no file that could be read.
        QVERIFY(QFile::link(QStringLiteral("elsewhere"), repo.file(QStringLiteral("link"))));
        const Repository repository = repo.repository();

        const Repository::DiscardedFile text =
            repository.discardFile(changesOf(repository, QStringLiteral("crlf.txt")));
        QCOMPARE(repo.read(QStringLiteral("crlf.txt")), QByteArray("one\r\ntwo\r\n"));
        // leftBlob is the id of the file as the discard left it, computed in the same way as
        // blobID does for the file on disk. restoreFile can compare the two to see whether the
        // file was touched since.
        QCOMPARE(text.leftBlob, repository.blobID(QStringLiteral("crlf.txt")));
        repository.restoreFile(QStringLiteral("crlf.txt"), text.blob, text.leftBlob);
        QCOMPARE(repo.read(QStringLiteral("crlf.txt")), edited);

        const Repository::DiscardedFile link =
            repository.discardFile(changesOf(repository, QStringLiteral("link")));
        // Qt reports the target of a link as an absolute path, so the expected value is built with
        // repo.file although the link itself was made with a relative name.
        QCOMPARE(QFileInfo(repo.file(QStringLiteral("link"))).symLinkTarget(),
                 repo.file(QStringLiteral("crlf.txt")));
        repository.restoreFile(QStringLiteral("link"), link.blob, link.leftBlob);
        QVERIFY(QFileInfo(repo.file(QStringLiteral("link"))).isSymLink());
        QCOMPARE(QFile::symLinkTarget(repo.file(QStringLiteral("link"))),
                 repo.file(QStringLiteral("elsewhere")));

        // Changed again after the discard: the undo is refused and writes nothing.
        const Repository::DiscardedFile again =
            repository.discardFile(changesOf(repository, QStringLiteral("crlf.txt")));
        // The file no longer matches again.leftBlob after this write. Restoring would overwrite
        // text that was written after the discard and that no blob of the undo holds.
        repo.write(QStringLiteral("crlf.txt"), "newer\n");
        QVERIFY_THROWS_EXCEPTION(
            Repository::ChangedSinceDiscard,
            repository.restoreFile(QStringLiteral("crlf.txt"), again.blob, again.leftBlob));
        QCOMPARE(repo.read(QStringLiteral("crlf.txt")), QByteArray("newer\n"));
    }

    void discardOfADeletedFile() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("gone"), "kept\n");
        repo.remove(QStringLiteral("gone"));
        const Repository repository = repo.repository();
        // A missing file has an empty id, which keeps "no file" apart from the id of an empty
        // file.
        QCOMPARE(repository.blobID(QStringLiteral("gone")), QString());
        const Repository::DiscardedFile discarded =
            repository.discardFile(changesOf(repository, QStringLiteral("gone")));
        // Nothing was on disk before the discard, so there is no blob to go back to. For
        // restoreFile the missing blob is the instruction to delete the file again, as the last
        // check shows.
        QCOMPARE(discarded.blob, std::nullopt);
        QCOMPARE(repo.read(QStringLiteral("gone")), QByteArray("kept\n"));
        QCOMPARE(discarded.leftBlob, repository.blobID(QStringLiteral("gone")));
        repository.restoreFile(QStringLiteral("gone"), discarded.blob, discarded.leftBlob);
        QVERIFY(!repo.exists(QStringLiteral("gone")));
    }

    // Lines next to the end of a file without a final line feed: the patch must keep each side's
    // lines apart.
    void linesNextToAMissingFinalNewline_data() {
        // A row names a committed and an edited version, the operation, and the text of the single
        // changed line to select. That text has to be unique among the changed lines of the row.
        QTest::addColumn<QByteArray>("committed");
        QTest::addColumn<QByteArray>("edited");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QByteArray>("expected"); // the index after stage and unstage, the file after discard

        // The diff replaces "x" without a line feed by "x" with one and adds "y". Taking "y" alone
        // must still end the line before it, otherwise the index would hold "xy".
        QTest::newRow("stage a line after it") << QByteArray("x") << QByteArray("x\ny") << "stage"
                                               << "y" << QByteArray("x\ny");
        // The removal of "b" is not selected, so "b" stays. It was the last line without a line
        // feed and now needs one, because "c" follows it.
        QTest::newRow("stage the new last line") << QByteArray("a\nb") << QByteArray("a\nc") << "stage"
                                                 << "c" << QByteArray("a\nb\nc");
        QTest::newRow("stage the removal") << QByteArray("a\nb") << QByteArray("a\nc") << "stage"
                                           << "b" << QByteArray("a\n");
        // The removed "b" returns in front of "c", which stays as it was not selected. The result
        // has three lines, as in the row that stages "c".
        QTest::newRow("discard the removal") << QByteArray("a\nb") << QByteArray("a\nc") << "discard"
                                             << "b" << QByteArray("a\nb\nc");
        // The line feed after "x" belongs to the edit that was not selected, so it stays: the
        // result is "x\n" and not the committed "x".
        QTest::newRow("discard a line after it") << QByteArray("x") << QByteArray("x\ny") << "discard"
                                                 << "y" << QByteArray("x\n");
        QTest::newRow("unstage the removal") << QByteArray("a\nb") << QByteArray("a\nc") << "unstage"
                                             << "b" << QByteArray("a\nb\nc");
    }

    void linesNextToAMissingFinalNewline() {
        QFETCH(QByteArray, committed);
        QFETCH(QByteArray, edited);
        QFETCH(QString, operation);
        QFETCH(QString, line);
        QFETCH(QByteArray, expected);
        TempRepo repo;
        repo.commitFile(QStringLiteral("f"), committed);
        repo.write(QStringLiteral("f"), edited);
        const Repository repository = repo.repository();
        const QString index = QStringLiteral(":f");
        if (operation == u"unstage") {
            // Unstaging needs something in the index first, so the whole edit is added and the
            // line is then looked up in the staged diff.
            repo.git({QStringLiteral("add"), QStringLiteral("f")});
            const FileChanges f = changesOf(repository, QStringLiteral("f"));
            repository.unstage(f, lineWith(*f.staged, line));
            QCOMPARE(repo.git({QStringLiteral("show"), index}).toUtf8(), expected);
            return;
        }
        const FileChanges f = changesOf(repository, QStringLiteral("f"));
        if (operation == u"stage") {
            repository.stage(f, lineWith(*f.unstaged, line));
            QCOMPARE(repo.git({QStringLiteral("show"), index}).toUtf8(), expected);
        } else {
            // A discard works on the file on disk, so the result is read from there; the two other
            // operations are checked in the index.
            QVERIFY(repository.discardLines(f, lineWith(*f.unstaged, line)));
            QCOMPARE(repo.read(QStringLiteral("f")), expected);
        }
    }

    // Bytes that are not UTF-8 travel through the text of a patch unchanged: their lines stage and
    // discard exactly.
    void linesThatAreNotUtf8() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("f"), "a\nb\n");
        repo.write(QStringLiteral("f"), "a\nb\ncaf\xe9\n");
        const Repository repository = repo.repository();
        const FileChanges f = changesOf(repository, QStringLiteral("f"));
        repository.stage(f, PatchBuilder::allLines(*f.unstaged));
        // TempRepo::git returns a QString, and decoding would hide a damaged byte. Comparing the
        // id of the staged blob with the id of the file proves equal bytes without any decoding.
        QCOMPARE(repo.git({QStringLiteral("rev-parse"), QStringLiteral(":f")}).trimmed(),
                 repository.blobID(QStringLiteral("f")));
        repository.unstage(changesOf(repository, QStringLiteral("f")));
        QVERIFY(repository.discardLines(changesOf(repository, QStringLiteral("f"))));
        QCOMPARE(repo.read(QStringLiteral("f")), QByteArray("a\nb\n"));
    }

    // A real U+FFFD in UTF-8 text is a character like any other: its lines stage, unstage and discard.
    void linesHoldingAReplacementCharacter() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("f"), "a\n\xef\xbf\xbd\n");
        repo.write(QStringLiteral("f"), "a\n\xef\xbf\xbd\nb\xef\xbf\xbd\nc\n");
        const Repository repository = repo.repository();
        const FileChanges f = changesOf(repository, QStringLiteral("f"));
        // The hunk starts with the two committed lines as context, so position 2 is the first
        // added line, the "b" line. "c" stays out of the index.
        repository.stage(f, LineSelection{{0, 2}});
        QCOMPARE(repo.git({QStringLiteral("show"), QStringLiteral(":f")}).toUtf8(),
                 QByteArray("a\n\xef\xbf\xbd\nb\xef\xbf\xbd\n"));
        const FileChanges staged = changesOf(repository, QStringLiteral("f"));
        repository.unstage(staged, PatchBuilder::allLines(*staged.staged));
        QCOMPARE(cached(repo), QString());
        // After the unstage both added lines are unstaged again, and the call without a selection
        // removes them together. The committed U+FFFD line is context and stays.
        QVERIFY(repository.discardLines(changesOf(repository, QStringLiteral("f"))));
        QCOMPARE(repo.read(QStringLiteral("f")), QByteArray("a\n\xef\xbf\xbd\n"));
    }

    void untrackedFileChangedAfterItWasShown() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("base"), "x\n");
        repo.write(QStringLiteral("new"), "1\n2\n3\n");
        const Repository repository = repo.repository();
        const FileChanges shown = changesOf(repository, QStringLiteral("new"));
        // A line in front shifts the positions: 0 and 2 meant "1" and "3" when shown and would now
        // pick "0" and "2". The selection is refused and no index entry is made.
        repo.write(QStringLiteral("new"), "0\n1\n2\n3\n");
        QVERIFY_THROWS_EXCEPTION(PlainError, repository.stage(shown, LineSelection{{0, 0}, {0, 2}}));
        QCOMPARE(cached(repo), QString());
    }

    void linesOfFilesWithOddNames() {
        // These names are hard to carry through a patch or a command line. Tabs, line breaks,
        // backslashes and quotes are escaped in patch headers, " b/" looks like the start of the
        // second path in a header, and "-dash" looks like an option.
        for (const QString& name :
             {QStringLiteral("tab\there"), QStringLiteral("line\nbreak"), QStringLiteral("back\\slash"),
              QStringLiteral("\"quoted\""), QStringLiteral("caf\u00e9 b/x"), QStringLiteral("-dash")}) {
            TempRepo repo;
            repo.commitFile(name, "1\n2\n");
            repo.write(name, "1\ntwo\n2\n3\n");
            const Repository repository = repo.repository();
            repository.stage(changesOf(repository, name),
                             lineWith(*changesOf(repository, name).unstaged, QStringLiteral("3")));
            QCOMPARE(repo.git({QStringLiteral("show"), QStringLiteral(":") + name}).toUtf8(),
                     QByteArray("1\n2\n3\n"));
            const FileChanges f = changesOf(repository, name);
            repository.unstage(f, lineWith(*f.staged, QStringLiteral("3")));
            QCOMPARE(cached(repo), QString());
            // This entry is from before the unstage. That call changed the index but not the file,
            // so the lines on the side of the file are still where the unstaged diff shows them.
            // Removing "two" leaves "3", which was not selected.
            QVERIFY(repository.discardLines(f, lineWith(*f.unstaged, QStringLiteral("two"))));
            QCOMPARE(repo.read(name), QByteArray("1\n2\n3\n"));
        }
    }

    // diff.suppressBlankEmpty would print a blank context line as an empty line.
    void linesBesideABlankLineWhateverTheConfiguration() {
        TempRepo repo;
        repo.git(
            {QStringLiteral("config"), QStringLiteral("diff.suppressBlankEmpty"), QStringLiteral("true")});
        repo.commitFile(QStringLiteral("f"), "a\n\nb\n");
        repo.write(QStringLiteral("f"), "a\n\nB\n");
        const Repository repository = repo.repository();
        const FileChanges f = changesOf(repository, QStringLiteral("f"));
        // The four lines are "a", the blank line, the removed "b" and the added "B". Losing the
        // blank context line would shift the positions after it and the line counts of the patch.
        QCOMPARE(f.unstaged->hunks[0].lines.size(), 4);
        repository.stage(f, PatchBuilder::allLines(*f.unstaged));
        QCOMPARE(repo.git({QStringLiteral("show"), QStringLiteral(":f")}).toUtf8(), QByteArray("a\n\nB\n"));
    }

    // git apply would take the shown hunk from equal lines elsewhere once the file moved on.
    void linesThatMovedOn() {
        TempRepo repo;
        const QByteArray other = "1\n2\n3\n4\n5\n6\n7\n8\n";
        // With three lines of context, the hunk that adds "x" is exactly the block A to F. The
        // same block stands further down in the committed text, so a search by content alone finds
        // a second place that fits.
        const QByteArray bare = "A\nB\nC\nD\nE\nF\n";
        const QByteArray withLine = "A\nB\nC\nx\nD\nE\nF\n";
        const QByteArray committed = other + bare + other + withLine + other;
        repo.commitFile(QStringLiteral("f"), committed);
        repo.write(QStringLiteral("f"), other + withLine + other + withLine + other);
        const Repository repository = repo.repository();
        const FileChanges shown = changesOf(repository, QStringLiteral("f"));

        // The added line went again; the same lines further down were committed and must stay.
        repo.write(QStringLiteral("f"), committed);
        // The upper block has no "x" now. Reversing the hunk wherever it fits would take the
        // committed "x" out of the lower block instead, so the position has to be checked as well.
        QVERIFY_THROWS_EXCEPTION(
            PlainError, repository.discardLines(shown, lineWith(*shown.unstaged, QStringLiteral("x"))));
        QCOMPARE(repo.read(QStringLiteral("f")), committed);

        // Lines added above move the hunk: refused too. Changes below it leave it where it was.
        repo.write(QStringLiteral("f"), "0\n" + other + withLine + other + withLine + other);
        QVERIFY_THROWS_EXCEPTION(
            PlainError, repository.discardLines(shown, lineWith(*shown.unstaged, QStringLiteral("x"))));
        // The extra "9" is below the hunk, so the lines before it keep their numbers and the old
        // entry still applies. The discard removes "x" and leaves the new last line alone.
        repo.write(QStringLiteral("f"), other + withLine + other + withLine + other + "9\n");
        QVERIFY(repository.discardLines(shown, lineWith(*shown.unstaged, QStringLiteral("x"))));
        QCOMPARE(repo.read(QStringLiteral("f")), committed + "9\n");

        // Staging and unstaging look at the index in the same way.
        repo.write(QStringLiteral("f"), other + withLine + other + withLine + other);
        // Two views of the same edit are kept: this one from before git add, with "x" as an
        // unstaged line, and the next from after it, with "x" as a staged line. The reset then
        // empties the index of it again.
        const FileChanges unstaged = changesOf(repository, QStringLiteral("f"));
        repo.git({QStringLiteral("add"), QStringLiteral("f")});
        const FileChanges staged = changesOf(repository, QStringLiteral("f"));
        repo.git({QStringLiteral("reset"), QStringLiteral("--quiet")});
        repo.write(QStringLiteral("f"), committed);
        repo.git({QStringLiteral("add"), QStringLiteral("f")});
        repo.write(QStringLiteral("f"), other + withLine + other + withLine + other);
        QVERIFY_THROWS_EXCEPTION(PlainError,
                                 repository.unstage(staged, lineWith(*staged.staged, QStringLiteral("x"))));
        // The line went into the index above, and the lower one left it.
        const QByteArray moved = other + withLine + other + bare + other;
        // The file on disk is changed just long enough to put this text into the index and is then
        // put back. The disk matches the old entry, so the index is the one thing that moved on.
        repo.write(QStringLiteral("f"), moved);
        repo.git({QStringLiteral("add"), QStringLiteral("f")});
        repo.write(QStringLiteral("f"), other + withLine + other + withLine + other);
        // The old side of the hunk, A to F without "x", now exists in the lower block alone. A
        // patch that drifted there would stage "x" in the wrong place.
        QVERIFY_THROWS_EXCEPTION(
            PlainError, repository.stage(unstaged, lineWith(*unstaged.unstaged, QStringLiteral("x"))));
        QCOMPARE(repo.git({QStringLiteral("show"), QStringLiteral(":f")}).toUtf8(), moved);
        repo.git({QStringLiteral("reset"), QStringLiteral("--quiet")});
        // After the reset the index equals HEAD again, as when this entry was read, so the very
        // same entry and selection are accepted.
        repository.stage(unstaged, lineWith(*unstaged.unstaged, QStringLiteral("x")));
        QCOMPARE(repo.git({QStringLiteral("show"), QStringLiteral(":f")}).toUtf8(),
                 other + withLine + other + withLine + other);
        repo.git({QStringLiteral("reset"), QStringLiteral("--quiet")});
        repo.write(QStringLiteral("f"), committed);

        // A byte order mark is part of the first line on both sides.
        repo.commitFile(QStringLiteral("bom"), "\xef\xbb\xbf"
                                               "a\nb\n");
        // The literals are split after the byte order mark because a hex escape takes in every hex
        // digit that follows: with "a" directly behind it, the last byte would be read as a longer
        // number.
        repo.write(QStringLiteral("bom"), "\xef\xbb\xbf"
                                          "a\nB\n");
        const FileChanges bom = changesOf(repository, QStringLiteral("bom"));
        QVERIFY(repository.discardLines(bom));
        QCOMPARE(repo.read(QStringLiteral("bom")), QByteArray("\xef\xbb\xbf"
                                                              "a\nb\n"));

        // The diff shows the lines of a converted file without their carriage returns.
        repo.git({QStringLiteral("config"), QStringLiteral("core.autocrlf"), QStringLiteral("true")});
        repo.commitFile(QStringLiteral("crlf"), "a\r\nb\r\n");
        repo.write(QStringLiteral("crlf"), "a\r\nB\r\n");
        const FileChanges crlf = changesOf(repository, QStringLiteral("crlf"));
        // The removal of "b" is staged by itself, so the index drops to "a\n". The texts to look
        // for have no carriage return, although the file on disk has them.
        repository.stage(crlf, lineWith(*crlf.unstaged, QStringLiteral("b")));
        // The same entry serves for the discard, since the stage changed the index and not the
        // file. The shown "B" has to be matched with "B\r\n" on disk, and the line before it keeps
        // its carriage return.
        QVERIFY(repository.discardLines(crlf, lineWith(*crlf.unstaged, QStringLiteral("B"))));
        QCOMPARE(repo.read(QStringLiteral("crlf")), QByteArray("a\r\n"));
        QCOMPARE(repo.git({QStringLiteral("show"), QStringLiteral(":crlf")}).toUtf8(), QByteArray("a\n"));
    }

    void editedHunks() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("f"), numbered(20));
        repo.write(QStringLiteral("f"), numbered(20, 3, "three"));
        const Repository repository = repo.repository();
        const FileChanges shown = changesOf(repository, QStringLiteral("f"));
        QStringList oldSide;
        for (const DiffLine& line : shown.unstaged->hunks[0].lines)
            if (line.kind != DiffLine::Kind::added) oldSide << line.text;

        // Text equal to the index leaves nothing to stage, and this is reported as an error
        // instead of passing silently.
        QVERIFY_THROWS_EXCEPTION(PlainError, repository.stageEditedHunk(shown, 0, oldSide));
        // One changed line makes one hunk, so number 1 is out of range.
        QVERIFY_THROWS_EXCEPTION(PlainError, repository.stageEditedHunk(shown, 1, {QStringLiteral("x")}));

        // The index moved on under the hunk that was edited.
        repo.write(QStringLiteral("f"), numbered(20, 2, "2b"));
        repo.git({QStringLiteral("add"), QStringLiteral("f")});
        repo.write(QStringLiteral("f"), numbered(20, 3, "three"));
        QStringList edited = oldSide;
        edited[2] = QStringLiteral("3 edited");
        QVERIFY_THROWS_EXCEPTION(PlainError, repository.stageEditedHunk(shown, 0, edited));
        QCOMPARE(repo.git({QStringLiteral("show"), QStringLiteral(":f")}).toUtf8(), numbered(20, 2, "2b"));

        repo.git({QStringLiteral("reset"), QStringLiteral("--quiet")});
        repository.stageEditedHunk(shown, 0, edited);
        QCOMPARE(repo.git({QStringLiteral("show"), QStringLiteral(":f")}).toUtf8(),
                 numbered(20, 3, "3 edited"));
        // The edited text goes into the index alone: the file still says "three", which now shows
        // as an unstaged change on top of "3 edited".
        QCOMPARE(repo.read(QStringLiteral("f")), numbered(20, 3, "three"));
    }
};

// The class with Q_OBJECT is declared in a source file, so the output of moc has to be included
// below it, where the class is already known.
CORVASK_TEST_MAIN(RepositoryStagingTest)
#include "test_repository_staging.moc"
