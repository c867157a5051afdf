/*
 * Checks how the history model reads the detail of what is picked: a commit's diff and syntax, a
 * comparison, a stash's contents, and a file's blame and log. The tests build a small git
 * repository, load a model from it, change the selection and compare what the model holds or has
 * published. Reads run on a pool in the background, so race tests hold the pool with a gate, make
 * several requests in a fixed order, then let the reads go. Results of an overtaken request must
 * not be published, which the recorder of published values shows. Some state changes at once in
 * the call, and those checks come with no wait; read results are awaited or polled for.
 */
#include "history_fixture.h"
#include "support/isolation.h"
#include "support/pool_gate.h"

#include <QFile>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>

using namespace corvask;
using namespace corvask::testing;

namespace {

// Keeps the diff's order and takes the path after the change, so a renamed file appears under its
// new name.
QStringList newPaths(const QList<FileDiff>& diff) {
    QStringList paths;
    for (const FileDiff& file : diff)
        paths.append(file.newPath);
    return paths;
}

// Every diff, syntax table and stash contents the model published.
struct Published {
    // The slots hold this object's address for as long as the model lives, so the recorder must
    // stay where it was built and outlive the last signal it should hear. Tests create it after
    // their first load, so that load's results are not counted.
    explicit Published(HistoryModel& model) {
        // A diff that was cleared is recorded too, as an empty list, so tests look for a wrong
        // path rather than count the entries.
        QObject::connect(&model, &HistoryModel::diffChanged, &model,
                         [this, &model] { diffs.append(newPaths(model.diff())); });
        QObject::connect(&model, &HistoryModel::syntaxChanged, &model,
                         [this, &model] { syntax.append(model.syntax().keys()); });
        // Clearing the contents also sends this signal. Skipping null keeps the list to real
        // contents, so a test can compare it whole.
        QObject::connect(&model, &HistoryModel::stashContentsChanged, &model, [this, &model] {
            if (model.stashContents()) stashes.append(newPaths(model.stashContents()->changes));
        });
        // As with stashes, a cleared blame leaves no entry; an empty file's blame would leave a 0.
        QObject::connect(&model, &HistoryModel::blameChanged, &model, [this, &model] {
            if (model.blame()) blames.append(model.blame()->lines.size());
        });
    }
    QList<QStringList> diffs;
    QList<QStringList> syntax;
    QList<QStringList> stashes;
    // Only the line count is kept, so a test telling two blames apart needs files of different
    // lengths, such as 3 lines against 1.
    QList<qsizetype> blames;
};

// Searches the commits now listed, so the scope and the loaded page must include the hash. A
// missing one aborts the whole test process, because qFatal does not return; no made-up commit can
// slip into a test.
Commit byHash(const HistoryModel& model, const QString& hash) {
    for (const Commit& commit : model.commits())
        if (commit.hash == hash) return commit;
    qFatal("commit %s is not listed", qPrintable(hash));
}

// Numbers the lines from 0 so that no two are alike: 2 and "Ann" give "Ann0\nAnn1\n", and a count
// of 0 gives an empty text.
QString lines(int count, const QByteArray& word) {
    QString text;
    for (int i = 0; i < count; ++i)
        text += QString::fromUtf8(word) + QString::number(i) + QLatin1Char('\n');
    return text;
}

} // namespace

