/*
 * Checks the rules that decide which columns a repository window shows and how its title reads.
 * Both tests are table-driven: a function ending in _data fills rows, and QtTest runs the function
 * of the same name once for each row. The rules are static functions fed with plain values, so no
 * window, model or repository on disk is involved.
 */
#include "app/shell/repository_window_layout.h"

#include <QTest>

using namespace corvask;
using Columns = RepositoryWindowLayout::Columns;

// QtTest stores the cells of a table by their meta type, which is what lets Columns be a column
// and be read back with QFETCH.
Q_DECLARE_METATYPE(Columns)

class RepositoryWindowLayoutTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void columnsFollowTheThreeFlags_data() {
        // Three flags give eight combinations and each has a row. The loops cover the four outside
        // a review, where the other two flags must change nothing.
        QTest::addColumn<bool>("isReviewing");
        QTest::addColumn<bool>("hidesTerminal");
        QTest::addColumn<bool>("showsHistory");
        QTest::addColumn<Columns>("expected");
        // sessions, history, sidebar, review
        for (bool hides : {false, true})
            for (bool history : {false, true})
                QTest::addRow("not reviewing, hides %d, history %d", hides, history)
                    << false << hides << history << Columns{true, false, false, false};
        // In a review the history takes the place of both the sidebar and the review, and hiding
        // the terminal drops the sessions column from either arrangement.
        QTest::newRow("review beside the sessions")
            << true << false << false << Columns{true, false, true, true};
        QTest::newRow("review alone") << true << true << false << Columns{false, false, true, true};
        QTest::newRow("history beside the sessions")
            << true << false << true << Columns{true, true, false, false};
        QTest::newRow("history alone") << true << true << true << Columns{false, true, false, false};
    }
    void columnsFollowTheThreeFlags() {
        QFETCH(bool, isReviewing);
        QFETCH(bool, hidesTerminal);
        QFETCH(bool, showsHistory);
        QFETCH(Columns, expected);
        QCOMPARE(RepositoryWindowLayout::columns(isReviewing, hidesTerminal, showsHistory), expected);
    }

    void titleAndSubtitle_data() {
        QTest::addColumn<QList<Worktree>>("worktrees");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("title");

        // The third value is the branch, where nullopt stands for a detached HEAD, and the last
        // marks the main worktree, whose folder name the subtitle leaves out.
        const Worktree main{QStringLiteral("/work/app"), std::nullopt, QStringLiteral("main"), true};
        const Worktree linked{QStringLiteral("/work/app-fix"), std::nullopt, QStringLiteral("fix/login"),
                              false};
        const Worktree detached{QStringLiteral("/work/app-probe"), std::nullopt, std::nullopt, false};
        const Worktree detachedMain{QStringLiteral("/work/app"), std::nullopt, std::nullopt, true};
        const QList<Worktree> all{main, linked, detached};

        // With no worktrees to search the subtitle adds nothing, so the title is the repository's
        // name without a dash.
        QTest::newRow("before the first load")
            << QList<Worktree>{} << QStringLiteral("/work/app") << QStringLiteral("app");
        QTest::newRow("main worktree on a branch")
            << all << QStringLiteral("/work/app") << QStringLiteral("app — main");
        QTest::newRow("linked worktree")
            << all << QStringLiteral("/work/app-fix") << QStringLiteral("app — fix/login · app-fix");
        QTest::newRow("linked worktree, detached")
            << all << QStringLiteral("/work/app-probe") << QStringLiteral("app — detached HEAD · app-probe");
        QTest::newRow("main worktree, detached")
            << QList<Worktree>{detachedMain} << QStringLiteral("/work/app")
            << QStringLiteral("app — detached HEAD");
        // The trailing slash keeps "/work/app/" from matching the worktree at "/work/app", so no
        // branch is shown.
        QTest::newRow("paths compare exactly")
            << all << QStringLiteral("/work/app/") << QStringLiteral("app");
    }
    void titleAndSubtitle() {
        QFETCH(QList<Worktree>, worktrees);
        QFETCH(QString, selected);
        QFETCH(QString, title);
        const QString subtitle = RepositoryWindowLayout::subtitle(worktrees, selected);
        // The repository path ends in a slash in every row, so title() must still find "app" as
        // its last component.
        QCOMPARE(RepositoryWindowLayout::windowTitle(
                     RepositoryWindowLayout::title(QStringLiteral("/work/app/")), subtitle),
                 title);
    }
};

// No application object is created, so the tests here must not come to need an event loop or
// widgets.
QTEST_APPLESS_MAIN(RepositoryWindowLayoutTest)
#include "test_repository_window_layout.moc"
