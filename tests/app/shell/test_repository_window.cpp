/*
 * Drives real repository windows over temporary git repositories and checks what a user would see:
 * window size and title, which columns show, tab order, and whether header text fits its space.
 * Each test asks the shared registry for the model of its repository, builds one or more windows
 * on it, changes state through the model's companion objects and reads the result back from the
 * widgets. Windows on the same root share a model, so state set through one reaches the others,
 * and tests that switch reviewing or the history on switch them off again at the end. Repository
 * data arrives asynchronously, so checks on it wait with a timeout, while checks on layout first
 * run the event loop. Several tests also save pictures in the light and dark looks.
 */
#include "../views/review/conflict_fixture.h"
#include "app/model/changes_state.h"
#include "app/model/front_repository.h"
#include "app/model/history_model.h"
#include "app/model/history_state.h"
#include "app/model/repository_registry.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "app/sessions/store_session_access.h"
#include "app/shell/repository_window.h"
#include "app/shell/welcome_view.h"
#include "app/ui/elided_label.h"
#include "app/ui/tokens.h"
#include "app/views/commit/commit_detail.h"
#include "app/views/commit/commit_diff_view.h"
#include "app/views/history/history_log.h"
#include "app/views/history/history_view.h"
#include "app/views/review/operation_banner.h"
#include "app/views/review/review_header.h"
#include "app/views/review/text_button.h"
#include "kit/history/rebase_progress.h"
#include "kit/process/byte_text.h"
#include "shell_fakes.h"
#include "support/artefacts.h"
#include "support/model_reads.h"
#include "support/temp_repo.h"
#include "support/whole_text.h"
#include "support/widgets_test_main.h"

#include "app/model/recent_repositories.h"
#include "app/model/repository_model.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace corvask;
using namespace corvask::testing;

namespace {

// Shows the window at the size the history was tried at, with the history in it.
bool showHistory(RepositoryWindow& window) {
    // Sized before it is shown, so the first layout already has the width that the tests measure
    // against.
    window.resize(1440, 900);
    window.show();
    // Reports failure through the return value because QVERIFY can't be used in a function that
    // returns bool. Callers wrap the call in QVERIFY, which stops the test there.
    if (!QTest::qWaitForWindowExposed(&window)) return false;
    // Reviewing has to be on for the history to appear: with it off, the window falls back to its
    // first column even while showsHistory is set, as columnsFollowTheModel checks.
    testing::setReviewing(*window.model(), true);
    WindowPresentation::of(*window.model())->setShowsHistory(true);
    return true;
}

} // namespace