// Qt Test runs each slot by itself, with its own repositories and model. The global git identity
// is the state they share, and the one test that changes it puts it back.
class HistoryModelSelectionTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Two selections are made before either read can end. The first commit touches a.py and the
    // second b.py, so a path alone tells whose result was published.
    void twoQuickSelectionsPublishOnlyTheSecond() {
        TempRepo repo;
        const QString first = repo.commitFile(QStringLiteral("a.py"), "a = 1\n");
        const QString second = repo.commitFile(QStringLiteral("b.py"), "b = 2\n");
        HistoryModel model;
        run(loadModel(model, repo));
        // The load itself selects the newest commit. Its syntax must have arrived before the
        // recording starts, or it would be taken for a result of the selections below.
        QTRY_VERIFY(!model.syntax().isEmpty());
        Published published(model);
        {
            // With the pool held, the first read cannot finish between the two calls, so the
            // overlap does not depend on timing.
            PoolGate gate;
            model.select(byHash(model, first));
            // The loading state is set inside select(), before any read has run.
            QVERIFY(model.isLoadingDiff());
            model.select(byHash(model, second));
            gate.open();
        }
        QTRY_VERIFY(!model.syntax().isEmpty());
        // A late result can only be ruled out after it has had time to arrive, so the checks that
        // something is absent come after this.
        settle();
        for (const QStringList& diff : published.diffs)
            QVERIFY(!diff.contains(QStringLiteral("a.py")));
        QCOMPARE(published.syntax.last(), QStringList{QStringLiteral("b.py")});
        for (const QStringList& keys : published.syntax)
            QVERIFY(!keys.contains(QStringLiteral("a.py")));
        QVERIFY(!model.isLoadingDiff());

        // Selecting the shown commit again is free.
        model.setCollapsedFiles({QStringLiteral("b.py")});
        // The collapsed file is the witness here: had the second select() started over, the set
        // would be emptied as it is for a cleared selection below.
        QSignalSpy changes(&model, &HistoryModel::diffChanged);
        model.select(byHash(model, second));
        settle();
        QCOMPARE(changes.count(), 0);
        QCOMPARE(model.collapsedFiles(), QSet<QString>{QStringLiteral("b.py")});

        // None clears the detail and starts nothing.
        model.select(std::nullopt);
        // No wait comes before these checks, so select() must have cleared everything by the time
        // it returns.
        QVERIFY(!model.selectedCommit());
        QVERIFY(model.diff().isEmpty() && model.syntax().isEmpty() && model.collapsedFiles().isEmpty());

        // A view that moves the selection on while the model tells of the first one: the commit picked
        // last is read and shown, and the loading ends.
        const QMetaObject::Connection moveOn =
            QObject::connect(&model, &HistoryModel::selectedCommitChanged, &model, [&] {
                // The slot runs inside the outer select(), and its own select() sends the same
                // signal again. Testing for the first hash ends that recursion after one step.
                if (model.selectedCommit() && model.selectedCommit()->hash == first)
                    model.select(byHash(model, second));
            });
        model.select(byHash(model, first));
        QObject::disconnect(moveOn);
        // The outer call goes on after the nested one returns, and must neither restore its own
        // commit nor leave its loading state on.
        QCOMPARE(model.selectedCommit()->hash, second);
        QTRY_VERIFY(!model.isLoadingDiff());
        settle();
        QCOMPARE(newPaths(model.diff()), QStringList{QStringLiteral("b.py")});
    }

    // One commit holds a rename with an edit, a binary file, a file of unknown type and an added
    // file, so each way a side can be missing is met in a single diff.
    void syntaxFollowsEachFilesSides() {
        TempRepo repo;
        const QString root = repo.commitFile(QStringLiteral("old.py"), "x = 1\ny = 2\nz = 3\n");
        repo.git({QStringLiteral("mv"), QStringLiteral("old.py"), QStringLiteral("new.py")});
        // Two of three equally long lines stay, 12 of 18 bytes or about 67 percent, which is above
        // git's default 50 percent for seeing a rename.
        repo.write(QStringLiteral("new.py"), "x = 1\ny = 2\nz = 4\n");
        // The length is given because the data starts with a zero byte, where a plain C string
        // would end: 3 control bytes and 6 letters make 9. The zero byte also makes git treat the
        // file as binary.
        repo.write(QStringLiteral("data.py"), QByteArray("\0\1\2binary", 9));
        repo.write(QStringLiteral("notes.unknownext"), "plain\n");
        repo.write(QStringLiteral("added.py"), "q = 0\n");
        const QString renamed = repo.commit(QStringLiteral("rename"));
        HistoryModel model;
        run(loadModel(model, repo));

        QTRY_VERIFY(!model.syntax().isEmpty());
        QCOMPARE(model.selectedCommit()->hash, renamed);
        // Entries are keyed by the new path. The binary file and the one with the unknown
        // extension get no entry at all, rather than an empty one.
        QCOMPARE(QSet<QString>(model.syntax().keyBegin(), model.syntax().keyEnd()),
                 (QSet<QString>{QStringLiteral("new.py"), QStringLiteral("added.py")}));
        const DiffSyntax& moved = model.syntax()[QStringLiteral("new.py")];
        QVERIFY(moved.old && moved.new_);
        // The list counts from 0, so index 2 is the file's third line, here as it was before the
        // edit.
        QCOMPARE(moved.old->lines.at(2), QStringLiteral("z = 3"));
        QVERIFY(!model.syntax()[QStringLiteral("added.py")].old);

        // A removed line takes the old side's tokens, and only while its text matches.
        DiffLine removed;
        removed.kind = DiffLine::Kind::removed;
        removed.oldNumber = 3;
        removed.text = QStringLiteral("z = 3");
        QCOMPARE(model.syntaxTokens(QStringLiteral("new.py"), removed), moved.old->tokens.at(2));
        // The line number still fits but the text does not, so no tokens come back; colours of
        // another text would fall on the wrong characters.
        removed.text = QStringLiteral("z = 9");
        QVERIFY(!model.syntaxTokens(QStringLiteral("new.py"), removed));
        QVERIFY(!model.syntaxTokens(QStringLiteral("data.py"), removed));

        // The file's history filters the diff by either path.
        run(model.showFile(QStringLiteral("old.py"), HistoryModel::FileTab::changes, std::nullopt));
        model.select(byHash(model, renamed));
        QTRY_VERIFY(!model.diff().isEmpty());
        // The commit's diff holds several files; fileDiff() keeps the one whose old or new path is
        // the file shown.
        QCOMPARE(newPaths(model.fileDiff()), QStringList{QStringLiteral("new.py")});

        // The root commit has no parent, so its file has a new side and no old one.
        model.select(byHash(model, root));
        QTRY_VERIFY(!model.syntax().isEmpty());
        QVERIFY(!model.syntax()[QStringLiteral("old.py")].old);
        QVERIFY(model.syntax()[QStringLiteral("old.py")].new_);
    }

    // Ancestry decides which end is older, and dates decide when the commits are unrelated. The
    // order of the clicks counts only when the dates are equal too.
    void compareOrdersItsEnds() {
        TempRepo repo;
        const QString grandparent = repo.commitFile(QStringLiteral("a.txt"), "1\n");
        const QString parent = repo.commitFile(QStringLiteral("a.txt"), "2\n");
        const QString child = repo.commitFile(QStringLiteral("a.txt"), "3\n");
        // An orphan branch starts with no parent, which gives a commit that shares no ancestor
        // with the three on main.
        repo.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("--orphan"),
                  QStringLiteral("other")});
        const QString unrelated = repo.commitFile(QStringLiteral("b.txt"), "b\n");
        HistoryModel model;
        run(loadModel(model, repo));
        // HEAD is now on the orphan branch, whose log has one commit. All refs are needed for
        // byHash() to find those on main.
        run(model.setScope(HistoryModel::Scope::all()));
        settle();
        struct Case {
            QString selected, clicked, from, to;
        };
        // Rows one and two pick the same related pair in both orders and expect the same ends.
        // Rows three and four do so for an unrelated pair, where the parent's earlier date makes
        // it the older end.
        const QList<Case> cases{{grandparent, child, grandparent, child},
                                {child, grandparent, grandparent, child},
                                {unrelated, parent, parent, unrelated},
                                {parent, unrelated, parent, unrelated}};
        for (const Case& c : cases) {
            model.select(byHash(model, c.selected));
            model.compare(byHash(model, c.clicked));
            QTRY_VERIFY(model.comparison());
            QCOMPARE(model.comparisonEnds()->from.hash, c.from);
            QCOMPARE(model.comparisonEnds()->to.hash, c.to);
        }
        // Equal dates keep the selected commit as the older end.
        Commit a = byHash(model, unrelated);
        Commit b = byHash(model, parent);
        // Row three of the table with the dates made equal: the same two commits now come out the
        // other way round. The model therefore goes by the date in the records it is handed.
        b.date = a.date;
        model.select(a);
        model.compare(b);
        QTRY_VERIFY(model.comparison());
        QCOMPARE(model.comparisonEnds()->from.hash, unrelated);

        // While loading only the ends are marked; then the commits between.
        model.select(byHash(model, grandparent));
        {
            // The gate is not opened by hand; leaving this block has to let the reads go, as the
            // waits after it rely on them.
            PoolGate gate;
            model.compare(byHash(model, child));
            // The clicked commit is known at once, while which end it becomes may still have to be
            // read.
            QCOMPARE(model.comparedCommit()->hash, child);
        }
        QTRY_VERIFY(model.comparisonEnds());
        // The comparison may already have arrived by now, so the roles of the loading stage are
        // checked only if it has not. The next test holds the pool to check them every time.
        if (!model.comparison()) {
            QCOMPARE(model.comparisonRole(grandparent), HistoryModel::ComparisonRole::from);
            QCOMPARE(model.comparisonRole(child), HistoryModel::ComparisonRole::to);
            QVERIFY(!model.comparisonRole(parent));
        }
        QTRY_VERIFY(model.comparison());
        QCOMPARE(model.comparisonRole(parent), HistoryModel::ComparisonRole::between);
        // This commit is listed but lies on the orphan branch, outside the range from grandparent
        // to child.
        QVERIFY(!model.comparisonRole(unrelated));
        model.swapComparison();
        QTRY_VERIFY(model.comparison());
        QCOMPARE(model.comparisonRole(grandparent), HistoryModel::ComparisonRole::to);

        // Command-click on the selected end keeps the other one selected.
        model.compare(byHash(model, grandparent));
        QVERIFY(!model.comparisonEnds());
        QCOMPARE(model.selectedCommit()->hash, child);

        // A failed read is a failure, not an empty comparison.
        Commit missing = byHash(model, parent);
        // A well-formed hash that names no object in the repository, so the failure comes from
        // git's read and not from the form of the hash.
        missing.hash = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
        // Called directly, loadComparison() takes the ends in the order given and returns a task
        // to wait for, where compare() leaves only polling.
        run(model.loadComparison(missing, byHash(model, child)));
        QVERIFY(model.comparisonFailed());
        QVERIFY(!model.comparison());
        model.clearComparison();
        QVERIFY(!model.comparisonFailed());
        // With no comparison left there is nothing to swap, and the cleared ends must not come
        // back.
        model.swapComparison();
        QVERIFY(!model.comparisonEnds());
    }

    // The ends are handed over in order, so their roles are known before any read. The commit
    // between them gets its role only from the result.
    void rolesWhileTheComparisonLoads() {
        TempRepo repo;
        const QString a = repo.commitFile(QStringLiteral("a.txt"), "1\n");
        const QString b = repo.commitFile(QStringLiteral("a.txt"), "2\n");
        const QString c = repo.commitFile(QStringLiteral("a.txt"), "3\n");
        HistoryModel model;
        run(loadModel(model, repo));
        settle();
        PoolGate gate;
        QCoro::Task<> loading = model.loadComparison(byHash(model, a), byHash(model, c));
        QCOMPARE(model.comparisonRole(a), HistoryModel::ComparisonRole::from);
        QCOMPARE(model.comparisonRole(c), HistoryModel::ComparisonRole::to);
        QVERIFY(!model.comparisonRole(b));
        // The gate must open before the task is awaited: the read it waits for cannot run until
        // then.
        gate.open();
        run(std::move(loading));
        QCOMPARE(model.comparisonRole(b), HistoryModel::ComparisonRole::between);
    }

    // Each stash changes a different file, so the path in the contents tells which one was read.
    void stashesShowOnlyTheLastChosen() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        repo.commitFile(QStringLiteral("b.txt"), "b\n");
        repo.write(QStringLiteral("a.txt"), "stash a\n");
        repo.git({QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("--quiet")});
        repo.write(QStringLiteral("b.txt"), "stash b\n");
        repo.git({QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("--quiet")});
        HistoryModel model;
        run(loadModel(model, repo));
        settle();
        QCOMPARE(model.stashes().size(), 2);
        // Git puts the newest stash first, so index 0 is the change to b.txt, although it was made
        // last.
        const Stash stashB = model.stashes().at(0);
        const Stash stashA = model.stashes().at(1);
        Published published(model);
        {
            PoolGate gate;
            model.selectStash(stashA);
            // A commit and a stash are not selected together: picking the stash drops the commit
            // within the call.
            QVERIFY(!model.selectedCommit());
            model.selectStash(stashB);
        }
        QTRY_VERIFY(model.stashContents());
        settle();
        // Comparing the whole list also fails if the right contents are published twice.
        QCOMPARE(published.stashes, QList<QStringList>{QStringList{QStringLiteral("b.txt")}});

        // A stash dropped elsewhere is deselected on the next reload; with nothing selected, the first
        // commit is.
        repo.git({QStringLiteral("stash"), QStringLiteral("drop"), QStringLiteral("--quiet"),
                  QStringLiteral("stash@{0}")});
        run(model.reload());
        QVERIFY(!model.selectedStash());
        QVERIFY(!model.stashContents());
        QCOMPARE(model.selectedCommit()->hash, model.commits().first().hash);

        // Contents that cannot be read are a failure, not an empty stash.
        Stash gone = stashB;
        // The changed hash is in no stash list and names no object, yet the model still tries to
        // read it and reports the failure.
        gone.hash = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
        model.selectStash(gone);
        QTRY_VERIFY(model.stashContentsFailed());
        QVERIFY(!model.stashContents());
        model.select(model.commits().first());
        QVERIFY(!model.stashContentsFailed() && !model.selectedStash());
    }

    // Covers a commit picked from outside the list, a hash that does not exist, and stepping
    // through the list past both its ends.
    void showCommitAndMoveSelection() {
        TempRepo repo;
        const QString first = repo.commitFile(QStringLiteral("a.txt"), "1\n");
        const QString second = repo.commitFile(QStringLiteral("a.txt"), "2\n");
        repo.git({QStringLiteral("checkout"), QStringLiteral("--quiet"), QStringLiteral("-b"),
                  QStringLiteral("side")});
        const QString outside = repo.commitFile(QStringLiteral("s.txt"), "s\n");
        repo.checkout(QStringLiteral("main"));
        HistoryModel model;
        run(loadModel(model, repo));
        QCOMPARE(hashes(model.commits()), (QStringList{second, first}));

        run(model.showCommit(outside));
        QCOMPARE(model.selectedCommit()->hash, outside);
        // The commit from the side branch is selected without being added to the log, which still
        // holds the two commits of main.
        QCOMPARE(model.commits().size(), 2);
        // The selected commit has no place in the list to step from, so the move lands on the
        // newest listed one.
        model.moveSelection(1);
        QCOMPARE(model.selectedCommit()->hash, second);
        // A hash that cannot be found leaves the selection as it was.
        run(model.showCommit(QStringLiteral("0123456789abcdef0123456789abcdef01234567")));
        QCOMPARE(model.selectedCommit()->hash, second);

        struct Move {
            std::optional<QString> from;
            int delta;
            QString to;
        };
        // With nothing selected, either direction picks the first row. At the ends the move stops:
        // from row 0 a step of -1 stays at 0, and from row 1 of two a step of 1 stays at 1.
        for (const Move& move : QList<Move>{{std::nullopt, 1, second},
                                            {std::nullopt, -1, second},
                                            {second, -1, second},
                                            {second, 1, first},
                                            {first, 1, first}}) {
            model.select(move.from ? std::optional<Commit>(byHash(model, *move.from)) : std::nullopt);
            model.moveSelection(move.delta);
            QCOMPARE(model.selectedCommit()->hash, move.to);
        }
    }

    // Lines by five people (10, 8, 6, 4, 2), one by an agent, one not committed.
    void blameSharesAndYourEmail() {
        TempRepo repo;
        const QList<std::pair<QString, int>> people{{QStringLiteral("Ann"), 10},
                                                    {QStringLiteral("Ben"), 8},
                                                    {QStringLiteral("Cai"), 6},
                                                    {QStringLiteral("Dee"), 4},
                                                    {QStringLiteral("Eve"), 2}};
        QString text;
        for (const auto& [name, count] : people) {
            // The text only grows, so each commit adds its own lines at the end and blame leaves
            // the earlier lines with their authors.
            text += lines(count, name.toUtf8());
            repo.write(QStringLiteral("f.txt"), text.toUtf8());
            repo.git({QStringLiteral("add"), QStringLiteral("f.txt")});
            // The -c options set name and email for this one commit and leave the configuration
            // alone. The address is in lower case, which matters for the comparison at the end.
            repo.git({QStringLiteral("-c"), QStringLiteral("user.name=") + name, QStringLiteral("-c"),
                      QStringLiteral("user.email=") + name.toLower() + QStringLiteral("@example.org"),
                      QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("-m"), name});
        }
        text += QStringLiteral("agent\n");
        // The trailer in the message body, not the commit's author, is what makes this line count
        // as an agent's.
        repo.commitFile(QStringLiteral("f.txt"), text.toUtf8(),
                        QStringLiteral("agent line\n\nCo-authored-by: Claude <noreply@anthropic.com>"));
        // Written but not committed, so blame can give the line to no commit.
        repo.write(QStringLiteral("f.txt"), (text + QStringLiteral("mine\n")).toUtf8());
        // The identity is the whole test process's: put it back however the test ends.
        const QString email =
            repo.git({QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("user.email")})
                .trimmed();
        // A failed QCOMPARE or QVERIFY returns from the slot at once, so a restore written at the
        // end would be skipped. The guard is set before the address is removed, leaving no gap
        // between the two.
        const auto restore = qScopeGuard([&] {
            repo.git(
                {QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("user.email"), email});
        });
        repo.git({QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("--unset"),
                  QStringLiteral("user.email")});

        HistoryModel model;
        run(loadModel(model, repo));
        run(model.showFile(QStringLiteral("f.txt"), HistoryModel::FileTab::blame, std::nullopt));
        // A file's history is listed without a graph.
        QVERIFY(model.rows().isEmpty());
        // One commit for each of the five people and one with the agent's line; the uncommitted
        // line adds none.
        QCOMPARE(model.commits().size(), 6);
        QVERIFY(!model.yourEmail());
        // The two smallest people are joined as others: 4 + 2 = 6 lines, which ties with the third
        // person's 6.
        const QList<AuthorShare> expected{{LineAuthor::ofPerson(QStringLiteral("Ann")), 10},
                                          {LineAuthor::ofPerson(QStringLiteral("Ben")), 8},
                                          {LineAuthor::ofPerson(QStringLiteral("Cai")), 6},
                                          {LineAuthor::of(LineAuthor::Kind::others), 6}};
        // Makes sure that there are at least four shares before at() is used, since an index out
        // of range would stop the process.
        QCOMPARE(model.shares().mid(0, 4).size(), 4);
        QCOMPARE(model.shares().at(0), expected.at(0));
        QCOMPARE(model.shares().at(1), expected.at(1));
        // Two shares of 6 lines may come in either order, so places 2 and 3 are searched together.
        QVERIFY(model.shares().mid(2, 2).contains(expected.at(2)));
        QVERIFY(model.shares().mid(2, 2).contains(expected.at(3)));
        // The agent's line and the uncommitted one keep shares of their own with one line each,
        // although larger people's shares are joined.
        QVERIFY(model.shares().contains(AuthorShare{LineAuthor::ofAgent(CommitAgent::claude), 1}));
        QVERIFY(model.shares().contains(AuthorShare{LineAuthor::of(LineAuthor::Kind::uncommitted), 1}));

        // Asked again while none is set; an address that differs in case is still yours.
        repo.git({QStringLiteral("config"), QStringLiteral("user.email"), QStringLiteral("ANN@Example.org")});
        run(model.loadBlame());
        QCOMPARE(model.yourEmail(), QStringLiteral("ANN@Example.org"));
        // The first person's 10 lines now count as yours, because the addresses differ only in
        // case.
        QCOMPARE(model.shares().first(), (AuthorShare{LineAuthor::of(LineAuthor::Kind::you), 10}));
    }

    // The blame's git starts before the file's log: both still arrive, whole, whichever ends first.
    void theBlameAndTheFilesLogBothArrive_data() {
        // The columns give the lines the blame must hold and the commits the file's log must list,
        // which need not be equal: the renamed file has 2 lines and 3 commits, the third being the
        // rename.
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("logged");
        // A merge that takes a line from each side lists the three commits that changed the file.
        QTest::newRow("renamed") << QStringLiteral("renamed") << QStringLiteral("new.txt") << 2 << 3;
        QTest::newRow("in a merge") << QStringLiteral("merge") << QStringLiteral("f.txt") << 3 << 3;
        // An empty file is a blame with 0 lines, not a missing or failed one, and its log still
        // has the commit that added it.
        QTest::newRow("empty") << QStringLiteral("empty") << QStringLiteral("empty.txt") << 0 << 1;
    }
    void theBlameAndTheFilesLogBothArrive() {
        QFETCH(QString, shape);
        QFETCH(QString, path);
        QFETCH(int, lines);
        QFETCH(int, logged);
        TempRepo repo;
        if (shape == u"renamed") {
            repo.commitFile(QStringLiteral("old.txt"), "one\n");
            repo.commitFile(QStringLiteral("old.txt"), "one\ntwo\n");
            repo.git({QStringLiteral("mv"), QStringLiteral("old.txt"), QStringLiteral("new.txt")});
            repo.commit(QStringLiteral("rename"));
        } else if (shape == u"merge") {
            repo.commitFile(QStringLiteral("f.txt"), "a\nb\nc\n");
            repo.branch(QStringLiteral("side"));
            repo.commitFile(QStringLiteral("f.txt"), "A\nb\nc\n");
            repo.checkout(QStringLiteral("side"));
            repo.commitFile(QStringLiteral("f.txt"), "a\nb\nC\n");
            repo.checkout(QStringLiteral("main"));
            repo.git({QStringLiteral("merge"), QStringLiteral("--quiet"), QStringLiteral("--no-edit"),
                      QStringLiteral("side")});
        } else {
            repo.commitFile(QStringLiteral("empty.txt"), "");
        }
        HistoryModel model;
        run(loadModel(model, repo));
        run(model.showFile(path, HistoryModel::FileTab::blame, std::nullopt));
        QVERIFY(model.blame());
        QVERIFY(!model.blameError());
        QCOMPARE(model.blame()->lines.size(), lines);
        QCOMPARE(model.commits().size(), logged);
        QVERIFY(!model.isLoading());
        // The files are unchanged since the last commit, so every line has a hash to read, and its
        // record must be there for the view to look up.
        for (const BlameLine& line : model.blame()->lines)
            QVERIFY(model.blame()->commits.contains(*line.hash));
    }

    // The file's gits are asked for before the views hear of the file, so the views turn to it while git
    // reads: a read a view queues as it hears comes after the blame's, which arrives while it waits. The
    // history they hear of is already the file's.
    void theViewsHearOfAFileWhoseBlameIsAlreadyAskedFor() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        repo.commitFile(QStringLiteral("f.txt"), "1\n2\n");
        HistoryModel model;
        run(loadModel(model, repo));
        // The pool job below uses this by reference, so it is declared outside the block and lives
        // until the job's result has been read.
        QSemaphore blamed;
        QFuture<bool> viewsRead;
        bool heardTheFile = false;
        {
            PoolGate gate;
            // Both connections end with this object, at the close of the block.
            QObject context;
            connect(&model, &HistoryModel::fileChanged, &context, [&] {
                // The state is noted while the signal is being sent: file, tab and line are set,
                // the old log is gone and the new one is loading.
                heardTheFile = model.file() == QStringLiteral("f.txt") &&
                               model.fileTab() == HistoryModel::FileTab::blame && model.targetLine() == 2 &&
                               model.commits().isEmpty() && model.isLoading();
                // The job keeps its pool thread until a blame is published. Were the blame held up
                // behind it, the wait would end after 30000 ms with false instead of hanging.
                viewsRead = QtConcurrent::run(&gitPool(), [&blamed] { return blamed.tryAcquire(1, 30000); });
            });
            connect(&model, &HistoryModel::blameChanged, &context, [&] {
                // The signal also comes when a blame is cleared, which must not let the waiting
                // job go.
                if (model.blame()) blamed.release();
            });
            QCoro::Task<> showing = model.showFile(QStringLiteral("f.txt"), HistoryModel::FileTab::blame, 2);
            gate.open();
            run(std::move(showing));
        }
        // Checked first because the future is set in the same slot; without the signal there would
        // be no job whose result could be read.
        QVERIFY(heardTheFile);
        QVERIFY(viewsRead.result());
        QCOMPARE(model.blame()->lines.size(), 2);
        QCOMPARE(model.commits().size(), 1);
    }

    // The blame shows its own fields at once; the whole records (an agent named in a body) follow. A
    // reload of the same file reads no log again: it publishes the records held, once.
    void aBlameShowsItsOwnFieldsBeforeTheLog() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("f.txt"), "one\n",
                        QStringLiteral("agent line\n\nCo-authored-by: Claude <noreply@anthropic.com>"));
        HistoryModel model;
        run(loadModel(model, repo));
        QList<std::pair<QString, bool>> seen; // the first line's subject, and whether its agent is known
        QObject::connect(&model, &HistoryModel::blameChanged, &model, [&] {
            if (!model.blame() || model.blame()->lines.isEmpty()) return;
            const Commit commit = model.blame()->commits.value(*model.blame()->lines.first().hash);
            seen.append({commit.subject, commit.agent().has_value()});
        });
        run(model.showFile(QStringLiteral("f.txt"), HistoryModel::FileTab::blame, std::nullopt));
        // Both entries have the subject, but the agent is named only in the message body, so it is
        // unknown until the whole record is in.
        const QList<std::pair<QString, bool>> firstThenWhole{{QStringLiteral("agent line"), false},
                                                             {QStringLiteral("agent line"), true}};
        QCOMPARE(seen, firstThenWhole);
        const QList<AuthorShare> agentOnly{{LineAuthor::ofAgent(CommitAgent::claude), 1}};
        QCOMPARE(model.shares(), agentOnly);

        seen.clear();
        // Adds an uncommitted second line. The first line keeps its commit, whose record the model
        // already has.
        repo.write(QStringLiteral("f.txt"), "one\ntwo\n");
        run(model.loadBlame());
        // A single entry with the agent known: the reload does not fall back to the partial fields
        // first.
        QCOMPARE(seen, (QList<std::pair<QString, bool>>{{QStringLiteral("agent line"), true}}));
        QCOMPARE(model.shares(),
                 (QList<AuthorShare>{agentOnly.first(), {LineAuthor::of(LineAuthor::Kind::uncommitted), 1}}));
    }

    // Records that cannot be read after the blame's own fields leave no share to count: the blame fails
    // with git's reason rather than showing an empty share bar.
    void aBlameWhoseRecordsFailSaysWhy() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("f.txt"), "one\n");
        const QString hash = repo.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}).trimmed();
        HistoryModel model;
        run(loadModel(model, repo));
        // Once the blame has read its lines, the commit's own record goes.
        QObject::connect(&model, &HistoryModel::blameChanged, &model, [&] {
            // A blame with no shares yet marks the moment between its own fields and the whole
            // records. The slot runs inside the signal, so the object is gone before the records
            // are read. A fresh commit is a loose object, in a folder named by the first two
            // digits of its hash and a file named by the rest.
            if (model.blame() && model.shares().isEmpty())
                QFile::remove(repo.path() + QStringLiteral("/.git/objects/") + hash.left(2) +
                              QLatin1Char('/') + hash.mid(2));
        });
        run(model.showFile(QStringLiteral("f.txt"), HistoryModel::FileTab::blame, std::nullopt));
        QVERIFY(!model.blame());
        QVERIFY(model.shares().isEmpty());
        QVERIFY(model.blameError() && !model.blameError()->isEmpty());
    }

    // The same path in the worktree the history switched to is another file: a blame read in the first
    // worktree never shows there.
    void aBlameOfALeftWorktreeIsDropped() {
        TempRepo first;
        first.commitFile(QStringLiteral("f.txt"), "1\n2\n3\n");
        TempRepo second;
        second.commitFile(QStringLiteral("f.txt"), "1\n");
        HistoryModel model;
        run(loadModel(model, first));
        run(model.showFile(QStringLiteral("f.txt"), HistoryModel::FileTab::blame, std::nullopt));
        Published published(model);
        // Declared outside the gated block, so that both tasks live on and can be awaited once the
        // stale read is over.
        QCoro::Task<> switching, showing;
        {
            PoolGate gate;
            QCoro::Task<> slow = model.loadBlame();
            // Starting the load already turns the model to the second worktree, while the first
            // one's blame is still waiting for the pool.
            switching = loadModel(model, second);
            showing = model.showFile(QStringLiteral("f.txt"), HistoryModel::FileTab::blame, std::nullopt);
            gate.open();
            // The stale read is run to its end first, which gives it every chance to publish a
            // wrong result.
            run(std::move(slow));
        }
        run(std::move(switching));
        run(std::move(showing));
        // The first worktree's file has 3 lines and the second's has 1, so a 3 here would be the
        // stale blame.
        for (const qsizetype count : published.blames)
            QCOMPARE(count, 1);
        QCOMPARE(model.blame()->lines.size(), 1);
    }

    // Leaves one file for another in the same worktree during a blame, then goes through a failed
    // blame and the closing of the file.
    void aBlameOfAFileLeftIsDropped() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        repo.commitFile(QStringLiteral("b.txt"), "b1\nb2\n");
        HistoryModel model;
        run(loadModel(model, repo));
        run(model.showFile(QStringLiteral("a.txt"), HistoryModel::FileTab::blame, 1));
        QCOMPARE(model.blame()->lines.size(), 1);
        Published published(model);
        QCoro::Task<> blamingB;
        {
            PoolGate gate;
            QCoro::Task<> blamingA = model.loadBlame();
            // The file is opened on its changes, not its blame, yet the blame is read all the
            // same, as the recorded counts show.
            blamingB = model.showFile(QStringLiteral("b.txt"), HistoryModel::FileTab::changes, std::nullopt);
            gate.open();
            run(std::move(blamingA));
        }
        run(std::move(blamingB));
        // Without an entry the loop below would pass having checked nothing.
        QVERIFY(!published.blames.isEmpty());
        for (const qsizetype count : published.blames)
            QCOMPARE(count, 2);
        QCOMPARE(model.fileTab(), HistoryModel::FileTab::changes);

        // A failing blame leaves no shares and says why; a later one clears the failure.
        run(model.showFile(QStringLiteral("missing.txt"), HistoryModel::FileTab::blame, std::nullopt));
        QVERIFY(model.blameError());
        QVERIFY(!model.blame() && model.shares().isEmpty());
        run(model.showFile(QStringLiteral("b.txt"), HistoryModel::FileTab::blame, std::nullopt));
        QVERIFY(!model.blameError());

        // Closing the file lists the whole log again and selects the commit given.
        const Commit first = model.commits().last();
        run(model.closeFile(first));
        QVERIFY(!model.file() && !model.blame());
        QCOMPARE(model.commits().size(), 2);
        // The graph, left out for a file's history, is back with one row for each commit.
        QCOMPARE(model.rows().size(), 2);
        QCOMPARE(model.selectedCommit()->hash, first.hash);
    }
};

// The class has Q_OBJECT in a .cpp file, so the generated moc code is included below it, where the
// class is already defined.
CORVASK_TEST_MAIN(HistoryModelSelectionTest)
#include "test_history_model_selection.moc"
