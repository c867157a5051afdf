/*
 * Runs git diff in temporary repositories, or takes hand-written text, and compares what
 * DiffParser makes of it with expected records. The git tests commit a first state, change files
 * and parse the output, so they cover the parser together with the options of
 * Repository::diffOptions(). The table tests cover text that git seldom prints, and the last ones
 * call parseRange, QuotedScanner and unquoted directly. Expected values are built with the small
 * helpers below and those of support/diff_records.h, and most comparisons are of whole records, so
 * a field the parser sets by mistake also fails a test.
 */
#include "kit/git/diff_parser.h"
#include "kit/git/quoted_scanner.h"
#include "support/diff_records.h"
#include "support/isolation.h"
#include "support/temp_repo.h"

#include <QFile>

using namespace corvask;
using namespace corvask::testing;

namespace {

// Parses what git prints for `git <command> <diff options> <extra>`.
QList<FileDiff> gitDiff(const TempRepo& repo, const QStringList& command, const QStringList& extra = {}) {
    // The order of the three lists matters. The command may start with settings for git itself,
    // such as "-c core.quotepath=true", which have to stand before "diff", and the extra part may
    // end in "--" and a path, after which git reads no more options.
    return DiffParser::parse(repo.git(command + Repository::diffOptions() + extra));
}

// The result points into the given list, so the list must outlive it and stay unchanged; a
// temporary list would leave the pointer dangling. It lets a test pick a file without relying on
// the order in which git prints them. Null means that no file has this new path.
const FileDiff* byNewPath(const QList<FileDiff>& diffs, const QString& path) {
    for (const FileDiff& diff : diffs)
        if (diff.newPath == path) return &diff;
    return nullptr;
}

// Modes and the binary and conflict flags keep the defaults of FileDiff. A test that expects other
// values sets them on the result before comparing.
FileDiff fileDiff(const QString& oldPath, const QString& newPath, FileDiff::Status status,
                  QList<DiffHunk> hunks = {}) {
    FileDiff diff;
    diff.oldPath = oldPath;
    diff.newPath = newPath;
    diff.status = status;
    diff.hunks = std::move(hunks);
    return diff;
}

// The tag stands in each line, so two files made with different tags share no whole line and git
// pairs a moved or copied file with its own source. Ten lines are enough for one changed or added
// line to leave the files similar: nine of ten lines still match.
QString tenLines(const QString& tag) {
    QString text;
    for (int i = 1; i <= 10; ++i)
        text += QStringLiteral("%1 line %2 of a file long enough to be similar\n").arg(tag).arg(i);
    return text;
}

} // namespace

// Qt Test runs each private slot as a test of its own. A slot whose name ends in _data is not a
// test: it fills the rows for the slot with the same name before the ending.
class DiffParserTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void linesNumbersAndMissingNewlines() {
        TempRepo repo;
        repo.write(QStringLiteral("a.txt"), "one\ntwo\nthree\n");
        repo.write(QStringLiteral("b.txt"), "a\nb");
        repo.write(QStringLiteral("c.txt"), "x");
        repo.commit();
        repo.write(QStringLiteral("a.txt"), "one\n2\nthree\nfour");
        repo.write(QStringLiteral("b.txt"), "a\nb\nc\n");
        repo.write(QStringLiteral("c.txt"), "y");