// Qt Test runs each private slot as a test of its own, apart from initTestCase, init and cleanup.
// The fake shell is new for each test, but the registry, the recent list and the front repository
// are shared by the whole run, so a test keeps apart from the others by making its own temporary
// repositories.
class RepositoryWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeShell> shell;

  private Q_SLOTS:
    // Runs once, ahead of the tests, so the sessions factory is in place before a test asks the
    // registry for a model.
    void initTestCase() { RepositoryRegistry::shared().setSessionsFactory(StoreSessionAccess::factory()); }

    // Windows hold a plain pointer to the shell's app. They are locals of the test body, so they
    // are gone before cleanup, which runs after the body returns, deletes the shell.
    void init() { shell = std::make_unique<FakeShell>(); }
    void cleanup() { shell.reset(); }

    // The default size as far as the screen takes it, the frame included: the commit box at the foot
    // stays on screen.
    void opensAtItsDefaultSizeWithinTheScreenWithTheSessionsAlone() {
        TempRepo repo;
        RepositoryWindow window(repo.path(), RepositoryRegistry::shared().model(repo.path()),
                                shell->app.get());
        const QRect available = window.screen()->availableGeometry();
        // boundedTo takes the smaller width and the smaller height separately: 1440 by 900 bounded
        // to 1280 by 1000 gives 1280 by 900. The allowance comes off the height alone.
        QCOMPARE(window.size(), RepositoryWindow::defaultSize.boundedTo(
                                    available.size() - QSize(0, RepositoryWindow::frameAllowance)));
        QCOMPARE(window.windowTitle(), QFileInfo(repo.path()).fileName());
        // The splitter holds all the columns from the start. Those not in use are hidden, not
        // removed, so the count doesn't change with what is shown.
        QCOMPARE(window.splitter()->count(), 4);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Asked only once the window is exposed, because the frame's size isn't known before the
        // window system has put the window up.
        QVERIFY(available.contains(window.frameGeometry()));
        // The first flag is the sessions, the second the history, and the last two are the columns
        // that reviewing brings in.
        QCOMPARE(window.shownColumns(), (RepositoryWindowLayout::Columns{true, false, false, false}));
        QVERIFY(!window.bisectBar()->isVisible());
    }

    void rootsThatDifferInFormShareOneModel() {
        TempRepo repo;
        RepositoryRegistry& registry = RepositoryRegistry::shared();
        RepositoryModel* model = registry.model(repo.path() + QStringLiteral("/"));
        // The trailing slash is part of the URL compared here, so the model is asked for with the
        // slash first and without it afterwards.
        QCOMPARE(model->root(), QUrl::fromLocalFile(repo.path() + QStringLiteral("/")));
        QCOMPARE(registry.model(repo.path()), model);
        // This test makes no folder named sub, so the match must come from tidying the path and
        // not from finding that folder on disk.
        QCOMPARE(registry.model(repo.path() + QStringLiteral("/./sub/..")), model);
        TempRepo other;
        QVERIFY(registry.model(other.path()) != model);
    }

    void theFrontModelFollowsTheActiveWindow() {
        TempRepo first, second;
        RepositoryModel* firstModel = RepositoryRegistry::shared().model(first.path());
        RepositoryModel* secondModel = RepositoryRegistry::shared().model(second.path());
        RepositoryWindow a(first.path(), firstModel, shell->app.get());
        RepositoryWindow alsoA(first.path(), firstModel, shell->app.get());
        RepositoryWindow b(second.path(), secondModel, shell->app.get());
        WelcomeView welcome(shell->app.get());
        FrontRepository& front = FrontRepository::shared();
        // Shows the window, makes it active and lets the front follow.
        auto activate = [](QWidget* window) {
            window->show();
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window));
            // Several turns, so that work queued by the activation, and work queued by that work
            // in turn, is done before the caller compares.
            for (int turn = 0; turn < 3; ++turn)
                QCoreApplication::processEvents();
        };

        activate(&welcome);
        // The welcome view has no repository, so the front model is null while it is active.
        QCOMPARE(front.model(), nullptr);
        activate(&a);
        QCOMPARE(front.model(), firstModel);
        // Here a is active, yet the presentation names alsoA, which was built after it on the same
        // model. Activating a window moves the front model but doesn't by itself change this
        // pointer.
        QCOMPARE(WindowPresentation::of(*firstModel)->window(), &alsoA); // the last window that showed it
        activate(&alsoA);
        QCOMPARE(front.model(), firstModel);
        activate(&b);
        QCOMPARE(front.model(), secondModel);

        // A window's own dialog keeps its repository in front; another window does not.
        QDialog sheet(&b);
        // The dialog is now the active window, so the front model has to be found through its
        // parent, b.
        activate(&sheet);
        QCOMPARE(front.model(), secondModel);
        sheet.close();
        activate(&welcome);
        QCOMPARE(front.model(), nullptr);
    }

    void titleNamesTheSelectedWorktree() {
        TempRepo repo;
        // The new worktree needs a commit to check out, so one is made first.
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        QTemporaryDir outside;
        const QString linked = outside.path() + QStringLiteral("/probe");
        // Detached on purpose: the worktree then has no branch, which gives the second title its
        // "detached HEAD". The folder name, probe, supplies the end of that title.
        repo.git({QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("--detach"), linked});
        RepositoryModel* model = RepositoryRegistry::shared().model(repo.path());
        RepositoryWindow window(repo.path(), model, shell->app.get());
        const QString name = QFileInfo(repo.path()).fileName();
        QCOMPARE(window.windowTitle(), name);
        window.show(); // starts the model
        // Until the model has read the repository the title is the folder name alone, so the
        // branch has to be waited for.
        QTRY_COMPARE_WITH_TIMEOUT(window.windowTitle(), name + QStringLiteral(" — main"), 20000);
        // Runs the event loop until the switch is complete, so the title can be compared at once
        // without retrying.
        QCoro::waitFor(model->selectWorktree(linked));
        QCOMPARE(window.windowTitle(), name + QStringLiteral(" — detached HEAD · probe"));
        // The recent list keeps the root the window was opened on, even while a linked worktree is
        // selected.
        QCOMPARE(RecentRepositories::shared().urls().first(), QUrl::fromLocalFile(repo.path()));
    }

    void columnsFollowTheModel() {
        TempRepo repo;
        RepositoryModel* model = RepositoryRegistry::shared().model(repo.path());
        RepositoryWindow window(repo.path(), model, shell->app.get());
        RepositoryWindow other(repo.path(), model, shell->app.get());
        window.show();
        other.show();
        using Columns = RepositoryWindowLayout::Columns;
        testing::setReviewing(*model, true);
        // Reviewing adds the last two columns and leaves the sessions in place.
        QCOMPARE(window.shownColumns(), (Columns{true, false, true, true}));
        WindowPresentation::of(*model)->setHidesTerminal(true);
        // Hiding the terminal takes away the sessions column only.
        QCOMPARE(window.shownColumns(), (Columns{false, false, true, true}));
        WindowPresentation::of(*model)->setShowsHistory(true);
        // The history takes the whole window, replacing the review columns as well.
        QCOMPARE(window.shownColumns(), (Columns{false, true, false, false}));
        QCOMPARE(other.shownColumns(), window.shownColumns());
        testing::setReviewing(*model, false);
        // showsHistory and hidesTerminal are both still set here. Turning reviewing off overrules
        // them, and the window returns to the sessions alone.
        QCOMPARE(window.shownColumns(), (Columns{true, false, false, false}));
        WindowPresentation::of(*model)->setShowsHistory(false);
    }

    // The history's columns are made when it first shows, not with the window, and the tab key still
    // meets them together, before the sidebar's, as when they were made with the window.
    void theHistoryIsBuiltWhenFirstShownInItsTabPlace() {
        TempRepo repo;
        RepositoryModel* model = RepositoryRegistry::shared().model(repo.path());
        RepositoryWindow window(repo.path(), model, shell->app.get());
        auto* pane = qobject_cast<HistoryView*>(window.historyColumn());
        QVERIFY(pane);
        // The pane exists from the start and takes its place in the splitter, but its log doesn't
        // exist yet.
        QVERIFY(!pane->findChild<HistoryLog*>());
        QVERIFY(showHistory(window));
        // The child is looked for first, so log() is used only once there is a log to return.
        QVERIFY(pane->findChild<HistoryLog*>() && pane->log()->isVisible());
        QList<qsizetype> history;
        QList<qsizetype> sidebar;
        qsizetype index = 0;
        // The focus chain is a ring that passes through the window itself, so the walk starts
        // after the window and ends on coming back to it.
        for (QWidget* widget = window.nextInFocusChain(); widget != &window;
             widget = widget->nextInFocusChain()) {
            // Only tab stops advance the index, so labels and containers between them leave no
            // gaps. Visibility isn't asked about, which matters because the sidebar is hidden
            // while the history shows and still has to be counted.
            if (!(widget->focusPolicy() & Qt::TabFocus)) continue;
            if (pane->isAncestorOf(widget)) history.append(index);
            if (window.sidebarColumn()->isAncestorOf(widget)) sidebar.append(index);
            ++index;
        }
        // Guards the first() and last() calls below, which need lists that aren't empty.
        QVERIFY(!history.isEmpty() && !sidebar.isEmpty());
        // True only if the history's stops are consecutive. Stops 3, 4 and 5 give 5 - 3 + 1 = 3,
        // the size of the list; with another column's stop at 4, the list is 3 and 5, which gives
        // 3 against a size of 2.
        QCOMPARE(history.last() - history.first() + 1, history.size());
        QVERIFY(history.last() < sidebar.first());
        WindowPresentation::of(*model)->setShowsHistory(false);
        ReviewState::of(*model).setIsReviewing(false);
    }

    // History picked in a window of the default size: the detail beside the log gets its width and shows
    // the picked commit.
    void theHistoryPaneShowsAPickedCommit() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("First"));
        repo.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("Second"));
        RepositoryModel* model = RepositoryRegistry::shared().model(repo.path());
        RepositoryWindow window(repo.path(), model, shell->app.get());
        QVERIFY(showHistory(window));
        QCOMPARE(window.size(), QSize(1440, 900));
        HistoryModel& history = *HistoryModel::of(*model);
        QTRY_COMPARE_WITH_TIMEOUT(history.commits().size(), 2, 20000);
        // The newest commit comes first, so this picks "Second", whose only file is b.txt.
        history.select(history.commits().first());
        QCoreApplication::processEvents();

        auto* pane = qobject_cast<HistoryView*>(window.historyColumn());
        QVERIFY(pane);
        auto* detail = qobject_cast<CommitDetail*>(pane->detail());
        QVERIFY(detail);
        QVERIFY(detail->isVisible());
        // Prints the actual width on failure, since the bare condition wouldn't tell how far short
        // it fell.
        QVERIFY2(detail->width() >= 380, qPrintable(QString::number(detail->width())));
        QVERIFY(pane->log()->width() >= 280);
        QCOMPARE(detail->shown(), CommitDetail::Shown::commit);
        // The diff is loaded after the selection, so the detail can already be showing the commit
        // while its file list is still empty.
        QTRY_VERIFY_WITH_TIMEOUT(!detail->diffView()->files().isEmpty(), 20000);
        QCOMPARE(detail->diffView()->files().first().newPath, QStringLiteral("b.txt"));
        // The header's buttons keep their titles whole and side by side.
        QPushButton* since = nullptr;
        QPushButton* checkOut = nullptr;
        // The buttons are found by their titles, so a change of wording in the header has to be
        // made here too.
        for (QPushButton* button : detail->findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("Review Changes Since")) since = button;
            if (button->text() == QStringLiteral("Check Out\u2026")) checkOut = button;
        }
        QVERIFY(since && checkOut);
        QVERIFY(since->width() >= since->fontMetrics().horizontalAdvance(since->text()));
        // geometry() is in the parent's coordinates, so this comparison relies on both buttons
        // having the same parent.
        QVERIFY(since->geometry().right() < checkOut->geometry().left());
        for (const bool dark : {false, true}) {
            Tokens::forceAppearance(&window, dark);
            QVERIFY(saveGrab(window, dark ? "history-window-dark.png" : "history-window-light.png"));
        }
        WindowPresentation::of(*model)->setShowsHistory(false);
        testing::setReviewing(*model, false);
    }

    // Squeezed to its narrowest beside a wide log, the detail still reads where the commit stands
    // ("Not in main") whole, beside buttons that keep their titles.
    void theDetailHeaderReadsItsPlaceWhole() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("First"));
        // The second commit goes on topic while main stays at "First", which is what makes it a
        // commit that is not in main.
        repo.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"),
                  QStringLiteral("topic")});
        repo.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("Topic work"));
        RepositoryModel* model = RepositoryRegistry::shared().model(repo.path());
        RepositoryWindow window(repo.path(), model, shell->app.get());
        QVERIFY(showHistory(window));
        HistoryModel& history = *HistoryModel::of(*model);
        QTRY_COMPARE_WITH_TIMEOUT(history.commits().size(), 2, 20000);
        // Waited for separately, because the commits can be listed before it is known which of
        // them the base lacks.
        QTRY_VERIFY_WITH_TIMEOUT(history.notInBase().contains(history.commits().first().hash), 20000);
        history.select(history.commits().first());
        QCoreApplication::processEvents();
        auto* pane = qobject_cast<HistoryView*>(window.historyColumn());
        auto* detail = qobject_cast<CommitDetail*>(pane->detail());
        QTRY_COMPARE(detail->title(),
                     QStringLiteral("Not in main \u00b7 ") + history.commits().first().shortHash());
        auto* split = pane->findChild<QSplitter*>();
        QList<int> sizes = split->sizes();
        // Moves all of the detail's width to the log and keeps the total: 200, 700, 540 becomes
        // 200, 1240, 0. The visibility check below relies on the splitter stopping at the detail's
        // minimum width and not collapsing it.
        sizes[1] += sizes[2];
        sizes[2] = 0;
        split->setSizes(sizes);
        QCoreApplication::processEvents();

        ElidedLabel* place = nullptr;
        for (ElidedLabel* label : detail->findChildren<ElidedLabel*>())
            if (label->text().startsWith(QStringLiteral("Not in"))) place = label;
        QVERIFY(place);
        // The shown text equals the full text only when nothing was elided. It is retried because
        // the label may settle after the new sizes are applied.
        QTRY_COMPARE(place->shownText(), place->text());
        QVERIFY(place->isVisible() &&
                place->width() >= place->fontMetrics().horizontalAdvance(place->text()));
        // Two levels up is the widget that holds both the label and the buttons. Putting another
        // container around the label would make this reach the wrong one.
        const QWidget* bar = place->parentWidget()->parentWidget();
        const QList<QPushButton*> buttons = bar->findChildren<QPushButton*>();
        // Keeps the loop below from passing with nothing to check, which it would do if the
        // buttons weren't found.
        QCOMPARE(buttons.size(), 2);
        for (QPushButton* button : buttons) {
            QVERIFY(button->width() >= button->fontMetrics().horizontalAdvance(button->text()));
            // The label and the buttons may sit in different parents, so their edges are compared
            // in the detail's coordinates. The point at the button's full width is its right edge.
            QVERIFY(button->mapTo(detail, QPoint(button->width(), 0)).x() <= detail->width());
            QVERIFY(place->mapTo(detail, QPoint(place->width(), 0)).x() <=
                    button->mapTo(detail, QPoint()).x());
        }
        for (const bool dark : {false, true}) {
            Tokens::forceAppearance(&window, dark);
            QVERIFY(
                saveGrab(*detail, dark ? "detail-header-narrow-dark.png" : "detail-header-narrow-light.png"));
        }
        WindowPresentation::of(*model)->setShowsHistory(false);
        testing::setReviewing(*model, false);
    }

    // At the default size, and with the review column at its narrowest, a rebase stopped at a conflict
    // reads whole in the review header: its step, commit, buttons and count, each as wide as its text.
    void theRebaseBannerReadsWholeAtTheDefaultSize() {
        TempRepo repo;
        stopRebase(repo);
        RepositoryModel* model = RepositoryRegistry::shared().model(repo.path());
        RepositoryWindow window(repo.path(), model, shell->app.get());
        window.resize(1440, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The stopped rebase is read asynchronously, and the banner's pieces are collected only
        // once it is known.
        QTRY_VERIFY_WITH_TIMEOUT(HistoryState::of(*model).rebaseProgress().has_value(), 20000);
        testing::setReviewing(*model, true);
        auto* header = window.reviewColumn()->findChild<ReviewHeader*>();
        QVERIFY(header);
        QList<const QWidget*> pieces{header->compareButton(), header->roundsButton()};
        // Direct children only, so the inner parts of a piece aren't counted as pieces. Children
        // the banner has hidden are skipped because they have no text to fit.
        for (const QWidget* piece : header->banner()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!piece->isHidden()) pieces.append(piece);
        // Two header buttons and six pieces of the banner. The exact count fails the test if a
        // piece goes missing, which the width check alone would pass over.
        QCOMPARE(pieces.size(), 8); // the menus, the step, the commit, the buttons and the count
        for (const bool narrowest : {false, true}) {
            if (narrowest) {
                QList<int> sizes = window.splitter()->sizes();
                const int review = window.splitter()->indexOf(window.reviewColumn());
                // The review column gives its spare width to the first column, so the total stays
                // the same. At 700 wide with a minimum of 500, the first column gains 200.
                sizes[0] += sizes[review] - window.reviewColumn()->minimumWidth();
                sizes[review] = window.reviewColumn()->minimumWidth();
                window.splitter()->setSizes(sizes);
            }
            // Run twice, so that layout work posted while the first pass runs is also done before
            // the widths are measured.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            // Each entry describes a piece that is cut, so an empty list is a pass. Otherwise the
            // entries are joined into the failure message with the column's width.
            const QStringList cut = cutReasons(pieces, *window.reviewColumn());
            QVERIFY2(
                cut.isEmpty(),
                qPrintable(QStringLiteral("review column %1 wide: ").arg(window.reviewColumn()->width()) +
                           cut.join(QStringLiteral("; "))));
            for (const bool dark : {false, true}) {
                Tokens::forceAppearance(&window, dark);
                // The width and the look both go into the name, so the four pictures don't
                // overwrite one another.
                QVERIFY(
                    saveGrab(window, QStringLiteral("rebase-window-%1-%2.png")
                                         .arg(narrowest ? QStringLiteral("narrow") : QStringLiteral("1440"),
                                              dark ? QStringLiteral("dark") : QStringLiteral("light"))));
            }
        }
        testing::setReviewing(*model, false);
    }

    // A name whose bytes are not UTF-8 shows each bad byte as U+FFFD, beside the name it reads like
    // when decoded: in the changes, the diff's headers and a commit's files.
    void aNameThatIsNotUtf8ShowsItsBadByte() {
        TempRepo repo;
        // The first name writes its é as two UTF-8 bytes, the second as the single Latin-1 byte
        // E9, which isn't valid UTF-8 in this place. C3 sorts before E9, and the lists compared
        // with this one are sorted, so the order here matters.
        const QList<QByteArray> names{"caf\xc3\xa9.txt", "caf\xe9.txt"}; // in byte order
        const auto writeNames = [&](const QByteArray& content) {
            for (const QByteArray& name : names) {
                // Opened with fopen because the name must reach the file system as these exact
                // bytes. Only the folder's path goes through encodeName.
                std::FILE* out = std::fopen((QFile::encodeName(repo.path()) + '/' + name).constData(), "wb");
                QVERIFY(out);
                QCOMPARE(std::fwrite(content.constData(), 1, size_t(content.size()), out),
                         size_t(content.size()));
                std::fclose(out);
            }
        };
        // Turns the paths held as text back into bytes and sorts them, so the comparison doesn't
        // depend on the order of the list. A bad byte that was lost on reading would make the
        // result differ from names.
        const auto encoded = [](const auto& entries, const auto& path) {
            QList<QByteArray> bytes;
            for (const auto& entry : entries)
                bytes.append(ByteText::encode(path(entry)));
            std::sort(bytes.begin(), bytes.end());
            return bytes;
        };
        writeNames("one\n");
        // Stages everything at once, so the raw bytes never have to be passed as a command
        // argument.
        repo.git({QStringLiteral("add"), QStringLiteral("-A")});
        repo.commit(QStringLiteral("Add a name in Latin-1 and one in UTF-8"));
        // Written again after the commit, so both files appear in the commit's diff and also as
        // uncommitted changes, and one repository serves both halves of the test.
        writeNames("one\ntwo\n");

        RepositoryModel* model = RepositoryRegistry::shared().model(repo.path());
        RepositoryWindow window(repo.path(), model, shell->app.get());
        QVERIFY(showHistory(window));
        HistoryModel& history = *HistoryModel::of(*model);
        QTRY_COMPARE_WITH_TIMEOUT(history.commits().size(), 1, 20000);
        history.select(history.commits().first());
        auto* detail =
            qobject_cast<CommitDetail*>(qobject_cast<HistoryView*>(window.historyColumn())->detail());
        // Both files have to arrive before the names are compared; a partly filled list would fail
        // for the wrong reason.
        QTRY_COMPARE_WITH_TIMEOUT(detail->diffView()->files().size(), 2, 20000);
        QCOMPARE(encoded(detail->diffView()->files(), [](const FileDiff& file) { return file.newPath; }),
                 names);
        QCoreApplication::processEvents();
        for (const bool dark : {false, true}) {
            Tokens::forceAppearance(&window, dark);
            QVERIFY(saveGrab(window, dark ? "byte-name-history-dark.png" : "byte-name-history-light.png"));
        }

        // Reviewing is still on, so leaving the history brings back the review columns for the
        // second half.
        WindowPresentation::of(*model)->setShowsHistory(false);
        QTRY_COMPARE_WITH_TIMEOUT(ChangesState::of(*model).changes().size(), 2, 20000);
        QCOMPARE(
            encoded(ChangesState::of(*model).changes(), [](const auto& change) { return change.path(); }),
            names);
        // The grab shows the lines, which come after the names.
        QTRY_VERIFY_WITH_TIMEOUT(
            ChangesState::of(*model).hasLoaded() && !ChangesState::of(*model).isLoading(), 20000);
        QCoreApplication::processEvents();
        for (const bool dark : {false, true}) {
            Tokens::forceAppearance(&window, dark);
            QVERIFY(saveGrab(window, dark ? "byte-name-review-dark.png" : "byte-name-review-light.png"));
        }
        testing::setReviewing(*model, false);
    }

    void grabsLightAndDark() {
        TempRepo repo;
        for (const bool dark : {false, true}) {
            {
                // The inner block ends the window's life before the next look begins, so each
                // picture is of a newly built window.
                RepositoryWindow window(repo.path(), RepositoryRegistry::shared().model(repo.path()),
                                        shell->app.get());
                Tokens::forceAppearance(&window, dark);
                window.show();
                QVERIFY(QTest::qWaitForWindowExposed(&window));
                const QString folder = QDir::tempPath() + QStringLiteral("/corvask-grabs");
                // Succeeds when the folder is already there, so the second pass and later runs can
                // use it again.
                QDir().mkpath(folder);
                const QString look = dark ? QStringLiteral("dark") : QStringLiteral("light");
                // Taken before reviewing is turned on, so this picture has the sessions alone and
                // the next one has the review columns as well.
                QVERIFY(window.grab().save(folder + QStringLiteral("/repository-window-") + look +
                                           QStringLiteral(".png")));
                testing::setReviewing(*window.model(), true);
                QCoreApplication::processEvents(); // lays the shown columns out
                QVERIFY(window.grab().save(folder + QStringLiteral("/repository-window-review-") + look +
                                           QStringLiteral(".png")));
                // The next pass asks the registry for the same root, and reviewing left on could
                // put the review columns into its first picture.
                testing::setReviewing(*window.model(), false);
            }
        }
    }
};

// The class with Q_OBJECT is declared in a source file and not a header, so the generated moc code
// has to be included below, where the class is already defined.
CORVASK_WIDGETS_TEST_MAIN(RepositoryWindowTest)
#include "test_repository_window.moc"
