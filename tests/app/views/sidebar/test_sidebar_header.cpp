/*
 * Checks the strip that names the current branch, its distance from the upstream and what its
 * context menu offers. Real repositories are shaped with git first, then the model is started and
 * the header is read; a later change of branch reaches it through reload(). The pull request test
 * also swaps the opener held by Workspace, so that it records the address instead of opening it,
 * and resets it afterwards.
 */
#include "app/model/branch_state.h"
#include "app/model/operation_status.h"
#include "sidebar_fixture.h"

#include "app/platform/workspace.h"
#include "app/ui/tokens.h"
#include "app/views/sidebar/sidebar_header.h"
#include "support/widgets_test_main.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace corvask;
using namespace corvask::testing;

class SidebarHeaderTest : public QObject {
    Q_OBJECT

    // main with `ahead` commits that origin/main lacks and `behind` commits that only origin/main has.
    static void track(TempRepo& repo, int ahead, int behind) {
        // The upstream's commits are made on main first and main is then moved back. With ahead 2
        // and behind 1, one commit to theirs.txt becomes origin/main, main returns to where it was
        // and two commits to mine.txt follow. The repository needs a commit before the call, or
        // HEAD~1 would not exist.
        repo.addBareRemote();
        // The number changes the file each time; with the same content git would have nothing to
        // commit.
        for (int i = 0; i < behind; ++i)
            repo.commitFile(QStringLiteral("theirs.txt"), QByteArray::number(i) + '\n');
        // Writes the remote-tracking ref directly, so neither a push nor a fetch is needed. With
        // behind 0 it marks the commit main already stands on.
        repo.git({QStringLiteral("update-ref"), QStringLiteral("refs/remotes/origin/main"),
                  QStringLiteral("HEAD")});
        if (behind > 0)
            repo.git({QStringLiteral("reset"), QStringLiteral("--quiet"), QStringLiteral("--hard"),
                      QStringLiteral("HEAD~%1").arg(behind)});
        for (int i = 0; i < ahead; ++i)
            repo.commitFile(QStringLiteral("mine.txt"), QByteArray::number(i) + '\n');
        // Comes after update-ref, as git refuses an upstream whose ref does not exist.
        repo.git({QStringLiteral("branch"), QStringLiteral("--quiet"),
                  QStringLiteral("--set-upstream-to=origin/main")});
    }

  private Q_SLOTS:
    // Before the branch is read the strip names nothing: neither a detached HEAD nor a branch not pushed.
    void saysNothingOfABranchNotReadYet() {
        SidebarFixture f;
        f.repo.commitFile(QStringLiteral("a.txt"), "a\n");
        // The model is made but not started, so the header is built on a BranchState that has read
        // nothing.
        f.model = makeViewModel(f.repo.path(), f.watchers);
        SidebarHeader header(&BranchState::of(*f.model));
        QCOMPARE(header.branchText(), QString());
        QCOMPARE(header.trackingText(), QString());
        // The same header must pick up the branch when the model has read it, without being built
        // again.
        run(f.model.start());
        QCOMPARE(header.branchText(), QStringLiteral("main"));
        QCOMPARE(header.trackingText(), QStringLiteral("not pushed"));
    }