        const QList<FileDiff> diffs = gitDiff(repo, {QStringLiteral("diff")});
        QCOMPARE(diffs.size(), 3);
        const auto modified = FileDiff::Status::modified;
        QCOMPARE(
            diffs[0],
            fileDiff(QStringLiteral("a.txt"), QStringLiteral("a.txt"), modified,
                     {hunk(1, 3, 1, 4,
                           {contextLine(QStringLiteral("one"), 1, 1), removedLine(QStringLiteral("two"), 2),
                            addedLine(QStringLiteral("2"), 2), contextLine(QStringLiteral("three"), 3, 3),
                            withoutNewline(addedLine(QStringLiteral("four"), 4))})}));
        // The text "b" is the same on both sides, but it gained a line feed, so git prints it as
        // removed and added. The marker belongs to the line printed just before it, here the
        // removed one; the added "b" must not get it.
        QCOMPARE(diffs[1],
                 fileDiff(QStringLiteral("b.txt"), QStringLiteral("b.txt"), modified,
                          {hunk(1, 2, 1, 3,
                                {contextLine(QStringLiteral("a"), 1, 1),
                                 withoutNewline(removedLine(QStringLiteral("b"), 2)),
                                 addedLine(QStringLiteral("b"), 2), addedLine(QStringLiteral("c"), 3)})}));
        // Each side has one line, so git leaves the counts out of the hunk header and the parser
        // has to supply 1 for both.
        QCOMPARE(diffs[2], fileDiff(QStringLiteral("c.txt"), QStringLiteral("c.txt"), modified,
                                    {hunk(1, 1, 1, 1,
                                          {withoutNewline(removedLine(QStringLiteral("x"), 1)),
                                           withoutNewline(addedLine(QStringLiteral("y"), 1))})}));
        // The five lines are two context lines, one removed and two added. The marker after "four"
        // is a property of that line and must not be counted as a sixth.
        QCOMPARE(diffs[0].additions(), 2);
        QCOMPARE(diffs[0].deletions(), 1);
        QCOMPARE(diffs[0].lineCount(), 5);
    }

    void hunkInTheMiddleCarriesSectionAndNumbers() {
        TempRepo repo;
        QByteArray text = "func main() {\n";
        for (int i = 2; i <= 20; ++i)
            text += "    step" + QByteArray::number(i) + "\n";
        repo.commitFile(QStringLiteral("main.go"), text);
        repo.write(QStringLiteral("main.go"), text.replace("step15", "changed"));

        const QList<FileDiff> diffs = gitDiff(repo, {QStringLiteral("diff")});
        QCOMPARE(diffs.size(), 1);
        QCOMPARE(diffs[0].hunks.size(), 1);
        const DiffHunk& found = diffs[0].hunks[0];
        QCOMPARE(found.section, QStringLiteral("func main() {"));
        QCOMPARE(found.lines.first(), contextLine(QStringLiteral("    step12"), 12, 12));
        QCOMPARE(found.lines[3], removedLine(QStringLiteral("    step15"), 15));
        QCOMPARE(found.lines[4], addedLine(QStringLiteral("    changed"), 15));
        QCOMPARE(found.lines.last(), contextLine(QStringLiteral("    step18"), 18, 18));
    }

    void renamesAndCopiesWithAndWithoutEdits() {
        TempRepo repo;
        // Two of the files are moved and two stay in place as the sources of copies. Each pair has
        // one case with the content unchanged and one with an edit.
        for (const char* name : {"pure", "edited", "source", "edit-source"})
            repo.write(QString::fromUtf8(name) + QStringLiteral(".txt"),
                       tenLines(QString::fromUtf8(name)).toUtf8());
        repo.commit();
        repo.git({QStringLiteral("mv"), QStringLiteral("pure.txt"), QStringLiteral("pure-moved.txt")});
        repo.git({QStringLiteral("mv"), QStringLiteral("edited.txt"), QStringLiteral("edited-moved.txt")});
        repo.write(QStringLiteral("edited-moved.txt"),
                   tenLines(QStringLiteral("edited"))
                       .replace(QStringLiteral("line 5 "), QStringLiteral("LINE 5 "))
                       .toUtf8());
        repo.write(QStringLiteral("copy.txt"), repo.read(QStringLiteral("source.txt")));
        repo.write(QStringLiteral("copy-edited.txt"),
                   repo.read(QStringLiteral("edit-source.txt")) + "one more\n");
        // The copies are new files, which git diff leaves out until they are in the index. This is
        // why the comparison below uses --cached.
        repo.git({QStringLiteral("add"), QStringLiteral("-A")});

        // The sources of the copies are themselves unchanged, and plain -C looks for sources among
        // changed files. Without --find-copies-harder both copies would come back as added files.
        const QList<FileDiff> diffs = gitDiff(repo, {QStringLiteral("diff"), QStringLiteral("--cached")},
                                              {QStringLiteral("-C"), QStringLiteral("--find-copies-harder")});
        // Two renames and two copies. The unchanged sources get no record of their own, and a
        // rename is one record, not a deletion and an addition.
        QCOMPARE(diffs.size(), 4);
        // With the content unchanged git prints neither "---" and "+++" lines nor hunks, so both
        // paths and the status have to come from the header lines.
        QCOMPARE(*byNewPath(diffs, QStringLiteral("pure-moved.txt")),
                 fileDiff(QStringLiteral("pure.txt"), QStringLiteral("pure-moved.txt"),
                          FileDiff::Status::renamed));
        QCOMPARE(
            *byNewPath(diffs, QStringLiteral("copy.txt")),
            fileDiff(QStringLiteral("source.txt"), QStringLiteral("copy.txt"), FileDiff::Status::copied));

        const FileDiff* editedRename = byNewPath(diffs, QStringLiteral("edited-moved.txt"));
        QCOMPARE(editedRename->oldPath, QStringLiteral("edited.txt"));
        QCOMPARE(editedRename->status, FileDiff::Status::renamed);
        QCOMPARE(editedRename->additions(), 1);
        QCOMPARE(editedRename->deletions(), 1);
        const FileDiff* editedCopy = byNewPath(diffs, QStringLiteral("copy-edited.txt"));
        QCOMPARE(editedCopy->oldPath, QStringLiteral("edit-source.txt"));
        QCOMPARE(editedCopy->status, FileDiff::Status::copied);
        QCOMPARE(editedCopy->hunks.last().lines.last(), addedLine(QStringLiteral("one more"), 11));
    }

    void modesBinariesAndEmptyFiles() {
        TempRepo repo;
        repo.write(QStringLiteral("run.sh"), "echo\n");
        repo.write(QStringLiteral("gone-empty"), "");
        repo.write(QStringLiteral("gone.txt"), "bye\n");
        // The length is given because the data holds zero bytes, at which a plain string literal
        // would end: one byte, "PNG", two zeros and a last byte make 7. The zero bytes are also
        // what makes git treat the file as binary.
        repo.write(QStringLiteral("pic.bin"), QByteArray("\x89PNG\0\0\x01", 7));
        repo.commit();
        // setPermissions replaces the whole set, so read and write are named again next to the
        // added execute bit. The content stays as committed, which leaves a diff made of mode
        // lines without a hunk.
        QFile::setPermissions(repo.file(QStringLiteral("run.sh")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        repo.remove(QStringLiteral("gone-empty"));
        repo.remove(QStringLiteral("gone.txt"));
        repo.write(QStringLiteral("pic.bin"), QByteArray("\x89PNG\0\0\x02", 7));
        repo.git({QStringLiteral("add"), QStringLiteral("-A")});

        const QList<FileDiff> diffs = gitDiff(repo, {QStringLiteral("diff"), QStringLiteral("--cached")});
        QCOMPARE(diffs.size(), 4);
        FileDiff modeChange =
            fileDiff(QStringLiteral("run.sh"), QStringLiteral("run.sh"), FileDiff::Status::modified);
        // A mode change is the case in which both modes are filled: git prints an "old mode" and a
        // "new mode" line.
        modeChange.oldMode = QStringLiteral("100644");
        modeChange.newMode = QStringLiteral("100755");
        QCOMPARE(*byNewPath(diffs, QStringLiteral("run.sh")), modeChange);
        // An empty file has no lines to remove, so its deletion has no hunk and no "---" or "+++"
        // line. The path is known from the "diff --git" line and the old mode from the "deleted
        // file mode" line; the new mode stays unset.
        FileDiff deletedEmpty =
            fileDiff(QStringLiteral("gone-empty"), QStringLiteral("gone-empty"), FileDiff::Status::deleted);
        deletedEmpty.oldMode = QStringLiteral("100644");
        QCOMPARE(*byNewPath(diffs, QStringLiteral("gone-empty")), deletedEmpty);
        // The "+++ /dev/null" line leaves the path of the "diff --git" line.
        FileDiff deleted =
            fileDiff(QStringLiteral("gone.txt"), QStringLiteral("gone.txt"), FileDiff::Status::deleted,
                     {hunk(1, 1, 0, 0, {removedLine(QStringLiteral("bye"), 1)})});
        deleted.oldMode = QStringLiteral("100644");
        QCOMPARE(*byNewPath(diffs, QStringLiteral("gone.txt")), deleted);
        // No mode is expected here, although git prints the unchanged mode at the end of the
        // "index" line. The parser fills the modes from lines that state a change, an addition or
        // a deletion.
        FileDiff binary =
            fileDiff(QStringLiteral("pic.bin"), QStringLiteral("pic.bin"), FileDiff::Status::modified);
        binary.isBinary = true;
        QCOMPARE(*byNewPath(diffs, QStringLiteral("pic.bin")), binary);

        // With --binary git prints an encoded patch body in place of the line saying that the
        // binary files differ. The record must be the same for both forms, and nothing from the
        // body may end up in a hunk. The path after "--" limits the output to this one file.
        const QList<FileDiff> patch =
            gitDiff(repo, {QStringLiteral("diff"), QStringLiteral("--cached")},
                    {QStringLiteral("--binary"), QStringLiteral("--"), QStringLiteral("pic.bin")});
        QCOMPARE(patch, QList<FileDiff>{binary});

        // Apart from the deletion, which rename detection would pair with it.
        repo.commit();
        repo.write(QStringLiteral("new-empty"), "");
        repo.git({QStringLiteral("add"), QStringLiteral("-A")});
        // The counterpart of the deleted empty file: the record again comes from header lines
        // alone, but now the new mode is set and the old one is not.
        FileDiff addedEmpty =
            fileDiff(QStringLiteral("new-empty"), QStringLiteral("new-empty"), FileDiff::Status::added);
        addedEmpty.newMode = QStringLiteral("100644");
        QCOMPARE(gitDiff(repo, {QStringLiteral("diff"), QStringLiteral("--cached")}),
                 QList<FileDiff>{addedEmpty});
    }

    // The parser must split the diff at line feeds alone. Splitting at "\r\n" as well, or trimming
    // lines, would lose the carriage return and the text would no longer equal the line in the
    // file.
    void carriageReturnsStayInTheText() {
        TempRepo repo;
        repo.write(QStringLiteral("crlf.txt"), "a\r\nb\r\n");
        // A second file with plain line feeds follows in the same diff, to show that the first one
        // does not upset where the next header is found.
        repo.write(QStringLiteral("z.txt"), "z\n");
        repo.commit();
        repo.write(QStringLiteral("crlf.txt"), "a\r\nB\r\n");
        repo.write(QStringLiteral("z.txt"), "zz\n");

        const QList<FileDiff> diffs = gitDiff(repo, {QStringLiteral("diff")});
        QCOMPARE(diffs.size(), 2);
        QCOMPARE(diffs[0].hunks[0].lines, QList<DiffLine>({contextLine(QStringLiteral("a\r"), 1, 1),
                                                           removedLine(QStringLiteral("b\r"), 2),
                                                           addedLine(QStringLiteral("B\r"), 2)}));
        QCOMPARE(diffs[1].newPath, QStringLiteral("z.txt"));
        QCOMPARE(diffs[1].hunks[0].lines.last(), addedLine(QStringLiteral("zz"), 1));
    }

    // The names take different ways through the parser. Git prints quotes, backslashes and control
    // characters as escapes within a quoted name, while a name with a space stays unquoted and
    // gets a tab after it in the "---" and "+++" lines. "x b/y.txt" contains " b/", the very text
    // that separates the two names in the "diff --git" line.
    void unusualNamesComeBackWhole() {
        const QStringList names{QStringLiteral("with space.txt"),       QStringLiteral("say \"hi\".txt"),
                                QStringLiteral("tab\there.txt"),        QString::fromUtf8("caf\u00e9.txt"),
                                QStringLiteral("back\\slash.txt"),      QStringLiteral("x b/y.txt"),
                                QStringLiteral("carriage\rreturn.txt"), QStringLiteral("bell\a\b\f\v.txt")};
        TempRepo repo;
        for (const QString& name : names)
            repo.write(name, "old\n");
        repo.commit();
        for (const QString& name : names)
            repo.write(name, "new " + name.toUtf8() + "\n");

        // With quotepath on, git also quotes the non-ASCII name with octal escapes.
        for (const QStringList& command :
             {QStringList{QStringLiteral("diff")},
              QStringList{QStringLiteral("-c"), QStringLiteral("core.quotepath=true"),
                          QStringLiteral("diff")}}) {
            const QList<FileDiff> diffs = gitDiff(repo, command);
            // The lists are sorted because git orders files by the bytes of their paths, which
            // need not be the order above. Comparing whole lists still finds a name that is
            // missing, cut, doubled or mixed up with another.
            QStringList oldPaths, newPaths;
            for (const FileDiff& diff : diffs) {
                oldPaths << diff.oldPath;
                newPaths << diff.newPath;
                QCOMPARE(diff.hunks.size(), 1);
            }
            oldPaths.sort();
            newPaths.sort();
            QStringList expected = names;
            expected.sort();
            QCOMPARE(oldPaths, expected);
            QCOMPARE(newPaths, expected);
        }

        // Names known only from the "diff --git" line and the rename lines.
        repo.commit();
        // This one name needs several kinds of escape at once: non-ASCII letters, which quotepath
        // turns into octal bytes, quotes and a tab.
        const QString renamed = QString::fromUtf8("\u00fcn\u00ef \"q\"\t.txt");
        // The move leaves the content alone, so there are no "---" and "+++" lines to read the
        // names from, and the old name is itself a quoted one.
        repo.git({QStringLiteral("mv"), QStringLiteral("back\\slash.txt"), renamed});
        // A change of mode alone leaves the unquoted line "diff --git a/x b/y.txt b/x b/y.txt" as
        // the sole source of the name. It contains " b/" three times, and the split has to fall at
        // the second, where both halves give the same name.
        QFile::setPermissions(repo.file(QStringLiteral("x b/y.txt")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        repo.git({QStringLiteral("add"), QStringLiteral("-A")});
        const QList<FileDiff> diffs =
            gitDiff(repo, {QStringLiteral("-c"), QStringLiteral("core.quotepath=true"),
                           QStringLiteral("diff"), QStringLiteral("--cached")});
        QCOMPARE(diffs.size(), 2);
        QCOMPARE(byNewPath(diffs, renamed)->oldPath, QStringLiteral("back\\slash.txt"));
        QCOMPARE(byNewPath(diffs, QStringLiteral("x b/y.txt"))->oldPath, QStringLiteral("x b/y.txt"));
    }

    // Mode 160000 marks an index entry that names a commit instead of file content. Writing it
    // straight into the index gives a submodule change without a second repository; the two
    // commits of "f" merely supply two real hashes.
    void submoduleCommitChange() {
        TempRepo repo;
        const QString first = repo.commitFile(QStringLiteral("f"), "1\n");
        const QString second = repo.commitFile(QStringLiteral("f"), "2\n");
        const auto link = [&](const QString& commit) {
            repo.git({QStringLiteral("update-index"), QStringLiteral("--add"), QStringLiteral("--cacheinfo"),
                      QStringLiteral("160000,%1,sub").arg(commit)});
        };
        // The first link is committed and the second is only staged, so the --cached diff below
        // holds exactly this one change.
        link(first);
        repo.git({QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("-m"),
                  QStringLiteral("sub")});
        link(second);

        // The user's diff.submodule would print a summary line instead of a file diff.
        for (const QString& format :
             {QStringLiteral("short"), QStringLiteral("log"), QStringLiteral("diff")}) {
            repo.git({QStringLiteral("config"), QStringLiteral("diff.submodule"), format});
            const QList<FileDiff> diffs = gitDiff(repo, {QStringLiteral("diff"), QStringLiteral("--cached")});
            // Git shows the link as a file with the single line "Subproject commit" and the hash.
            // The parser needs no special case for it: the result is an ordinary modified file
            // with one line replaced, the same for each of the three settings.
            QCOMPARE(diffs, QList<FileDiff>{fileDiff(
                                QStringLiteral("sub"), QStringLiteral("sub"), FileDiff::Status::modified,
                                {hunk(1, 1, 1, 1,
                                      {removedLine(QStringLiteral("Subproject commit ") + first, 1),
                                       addedLine(QStringLiteral("Subproject commit ") + second, 1)})})});
        }
    }

    // Both branches change the same line of c.txt, so the merge stops and the index keeps several
    // versions of it. Git then prints a combined diff, which has one column of signs for each
    // parent and does not fit the two-sided hunk record.
    void combinedDiffOfAConflictHasNoHunks() {
        TempRepo repo;
        repo.write(QStringLiteral("c.txt"), "base\n");
        repo.write(QStringLiteral("z.txt"), "z\n");
        repo.commit();
        repo.branch(QStringLiteral("other"));
        repo.commitFile(QStringLiteral("c.txt"), "ours\n");
        repo.checkout(QStringLiteral("other"));
        repo.commitFile(QStringLiteral("c.txt"), "theirs\n");
        repo.checkout(QStringLiteral("main"));
        // Git ends with an error code when a merge conflicts, and the exception is the expected
        // result: without it there would be no conflict to test.
        QVERIFY_THROWS_EXCEPTION(GitError, repo.git({QStringLiteral("merge"), QStringLiteral("other")}));
        // This file is outside the conflict, so a normal diff follows the combined one and shows
        // that the parser picks up again after it.
        repo.write(QStringLiteral("z.txt"), "zz\n");

        // The raw text is kept to check first that git did print a combined diff; otherwise the
        // flag below would be tested on the wrong input.
        const QString text = repo.git(QStringList{QStringLiteral("diff")} + Repository::diffOptions());
        QVERIFY(text.startsWith(QStringLiteral("diff --cc c.txt\n")));
        FileDiff conflicted =
            fileDiff(QStringLiteral("c.txt"), QStringLiteral("c.txt"), FileDiff::Status::modified);
        conflicted.isConflicted = true;
        const QList<FileDiff> diffs = DiffParser::parse(text);
        QCOMPARE(diffs.size(), 2);
        QCOMPARE(diffs[0], conflicted);
        QCOMPARE(diffs[1],
                 fileDiff(QStringLiteral("z.txt"), QStringLiteral("z.txt"), FileDiff::Status::modified,
                          {hunk(1, 1, 1, 1,
                                {removedLine(QStringLiteral("z"), 1), addedLine(QStringLiteral("zz"), 1)})}));
    }

    // Each setting below would change what the parser reads, so the shared options must undo it: a
    // user's configuration may not alter the result.
    void sharedOptionsOverrideTheUsersConfiguration() {
        TempRepo repo;
        repo.write(QStringLiteral("top.txt"), "1\n");
        repo.write(QStringLiteral("sub/inner.txt"), tenLines(QStringLiteral("inner")).toUtf8());
        repo.commit();
        // The first two change or drop the "a/" and "b/" prefixes, and color.diff puts escape
        // sequences into the lines. For diff.external the value "false" is the name of a program
        // to run in place of git's own diff, not a switch. With diff.renames off, the move would
        // come back as a deletion and an addition.
        for (const auto& [key, value] :
             {std::pair("diff.noprefix", "true"), std::pair("diff.mnemonicPrefix", "true"),
              std::pair("diff.relative", "true"), std::pair("color.diff", "always"),
              std::pair("diff.external", "false"), std::pair("diff.renames", "false")})
            repo.git({QStringLiteral("config"), QString::fromUtf8(key), QString::fromUtf8(value)});
        repo.write(QStringLiteral("top.txt"), "2\n");
        repo.git({QStringLiteral("mv"), QStringLiteral("sub/inner.txt"), QStringLiteral("sub/moved.txt")});

        // Run from the subfolder, where diff.relative would cut the paths and hide top.txt.
        const QList<FileDiff> diffs =
            DiffParser::parse(Git(repo.file(QStringLiteral("sub")))
                                  .run(QStringList{QStringLiteral("diff"), QStringLiteral("HEAD")} +
                                       Repository::diffOptions()));
        // The move is staged and the edit of top.txt is not; comparing with HEAD shows both. Two
        // records also prove that the file above the folder was not left out.
        QCOMPARE(diffs.size(), 2);
        QCOMPARE(diffs[0], fileDiff(QStringLiteral("sub/inner.txt"), QStringLiteral("sub/moved.txt"),
                                    FileDiff::Status::renamed));
        QCOMPARE(diffs[1],
                 fileDiff(QStringLiteral("top.txt"), QStringLiteral("top.txt"), FileDiff::Status::modified,
                          {hunk(1, 1, 1, 1,
                                {removedLine(QStringLiteral("1"), 1), addedLine(QStringLiteral("2"), 1)})}));
    }

    // Rules that git's own output rarely or never shows.
    void handMadeText_data() {
        // The expected text is in the form that describe() gives: a line for the file, one for
        // each hunk with both counts written out, then the lines as sign, old number, new number
        // and the text between bars. A "-" in place of a number or mode means that there is none.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QString header = QStringLiteral("diff --git a/f b/f\n");
        const QString file = QStringLiteral("modified f -> f modes - -> -\n");
        QTest::newRow("empty") << QString() << QString();
        // A hunk counts only below a file header; without one there is no file to add it to, so
        // the result is empty.
        QTest::newRow("no file header") << QStringLiteral("index 1..2\n@@ -1 +1 @@\n-x\n+y\n") << QString();
        // A missing count means one line, so "-3" becomes "-3,1". The space after the closing "@@"
        // is printed by describe() even when the section is empty.
        QTest::newRow("range without counts")
            << header + QStringLiteral("@@ -3 +3 @@\n-x\n+y\n")
            << file + QStringLiteral("@@ -3,1 +3,1 @@ \n- 3 - |x|\n+ - 3 |y|\n");
        // One space separates "@@" from the section and the rest belongs to it, so of the two
        // spaces here the second is kept. The old range 0,0 is that of a file that did not exist,
        // and the numbers of the added lines start at 1.
        QTest::newRow("new file range and spaces in the section")
            << header + QStringLiteral("@@ -0,0 +1,2 @@  a  b\n+1\n+2\n")
            << file + QStringLiteral("@@ -0,0 +1,2 @@  a  b\n+ - 1 |1|\n+ - 2 |2|\n");
        // Within a hunk the first character alone decides. "--- x" is the removed line "-- x" and
        // "++++ z" the added line "+++ z"; read as file headers they would overwrite the paths and
        // be lost from the hunk.
        QTest::newRow("header-like lines inside a hunk are body lines")
            << header + QStringLiteral("--- a/f\n+++ b/f\n@@ -1,2 +1,1 @@\n--- x\n-y\n++++ z\n")
            << file + QStringLiteral("@@ -1,2 +1,1 @@ \n- 1 - |-- x|\n- 2 - |y|\n+ - 1 |+++ z|\n");
        QTest::newRow("empty line inside a hunk")
            << header + QStringLiteral("@@ -1,2 +1,2 @@\n a\n\n b\n")
            << file + QStringLiteral("@@ -1,2 +1,2 @@ \n  1 1 |a|\n  2 2 |b|\n");
        // The first header has no readable start and the second has no new range, so the lines
        // below them are dropped instead of joining an earlier hunk. In the third just a count is
        // unreadable, which falls back to 1, and its line is kept.
        QTest::newRow("unreadable hunk header drops its body")
            << header + QStringLiteral("@@ -x +1 @@\n+lost\n@@ -1 @@\n+lost\n@@ -1,1 +1,x @@\n+kept\n")
            << file + QStringLiteral("@@ -1,1 +1,1 @@ \n+ - 1 |kept|\n");
        // The marker applies to the line before it. As the first line of a hunk it has none, so it
        // is ignored and the added line after it is not marked.
        QTest::newRow("marker without a line")
            << header + QStringLiteral("@@ -1 +1 @@\n\\ No newline at end of file\n+a\n")
            << file + QStringLiteral("@@ -1,1 +1,1 @@ \n+ - 1 |a|\n");
        // When no split gives two equal names, the last " b/" is taken: "a/x b/y b/z" becomes "x
        // b/y" and "z".
        QTest::newRow("last b/ splits unequal names")
            << QStringLiteral("diff --git a/x b/y b/z\nold mode 100644\nnew mode 100755\n")
            << QStringLiteral("modified x b/y -> z modes 100644 -> 100755\n");
        // With no " b/" to split at, the whole rest of the line serves as both the old and the new
        // name.
        QTest::newRow("a header without b/") << QStringLiteral("diff --git one two\n")
                                             << QStringLiteral("modified one two -> one two modes - -> -\n");
        // A quoted name is unescaped before its "a/" is removed, and a single name stands for both
        // sides. The line "GIT binary patch" is enough to set the binary flag.
        QTest::newRow("quoted header with one name")
            << QStringLiteral("diff --git \"a/q\\\"\"\nGIT binary patch\nliteral 1\n")
            << QStringLiteral("modified q\" -> q\" modes - -> - binary\n");
        // The "---" line replaces the old name "p" with "x y", cut at the tab. The "+++" line
        // names /dev/null, which is no path of the file, so the new name from the header stays.
        QTest::newRow("names cut at the tab, /dev/null kept out")
            << QStringLiteral("diff --git a/p b/p\n--- a/x y\t\n+++ /dev/null\n")
            << QStringLiteral("modified x y -> p modes - -> -\n");
        // A combined header carries one name without a prefix. The body below it is skipped,
        // including the line with a space before "diff --git", which is content and starts no
        // file. The next such line stands at the start of the line and does.
        QTest::newRow("combined header then a normal file")
            << QStringLiteral(
                   "diff --combined \"c\\tx\"\n@@@ -1,1 -1,1 +1,1 @@@\n- a\n diff --git a/f b/f\n") +
                   header + QStringLiteral("@@ -1 +1 @@\n-a\n")
            << QStringLiteral("modified c\tx -> c\tx modes - -> - conflicted\n") + file +
                   QStringLiteral("@@ -1,1 +1,1 @@ \n- 1 - |a|\n");
    }

    // The descriptions of the files are joined before comparing, so a missing or extra file and a
    // wrong order fail as well as a wrong field.
    void handMadeText() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QString described;
        for (const FileDiff& diff : DiffParser::parse(text))
            described += describe(diff);
        QCOMPARE(described, expected);
    }

    void ranges() {
        using Range = std::optional<std::pair<int, int>>;
        // Empty parts between commas are skipped, so ",5" is a start of 5 and "1,,2" is the pair 1
        // and 2. A count that is missing or unreadable becomes 1, as in "4,x". Without a readable
        // start there is no range at all, which includes a number too large for an int.
        const QList<std::pair<QString, Range>> cases{
            {QStringLiteral("3"), std::pair(3, 1)},     {QStringLiteral("0,0"), std::pair(0, 0)},
            {QStringLiteral("10,7"), std::pair(10, 7)}, {QStringLiteral(",5"), std::pair(5, 1)},
            {QStringLiteral("1,,2"), std::pair(1, 2)},  {QStringLiteral("4,x"), std::pair(4, 1)},
            {QStringLiteral("x"), std::nullopt},        {QString(), std::nullopt},
            {QStringLiteral(",,"), std::nullopt},       {QStringLiteral("99999999999"), std::nullopt},
        };
        for (const auto& [text, range] : cases)
            QCOMPARE(DiffParser::parseRange(text), range);
    }

    void quotedNames() {
        // An octal escape takes up to three digits and gives one byte: "\1x" is byte 1 and then
        // "x", while "\7777" reads 777, keeps the low byte 0xFF and leaves a "7". Bytes are joined
        // before decoding, so \303\251 is one letter; a lone byte 0xC3 becomes U+DCC3, which is
        // 0xDC00 plus the byte. An unknown escape gives its own character, and a missing end quote
        // ends the name at the end of the line.
        const QList<std::pair<QByteArray, QStringList>> cases{
            {"\"a\\\"b\" c", {QStringLiteral("a\"b"), QStringLiteral("c")}},
            {"  plain   \"x y\"  ", {QStringLiteral("plain"), QStringLiteral("x y")}},
            {"\"\\303\\251\\n\\t\\\\\"", {QString::fromUtf8("\u00e9\n\t\\")}},
            {"\"\\101\\1x\\q\"", {QStringLiteral("A\001xq")}},
            {"\"\\7777\"", {QString(QChar(0xDCFF)) + QLatin1Char('7')}}, // bytes that are not UTF-8 are kept
            {"\"cut off", {QStringLiteral("cut off")}},
            {"\"end\\", {QStringLiteral("end\\")}},
            {"\"\\303\"", {QString(QChar(0xDCC3))}},
            {"\"\" x", {QString(), QStringLiteral("x")}},
            {"\"\\a\\b\\f\\r\\v\"", {QStringLiteral("\a\b\f\r\v")}},
        };
        for (const auto& [line, expected] : cases) {
            QuotedScanner scanner(QString::fromUtf8(line));
            QStringList tokens;
            // The loop ends when there is no further token, not at an empty one: the line that
            // starts with "" must give an empty name and then "x".
            while (auto token = scanner.next())
                tokens << *token;
            QCOMPARE(tokens, expected);
        }
        // Text is unquoted if it both starts and ends with a quote and these are two characters. A
        // single quote is not a pair, and a quote further inside belongs to the name.
        QCOMPARE(DiffParser::unquoted(QStringLiteral("\"")), QStringLiteral("\""));
        QCOMPARE(DiffParser::unquoted(QStringLiteral("a\"b\"")), QStringLiteral("a\"b\""));
        QCOMPARE(DiffParser::unquoted(QStringLiteral("\"a b\"")), QStringLiteral("a b"));
    }
};

CORVASK_TEST_MAIN(DiffParserTest)
#include "test_diff_parser.moc"
