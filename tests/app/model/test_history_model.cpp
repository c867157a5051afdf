#include "history_fixture.h"
#include "kit/history/log_scope.h"
#include "support/isolation.h"
#include "support/pool_gate.h"

#include <QSignalSpy>

using namespace corvask;
using namespace corvask::testing;

namespace {

// Counts the reloads a model begins, by isLoading turning true.
struct LoadCounter {
    explicit LoadCounter(HistoryModel& model) {
        QObject::connect(&model, &HistoryModel::isLoadingChanged, &model, [this, &model] {
            if (model.isLoading()) ++count;
        });
    }
    int count = 0;
};

// Every log the model published.
struct PublishedLogs {
    explicit PublishedLogs(HistoryModel& model) {
        QObject::connect(&model, &HistoryModel::commitsChanged, &model,
                         [this, &model] { logs.append(hashes(model.commits())); });
    }
    QList<QStringList> logs;
};

} // namespace

class HistoryModelTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // main: root, a tag, a merge of "side", a stash; the base branch "base" stops at the root.
    void loadPublishesTheLogGraphBranchFactsAndStashes() {
        TempRepo repo;
        const QString root = repo.commitFile(QStringLiteral("a.txt"), "a\n");
        repo.branch(QStringLiteral("base"));
        repo.git({QStringLiteral("tag"), QStringLiteral("v1")});
        repo.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("-b"),
                  QStringLiteral("side")});
        const QString onSide = repo.commitFile(QStringLiteral("s.txt"), "s\n");
        repo.checkout(QStringLiteral("main"));
        const QString onMain = repo.commitFile(QStringLiteral("m.txt"), "m\n");
        repo.git({QStringLiteral("merge"), QStringLiteral("--quiet"), QStringLiteral("--no-ff"),
                  QStringLiteral("-m"), QStringLiteral("merge side"), QStringLiteral("side")});
        const QString merge = repo.head();
        repo.write(QStringLiteral("a.txt"), "stashed\n");
        repo.git({QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("--quiet")});

        HistoryModel model;
        run(loadModel(model, repo, QStringLiteral("base")));
        QCOMPARE(model.commits().size(), 4);
        QCOMPARE(model.commits().first().hash, merge);
        QCOMPARE(model.rows().size(), 4);
        QCOMPARE(model.graphLanes(), 2);
        QCOMPARE(model.notInBase(), (QSet<QString>{merge, onMain, onSide}));
        QVERIFY(!model.hasMore());
        QVERIFY(!model.isLoading());
        QCOMPARE(model.stashes().size(), 1);
        QCOMPARE(model.merged(), QSet<QString>{QStringLiteral("base")});
        QVERIFY(model.localBranches().contains(QStringLiteral("side")));
        QVERIFY(std::any_of(model.refs().cbegin(), model.refs().cend(),
                            [](const BranchRef& ref) { return ref.name == QStringLiteral("v1"); }));
        QCOMPARE(model.selectedCommit()->hash, merge);

        // Only the head scope with a base marks commits not in the base.
        run(model.setScope(HistoryModel::Scope::all()));
        QVERIFY(model.notInBase().isEmpty());
        run(model.setScope(HistoryModel::Scope::head()));
        QCOMPARE(model.notInBase().size(), 3);
        run(loadModel(model, repo));
        QVERIFY(model.notInBase().isEmpty());
        QVERIFY(model.merged().isEmpty());
        // A head at the base's tip, by a branch or a remote ref, has nothing the base lacks; one a
        // commit past it has that commit.
        repo.git({QStringLiteral("update-ref"), QStringLiteral("refs/remotes/origin/main"), merge});
        for (const QString& base : {QStringLiteral("main"), QStringLiteral("origin/main")}) {
            run(loadModel(model, repo, base));
            QVERIFY(model.notInBase().isEmpty());
        }
        const QString past = repo.commitFile(QStringLiteral("p.txt"), "p\n");
        run(loadModel(model, repo, QStringLiteral("origin/main")));
        QCOMPARE(model.notInBase(), QSet<QString>{past});
        repo.git({QStringLiteral("reset"), QStringLiteral("--quiet"), QStringLiteral("--keep"), merge});

        // A branch scope, a search and the selection survive a load of the same worktree.
        run(model.setScope(HistoryModel::Scope::branch(QStringLiteral("side"))));
        QCOMPARE(hashes(model.commits()), (QStringList{onSide, root}));
        model.select(model.commits().last());
        run(loadModel(model, repo));
        QCOMPARE(model.scope(), HistoryModel::Scope::branch(QStringLiteral("side")));
        QCOMPARE(model.selectedCommit()->hash, root);

        // Another worktree starts over on its head.
        TempRepo other;
        const QString otherHead = other.commitFile(QStringLiteral("o.txt"), "o\n");
        run(loadModel(model, other));
        QCOMPARE(model.scope(), HistoryModel::Scope::head());
        QCOMPARE(hashes(model.commits()), QStringList{otherHead});
        QCOMPARE(model.selectedCommit()->hash, otherHead);
        QVERIFY(model.stashes().isEmpty());
    }

    // The local names come newest tip first, tips of one time in name order, as git's own committer-date
    // sort gives them; remote refs and tags of the same names are not among them.
    void localBranchesAreNewestFirstAsGitSortsThem() {
        TempRepo repo;
        qint64 clock = 1700000000;
        QByteArray stream = linearCommits("refs/heads/main", 1, clock);
        // Tips an hour apart in this order, so time and name order disagree; the last two share a time.
        for (const QByteArray& name : QByteArrayList{"zeta", "alpha", "mid/b", "mid/a"}) {
            if (name != "mid/a") clock += 3600;
            stream += "commit refs/heads/" + name + "\ncommitter A <a@x> " + QByteArray::number(clock) +
                      " +0000\ndata 1\n" + name.left(1) + "\nfrom refs/heads/main\n\n";
        }
        stream += "reset refs/remotes/origin/zeta\nfrom refs/heads/mid/a\n\n";
        fastImport(repo, stream);
        repo.git({QStringLiteral("tag"), QStringLiteral("alpha"), QStringLiteral("zeta")});
        HistoryModel model;
        run(loadModel(model, repo));
        const QStringList newestFirst{"mid/a", "mid/b", "alpha", "zeta", "main"};
        QCOMPARE(model.localBranches(), newestFirst);
        QCOMPARE(model.localBranches(), repo.repository().localBranchNames());
    }

    // The log shows, and stops loading, before the branch facts are read: finding the merged branches
    // can walk a long history whole.
    void theLogIsPublishedBeforeTheBranchFacts() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        repo.git({QStringLiteral("tag"), QStringLiteral("v1")});
        repo.branch(QStringLiteral("base"));
        HistoryModel model;
        bool loadingAtRefs = true;
        qsizetype commitsAtRefs = 0;
        QObject::connect(&model, &HistoryModel::refsChanged, &model, [&] {
            loadingAtRefs = model.isLoading();
            commitsAtRefs = model.commits().size();
        });
        run(loadModel(model, repo, QStringLiteral("base")));
        QVERIFY(!loadingAtRefs);
        QCOMPARE(commitsAtRefs, 1);
        QVERIFY(!model.refs().isEmpty());
        QVERIFY(model.merged().contains(QStringLiteral("base")));
    }

    void aReloadKeepsEveryLoadedPageAndPagesOnAcrossLanes() {
        TempRepo repo;
        qint64 clock = 1700000000;
        QByteArray stream = linearCommits("refs/heads/main", 450, clock);
        fastImport(repo, stream);
        // A newer branch whose fork point lies on the second page: its lane stays open across the boundary.
        const QString fork = repo.git({QStringLiteral("rev-parse"), QStringLiteral("main~440")}).trimmed();
        fastImport(repo, linearCommits("refs/heads/side", 1, clock, fork.toUtf8()));
        repo.git({QStringLiteral("reset"), QStringLiteral("--hard"), QStringLiteral("--quiet")});

        HistoryModel model;
        run(loadModel(model, repo));
        QCOMPARE(model.commits().size(), 300);
        QVERIFY(model.hasMore());
        run(model.loadMore());
        QCOMPARE(model.commits().size(), 450);
        QVERIFY(!model.hasMore());
        QCOMPARE(model.rows(), GraphRow::rows(model.commits().toList()));
        QSignalSpy reads(&model, &HistoryModel::isLoadingChanged);
        run(model.loadMore());
        QCOMPARE(reads.count(), 0);

        // 450 loaded: read 450 again; 120 loaded: read a page of 300.
        run(model.reload());
        QCOMPARE(model.commits().size(), 450);
        model.setCommits(model.commits().mid(0, 120));
        run(model.reload());
        QCOMPARE(model.commits().size(), 300);
        QVERIFY(model.hasMore());

        run(model.setScope(HistoryModel::Scope::all()));
        QCOMPARE(model.graphLanes(), 2);
        run(model.loadMore());
        QCOMPARE(model.commits().size(), 451);
        QCOMPARE(model.rows(), GraphRow::rows(model.commits().toList()));
        QCOMPARE(model.graphLanes(), 2);
    }

    // A file's history on screen is read again in full before it shows: a refresh never lists fewer of
    // its commits than were loaded, however git's walk comes in.
    void aReloadOfAFileHistoryNeverShrinksIt() {
        TempRepo repo;
        QByteArray stream;
        // Each change of the file among four commits that the walk passes over.
        for (int i = 0; i < 3000; ++i) {
            const QByteArray when = QByteArray::number(1700000000 + 60 * i) + " +0000\n";
            const QByteArray content = "version " + QByteArray::number(i) + "\n";
            const QByteArray path = i % 5 == 0 ? "f.txt" : "other.txt";
            stream += "commit refs/heads/main\nauthor A <a@x> " + when + "committer A <a@x> " + when;
            stream += "data 6\nchange\n";
            stream += "M 100644 inline " + path + "\ndata " + QByteArray::number(content.size()) + "\n" +
                      content + "\n";
        }
        fastImport(repo, stream);
        repo.git({QStringLiteral("reset"), QStringLiteral("--hard"), QStringLiteral("--quiet")});

        HistoryModel model;
        run(loadModel(model, repo));
        run(model.showFile(QStringLiteral("f.txt"), HistoryModel::FileTab::changes, std::nullopt));
        QCOMPARE(model.commits().size(), 300);
        QVERIFY(model.hasMore());
        qsizetype fewest = model.commits().size();
        QObject::connect(&model, &HistoryModel::commitsChanged, &model,
                         [&] { fewest = std::min(fewest, model.commits().size()); });
        for (int round = 0; round < 5; ++round)
            run(model.reload());
        QCOMPARE(fewest, 300);
        QCOMPARE(model.commits().size(), 300);
        QVERIFY(model.hasMore());

        run(model.loadMore());
        QCOMPARE(model.commits().size(), 600);
        fewest = 600;
        for (int round = 0; round < 5; ++round)
            run(model.load(repo.repository(), repo.path(), std::nullopt));
        QCOMPARE(fewest, 600);
        QCOMPARE(model.commits().size(), 600);
    }

    // The next page is read and laid out while the last one is shown: asking for it lists it at once,
    // in order, with its graph going on. A list changed meanwhile reads its own page.
    void theNextPageIsReadWhileTheLastIsShown() {
        TempRepo repo;
        qint64 clock = 1700000000;
        fastImport(repo, linearCommits("refs/heads/main", 700, clock));
        const QList<Commit> whole = repo.repository().log(LogScope::head(), std::nullopt, 1000, 0);
        const auto hashes = [](const QList<Commit>& commits) {
            QStringList result;
            for (const Commit& commit : commits)
                result << commit.hash;
            return result;
        };
        HistoryModel model;
        run(loadModel(model, repo));
        gitPool().waitForDone();
        QSignalSpy loading(&model, &HistoryModel::isLoadingChanged);
        run(model.loadMore());
        QCOMPARE(loading.count(), 0);
        QCOMPARE(hashes(model.commits().toList()), hashes(whole.mid(0, 600)));
        QCOMPARE(model.rows(), GraphRow::rows(model.commits().toList()));

        gitPool().waitForDone();
        model.setCommits(model.commits().mid(0, 450));
        run(model.loadMore());
        QCOMPARE(hashes(model.commits().toList()), hashes(whole.mid(0, 700)));
        QVERIFY(!model.hasMore());
    }

    void hasMoreAtAFullPageOnly_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("hasMore");
        QTest::newRow("300") << 300 << QString() << true;
        QTest::newRow("299") << 299 << QString() << false;
        QTest::newRow("search") << 300 << QStringLiteral("commit") << false;
    }
    void hasMoreAtAFullPageOnly() {
        QFETCH(int, count);
        QFETCH(QString, query);
        QFETCH(bool, hasMore);
        TempRepo repo;
        qint64 clock = 1700000000;
        fastImport(repo, linearCommits("refs/heads/main", count, clock));
        HistoryModel model;
        run(loadModel(model, repo));
        model.setSearchDelay(std::chrono::milliseconds(0));
        if (!query.isEmpty()) {
            model.search(query);
            QTRY_VERIFY(model.isSearching() && !model.isLoading() && model.rows().isEmpty());
        }
        QCOMPARE(model.hasMore(), hasMore);
        // A full page followed by an empty one: the list stays, paging ends.
        if (hasMore) {
            QSignalSpy appended(&model, &HistoryModel::commitsChanged);
            run(model.loadMore());
            QCOMPARE(appended.count(), 1);
            QCOMPARE(model.commits().size(), count);
            QVERIFY(!model.hasMore());
        }
    }

    void aChangeWhileTheLogIsReadDropsItsResult_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("query") << QStringLiteral("query");
        QTest::newRow("scope") << QStringLiteral("scope");
        QTest::newRow("target") << QStringLiteral("target");
        QTest::newRow("file") << QStringLiteral("file");
    }
    void aChangeWhileTheLogIsReadDropsItsResult() {
        QFETCH(QString, change);
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        HistoryModel model;
        run(loadModel(model, repo));
        model.setCommits({});
        model.setSearchDelay(std::chrono::hours(1));
        model.search(QStringLiteral("a"));
        PublishedLogs published(model);
        std::optional<QCoro::Task<>> changing;
        {
            PoolGate gate;
            QCoro::Task<> first = model.reload();
            if (change == QStringLiteral("query")) model.search(QStringLiteral("ab"));
            if (change == QStringLiteral("scope")) changing = model.setScope(HistoryModel::Scope::all());
            if (change == QStringLiteral("target")) model.setSearchTarget(HistoryModel::SearchTarget::code);
            if (change == QStringLiteral("file"))
                changing =
                    model.showFile(QStringLiteral("a.txt"), HistoryModel::FileTab::blame, std::nullopt);
            gate.open();
            run(std::move(first));
        }
        settle();
        // Only a reload for the new values published anything.
        if (change == QStringLiteral("query") || change == QStringLiteral("target")) {
            QVERIFY(published.logs.isEmpty());
        }
        if (changing) run(std::move(*changing));
        // The dropped read never ended the loading of the one after it; the last one ends it.
        QVERIFY(!model.isLoading());
    }

    // A slow reload of the first worktree ends after a load pointed the history at a second one with the
    // same scope, query and file: its log never shows there.
    void aReadOfALeftWorktreeNeverPublishes() {
        TempRepo first;
        first.commitFile(QStringLiteral("a.txt"), "a\n");
        TempRepo second;
        const QString secondHead = second.commitFile(QStringLiteral("b.txt"), "b\n");
        HistoryModel model;
        run(loadModel(model, first));
        model.setCommits({});
        PublishedLogs published(model);
        QCoro::Task<> switching;
        {
            PoolGate gate;
            QCoro::Task<> slow = model.reload();
            switching = loadModel(model, second);
            gate.open();
            run(std::move(slow));
        }
        run(std::move(switching));
        for (const QStringList& log : published.logs)
            QVERIFY(log.isEmpty() || log == QStringList{secondHead});
        QCOMPARE(hashes(model.commits()), QStringList{secondHead});
    }

    void aFailedLogKeepsTheListAndSaysWhy() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        repo.branch(QStringLiteral("gone"));
        HistoryModel model;
        run(loadModel(model, repo));
        run(model.setScope(HistoryModel::Scope::branch(QStringLiteral("gone"))));
        const CommitLog listed = model.commits();
        QCOMPARE(listed.size(), 1);
        repo.git({QStringLiteral("branch"), QStringLiteral("-D"), QStringLiteral("gone")});
        run(model.reload());
        QVERIFY(model.errorMessage());
        QCOMPARE(model.commits(), listed);
        QVERIFY(!model.isLoading());
        run(model.setScope(HistoryModel::Scope::head()));
        QVERIFY(!model.errorMessage());
    }

    void searchingIgnoresHorizontalSpaceOnly_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("searching");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("spaces and tabs") << QStringLiteral(" \t ") << false;
        QTest::newRow("no-break and ideographic spaces") << QStringLiteral("\u00a0\u3000") << false;
        QTest::newRow("line break") << QStringLiteral("\n") << true;
        QTest::newRow("word") << QStringLiteral("  fix ") << true;
    }
    void searchingIgnoresHorizontalSpaceOnly() {
        QFETCH(QString, query);
        QFETCH(bool, searching);
        HistoryModel model;
        model.setSearchDelay(std::chrono::hours(1));
        model.search(query);
        QCOMPARE(model.isSearching(), searching);
        QVERIFY(!model.codeQuery());
        model.setSearchTarget(HistoryModel::SearchTarget::code);
        QCOMPARE(model.codeQuery().has_value(), searching);
        if (query == QStringLiteral("  fix ")) QCOMPARE(*model.codeQuery(), QStringLiteral("fix"));
    }

    void aBurstOfEditsReloadsOnce() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("fix the parser"));
        repo.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("add tests"));
        HistoryModel model;
        run(loadModel(model, repo));
        model.setSearchDelay(std::chrono::milliseconds(20));
        LoadCounter loads(model);
        for (const QString& text : {QStringLiteral("f"), QStringLiteral("fi"), QStringLiteral("fix"),
                                    QStringLiteral("fix "), QStringLiteral("fix t")})
            model.search(text);
        QTRY_COMPARE(model.commits().size(), 1);
        settle();
        QCOMPARE(loads.count, 1);
        QVERIFY(model.rows().isEmpty());
        QCOMPARE(model.selectedCommit()->subject, QStringLiteral("fix the parser"));

        // The same target again does nothing; the other one reloads only while searching.
        model.setSearchTarget(HistoryModel::SearchTarget::commits);
        settle();
        QCOMPARE(loads.count, 1);
        model.setSearchTarget(HistoryModel::SearchTarget::code);
        QTRY_COMPARE(loads.count, 2);
        QTRY_VERIFY(!model.isLoading());
        model.search(QString());
        QTRY_COMPARE(model.commits().size(), 2);
        model.setSearchTarget(HistoryModel::SearchTarget::commits);
        settle();
        QCOMPARE(loads.count, 3);
    }

    void pagesAreDroppedWhenTheirListMovedOn_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("scope") << QStringLiteral("scope");
        QTest::newRow("list shortened") << QStringLiteral("list");
        QTest::newRow("worktree") << QStringLiteral("worktree");
        QTest::newRow("failed read") << QStringLiteral("fail");
    }
    void pagesAreDroppedWhenTheirListMovedOn() {
        QFETCH(QString, change);
        TempRepo repo;
        qint64 clock = 1700000000;
        fastImport(repo, linearCommits("refs/heads/main", 300, clock));
        repo.branch(QStringLiteral("gone"));
        TempRepo other;
        other.commitFile(QStringLiteral("o.txt"), "o\n");
        HistoryModel model;
        run(loadModel(model, repo));
        if (change == QStringLiteral("fail")) {
            run(model.setScope(HistoryModel::Scope::branch(QStringLiteral("gone"))));
            repo.git({QStringLiteral("branch"), QStringLiteral("-D"), QStringLiteral("gone")});
            // A list changed since its walk reads the page on its own, and finds the branch gone.
            model.setCommits(model.commits().mid(0, 299));
        }
        QVERIFY(model.hasMore());
        // A page the walk has read is taken at once; a list changed since reads its page on the pool.
        model.setCommits(model.commits().mid(0, 299));
        const CommitLog before = model.commits();
        PublishedLogs published(model);
        std::optional<QCoro::Task<>> changing;
        {
            PoolGate gate;
            QCoro::Task<> paging = model.loadMore();
            QVERIFY(model.isLoading());
            if (change == QStringLiteral("scope")) changing = model.setScope(HistoryModel::Scope::all());
            if (change == QStringLiteral("list")) model.setCommits(before.mid(0, 298));
            if (change == QStringLiteral("worktree")) changing = loadModel(model, other);
            gate.open();
            run(std::move(paging));
        }
        if (changing) run(std::move(*changing));
        settle();
        QVERIFY(!model.isLoading());
        // No page was appended anywhere: every list published is at most one page long.
        for (const QStringList& log : published.logs)
            QVERIFY(log.size() <= 300);
        if (change == QStringLiteral("fail")) {
            QCOMPARE(model.commits(), before);
            QVERIFY(model.hasMore());
            QVERIFY(model.pageError());
        }
    }

    // A failed page is not read again on its own: only a retry or the next reload asks once more.
    void aFailedPageWaitsForARetryOrAReload() {
        TempRepo repo;
        qint64 clock = 1700000000;
        fastImport(repo, linearCommits("refs/heads/main", 450, clock));
        repo.branch(QStringLiteral("gone"));
        HistoryModel model;
        run(loadModel(model, repo));
        run(model.setScope(HistoryModel::Scope::branch(QStringLiteral("gone"))));
        repo.git({QStringLiteral("branch"), QStringLiteral("-D"), QStringLiteral("gone")});
        model.setCommits(model.commits().mid(0, 299));
        LoadCounter reads(model);
        run(model.loadMore());
        QCOMPARE(reads.count, 1);
        QVERIFY(model.pageError());
        QVERIFY2(model.pageError()->contains(QStringLiteral("gone")), qPrintable(*model.pageError()));
        QVERIFY(model.hasMore());
        run(model.loadMore());
        run(model.loadMore());
        QCOMPARE(reads.count, 1);

        run(model.retryPage());
        QCOMPARE(reads.count, 2);
        QVERIFY(model.pageError());

        repo.branch(QStringLiteral("gone"));
        run(model.retryPage());
        QVERIFY(!model.pageError());
        QCOMPARE(model.commits().size(), 450);
        QCOMPARE(model.rows(), GraphRow::rows(model.commits().toList()));

        // A reload forgets a failure, and its walk goes on giving pages after the branch is gone.
        run(model.reload());
        QVERIFY(model.hasMore());
        model.setCommits(model.commits().mid(0, 299));
        repo.git({QStringLiteral("branch"), QStringLiteral("-D"), QStringLiteral("gone")});
        run(model.loadMore());
        QVERIFY(model.pageError());
        repo.branch(QStringLiteral("gone"));
        run(model.reload());
        QVERIFY(!model.pageError());
        QCOMPARE(model.commits().size(), 300);
        repo.git({QStringLiteral("branch"), QStringLiteral("-D"), QStringLiteral("gone")});
        run(model.loadMore());
        QVERIFY(!model.pageError());
        QCOMPARE(model.commits().size(), 450);
        QCOMPARE(model.rows(), GraphRow::rows(model.commits().toList()));
        QCOMPARE(hashes(model.commits()),
                 hashes(repo.repository().log(LogScope::head(), std::nullopt, 1000, 0)));
    }

    // A reload asked for while a page loads (an agent committed meanwhile) ends with the list as git
    // has it, whichever read lands first: no page stays on a list the reload replaced.
    void aReloadDuringPagingEndsWithTheFreshList() {
        TempRepo repo;
        qint64 clock = 1700000000;
        fastImport(repo, linearCommits("refs/heads/main", 450, clock));
        HistoryModel model;
        run(loadModel(model, repo));
        QCOMPARE(model.commits().size(), 300);
        const QString tip = repo.git({QStringLiteral("rev-parse"), QStringLiteral("main")}).trimmed();
        fastImport(repo, linearCommits("refs/heads/main", 1, clock, tip.toUtf8()));
        {
            PoolGate gate;
            QCoro::Task<> paging = model.loadMore();
            QCoro::Task<> reloading = model.reload();
            gate.open();
            run(std::move(paging));
            run(std::move(reloading));
        }
        settle();
        // A reload keeps as many commits as were shown, read afresh.
        const auto all = repo.repository().log(LogScope::head(), std::nullopt, 1000, 0);
        QVERIFY(model.commits().size() >= 300);
        QCOMPARE(hashes(model.commits()), hashes(all.mid(0, model.commits().size())));
        QCOMPARE(model.rows(), GraphRow::rows(model.commits().toList()));
        QVERIFY(!model.isLoading());
        // Paging goes on from there.
        while (model.hasMore())
            run(model.loadMore());
        QCOMPARE(model.commits().size(), 451);
    }
};

CORVASK_TEST_MAIN(HistoryModelTest)
#include "test_history_model.moc"
