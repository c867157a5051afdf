/*
 * Checks staging, unstaging and discarding through the repository model, from whole files down to
 * single lines and edited hunks. A test changes files, lets the model load the diffs, and passes
 * an action the changes as they were shown; the index is then read back through git and compared
 * byte for byte. Several tests change the repository between showing and acting, because an action
 * on outdated changes must report an error and leave the index as it was. The last tests cover the
 * selection itself: which lines a click or an extended click chooses, and the mark taken along
 * with it.
 */
#include "app/model/changes_state.h"
#include "app/model/operation_status.h"
#include "app/model/review_state.h"
#include "model_fixture.h"
#include "support/changes_state_writer.h"
#include "support/isolation.h"
#include "support/review_state_writer.h"
#include "support/worktree_state_writer.h"

#include "kit/git/diff_hunk.h"
#include "kit/git/file_diff.h"

// Lets LineRef be the type of a column in the data tables below, whose values Qt Test stores by
// meta type. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(corvask::LineRef)

using namespace corvask;
using namespace corvask::testing;

namespace {

// Every changed line of the part's diff.
QSet<LineRef> changedLines(const FileDiff& diff) {
    // A LineRef holds the hunk's position and the line's position in that hunk, both from 0. For
    // the lines "1", "-2", "+TWO", "3" of one hunk the result is {0, 1} and {0, 2}.
    QSet<LineRef> lines;
    for (int h = 0; h < diff.hunks.size(); ++h)
        for (int i = 0; i < diff.hunks[h].lines.size(); ++i)
            if (diff.hunks[h].lines[i].kind != DiffLine::Kind::context) lines.insert(LineRef{h, i});
    return lines;
}

// A diff shaped by kinds: one string per hunk, "c" context, "a" added, "r" removed.
FileDiff shapedDiff(const QStringList& hunks) {
    FileDiff diff;
    for (const QString& shape : hunks) {
        // Only the kinds matter to the selection tests, so the lines share one text and the hunk's
        // other fields keep their defaults. A letter other than "c" or "a" makes a removed line.
        DiffHunk hunk;
        for (const QChar kind : shape)
            hunk.lines.append(DiffLine{.text = QStringLiteral("x"),
                                       .kind = kind == u'c'   ? DiffLine::Kind::context
                                               : kind == u'a' ? DiffLine::Kind::added
                                                              : DiffLine::Kind::removed});
        diff.hunks.append(hunk);
    }
    return diff;
}

// Committed as it stands and then changed in single lines, so a test can compare the index with it
// directly to show that nothing is staged.
const QByteArray tenLines = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n";

} // namespace

class RepositoryModelStagingTest : public QObject {
    Q_OBJECT

  private:
    RecordingWatchers watchers;

    // A started model over a.txt with one changed line in one hunk: "1", "-2", "+TWO", "3".
    std::unique_ptr<RepositoryModel> oneHunk(TempRepo& repo) {
        // The commit has to come first, so that the second text is an unstaged change and not part
        // of a new file. The model works on the caller's repository, which therefore has to be
        // declared before the model and outlive it.
        repo.commitFile(QStringLiteral("a.txt"), "1\n2\n3\n");
        repo.write(QStringLiteral("a.txt"), "1\nTWO\n3\n");
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        return model;
    }

  private Q_SLOTS:
    // Before the first commit there is no HEAD to take the old index entries from, so unstaging
    // has to work without one.
    void stagesAndUnstagesEverything_data() {
        QTest::addColumn<bool>("withCommit");
        QTest::newRow("with a commit") << true;
        QTest::newRow("before the first commit") << false;
    }
    void stagesAndUnstagesEverything() {
        QFETCH(bool, withCommit);
        TempRepo repo;
        if (withCommit) repo.commitFile(QStringLiteral("a.txt"), "a\n");
        repo.write(QStringLiteral("a.txt"), "changed\n");
        repo.write(QStringLiteral("b.txt"), "new\n");
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        QVERIFY(!ChangesState::of(*model).hasStagedChanges());

        run(model->stageAll());
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
        QVERIFY(ChangesState::of(*model).hasStagedChanges());
        // Once in the index, a new file no longer counts as untracked. After unstaging, b.txt is
        // untracked again in both rows.
        QVERIFY(!changedFile(*model, QStringLiteral("b.txt")).isUntracked);

        run(model->unstageAll());
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
        QCOMPARE(OperationStatus::of(*model).operation(), std::nullopt);
        QVERIFY(!ChangesState::of(*model).hasStagedChanges());
        QVERIFY(changedFile(*model, QStringLiteral("b.txt")).isUntracked);
        // With a commit a.txt stays tracked after unstaging. Without one the index was its only
        // record in git, so it becomes untracked like b.txt.
        QCOMPARE(changedFile(*model, QStringLiteral("a.txt")).isUntracked, !withCommit);
        settle(*model);
    }

