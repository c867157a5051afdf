/*
 * Checks what the sidebar shows of a changed file and what can be done with it: badge, stage
 * toggle, counts, shortened name, context menu and the link that restores a discarded file. The
 * tests build their files with git in a temporary repository and start the model on it. They then
 * ask a FileRow made from a FileChanges value what it would show, or click in the list and trigger
 * menu items. Such a value keeps the state it was read in, so after an operation the file is
 * looked up again and its menu built anew. Git operations are polled for, and settle() separates
 * one from the next.
 */
#include "app/model/changes_state.h"
#include "app/model/operation_status.h"
#include "app/model/review_operations.h"
#include "sidebar_fixture.h"

#include "app/model/review_state.h"
#include "app/platform/file_manager.h"
#include "app/ui/font.h"
#include "app/ui/row_hover.h"
#include "app/ui/tabular_digits.h"
#include "app/ui/tokens.h"
#include "app/views/common/file_row.h"
#include "app/views/common/stage_toggle.h"
#include "app/views/common/status_badge.h"
#include "kit/git/diff_scope.h"
#include "support/artefacts.h"
#include "support/changes_state_writer.h"
#include "support/model_reads.h"
#include "support/widgets_test_main.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace corvask;
using namespace corvask::testing;

using State = FileChanges::StageState;

