/*
 * Tests the command palette at three depths: the pure functions that match, order and remember
 * commands, the fixed command table asked about a real model, and the palette widget with its
 * window. The model tests build a temporary repository, start a model on it, change the model or
 * its session store, and compare the titles then listed. Titles are the common currency, since
 * commands carry functions and the checks compare lists of strings. The settings file is shared by
 * the tests, so it is removed before each one. Within a test the steps build on the state left by
 * earlier ones, so their order matters.
 */
#include "app/model/branch_state.h"
#include "app/model/history_model.h"
#include "app/model/hunk_stop.h"
#include "app/model/model_fixture.h"
#include "app/model/part_key.h"
#include "app/model/preferences.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "app/platform/file_manager.h"
#include "app/sessions/session_store.h"
#include "app/shell/command_palette_view.h"
#include "app/ui/font.h"
#include "app/ui/tokens.h"
#include "kit/git/diff_scope.h"
#include "kit/git/line_ref.h"
#include "support/accessible_rows.h"
#include "support/artefacts.h"
#include "support/branch_state_writer.h"
#include "support/model_reads.h"
#include "support/preference_waits.h"
#include "support/widgets_test_main.h"

#include <QAbstractScrollArea>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QSettings>

using namespace corvask;
using namespace corvask::testing;

namespace {

// A command whose rule accepts any model and whose action does nothing, so matching and ordering
// can be tested without a repository.
PaletteCommand named(const QString& title) {
    return {title, std::nullopt, [](const RepositoryModel&) { return true; }, [](RepositoryModel&) {}};
}

QList<PaletteCommand> commandsNamed(const QStringList& titles) {
    QList<PaletteCommand> list;
    for (const QString& each : titles)
        list << named(each);
    return list;
}

// Keeps the order of the commands, so comparing the result checks their order as well as which
// ones are there.
QStringList titles(const QList<PaletteCommand>& commands) {
    QStringList list;
    for (const PaletteCommand& each : commands)
        list << each.title;
    return list;
}

// Asks the rule of each command in the fixed table about the model as it is now. Rows made from
// the repository's content, such as "Go to File new.txt", are looked for in the palette's own
// commands() instead.
QStringList available(RepositoryModel& model) {
    QStringList list;
    for (const PaletteCommand& each : PaletteCommand::all())
        if (each.isAvailable(model)) list << each.title;
    return list;
}

// Runs the command without asking whether it is available, so the caller has to bring the model
// into a fitting state first. A title missing from the table aborts the whole test program, so a
// renamed command cannot pass as one that did nothing.
void runTitled(RepositoryModel& model, const QString& title) {
    for (const PaletteCommand& each : PaletteCommand::all())
        if (each.title == title) return each.run(model);
    qFatal("no command %s", qPrintable(title));
}

// Whether each title is listed now, as the table expects.
void expectListed(RepositoryModel& model, const QStringList& listed, const QStringList& hidden) {
    // Read once, so both loops judge the same moment. A failing QVERIFY2 returns from this helper
    // only: the failure is recorded, but the calling test goes on with its next line.
    const QStringList now = available(model);
    for (const QString& title : listed)
        QVERIFY2(now.contains(title), qPrintable("not listed: " + title));
    for (const QString& title : hidden)
        QVERIFY2(!now.contains(title), qPrintable("listed: " + title));
}

// Reads the stored setting and not the palette's own state. The result is an invalid QVariant
// while nothing is stored, which the Escape check relies on.
QVariant storedRecents() {
    return testing::storedSetting("paletteRecents");
}

} // namespace

class CommandPaletteViewTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Qt Test calls this before each test function and each data row. Without it, a wrap setting
    // or recent command stored by one test would change the starting point of the next.
    void init() { QFile::remove(Preferences::standardFileName()); }

    void matching_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        // A query of spaces counts as no query: every command stays, in the order given.
        QTest::newRow("blank") << "   " << QStringList{"Stage All", "Unstage All", "Push", "Caf\u00e9 run"};
        // "stage" is also found inside "Unstage", so a query word may match in the middle of a
        // title's word.
        QTest::newRow("two words") << "stage all" << QStringList{"Stage All", "Unstage All"};
        // Each word is looked for by itself: "ALL" and "STAGE" both occur in "Stage All" although
        // the order, the capitals and the double space differ. The result keeps the order of the
        // commands.
        QTest::newRow("capitals, order, spaces") << "ALL  STAGE" << QStringList{"Stage All", "Unstage All"};
        // The query spells the last letter as "e" followed by a combining accent, the title as one
        // composed character. Comparing the raw characters would find no match.
        QTest::newRow("canonical equivalents") << "cafe\u0301" << QStringList{"Caf\u00e9 run"};
        QTest::newRow("nothing") << "rebase" << QStringList{};
    }
    void matching() {
        QFETCH(QString, query);
        const QList<PaletteCommand> all =
            commandsNamed({"Stage All", "Unstage All", "Push", "Caf\u00e9 run"});
        // QTEST compares with the "expected" column of the current data row.
        QTEST(titles(CommandPaletteView::matches(query, all)), "expected");
    }

    void recentsComeFirstOnlyWithoutAQuery() {
        const QList<PaletteCommand> all =
            commandsNamed({"Fetch", "Push", "Go to File a.txt", "Go to File b.txt"});
        // "Pop Stash" is remembered but not among the commands, as when its rule no longer holds,
        // so it must be skipped and not listed.
        const QStringList recents = {"Push", "Pop Stash", "Go to File b.txt"};
        // The blank query puts Push and b.txt first, in the order of the recents; Fetch and a.txt
        // follow in their original order.
        QCOMPARE(titles(CommandPaletteView::ordered(all, " \t", recents)),
                 (QStringList{"Push", "Go to File b.txt", "Fetch", "Go to File a.txt"}));
        // With a query the recents have no say. Push holds no "f" and still stays in the result,
        // because ordered() only sorts; leaving out rows is the work of matches().
        QCOMPARE(titles(CommandPaletteView::ordered(all, "f", recents)), titles(all));
        // Remembering a command that is already there moves it to the front without a duplicate,
        // so five entries stay five.
        QCOMPARE(CommandPaletteView::remember("Fetch", {"Push", "Fetch", "Pull", "Sync\u2026", "Stage All"}),
                 (QStringList{"Fetch", "Push", "Pull", "Sync\u2026", "Stage All"}));
        // Five entries are kept at most: with "New" in front of a to e, the oldest, "e", drops
        // out.
        QCOMPARE(CommandPaletteView::remember("New", {"a", "b", "c", "d", "e"}),
                 (QStringList{"New", "a", "b", "c", "d"}));
    }

    // The fixed table's availability over a real model, as the window changes under it.
    void theCommandTableFollowsTheModel() {
        // The exact size makes any command added to or removed from the table fail here, so this
        // number has to change along with the table.
        QCOMPARE(PaletteCommand::all().size(), 60);
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        repo.write(QStringLiteral("new.txt"), "new\n");
        // Declared before the model, so it is destroyed after it; locals go in reverse order.
        RecordingWatchers watchers;
        std::unique_ptr<RepositoryModel> model = makeModel(repo.path(), watchers);
        run(model->start());

        // No session yet: only the new-session rows; an untracked file alone can be staged.
        const QStringList sessionRows = {"Split Right",
                                         "Split Down",
                                         "Restart Session",
                                         "Next Pane",
                                         "Next Tab",
                                         "Maximize or Restore Pane",
                                         "Reopen Closed Session"};
        expectListed(*model,
                     {"New Shell Session", "New Claude Code Session", "New Codex Session", "Stage All"},
                     sessionRows + QStringList{"Unstage All", "Pull", "Sync\u2026", "Force Push\u2026",
                                               "Open Pull Request on GitHub", "Pop Stash", "Clear Rounds",
                                               "Mark All Files as Not Viewed", "Unfold All Files"});
        // One session in one pane is enough to split or restart, but moving to another pane or tab
        // needs a second one, so those rows stay hidden.
        SessionStore::of(*model).open(SessionKind::shell, testing::selectedWorktree(*model), false);
        expectListed(*model, {"Split Right", "Split Down", "Restart Session"},
                     {"Next Pane", "Next Tab", "Maximize or Restore Pane"});
        // The split adds a pane to the same tab; the session opened after it makes the second tab
        // that the tab rows need.
        SessionStore::of(*model).split(PaneAxis::horizontal, testing::selectedWorktree(*model), false);
        SessionStore::of(*model).open(SessionKind::shell, testing::selectedWorktree(*model), false);
        expectListed(*model, {"Next Tab", "Previous Tab"}, {});

        // Whitespace hidden or a review part shown: nothing stages line by line.
        model->setIgnoresWhitespace(true);
        // Stashing does not work line by line, so its row stays while the staging rows go.
        expectListed(*model, {"Stash Changes\u2026"}, {"Stage All", "Discard Selected Lines"});
        model->setIgnoresWhitespace(false);
        // Whitespace is shown again first, so the scope alone can be what hides the stash row.
        run(model->setScope(DiffScope::staged));
        expectListed(*model, {}, {"Stash Changes\u2026"});
        run(model->setScope(DiffScope::uncommitted));

        // The upstream rows, by ahead and behind counts, with origin on GitHub.
        repo.git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"),
                  QStringLiteral("https://github.com/ann/app.git")});
        // Git added the remote outside the model, so the model has to read the repository again
        // before it can offer the GitHub row.
        run(model->refresh());
        // Two commits behind and none ahead allow only a pull; one of each also brings syncing and
        // force pushing. The last row keeps the counts 1 and 1 but has no upstream, which shows
        // that the counts alone list nothing.
        const struct {
            std::optional<QString> upstream;
            int ahead, behind;
            QStringList listed, hidden;
        } tracking[] = {
            {"origin/main",
             0,
             2,
             {"Pull", "Open Pull Request on GitHub"},
             {"Sync\u2026", "Force Push\u2026"}},
            {"origin/main", 1, 1, {"Pull", "Sync\u2026", "Force Push\u2026"}, {}},
            {std::nullopt,
             1,
             1,
             {},
             {"Pull", "Sync\u2026", "Force Push\u2026", "Open Pull Request on GitHub"}},
        };
        for (const auto& row : tracking) {
            // The counts are written straight into the branch state, so no matching commits have
            // to exist on a remote.
            BranchStateWriter::setTracking(BranchState::of(*model), {row.upstream, row.ahead, row.behind});
            expectListed(*model, row.listed, row.hidden);
        }

        // Wrapping starts on, so the first toggle stores false.
        runTitled(*model, "Toggle Wrap Long Lines");
        QCOMPARE(testing::storedSetting("wrapLines").toBool(), false);
        runTitled(*model, "Toggle Wrap Long Lines");
        QCOMPARE(testing::storedSetting("wrapLines").toBool(), true);

        // New Branch… on a detached HEAD starts from HEAD, in the history.
        repo.git({"checkout", "-q", "--detach"});
        run(model->refresh());
        runTitled(*model, "New Branch\u2026");
        QVERIFY(WindowPresentation::of(*model)->showsHistory());
        QVERIFY(HistoryModel::of(*model)->sheet());
        QCOMPARE(HistoryModel::of(*model)->sheet()->id(), BranchSheet::newBranch("HEAD", "HEAD").id());

        // Show Worktree in Files hands the folder to the file manager.
        QUrl shown;
        // Catches the address in place of opening a real file manager. The lambda refers to the
        // local variable, so it must not stay installed after this test.
        FileManager::useRevealer([&shown](const QUrl& file) { shown = file; });
        runTitled(*model, "Show Worktree in Files");
        // Takes the lambda out again while the variable it writes to still exists.
        FileManager::useRevealer({});
        QCOMPARE(shown, QUrl::fromLocalFile(testing::selectedWorktree(*model)));
        for (const auto& session : SessionStore::of(*model).sessions())
            SessionStore::of(*model).close(session);
        settle(*model);
    }

    // While the palette is open its rows follow the rules' inputs: sessions, panes, the hunk moved to,
    // hidden whitespace, the selection and folding; the highlighted row stays within the list.
    void theRowsFollowTheRulesWhileOpen() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "1\n2\n");
        // Changes one line of a committed file, which gives the single unstaged hunk that the
        // later steps move to and select from.
        repo.write(QStringLiteral("a.txt"), "1\nTWO\n");
        RecordingWatchers watchers;
        std::unique_ptr<RepositoryModel> model = makeModel(repo.path(), watchers);
        run(model->start());
        WindowPresentation::of(*model)->setShowsPalette(true);
        // One palette serves all the steps and is never opened again, so it has to follow each
        // change by itself.
        CommandPaletteView palette(*model);
        palette.show();
        SessionStore& store = SessionStore::of(*model);
        const QString worktree = testing::selectedWorktree(*model);

        // The steps add up: each starts from the state the earlier ones left. The lines are still
        // selected when whitespace is hidden, for example, so "Discard Selected Lines" goes
        // because of the whitespace and not for want of a selection. Moving a step changes what
        // the later ones prove.
        const struct {
            const char* state;
            std::function<void()> change;
            QStringList listed, hidden;
        } steps[] = {
            {"at first",
             [] {},
             {"Stage All", "Fold All Files"},
             {"Split Right", "Add Note on Hunk", "Unfold All Files"}},
            {"a session opens",
             [&] { store.open(SessionKind::shell, worktree, false); },
             {"Split Right", "Restart Session"},
             {"Next Pane", "Next Tab"}},
            {"it splits",
             [&] { store.split(PaneAxis::vertical, worktree, false); },
             {"Next Pane", "Maximize or Restore Pane"},
             {"Next Tab"}},
            {"a pane is maximized",
             [&] { store.toggleZoom(worktree); },
             {"Maximize or Restore Pane"},
             {"Next Pane", "Previous Pane"}},
            {"a second tab",
             [&] { store.open(SessionKind::shell, worktree, false); },
             {"Next Tab", "Previous Tab"},
             {}},
            {"a hunk is moved to",
             [&] {
                 // The rows about a hunk need one to be focused; index 0 is the first hunk of the
                 // file's unstaged part.
                 ReviewState::of(*model).setFocusedHunk(
                     HunkStop{QStringLiteral("a.txt"), DiffPart::unstaged, 0});
             },
             {"Add Note on Hunk", "Stage or Unstage Hunk"},
             {}},
            {"lines are selected",
             [&] {
                 ReviewState::of(*model).setSelection(
                     {{PartKey{QStringLiteral("a.txt"), DiffPart::unstaged}, {LineRef{0, 1}}}});
             },
             {"Clear Line Selection", "Discard Selected Lines"},
             {}},
            {"whitespace is hidden",
             [&] { model->setIgnoresWhitespace(true); },
             {},
             {"Stage or Unstage Hunk", "Stage All", "Discard Selected Lines"}},
            {"files are folded",
             [&] { WindowPresentation::of(*model)->setCollapsedFiles({QStringLiteral("a.txt")}); },
             {"Unfold All Files"},
             {}},
        };
        for (const auto& step : steps) {
            step.change();
            // Read directly after the change, without waiting, so the palette's commands must be
            // up to date by then.
            const QStringList now = titles(palette.commands());
            for (const QString& title : step.listed)
                QVERIFY2(now.contains(title),
                         qPrintable(QString::fromUtf8(step.state) + ": not listed: " + title));
            for (const QString& title : step.hidden)
                QVERIFY2(!now.contains(title),
                         qPrintable(QString::fromUtf8(step.state) + ": listed: " + title));
        }

        // The last row is where an outdated index shows first: with n rows it is n - 1, which lies
        // past the end as soon as the list gets shorter.
        palette.setSelection(int(palette.commands().size()) - 1);
        // A list of its own, so closing sessions cannot change what the loop walks over.
        const QList<SessionStore::SessionPointer> open = store.sessions();
        for (const auto& session : open)
            store.close(session);
        QVERIFY(titles(palette.commands()).contains("Reopen Closed Session"));
        QVERIFY(!titles(palette.commands()).contains("Split Right"));
        QVERIFY(palette.selection() >= 0 && palette.selection() < int(palette.commands().size()));
        model->setIgnoresWhitespace(false);
        settle(*model);
    }

    // The palette over a real model: its dynamic commands, keys, running and closing.
    void thePaletteOverARealModel() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        const QString second = repo.path() + QStringLiteral("-fix");
        // The second worktree has no branch, which is why its row is titled "detached" and the
        // name of its folder.
        repo.git({"worktree", "add", "-q", "--detach", second});
        repo.write(QStringLiteral("new.txt"), "new\n");
        RecordingWatchers watchers;
        std::unique_ptr<RepositoryModel> model = makeModel(repo.path(), watchers);
        run(model->start());
        WindowPresentation::of(*model)->setShowsPalette(true);

        CommandPaletteView palette(*model);
        palette.show();
        const QStringList listed = titles(palette.commands());
        QVERIFY(listed.contains("Stage All"));
        QVERIFY(!listed.contains("Unstage All"));
        QVERIFY(listed.contains("Go to File new.txt"));
        QVERIFY(listed.contains("Switch to Worktree detached \u00b7 " + QFileInfo(second).fileName()));
        // The worktree already selected is not offered as one to switch to.
        QVERIFY(!listed.contains("Switch to Worktree main (main worktree)"));
        for (bool dark : {false, true}) {
            Tokens::forceAppearance(&palette, dark);
            QVERIFY(saveGrab(palette, dark ? "palette-dark.png" : "palette-light.png"));
        }

        // Arrows stop at the ends; typing goes back to the first row.
        QTest::keyClick(palette.field(), Qt::Key_Up);
        QCOMPARE(palette.selection(), 0);
        // Reaching the last row takes size - 1 presses; the four further ones show that the
        // highlight neither wraps round nor runs past the end.
        for (int press = 0; press < listed.size() + 3; ++press)
            QTest::keyClick(palette.field(), Qt::Key_Down);
        QCOMPARE(palette.selection(), int(listed.size()) - 1);
        // No title holds "~" (the worktree's title holds a random folder name, letters and digits).
        QTest::keyClicks(palette.field(), "z~");
        // The highlight is 0 even when the list is empty, so 0 does not promise a row and Return
        // has to cope with there being none.
        QCOMPARE(palette.selection(), 0);
        QVERIFY(palette.commands().isEmpty());
        // With no row to run, Return leaves the palette open.
        QTest::keyClick(palette.field(), Qt::Key_Return);
        QVERIFY(WindowPresentation::of(*model)->showsPalette());

        QTest::keyClick(palette.field(), Qt::Key_Escape);
        QVERIFY(!WindowPresentation::of(*model)->showsPalette());
        // Closing without running a command remembers nothing.
        QVERIFY(!storedRecents().isValid());

        // Running one closes the palette first, then acts, and remembers it.
        WindowPresentation::of(*model)->setShowsPalette(true);
        // Narrows the list to one row, so Return on the first row can only run this command.
        palette.field()->setText("copy worktree");
        QCOMPARE(titles(palette.commands()), QStringList{"Copy Worktree Path"});
        QTest::keyClick(palette.field(), Qt::Key_Return);
        QVERIFY(!WindowPresentation::of(*model)->showsPalette());
        // The closing is checked at once but the clipboard is waited for, so the command may act
        // after the key press has returned.
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), testing::selectedWorktree(*model));
        QCOMPARE(storedRecents().toStringList(), QStringList{"Copy Worktree Path"});

        // A screen reader reads the rows by their titles and chords, follows the highlighted one while
        // the typing stays in the field, and runs a row it presses.
        WindowPresentation::of(*model)->setShowsPalette(true);
        palette.field()->setText("refresh");
        QObject* rows = palette.findChild<QAbstractScrollArea*>();
        QCOMPARE(accessibleNames(rows, QAccessible::ListItem), titles(palette.commands()));
        QAccessibleInterface* refresh = accessibleChild(rows, palette.commands().first().title);
        QCOMPARE(refresh->text(QAccessible::Description), palette.commands().first().keys());
        // Keeps the comparison above from passing merely because both texts are empty.
        QVERIFY(!refresh->text(QAccessible::Description).isEmpty());
        QVERIFY(refresh->state().selected);
        palette.field()->setText("worktree");
        // The new query puts the highlight back on the first row, and the Down key needs a second
        // row to move it to.
        QVERIFY(palette.commands().size() > 1);
        QTest::keyClick(palette.field(), Qt::Key_Down);
        const QStringList read = accessibleNames(rows, QAccessible::ListItem);
        QCOMPARE(read, titles(palette.commands()));
        QVERIFY(!accessibleChild(rows, read[0])->state().selected);
        QVERIFY(accessibleChild(rows, read[1])->state().selected);
        QCOMPARE(accessibleOf(rows)->focusChild()->text(QAccessible::Name), read[1]);
        palette.field()->setText("copy worktree");
        accessibleChild(rows, "Copy Worktree Path")
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(!WindowPresentation::of(*model)->showsPalette());
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), testing::selectedWorktree(*model));

        palette.field()->setText("go to file");
        // A copy: running it changes what the open palette lists.
        const PaletteCommand goToFile = palette.commands().first();
        goToFile.run(*model);
        QVERIFY(ReviewState::of(*model).isReviewing());
        QCOMPARE(ReviewState::of(*model).focusedFile(), QStringLiteral("new.txt"));
        QCOMPARE(WindowPresentation::of(*model)->scrollTarget(), QStringLiteral("new.txt"));
        settle(*model);
    }

    // The palette ends under its last row, whatever the number of matches up to the list's height,
    // and draws its own edge, which no desktop adds to a frameless window.
    void theWindowFollowsItsRowsWithinAVisibleEdge() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        repo.write(QStringLiteral("new.txt"), "new\n");
        // Two untracked files give two "Go to File" rows. The committed a.txt is unchanged and
        // gets none, which the expected count of 2 relies on.
        repo.write(QStringLiteral("other.txt"), "other\n");
        RecordingWatchers watchers;
        std::unique_ptr<RepositoryModel> model = makeModel(repo.path(), watchers);
        run(model->start());
        WindowPresentation::of(*model)->setShowsPalette(true);
        // The sheet has no parent widget, so this pointer alone owns it.
        const std::unique_ptr<QDialog> sheet(CommandPaletteView::sheet(model.get(), nullptr));
        auto* palette = sheet->findChild<CommandPaletteView*>();
        auto* rows = palette->findChild<QAbstractScrollArea*>();
        sheet->show();
        QVERIFY(QTest::qWaitForWindowExposed(sheet.get()));
        // A row is one line of body text and 16 pixels of padding.
        const int rowHeight = QFontMetrics(Font::style(TextStyle::body)).height() + 16;

        struct Case {
            QString query;
            int rows; // the list's height in rows and its padding, at most the list's height
        };
        for (const Case& each :
             {Case{QString(), -1}, Case{QStringLiteral("go to file"), 2}, Case{QStringLiteral("z~"), 0}}) {
            palette->field()->setText(each.query);
            if (each.rows >= 0) QCOMPARE(int(palette->commands().size()), each.rows);
            // With a line height of 17, a row is 33 pixels and two matches need 16 + 2 * 33 = 82.
            // No match leaves room for one line of text, 2 * (8 + 12) + 17 = 57. The unfiltered
            // list is long enough to reach the full height, so its rows are not counted.
            const int wanted = each.rows < 0 ? CommandPaletteView::listHeight
                               : each.rows > 0
                                   ? 16 + each.rows * rowHeight
                                   : 2 * (8 + 12) + QFontMetrics(Font::style(TextStyle::body)).height();
            QTRY_COMPARE(rows->height(), wanted);
            // Nothing under the rows but the edge.
            QTRY_COMPARE(sheet->height(), rows->geometry().bottom() + 2);
        }

        // The loop ended on a query without matches, so the two rows are brought back, and the
        // window has to reach its new height before it is grabbed.
        palette->field()->setText(QStringLiteral("go to file"));
        QTRY_COMPARE(sheet->height(), rows->geometry().bottom() + 2);
        for (const bool dark : {false, true}) {
            Tokens::forceAppearance(sheet.get(), dark);
            const QImage shot = sheet->grab().toImage();
            // The border colour is laid over the raised surface first, because a grabbed pixel
            // holds the blended result and not the colour token itself.
            const QRgb edge = Tokens::opaqueOver(Color::border, Color::raised, dark).rgb();
            // The middle of each of the four sides, on the outermost pixel and away from the
            // corners.
            for (const QPoint& point :
                 {QPoint(0, shot.height() / 2), QPoint(shot.width() - 1, shot.height() / 2),
                  QPoint(shot.width() / 2, 0), QPoint(shot.width() / 2, shot.height() - 1)})
                QCOMPARE(shot.pixelColor(point).rgb(), edge);
            // Two pixels above the bottom edge the plain surface must show again, so the edge is a
            // thin line and not a thick band.
            QCOMPARE(shot.pixelColor(shot.width() / 2, shot.height() - 3).rgb(),
                     Tokens::color(Color::raised, dark).rgb());
            QVERIFY(
                saveGrab(*sheet, dark ? "palette-two-matches-dark.png" : "palette-two-matches-light.png"));
        }
        settle(*model);
    }
};

// The test class is declared in a source file, so its generated meta-object code has to be
// included at the end of the same file.
CORVASK_WIDGETS_TEST_MAIN(CommandPaletteViewTest)
#include "test_command_palette_view.moc"