    void stagingDropsOnlyItsOwnSelectionEvenWhenItFails() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), tenLines);
        repo.commitFile(QStringLiteral("b.txt"), tenLines);
        repo.write(QStringLiteral("a.txt"), "1\n2\n3\n4\n5\n6\n7\n8\nNINE\n10\n");
        repo.write(QStringLiteral("b.txt"), "1\nTWO\n3\n4\n5\n6\n7\n8\n9\n10\n");
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        // Chooses the changed lines one by one with plain clicks. A plain click toggles, so this
        // works only while none of them is selected; the second use for a.txt relies on the first
        // stage having dropped its selection. Returns the file as it was shown, for the action to
        // work from.
        auto selectEveryLine = [&model](const QString& path) {
            const FileChanges file = changedFile(*model, path);
            for (const LineRef& line : changedLines(*file.unstaged))
                model->selectLine(line, path, DiffPart::unstaged, false, *file.unstaged);
            return file;
        };
        FileChanges file = selectEveryLine(QStringLiteral("a.txt"));
        selectEveryLine(QStringLiteral("b.txt"));
        const PartKey otherFile{QStringLiteral("b.txt"), DiffPart::unstaged};

        // Staging ends the selection of the part it worked on. The lines chosen in b.txt belong to
        // another part and must survive.
        run(model->stage(file, changedLines(*file.unstaged)));
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
        // A colon before the path makes git show the content in the index, not the file on disk.
        QCOMPARE(repo.git({QStringLiteral("show"), QStringLiteral(":a.txt")}).toUtf8(),
                 QByteArray("1\n2\n3\n4\n5\n6\n7\n8\nNINE\n10\n"));
        QVERIFY(!ReviewState::of(*model).selection().contains(PartKey{file.path(), DiffPart::unstaged}));
        QVERIFY(ReviewState::of(*model).selection().contains(otherFile));

        // The lines no longer stand where they were shown: git is not asked, the text says so.
        repo.write(QStringLiteral("a.txt"), "1\n2\n3\n4\n5\n6\n7\n8\nNINE\nTEN\n");
        run(model->refresh());
        file = selectEveryLine(QStringLiteral("a.txt"));
        // The lines were shown as a change from 10 to TEN. This puts a new line on top and stages
        // it all, so the index already holds TEN and the chosen lines fit neither in place nor in
        // content.
        repo.write(QStringLiteral("a.txt"), "0\n1\n2\n3\n4\n5\n6\n7\n8\nNINE\nTEN\n");
        repo.git({QStringLiteral("add"), QStringLiteral("a.txt")});
        run(model->stage(file, changedLines(*file.unstaged)));
        // An absent message becomes an empty string, so the check fails in the usual way when no
        // error was set.
        QVERIFY(OperationStatus::of(*model).errorMessage().value_or(QString()).startsWith(
            QStringLiteral("Stage failed: ")));
        QVERIFY(!ReviewState::of(*model).selection().contains(PartKey{file.path(), DiffPart::unstaged}));
        QVERIFY(ReviewState::of(*model).selection().contains(otherFile));
        settle(*model);
    }

    // One command handles four kinds of file at once: one with staged and unstaged lines chosen,
    // one with unstaged lines only, one that left the model's list, and one chosen in the review
    // part. Trouble with one file must not stop the others.
    void stagesOrUnstagesTheSelectedLinesOfEachFile() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("both.txt"), tenLines);
        repo.commitFile(QStringLiteral("plain.txt"), tenLines);
        repo.commitFile(QStringLiteral("gone.txt"), tenLines);
        repo.commitFile(QStringLiteral("review.txt"), tenLines);
        // Staged between the two writes, so the change to ONE is in the index while the change to
        // TEN is only on disk. That gives both.txt a staged and an unstaged diff.
        repo.write(QStringLiteral("both.txt"), "ONE\n2\n3\n4\n5\n6\n7\n8\n9\n10\n");
        repo.git({QStringLiteral("add"), QStringLiteral("both.txt")});
        repo.write(QStringLiteral("both.txt"), "ONE\n2\n3\n4\n5\n6\n7\n8\n9\nTEN\n");
        repo.write(QStringLiteral("plain.txt"), "1\n2\nTHREE\n4\n5\n6\n7\n8\n9\n10\n");
        repo.write(QStringLiteral("gone.txt"), "1\n2\nTHREE\n4\n5\n6\n7\n8\n9\n10\n");
        repo.write(QStringLiteral("review.txt"), "1\n2\nTHREE\n4\n5\n6\n7\n8\n9\n10\n");
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        // The review selection takes its lines from the unstaged diff too. Its part is what sets
        // it apart from the lines the command may stage.
        auto selectAll = [&model](const QString& path, DiffPart part) {
            const FileChanges file = changedFile(*model, path);
            const FileDiff& diff = part == DiffPart::staged ? *file.staged : *file.unstaged;
            for (const LineRef& line : changedLines(diff))
                model->selectLine(line, path, part, false, diff);
        };
        selectAll(QStringLiteral("both.txt"), DiffPart::staged);
        selectAll(QStringLiteral("both.txt"), DiffPart::unstaged);
        selectAll(QStringLiteral("plain.txt"), DiffPart::unstaged);
        selectAll(QStringLiteral("gone.txt"), DiffPart::unstaged);
        selectAll(QStringLiteral("review.txt"), DiffPart::review);
        // Gone from the changes the command starts from: said, and its selection stays.
        QList<FileChanges> changes = ChangesState::of(*model).changes();
        // Only the model's list loses the file. On disk it still differs from the index, so the
        // unchanged index checked below shows that the command went by the list.
        changes.removeIf([](const FileChanges& file) { return file.path() == u"gone.txt"; });
        ChangesStateWriter::setChanges(ChangesState::of(*model), changes);

        // Staged lines take precedence in a file that has both kinds chosen: both.txt is unstaged
        // and its unstaged lines are left for a second command. plain.txt is staged, gone.txt is
        // reported, and review.txt is passed over.
        run(model->stageOrUnstageSelectedLines());
        QCOMPARE(OperationStatus::of(*model).errorMessage(),
                 QStringLiteral("Stage failed: gone.txt changed after it was shown, and these changes are no "
                                "longer there. Nothing was changed."));
        // The notice stands beside the error. One tells what became of both.txt, the other what
        // became of gone.txt, and neither replaces the other.
        QCOMPARE(OperationStatus::of(*model).notice(),
                 QStringLiteral(
                     "Unstaged the selected staged lines. Select the unstaged lines again to stage them."));
        // both.txt: its staged line went back, its unstaged one was not staged.
        QCOMPARE(repo.git({QStringLiteral("show"), QStringLiteral(":both.txt")}).toUtf8(), tenLines);
        QCOMPARE(repo.git({QStringLiteral("show"), QStringLiteral(":plain.txt")}).toUtf8(),
                 QByteArray("1\n2\nTHREE\n4\n5\n6\n7\n8\n9\n10\n"));
        QCOMPARE(repo.git({QStringLiteral("show"), QStringLiteral(":gone.txt")}).toUtf8(), tenLines);
        QCOMPARE(repo.git({QStringLiteral("show"), QStringLiteral(":review.txt")}).toUtf8(), tenLines);
        // What was acted on has left the selection, including both parts of both.txt. What was not
        // acted on is still chosen.
        QCOMPARE(QSet<PartKey>(ReviewState::of(*model).selection().keyBegin(),
                               ReviewState::of(*model).selection().keyEnd()),
                 (QSet<PartKey>{{QStringLiteral("gone.txt"), DiffPart::unstaged},
                                {QStringLiteral("review.txt"), DiffPart::review}}));

        // Without a staged selection, no notice.
        OperationStatus::of(*model).dismissNotice();
        // The index is back at the committed text, so the unstaged diff now holds both changes,
        // ONE and TEN. With no staged lines chosen this time, the command stages them.
        selectAll(QStringLiteral("both.txt"), DiffPart::unstaged);
        run(model->stageOrUnstageSelectedLines());
        QCOMPARE(OperationStatus::of(*model).notice(), std::nullopt);
        QVERIFY(changedFile(*model, QStringLiteral("both.txt")).staged.has_value());
        settle(*model);
    }

    // The edited text stands for whole lines, so a missing final line feed is added and a single
    // one is not doubled. With two, the second is an empty line of its own and is kept. An empty
    // text removes the hunk's lines altogether.
    void stagesAnEditedHunk_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("staged");
        QTest::newRow("without a final line feed")
            << QStringLiteral("1\nmine\n3") << QByteArray("1\nmine\n3\n");
        QTest::newRow("with a final line feed")
            << QStringLiteral("1\nmine\n3\n") << QByteArray("1\nmine\n3\n");
        QTest::newRow("two final line feeds keep an empty line")
            << QStringLiteral("1\nmine\n3\n\n") << QByteArray("1\nmine\n3\n\n");
        QTest::newRow("nothing") << QString() << QByteArray();
    }
    void stagesAnEditedHunk() {
        QFETCH(QString, text);
        QFETCH(QByteArray, staged);
        TempRepo repo;
        auto model = oneHunk(repo);
        const FileChanges file = changedFile(*model, QStringLiteral("a.txt"));
        model->editHunk(file, 0);
        // The edit starts from the new side of the hunk, context included, and without the final
        // line feed.
        QCOMPARE(ReviewState::of(*model).hunkEdit()->original, QStringLiteral("1\nTWO\n3"));

        run(model->stageHunkEdit(file.path(), 0, text));
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
        QCOMPARE(
            OperationStatus::of(*model).notice(),
            QStringLiteral("Staged your version of the hunk. The file keeps its own until you change it."));
        // The hunk spans the whole three-line file, so the index holds the edited text and nothing
        // else.
        QCOMPARE(repo.git({QStringLiteral("show"), QStringLiteral(":a.txt")}).toUtf8(), staged);
        QCOMPARE(repo.read(QStringLiteral("a.txt")), QByteArray("1\nTWO\n3\n"));
        // Staging does not end the edit, and the file on disk keeps TWO although the index now
        // says otherwise.
        QVERIFY(ReviewState::of(*model).hunkEdit().has_value());
        settle(*model);
    }

    // An edit is tied to the text it started from, not just to a path and a hunk number. Each of
    // the three attempts ends in its own message.
    void refusesAnEditedHunkThatNoLongerMatches() {
        TempRepo repo;
        auto model = oneHunk(repo);
        model->editHunk(changedFile(*model, QStringLiteral("a.txt")), 0);
        // The id joins the path and the hunk's position. It is the same after the file is read
        // again, so it cannot tell whether the lines are still the same.
        QCOMPARE(ReviewState::of(*model).hunkEdit()->id(), QStringLiteral("a.txt#0"));

        // The same hunk read again, with other lines.
        repo.write(QStringLiteral("a.txt"), "1\nZWEI\n3\n");
        // After this the hunk at position 0 reads ZWEI while the open edit began from TWO, so the
        // edit no longer applies even though the position does.
        run(model->refresh());
        run(model->stageHunkEdit(QStringLiteral("a.txt"), 0, QStringLiteral("mine")));
        QCOMPARE(
            OperationStatus::of(*model).errorMessage(),
            QStringLiteral("Stage failed: The hunk changed after it was edited. Refresh and edit it again."));
        QCOMPARE(OperationStatus::of(*model).notice(), std::nullopt);
        QCOMPARE(repo.git({QStringLiteral("show"), QStringLiteral(":a.txt")}).toUtf8(),
                 QByteArray("1\n2\n3\n"));

        // The hunk's own text again is nothing to stage.
        OperationStatus::of(*model).dismissErrorMessage();
        // Starts the edit again from the hunk as it now is. Otherwise the next attempt would be
        // refused for the outdated text before its content mattered.
        model->editHunk(changedFile(*model, QStringLiteral("a.txt")), 0);
        // These are the lines the index already has, so replacing the hunk with them would change
        // nothing.
        run(model->stageHunkEdit(QStringLiteral("a.txt"), 0, QStringLiteral("1\n2\n3")));
        QVERIFY(OperationStatus::of(*model).errorMessage().value_or(QString()).startsWith(
            QStringLiteral("Stage failed: Nothing")));

        // A file that is no longer changed: said, and nothing is staged.
        OperationStatus::of(*model).dismissErrorMessage();
        run(model->stageHunkEdit(QStringLiteral("missing.txt"), 0, QStringLiteral("x")));
        QCOMPARE(
            OperationStatus::of(*model).errorMessage(),
            QStringLiteral("Stage failed: missing.txt changed after it was shown, and these changes are no "
                           "longer there. Nothing was changed."));
        settle(*model);
    }

    // The window shows a.txt's unstaged hunk and b.txt's staged one; then, outside the program,
    // everything is stashed and another branch checked out. Every action on what was shown says it
    // did nothing and why, and leaves the index and the files as git left them.
    void anActionWhoseChangesWentAwaySaysSo_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("message");
        // The answer for an action that names lines of a diff, and for discarding a file. Staging
        // or unstaging a whole file needs no lines, so its message names the file and the kind of
        // change that is missing.
        const QString changed =
            QStringLiteral("The file changed after it was shown. Refresh and select the lines again.");
        QTest::newRow("stage a hunk") << "stage hunk" << QStringLiteral("Stage failed: ") + changed;
        QTest::newRow("stage a line") << "stage line" << QStringLiteral("Stage failed: ") + changed;
        QTest::newRow("stage the file") << "stage file"
                                        << "Stage failed: Nothing to stage: a.txt has no unstaged changes "
                                           "now. It changed after it was shown.";
        QTest::newRow("unstage a hunk") << "unstage hunk" << QStringLiteral("Unstage failed: ") + changed;
        QTest::newRow("unstage the file") << "unstage file"
                                          << "Unstage failed: Nothing to unstage: b.txt has no staged "
                                             "changes now. It changed after it was shown.";
        QTest::newRow("discard a hunk") << "discard hunk" << QStringLiteral("Discard failed: ") + changed;
        QTest::newRow("discard the file") << "discard file" << QStringLiteral("Discard failed: ") + changed;
        // Used when the model has refreshed: the file is no longer in its list, so there is no
        // diff left to try.
        const QString gone =
            QStringLiteral(" changed after it was shown, and these changes are no longer there. "
                           "Nothing was changed.");
        QTest::newRow("stage the focused hunk, refreshed")
            << "stage focused hunk" << QStringLiteral("Stage failed: a.txt") + gone;
    }
    void anActionWhoseChangesWentAwaySaysSo() {
        QFETCH(QString, action);
        QFETCH(QString, message);
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "1\n2\n3\n");
        repo.commitFile(QStringLiteral("b.txt"), "b\n");
        repo.write(QStringLiteral("a.txt"), "1\nTWO\n3\n");
        repo.write(QStringLiteral("b.txt"), "B\n");
        repo.git({QStringLiteral("add"), QStringLiteral("b.txt")});
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        // Copies taken before git changes anything. They play the part of what the window still
        // shows when the action is chosen.
        const FileChanges a = changedFile(*model, QStringLiteral("a.txt"));
        const FileChanges b = changedFile(*model, QStringLiteral("b.txt"));
        const QSet<LineRef> aHunk = changedLines(*a.unstaged);
        const QSet<LineRef> bHunk = changedLines(*b.staged);
        // The focus has to be set while the hunk exists. It stays on a.txt through the refresh
        // below, which takes the hunk away.
        if (action == u"stage focused hunk")
            ReviewState::of(*model).setFocusedHunk(HunkStop{QStringLiteral("a.txt"), DiffPart::unstaged, 0});

        // The stash puts the index and the files back to the commit, so neither a.txt nor b.txt
        // has a change left to act on.
        repo.git({QStringLiteral("stash"), QStringLiteral("--quiet")});
        repo.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("-b"),
                  QStringLiteral("elsewhere")});
        // One of these lines runs per row. An action name that matches none would do nothing, and
        // the comparison of the error message would then fail.
        if (action == u"stage hunk") run(model->stage(a, aHunk));
        // Names the added line "+TWO" alone: position 1 is the removed line and position 2 the
        // added one.
        if (action == u"stage line") run(model->stage(a, QSet<LineRef>{LineRef{0, 2}}));
        if (action == u"stage file") run(model->stage(a, std::nullopt));
        if (action == u"unstage hunk") run(model->unstage(b, bHunk));
        if (action == u"unstage file") run(model->unstage(b, std::nullopt));
        if (action == u"discard hunk") run(model->discard(a, aHunk));
        if (action == u"discard file") run(model->discard(a, std::nullopt));
        if (action == u"stage focused hunk") {
            // The window caught up with git before the key was pressed.
            run(model->refresh());
            // The result is true although nothing could be staged, so it does not tell success;
            // the error message does.
            QVERIFY(run(model->stageFocusedHunk()));
        }
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::optional<QString>(message));
        // Empty output means that the index equals the commit, the files equal the index, and no
        // new file was left behind.
        QCOMPARE(repo.git({QStringLiteral("status"), QStringLiteral("--porcelain")}), QString());
        QCOMPARE(repo.read(QStringLiteral("a.txt")), QByteArray("1\n2\n3\n"));
        settle(*model);
    }

    void editHunkIgnoresAnIndexOutOfRange() {
        TempRepo repo;
        auto model = oneHunk(repo);
        const FileChanges file = changedFile(*model, QStringLiteral("a.txt"));
        // The file has one hunk, so 0 is the only valid position: 1 lies just past the end and -1
        // before the start. Neither may open an edit.
        model->editHunk(file, 1);
        model->editHunk(file, -1);
        QCOMPARE(ReviewState::of(*model).hunkEdit(), std::nullopt);
        settle(*model);
    }

    // The hunk chord acts on what the hunk's button says: the lines chosen in the hunk, else all of it.
    void theFocusedHunkActsOnItsChosenLines() {
        // Both changes fall into one hunk, because only one unchanged line lies between them. That
        // makes it possible to choose some of the hunk's lines and leave the rest.
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "1\n2\n3\n");
        repo.write(QStringLiteral("a.txt"), "ONE\n2\nTHREE\n"); // "-1", "+ONE", "2", "-3", "+THREE"
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        const FileChanges file = changedFile(*model, QStringLiteral("a.txt"));
        // The plain click sets the anchor at "-1" and the extended one reaches to "+ONE". The
        // index then takes ONE and keeps 3.
        model->selectLine(LineRef{0, 0}, file.path(), DiffPart::unstaged, false, *file.unstaged);
        model->selectLine(LineRef{0, 1}, file.path(), DiffPart::unstaged, true, *file.unstaged);
        ReviewState::of(*model).setFocusedHunk(HunkStop{file.path(), DiffPart::unstaged, 0});
        QVERIFY(run(model->stageFocusedHunk()));
        QCOMPARE(repo.git({QStringLiteral("show"), QStringLiteral(":a.txt")}).toUtf8(),
                 QByteArray("ONE\n2\n3\n"));

        // The earlier lines are staged and no longer chosen, so the whole of the remaining hunk,
        // "-3" and "+THREE", goes in. It is the file's only unstaged hunk now and so has position
        // 0.
        ReviewState::of(*model).setFocusedHunk(HunkStop{file.path(), DiffPart::unstaged, 0});
        QVERIFY(run(model->stageFocusedHunk()));
        QCOMPARE(repo.git({QStringLiteral("show"), QStringLiteral(":a.txt")}).toUtf8(),
                 QByteArray("ONE\n2\nTHREE\n"));
        settle(*model);
    }

    // With extend, the lines between the anchor and the target are added to the selection, across
    // hunks if need be, and context lines are left out. Without it, the target alone is toggled,
    // whatever its kind.
    void selectsLines_data() {
        QTest::addColumn<QStringList>("shape");
        QTest::addColumn<QList<LineRef>>("selected");
        QTest::addColumn<LineRef>("target");
        QTest::addColumn<bool>("extend");
        QTest::addColumn<QList<LineRef>>("expected");
        // Positions 1 to 5 are changed lines; 0, 6 and 7 are context.
        const QStringList one{QStringLiteral("caarracc")};
        QTest::newRow("extend on nothing selects the line")
            << one << QList<LineRef>{} << LineRef{0, 2} << true << QList<LineRef>{{0, 2}};
        QTest::newRow("extend backwards keeps the anchor, skips context")
            << one << QList<LineRef>{{0, 5}} << LineRef{0, 0} << true
            << QList<LineRef>{{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}};
        QTest::newRow("extend to a context line stops before it")
            << one << QList<LineRef>{{0, 1}} << LineRef{0, 6} << true
            << QList<LineRef>{{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}};
        // The anchor is {2, 3}, so the range runs back to {1, 0} and adds {1, 1}, {2, 0} and {2,
        // 2}; the rest in between is context. An anchor at {0, 1} would have added {0, 2} instead
        // and left {1, 1} out.
        QTest::newRow("the anchor is the greatest selected line")
            << QStringList{QStringLiteral("carc"), QStringLiteral("cac"), QStringLiteral("rcaarc")}
            << QList<LineRef>{{0, 1}, {2, 3}} << LineRef{1, 0} << true
            << QList<LineRef>{{0, 1}, {1, 1}, {2, 0}, {2, 2}, {2, 3}};
        // Position 0 is a context line. A plain click takes it all the same, whereas an extended
        // click skips such lines.
        QTest::newRow("a plain click toggles any line on")
            << one << QList<LineRef>{{0, 1}} << LineRef{0, 0} << false << QList<LineRef>{{0, 0}, {0, 1}};
        QTest::newRow("a plain click toggles a line off")
            << one << QList<LineRef>{{0, 1}, {0, 2}} << LineRef{0, 1} << false << QList<LineRef>{{0, 2}};
        QTest::newRow("the last line off empties the part")
            << one << QList<LineRef>{{0, 1}} << LineRef{0, 1} << false << QList<LineRef>{};
    }
    void selectsLines() {
        QFETCH(QStringList, shape);
        QFETCH(QList<LineRef>, selected);
        QFETCH(LineRef, target);
        QFETCH(bool, extend);
        QFETCH(QList<LineRef>, expected);
        TempRepo repo;
        auto model = oneHunk(repo);
        const PartKey key{QStringLiteral("a.txt"), DiffPart::unstaged};
        // This diff has nothing to do with the real one of a.txt. The lines are chosen from the
        // diff passed in, while the mark is made from the file in the model's list, which is why
        // the path has to be a changed one.
        const FileDiff diff = shapedDiff(shape);
        // An empty start means no entry for the part, not an entry with an empty set.
        if (!selected.isEmpty())
            ReviewState::of(*model).setSelection({{key, QSet<LineRef>(selected.cbegin(), selected.cend())}});
        // Setting the selection may leave a mark of its own. Starting with none shows that the
        // mark found below was taken by selectLine.
        ReviewStateWriter::setSelectionMarks(ReviewState::of(*model), {});

        model->selectLine(target, key.path, key.part, extend, diff);
        QCOMPARE(ReviewState::of(*model).selection().value(key),
                 QSet<LineRef>(expected.cbegin(), expected.cend()));
        // When the last line is toggled off, the part's key must go too, so that asking for the
        // key is enough to know whether lines are chosen.
        QCOMPARE(ReviewState::of(*model).selection().contains(key), !expected.isEmpty());
        // The mark is taken even when the part's selection is now empty.
        QCOMPARE(ReviewState::of(*model).selectionMarks().value(key),
                 RepositoryModel::partFingerprint(changedFile(*model, key.path), key.part));

        // A path without changes leaves the marks alone.
        model->selectLine(LineRef{0, 1}, QStringLiteral("other.txt"), DiffPart::unstaged, false, diff);
        QVERIFY(!ReviewState::of(*model).selectionMarks().contains(
            PartKey{QStringLiteral("other.txt"), DiffPart::unstaged}));
        settle(*model);
    }
};

CORVASK_TEST_MAIN(RepositoryModelStagingTest)
#include "test_repository_model_staging.moc"