namespace {

// Lists the index against the last commit as git prints it, one path to a line with its newline. A
// single staged file thus reads "a.txt\n", and an index that matches the commit gives an empty
// string.
QString staged(const TempRepo& repo) {
    return repo.git({QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-only")});
}

} // namespace

class FileRowTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // One repository holds all six cases at once, so a single start serves the whole table, first
    // with the counted lines and then with the bare names.
    void showsKindStageAndSizeOfEachChange() {
        SidebarFixture f;
        f.repo.write(QStringLiteral("clash.txt"), "base\n");
        f.repo.write(QStringLiteral("old-name.txt"), "moved\nwhole\n");
        f.repo.write(QStringLiteral("gone.txt"), "1\n2\n");
        f.repo.write(QStringLiteral("edit.txt"), "a\n");
        f.repo.commit(QStringLiteral("Base"));
        // The branch starts before clash.txt is changed on either side. Each side then rewrites
        // the same line, which git cannot merge by itself.
        f.repo.branch(QStringLiteral("other"));
        f.repo.checkout(QStringLiteral("other"));
        f.repo.commitFile(QStringLiteral("clash.txt"), "theirs\n");
        f.repo.checkout(QStringLiteral("main"));
        f.repo.commitFile(QStringLiteral("clash.txt"), "ours\n");
        // git merge exits with a failure when it stops on a conflict, and the helper throws for
        // it. The catch lets the test go on with the unmerged file in place.
        try {
            f.repo.git({QStringLiteral("merge"), QStringLiteral("--quiet"), QStringLiteral("other")});
        } catch (const GitError&) {
            // The conflict is the point.
        }
        // The staged changes come after the merge because git refuses to merge while the index
        // differs from the last commit.
        f.repo.git({QStringLiteral("mv"), QStringLiteral("old-name.txt"), QStringLiteral("new-name.txt")});
        f.repo.remove(QStringLiteral("gone.txt"));
        f.repo.write(QStringLiteral("added.txt"), "1\n");
        f.repo.git({QStringLiteral("add"), QStringLiteral("added.txt")});
        // One line is in the index and two more are only in the worktree. The file is therefore
        // partly staged, and its row adds both parts up to +3.
        f.repo.write(QStringLiteral("added.txt"), "1\n2\n3\n");
        f.repo.write(QStringLiteral("edit.txt"), "b\n");
        f.repo.git({QStringLiteral("add"), QStringLiteral("edit.txt")});
        f.repo.write(QStringLiteral("deep/er/still/untracked.txt"), "u\nv\n");
        f.start();

        struct Row {
            const char* path;
            const char* letter;
            Color color;
            State state;
            const char* summary;
        };
        // The counts cover staged and unstaged lines together, and every line of an untracked file
        // is an added one. The "+0 −0" of new-name.txt is a true count, as the file was moved
        // without an edit.
        const Row rows[] = {
            {"clash.txt", "!", Color::negative, State::unstaged, "conflict"},
            {"new-name.txt", "R", Color::accent, State::staged, "+0 \u22120"},
            {"gone.txt", "D", Color::negative, State::unstaged, "+0 \u22122"},
            {"added.txt", "A", Color::positive, State::partial, "+3 \u22120"},
            {"edit.txt", "M", Color::inkSecondary, State::staged, "+1 \u22121"},
            {"deep/er/still/untracked.txt", "U", Color::positive, State::unstaged, "+2 \u22120"},
        };
        for (const Row& row : rows) {
            const FileChanges file = changedFile(*f.model, QString::fromUtf8(row.path));
            const FileRow view(*f.model, file);
            QCOMPARE(StatusBadge::letter(file), QString::fromUtf8(row.letter));
            QCOMPARE(StatusBadge::color(file), row.color);
            QCOMPARE(file.stageState(), row.state);
            QCOMPARE(view.summary(), QString::fromUtf8(row.summary));
            // The word "conflict" stands in the place of the counts and has a colour of its own,
            // which differs from that of the badge.
            QCOMPARE(view.summaryColor(), file.isConflicted() ? Color::warning : Color::inkTertiary);
        }
        // Listed by name before the lines are read, each row has its badge and stage already, and no
        // count until there is one to show: never a "+0 −0" of lines not read.
        const Repository repository = f.repo.repository();
        // Asked of the repository directly, since the model's list has its lines read already.
        const QList<FileChanges> names = repository.changedNames();
        for (const Row& row : rows) {
            const auto named = std::find_if(names.cbegin(), names.cend(), [&](const FileChanges& file) {
                return file.path() == QString::fromUtf8(row.path);
            });
            // QVERIFY leaves the test when a path is missing, so the iterator is not dereferenced
            // at the end of the list.
            QVERIFY(named != names.cend());
            QCOMPARE(StatusBadge::letter(*named), QString::fromUtf8(row.letter));
            QCOMPARE(StatusBadge::color(*named), row.color);
            QCOMPARE(named->stageState(), row.state);
            QCOMPARE(FileRow(*f.model, *named).summary(),
                     named->isConflicted() ? QStringLiteral("conflict") : QString());
        }
        // The list as it shows the names, then with the counts that the lines bring.
        const QList<FileChanges> counted = ChangesState::of(*f.model).changes();
        // The counted list was set aside first because the first turn replaces it in the model
        // with the bare names. The second turn puts it back, so the checks after the loop see the
        // counts again.
        for (const auto& [shown, name] : {std::pair(names, "names"), std::pair(counted, "counts")}) {
            ChangesStateWriter::setChanges(ChangesState::of(*f.model), shown);
            for (const bool dark : {false, true}) {
                Tokens::forceAppearance(f.sidebar.get(), dark);
                // Lets the event loop run for a moment, so that the new list and appearance can
                // reach the screen before the grab.
                QTest::qWait(20);
                QVERIFY(saveGrab(*f.sidebar, QStringLiteral("file-rows-%1-%2.png")
                                                 .arg(QLatin1String(name), dark ? QStringLiteral("dark")
                                                                                : QStringLiteral("light"))));
            }
        }
        // A file whose parts are both gone reads as modified.
        QCOMPARE(StatusBadge::letter(FileChanges(QStringLiteral("x"))), QStringLiteral("M"));
        // The folder comes without a slash at its end, and a file at the top has an empty one.
        QCOMPARE(FileRow::folder(QStringLiteral("deep/er/still/untracked.txt")),
                 QStringLiteral("deep/er/still"));
        QCOMPARE(FileRow::folder(QStringLiteral("top.txt")), QString());
        // The nested file has a folder to show besides its name, and its row is higher than that
        // of a file at the top.
        QVERIFY(FileRow::height(changedFile(*f.model, QStringLiteral("deep/er/still/untracked.txt"))) >
                FileRow::height(changedFile(*f.model, QStringLiteral("edit.txt"))));
        settle(*f.model);
    }

    // Generated names that share a long start still read apart in a narrow row: the name is cut in its
    // middle, so its start and its extension both show.
    void aLongNameKeepsItsStartAndItsExtension() {
        SidebarFixture f;
        f.repo.commitFile(QStringLiteral("keep.txt"), "k\n");
        // Both names have 40 characters and share the first 24 as well as the extension. Cut at
        // the end, they would look the same.
        const QStringList names = {QStringLiteral("BC917583-D562-4826-9C84-1F2A3B4C5D6E.png"),
                                   QStringLiteral("BC917583-D562-4826-9C84-9E8D7C6B5A4F.png")};
        for (const QString& name : names)
            f.repo.write(QStringLiteral("shots/") + name, "image\n");
        f.start();
        QStringList shown;
        for (const QString& name : names) {
            const FileRow row(*f.model, changedFile(*f.model, QStringLiteral("shots/") + name));
            // At a width of 220 the name has to be cut, which the ellipsis character in the result
            // proves.
            const QRectF rect(0, 0, 220, FileRow::height(true));
            const QString text = row.shownName(rect);
            QVERIFY2(text.contains(QChar(0x2026)), qPrintable(text));
            // The first six characters are "BC9175" and the end is ".png" for both names. What
            // tells them apart must therefore come from the characters kept just before the
            // extension, which the comparison after the loop relies on.
            QVERIFY2(text.startsWith(name.left(6)), qPrintable(text));
            QVERIFY2(text.endsWith(name.mid(name.lastIndexOf(QLatin1Char('.')))), qPrintable(text));
            shown.append(text);
        }
        QVERIFY(shown.first() != shown.last());
        // Narrower than the fixture's 300, so that the pictures show shortened names as well.
        f.sidebar->resize(260, 300);
        for (const bool dark : {false, true}) {
            Tokens::forceAppearance(f.sidebar.get(), dark);
            QVERIFY(saveGrab(*f.sidebar, dark ? QStringLiteral("file-rows-long-names-dark.png")
                                              : QStringLiteral("file-rows-long-names-light.png")));
        }
        // Room enough: the whole name.
        QCOMPARE(FileRow::shownName(names.first(), 1000), names.first());
        settle(*f.model);
    }

    void toggleHelpAndTheNotesPill() {
        // Symbol, help and colour depend on the state alone, so they are checked without a
        // repository.
        QCOMPARE(StageToggle::symbol(State::unstaged), QStringLiteral("circle"));
        QCOMPARE(StageToggle::symbol(State::partial), QStringLiteral("circle.lefthalf.filled"));
        QCOMPARE(StageToggle::symbol(State::staged), QStringLiteral("checkmark.circle.fill"));
        QCOMPARE(StageToggle::help(State::unstaged), QStringLiteral("Not staged. Click to stage."));
        // A click on a partly staged file completes it and does not clear it. Only a file that is
        // staged in full is unstaged by a click.
        QCOMPARE(StageToggle::help(State::partial),
                 QStringLiteral("Partly staged. Click to stage the rest."));
        QCOMPARE(StageToggle::help(State::staged), QStringLiteral("Staged. Click to unstage."));
        QCOMPARE(StageToggle::color(State::unstaged), Color::inkTertiary);

        SidebarFixture f;
        f.repo.commitFile(QStringLiteral("a.txt"), "a\n");
        f.repo.write(QStringLiteral("a.txt"), "b\n");
        f.start();
        for (int i = 0; i < 3; ++i)
            f.addNote(QStringLiteral("a.txt"), QStringLiteral("open"));
        // Resolved notes are left out of the count: three open and two resolved ones give 3, not
        // 5.
        for (int i = 0; i < 2; ++i)
            f.addNote(QStringLiteral("a.txt"), QStringLiteral("done"), ReviewNote::Status::resolved);
        QCOMPARE(ReviewState::of(*f.model).fileNoteCount(QStringLiteral("a.txt")), 3);
        QCOMPARE(ReviewState::of(*f.model).fileNoteCount(QStringLiteral("b.txt")), 0);
    }

    void theHighlightPrefersFocusAndCountsKeepTheirWidth() {
        // The appearance is forced on a widget made for this test, so the colours do not depend on
        // the system's setting.
        QWidget light;
        Tokens::forceAppearance(&light, false);
        // The first flag is the focus, the second the pointer. With both set the selection wins,
        // and with neither the fill is wholly transparent.
        QCOMPARE(RowHover::fill(true, true, &light), Tokens::color(Color::selectionFill, &light));
        QCOMPARE(RowHover::fill(true, false, &light), Tokens::color(Color::selectionFill, &light));
        QCOMPARE(RowHover::fill(false, true, &light), Tokens::color(Color::hoverFill, &light));
        QCOMPARE(RowHover::fill(false, false, &light).alpha(), 0);
        const QFont font = Font::style(TextStyle::caption2);
        // In many fonts a 1 is narrower than an 8. Equal widths for "111" and "808" mean that a
        // changing count does not push its neighbours about.
        QCOMPARE(TabularDigits::width(font, QStringLiteral("111")),
                 TabularDigits::width(font, QStringLiteral("808")));
    }

    void theToggleStagesAndUnstagesTheWholeFile() {
        SidebarFixture f;
        f.repo.commitFile(QStringLiteral("a.txt"), "1\n2\n3\n4\n5\n6\n7\n8\n9\n");
        f.repo.write(QStringLiteral("a.txt"), "one\n2\n3\n4\n5\n6\n7\n8\n9\n");
        f.repo.git({QStringLiteral("add"), QStringLiteral("a.txt")});
        f.repo.write(QStringLiteral("a.txt"), "one\n2\n3\n4\n5\n6\n7\n8\nnine\n");
        f.start();
        SidebarList* list = f.sidebar->list();
        // Works out the spot anew for each click, because the list may have been laid out again
        // since the last one.
        const auto clickToggle = [&] {
            const QRectF row = list->fileRect(QStringLiteral("a.txt"));
            const FileRow view(*f.model, changedFile(*f.model, QStringLiteral("a.txt")));
            // The toggle is placed within the row's inner area, 6 in from the sides and 3 from top
            // and bottom, so a row of 288 by 40 leaves 276 by 34. With another inset than the
            // list's own the click could miss the toggle.
            const QRectF toggle = view.toggleRect(row.adjusted(6, 3, -6, -3));
            // Row rectangles count from the top of the content, clicks from the top of the visible
            // part. Scrolled down by 50, a toggle at 120 is clicked at 70.
            list->clickAt(toggle.center() - QPointF(0, list->verticalScrollBar()->value()));
        };
        QCOMPARE(changedFile(*f.model, QStringLiteral("a.txt")).stageState(), State::partial);
        clickToggle();
        QTRY_COMPARE_WITH_TIMEOUT(changedFile(*f.model, QStringLiteral("a.txt")).stageState(), State::staged,
                                  60000);
        QCOMPARE(f.repo.git({QStringLiteral("diff"), QStringLiteral("--name-only")}), QString());
        // A toggle click does not focus the file.
        QCOMPARE(ReviewState::of(*f.model).focusedFile(), std::nullopt);
        // The model has to be done with the staging before the second click asks for the reverse.
        settle(*f.model);
        clickToggle();
        QTRY_COMPARE_WITH_TIMEOUT(changedFile(*f.model, QStringLiteral("a.txt")).stageState(),
                                  State::unstaged, 60000);
        QCOMPARE(staged(f.repo), QString());
        settle(*f.model);

        // The review presentation offers no toggle.
        ReviewOperations::of(*f.model).setIgnoresWhitespace(true);
        // Ignoring whitespace is enough for this presentation, with no change of scope. The switch
        // outlasts the test's model, so the fixture's destructor turns it off again.
        QVERIFY(!FileRow(*f.model, changedFile(*f.model, QStringLiteral("a.txt"))).showsToggle());
    }

    void theMenuFitsTheFile_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("titles");
        // Every row shares these entries and the tail. Ignore comes between them for the untracked
        // file alone. After the separator, an unstaged part brings Stage File and a staged part
        // Unstage File; what can be thrown away is the unstaged part of a tracked file, or an
        // untracked file as a whole.
        const QStringList common{QStringLiteral("Mark as Viewed"), QStringLiteral("Open in Editor"),
                                 QStringLiteral("Mention in Agent")};
        const QStringList tail{QStringLiteral("Copy Diff"), QStringLiteral("Copy Path"),
                               QStringLiteral("Show in Files"), QStringLiteral("-")};
        QTest::newRow("untracked") << QStringLiteral("new.txt")
                                   << common + QStringList{QStringLiteral("Ignore")} + tail +
                                          QStringList{QStringLiteral("Stage File"),
                                                      QStringLiteral("Move to Trash")};
        QTest::newRow("both parts") << QStringLiteral("both.txt")
                                    << common + tail +
                                           QStringList{QStringLiteral("Stage File"),
                                                       QStringLiteral("Unstage File"),
                                                       QStringLiteral("Discard Unstaged Changes")};
        QTest::newRow("fully staged")
            << QStringLiteral("staged.txt") << common + tail + QStringList{QStringLiteral("Unstage File")};
    }
    void theMenuFitsTheFile() {
        QFETCH(QString, path);
        QFETCH(QStringList, titles);
        SidebarFixture f;
        f.repo.write(QStringLiteral("both.txt"), "1\n2\n3\n4\n5\n6\n7\n8\n");
        f.repo.write(QStringLiteral("staged.txt"), "s\n");
        f.repo.commit(QStringLiteral("Base"));
        f.repo.write(QStringLiteral("both.txt"), "one\n2\n3\n4\n5\n6\n7\n8\n");
        f.repo.git({QStringLiteral("add"), QStringLiteral("both.txt")});
        f.repo.write(QStringLiteral("both.txt"), "one\n2\n3\n4\n5\n6\n7\neight\n");
        f.repo.write(QStringLiteral("staged.txt"), "t\n");
        f.repo.git({QStringLiteral("add"), QStringLiteral("staged.txt")});
        f.repo.write(QStringLiteral("new.txt"), "n\n");
        f.start();
        std::unique_ptr<QMenu> menu(f.sidebar->fileMenu(changedFile(*f.model, path), nullptr));
        QCOMPARE(SidebarFixture::titles(menu.get()), titles);

        // The review presentation ends with Show in Files.
        run(ReviewOperations::of(*f.model).setScope(DiffScope::staged));
        ReviewOperations::of(*f.model).setIgnoresWhitespace(true);
        // Both the scope and the switch alter what the model lists, so it comes to rest before a
        // file is looked up.
        settle(*f.model);
        // new.txt has nothing staged and so no change to show in this scope. For staged.txt the
        // separator and Unstage File, which ended the first menu, must be gone.
        if (path == QStringLiteral("staged.txt")) {
            menu.reset(f.sidebar->fileMenu(changedFile(*f.model, path), nullptr));
            QCOMPARE(SidebarFixture::titles(menu.get()).last(), QStringLiteral("Show in Files"));
        }
    }