    // text is the short form in the strip and help the sentence for it. A side at zero is left out
    // of text but spelled out in help; in step, both are empty.
    void namesTheBranchAndItsDistance_data() {
        QTest::addColumn<int>("ahead");
        QTest::addColumn<int>("behind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("help");
        QTest::newRow("in step") << 0 << 0 << QString() << QString();
        QTest::newRow("ahead") << 3 << 0 << QStringLiteral("\u21913")
                               << QStringLiteral("3 to push, 0 to pull from origin/main");
        QTest::newRow("behind") << 0 << 4 << QStringLiteral("\u21934")
                                << QStringLiteral("0 to push, 4 to pull from origin/main");
        // The up arrow counts commits to push and stands before the down arrow, which counts
        // commits to pull.
        QTest::newRow("both") << 2 << 1 << QStringLiteral("\u21912 \u21931")
                              << QStringLiteral("2 to push, 1 to pull from origin/main");
    }
    void namesTheBranchAndItsDistance() {
        QFETCH(int, ahead);
        QFETCH(int, behind);
        QFETCH(QString, text);
        QFETCH(QString, help);
        SidebarFixture f;
        f.repo.commitFile(QStringLiteral("a.txt"), "a\n");
        // Has to run before start(), so that the first reading of the branch already finds the
        // upstream.
        track(f.repo, ahead, behind);
        f.start();
        SidebarHeader* header = f.sidebar->header();
        QCOMPARE(header->branchText(), QStringLiteral("main"));
        QCOMPARE(header->trackingText(), text);
        QCOMPARE(header->trackingHelp(), help);
        // Made without a parent, so the unique_ptr is its owner.
        std::unique_ptr<QMenu> menu(header->contextMenu(nullptr));
        QVERIFY(SidebarFixture::action(menu.get(), QStringLiteral("Copy Branch Name"))->isEnabled());
        // Enabled although origin is only a bare repository here: the menu asks for an upstream,
        // not for one on GitHub. What happens when it is chosen is tested in
        // opensThePullRequestPageOfAGitHubOrigin().
        QVERIFY(
            SidebarFixture::action(menu.get(), QStringLiteral("Open Pull Request on GitHub"))->isEnabled());
    }

    void saysWhenThereIsNoUpstreamOrBranch() {
        SidebarFixture f;
        f.repo.commitFile(QStringLiteral("a.txt"), "a\n");
        f.repo.branch(QStringLiteral("feature/a-rather-long-branch-name-that-needs-eliding-in-the-middle"));
        f.repo.checkout(QStringLiteral("feature/a-rather-long-branch-name-that-needs-eliding-in-the-middle"));
        f.start();
        SidebarHeader* header = f.sidebar->header();
        // The branch was made locally and given no upstream, so there is no distance to explain
        // and the help is empty.
        QCOMPARE(header->trackingText(), QStringLiteral("not pushed"));
        QCOMPARE(header->trackingHelp(), QString());
        std::unique_ptr<QMenu> menu(header->contextMenu(nullptr));
        QVERIFY(
            !SidebarFixture::action(menu.get(), QStringLiteral("Open Pull Request on GitHub"))->isEnabled());
        // Another text goes in first, so that a clipboard already holding the name cannot pass for
        // a copy.
        QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
        SidebarFixture::action(menu.get(), QStringLiteral("Copy Branch Name"))->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("feature/a-rather-long-branch-name-that-needs-eliding-in-the-middle"));
        // The long branch name is still checked out here, so both pictures show how the strip
        // deals with a name too long for it.
        for (const bool dark : {false, true}) {
            Tokens::forceAppearance(header, dark);
            grab(*header,
                 dark ? QStringLiteral("sidebar-header-dark") : QStringLiteral("sidebar-header-light"));
        }

        f.repo.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("--detach")});
        // HEAD was detached behind the model's back; the header object stays the same over the
        // reload.
        f.reload();
        QCOMPARE(header->branchText(), QStringLiteral("detached HEAD"));
        QCOMPARE(header->trackingText(), QStringLiteral("not pushed"));
        // Built anew, because the menu above was made while a branch was checked out. reset()
        // deletes that one.
        menu.reset(header->contextMenu(nullptr));
        // The strip shows a label here and not a branch name, so there is nothing to copy.
        QVERIFY(!SidebarFixture::action(menu.get(), QStringLiteral("Copy Branch Name"))->isEnabled());
        QVERIFY(
            !SidebarFixture::action(menu.get(), QStringLiteral("Open Pull Request on GitHub"))->isEnabled());
    }

    void opensThePullRequestPageOfAGitHubOrigin() {
        SidebarFixture f;
        f.repo.commitFile(QStringLiteral("a.txt"), "a\n");
        track(f.repo, 1, 0);
        f.start();
        QList<QUrl> opened;
        // The opener is set for the whole program, not for this fixture.
        Workspace::useOpener([&opened](const QUrl& url) { opened.append(url); });
        std::unique_ptr<QMenu> menu(f.sidebar->header()->contextMenu(nullptr));
        SidebarFixture::action(menu.get(), QStringLiteral("Open Pull Request on GitHub"))->trigger();
        // The answer comes after trigger() has returned, so the notice is waited for.
        QTRY_COMPARE_WITH_TIMEOUT(
            OperationStatus::of(*f.model).notice(),
            QStringLiteral("Origin is not on GitHub, so there is no pull request page to open."), 60000);
        f.repo.git({QStringLiteral("remote"), QStringLiteral("set-url"), QStringLiteral("origin"),
                    QStringLiteral("git@github.com:owner/repo.git")});
        // The same menu is used with no reload in between, so origin's address must be read when
        // the action runs, not when the menu is built.
        SidebarFixture::action(menu.get(), QStringLiteral("Open Pull Request on GitHub"))->trigger();
        // Exactly one address also shows that the first try, which ended in the notice, opened
        // nothing.
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 60000);
        // Drops the recording function, which refers to a list local to this slot.
        Workspace::useOpener({});
        // The SSH form of the remote becomes a web address: the .git ending is dropped and the
        // current branch, main, is the one compared.
        QCOMPARE(opened.first(), QUrl(QStringLiteral("https://github.com/owner/repo/compare/main?expand=1")));
    }
};

CORVASK_WIDGETS_TEST_MAIN(SidebarHeaderTest)
#include "test_sidebar_header.moc"