    void copiesDiffAndPathAndShowsTheFile() {
        SidebarFixture f;
        f.repo.write(QStringLiteral("src/app.js"), "1\n2\n3\n4\n5\n6\n7\n8\n");
        // The length is given because the bytes start with a zero, where a plain C string would
        // end. That zero also makes git treat the file as binary.
        f.repo.write(QStringLiteral("bin.dat"), QByteArray("\0\1\2", 3));
        f.repo.commit(QStringLiteral("Base"));
        f.repo.write(QStringLiteral("src/app.js"), "one\n2\n3\n4\n5\n6\n7\n8\n");
        f.repo.git({QStringLiteral("add"), QStringLiteral("src/app.js")});
        f.repo.write(QStringLiteral("src/app.js"), "one\n2\n3\n4\n5\n6\n7\neight\n");
        f.repo.write(QStringLiteral("bin.dat"), QByteArray("\0\1\3", 3));
        f.start();
        const FileChanges file = changedFile(*f.model, QStringLiteral("src/app.js"));
        std::unique_ptr<QMenu> menu(f.sidebar->fileMenu(file, nullptr));
        // A known text goes on the clipboard first, so the next comparison cannot pass on
        // something copied before.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        SidebarFixture::action(menu.get(), QStringLiteral("Copy Diff"))->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), file.staged->patch() + file.unstaged->patch());
        SidebarFixture::action(menu.get(), QStringLiteral("Copy Path"))->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("src/app.js"));

        QList<QUrl> shown;
        // Notes the URL where a file manager would be opened. The lambda holds `shown` by
        // reference, so it is taken out again right after the trigger, well before the list goes
        // out of scope.
        FileManager::useRevealer([&shown](const QUrl& url) { shown.append(url); });
        SidebarFixture::action(menu.get(), QStringLiteral("Show in Files"))->trigger();
        FileManager::useRevealer({});
        QCOMPARE(shown, QList<QUrl>{QUrl::fromLocalFile(testing::selectedWorktree(*f.model) +
                                                        QStringLiteral("/src/app.js"))});

        std::unique_ptr<QMenu> binary(
            f.sidebar->fileMenu(changedFile(*f.model, QStringLiteral("bin.dat")), nullptr));
        // A binary file has no lines to give as a patch, so the item stays in the menu but is
        // disabled.
        QVERIFY(!SidebarFixture::action(binary.get(), QStringLiteral("Copy Diff"))->isEnabled());

        // Marking from the menu renews a lapsed mark.
        ReviewOperations::of(*f.model).setViewed({file}, true);
        f.repo.write(QStringLiteral("src/app.js"), "one\n2\n3\n4\n5\n6\nseven\neight\n");
        f.reload();
        const FileChanges changed = changedFile(*f.model, QStringLiteral("src/app.js"));
        QVERIFY(ReviewState::of(*f.model).changedSinceViewed(changed));
        // A lapsed mark counts as none in the menu, which offers "Mark as Viewed" again and not
        // its opposite.
        menu.reset(f.sidebar->fileMenu(changed, nullptr));
        SidebarFixture::action(menu.get(), QStringLiteral("Mark as Viewed"))->trigger();
        // Asked with the file as reloaded; `file` still holds the content that was marked the
        // first time.
        QVERIFY(ReviewState::of(*f.model).isViewed(changed));
        QVERIFY(!ReviewState::of(*f.model).changedSinceViewed(changed));
        menu.reset(f.sidebar->fileMenu(changed, nullptr));
        // The lookup gives null when no item has the title, so this checks only that the item is
        // there.
        QVERIFY(SidebarFixture::action(menu.get(), QStringLiteral("Mark as Not Viewed")));
    }

    void offersIgnorePatternsAndWritesThem_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("patterns");
        // The full set is the path from the root, the extension and the folder. The leading dot of
        // ".env" does not start an extension, and a file at the top has no folder, so one pattern
        // remains.
        QTest::newRow("dot file") << QStringLiteral(".env") << QStringList{QStringLiteral("/.env")};
        QTest::newRow("nested") << QStringLiteral("src/app.js")
                                << QStringList{QStringLiteral("/src/app.js"), QStringLiteral("*.js"),
                                               QStringLiteral("/src/")};
        // Menus read "&" as a shortcut mark, so the title doubles it.
        QTest::newRow("ampersand") << QStringLiteral("a&b.txt")
                                   << QStringList{QStringLiteral("/a&&b.txt"), QStringLiteral("*.txt")};
        // An opening bracket starts a character class in an ignore pattern. Left as it is,
        // "/a[1].log" would match a1.log and not this file, so it is escaped with a backslash; the
        // closing bracket needs none.
        QTest::newRow("glob characters")
            << QStringLiteral("a[1].log")
            << QStringList{QStringLiteral("/a\\[1].log"), QStringLiteral("*.log")};
    }
    void offersIgnorePatternsAndWritesThem() {
        QFETCH(QString, path);
        QFETCH(QStringList, patterns);
        SidebarFixture f;
        f.repo.commitFile(QStringLiteral("keep.txt"), "k\n");
        f.repo.write(path, "x\n");
        f.start();
        std::unique_ptr<QMenu> menu(f.sidebar->fileMenu(changedFile(*f.model, path), nullptr));
        QMenu* ignore = SidebarFixture::action(menu.get(), QStringLiteral("Ignore"))->menu();
        QCOMPARE(SidebarFixture::titles(ignore), patterns);
        // The first entry is the path itself, so only this one file is ignored.
        ignore->actions().first()->trigger();
        // The table holds the titles as the menu has them, so the doubled mark is undone to get
        // the pattern: "/a&&b.txt" becomes "/a&b.txt". replace() works in place, hence the copy.
        const QString pattern = QString(patterns.first()).replace(QStringLiteral("&&"), QStringLiteral("&"));
        QTRY_COMPARE_WITH_TIMEOUT(OperationStatus::of(*f.model).notice(),
                                  QStringLiteral("Added ") + pattern + QStringLiteral(" to .gitignore."),
                                  60000);
        // The repository had no .gitignore before, so the new file holds this one line and its
        // newline.
        QCOMPARE(f.repo.read(QStringLiteral(".gitignore")), pattern.toUtf8() + '\n');
        QVERIFY(!paths(ChangesState::of(*f.model).changes()).contains(path));
    }

    // Takes one file through a full round, where each step starts from what the last one left:
    // unstaged, staged, unstaged, discarded and restored.
    void stagesUnstagesDiscardsAndRestores() {
        SidebarFixture f;
        f.repo.commitFile(QStringLiteral("a.txt"), "a\n");
        f.repo.write(QStringLiteral("a.txt"), "b\n");
        f.start();
        std::unique_ptr<QMenu> menu(
            f.sidebar->fileMenu(changedFile(*f.model, QStringLiteral("a.txt")), nullptr));
        SidebarFixture::action(menu.get(), QStringLiteral("Stage File"))->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(changedFile(*f.model, QStringLiteral("a.txt")).stageState(), State::staged,
                                  60000);
        QCOMPARE(staged(f.repo), QStringLiteral("a.txt\n"));
        settle(*f.model);
        // The items depend on the file's state, so a menu from before the staging would have no
        // Unstage File to trigger.
        menu.reset(f.sidebar->fileMenu(changedFile(*f.model, QStringLiteral("a.txt")), nullptr));
        SidebarFixture::action(menu.get(), QStringLiteral("Unstage File"))->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(changedFile(*f.model, QStringLiteral("a.txt")).stageState(),
                                  State::unstaged, 60000);
        QCOMPARE(staged(f.repo), QString());
        settle(*f.model);

        menu.reset(f.sidebar->fileMenu(changedFile(*f.model, QStringLiteral("a.txt")), nullptr));
        SidebarFixture::action(menu.get(), QStringLiteral("Discard Unstaged Changes"))->trigger();
        // The file was the only change, so the discard leaves the list empty and the worktree back
        // at the committed "a".
        QTRY_COMPARE_WITH_TIMEOUT(ChangesState::of(*f.model).changes().size(), 0, 60000);
        QCOMPARE(f.repo.read(QStringLiteral("a.txt")), QByteArray("a\n"));
        settle(*f.model);
        // With no files left a line of text takes their place, while the discarded change stays
        // within reach under a header of its own.
        QCOMPARE(f.shown(), (QStringList{QStringLiteral("No uncommitted changes."),
                                         QStringLiteral("# Discarded 1"), QStringLiteral("discard a.txt")}));
        std::unique_ptr<QMenu> discardMenu(
            f.sidebar->discardMenu(f.sidebar->list()->discards().first(), nullptr));
        QVERIFY(SidebarFixture::action(discardMenu.get(), QStringLiteral("Copy Patch"))->isEnabled());
        SidebarFixture::action(discardMenu.get(), QStringLiteral("Copy Patch"))->trigger();
        // The copied text is the patch that the model kept when it discarded the change.
        QCOMPARE(QGuiApplication::clipboard()->text(), ReviewState::of(*f.model).discards().first().patch);

        // Restore is the link at the row's end.
        SidebarList* list = f.sidebar->list();
        const auto row =
            std::find_if(list->items().cbegin(), list->items().cend(), [](const SidebarList::Item& item) {
                return item.kind == SidebarList::Kind::discard;
            });
        // The link is reached by its distance from the right edge, 10 points in, at the middle of
        // the row's height. As with the toggle, the scroll offset is then taken off.
        const QRectF rect = list->itemRect(*row);
        list->clickAt(QPointF(rect.right() - 10, rect.center().y()) -
                      QPointF(0, list->verticalScrollBar()->value()));
        QTRY_COMPARE_WITH_TIMEOUT(f.repo.read(QStringLiteral("a.txt")), QByteArray("b\n"), 60000);
        // Restoring also uses up the entry: the discarded section is gone and the file is back
        // among those to review.
        QTRY_COMPARE_WITH_TIMEOUT(
            f.shown(), (QStringList{QStringLiteral("# To review 1"), QStringLiteral("a.txt")}), 60000);
    }
};

CORVASK_WIDGETS_TEST_MAIN(FileRowTest)
#include "test_file_row.moc"
