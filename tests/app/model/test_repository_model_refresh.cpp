#include "app/model/changes_state.h"
#include "model_fixture.h"
#include "support/isolation.h"

#include <QSignalSpy>
#include <vector>

using namespace corvask;
using namespace corvask::testing;

namespace {

// A caller of refresh that notes how many loads had begun when it resumed.
QCoro::Task<> refreshAndNote(RepositoryModel* model, const LoadCounter* loads, QList<int>* resumedAt) {
    QCoro::Task<> refreshing = model->refresh();
    co_await refreshing;
    resumedAt->append(loads->count);
}

// Sets its flag when the frame that holds it unwinds.
struct Unwinds {
    bool* flag;
    ~Unwinds() { *flag = true; }
};

QCoro::Task<> refreshAndUnwind(RepositoryModel* model, bool* resumed, bool* unwound) {
    const Unwinds guard{unwound};
    QCoro::Task<> refreshing = model->refresh();
    co_await refreshing;
    *resumed = true;
}

} // namespace

class RepositoryModelRefreshTest : public QObject {
    Q_OBJECT

  private:
    TempRepo repo;
    RecordingWatchers watchers;

  private Q_SLOTS:
    void initTestCase() { repo.commitFile(QStringLiteral("a.txt"), "a\n"); }

    void anIdleCallLoadsOnceAndClearsTheLoop() {
        auto model = makeModel(repo.path(), watchers);
        LoadCounter loads(*model);
        QSignalSpy loop(model.get(), &RepositoryModel::refreshLoopChanged);
        run(model->refresh());
        QCOMPARE(loads.count, 1);
        QCOMPARE(model->refreshLoop(), std::nullopt);
        QVERIFY(!model->refreshRequested());
        QCOMPARE(loop.count(), 2); // set, then cleared
        QVERIFY(!ChangesState::of(*model).isLoading());
    }

    void callsDuringALoadCostExactlyOneMoreLoad() {
        auto model = makeModel(repo.path(), watchers);
        LoadCounter loads(*model);
        QList<int> resumedAt;
        std::vector<QCoro::Task<>> callers;
        QSignalSpy requested(model.get(), &RepositoryModel::refreshRequestedChanged);
        QObject::connect(&ChangesState::of(*model), &ChangesState::isLoadingChanged, model.get(), [&] {
            if (!ChangesState::of(*model).isLoading() || loads.count != 1) return;
            for (int i = 0; i < 50; ++i)
                callers.push_back(refreshAndNote(model.get(), &loads, &resumedAt));
        });
        callers.insert(callers.begin(), refreshAndNote(model.get(), &loads, &resumedAt));
        QTRY_COMPARE_WITH_TIMEOUT(resumedAt.size(), 51, 120000);
        QCOMPARE(loads.count, 2);
        QCOMPARE(resumedAt, QList<int>(51, 2));
        // set, cleared by the first load; set once by the 50 calls, cleared by the second load
        QCOMPARE(requested.count(), 4);
        settle(*model);
    }

    void aCallAfterTheFlagWasClearedLoadsAgainInTheSameLoop() {
        auto model = makeModel(repo.path(), watchers);
        LoadCounter loads(*model);
        QList<int> resumedAt;
        std::vector<QCoro::Task<>> callers;
        std::optional<quint64> firstLoop;
        // The loop cleared the flag before it began this load: a request now is one more load.
        QObject::connect(&ChangesState::of(*model), &ChangesState::isLoadingChanged, model.get(), [&] {
            if (!ChangesState::of(*model).isLoading() || loads.count != 1) return;
            QVERIFY(!model->refreshRequested());
            firstLoop = model->refreshLoop();
            callers.push_back(refreshAndNote(model.get(), &loads, &resumedAt));
        });
        callers.push_back(refreshAndNote(model.get(), &loads, &resumedAt));
        QTRY_COMPARE_WITH_TIMEOUT(resumedAt.size(), 2, 120000);
        QCOMPARE(resumedAt, (QList<int>{2, 2}));
        QVERIFY(firstLoop);

        // Once the loop has ended, a call starts a new one.
        run(model->refresh());
        QCOMPARE(loads.count, 3);
        QVERIFY(!model->refreshLoop());
    }

    void aRequestWhileOneIsPendingTellsNobody() {
        auto model = makeModel(repo.path(), watchers);
        QCoro::Task<> first = model->refresh();
        QVERIFY(model->refreshLoop());
        const std::optional<quint64> loop = model->refreshLoop();
        QSignalSpy requested(model.get(), &RepositoryModel::refreshRequestedChanged);
        QSignalSpy loops(model.get(), &RepositoryModel::refreshLoopChanged);
        QCoro::Task<> second = model->refresh();
        QCoro::Task<> third = model->refresh();
        QCOMPARE(requested.count(), 1);
        QCOMPARE(loops.count(), 0);
        QCOMPARE(model->refreshLoop(), loop);
        run(std::move(third));
        QVERIFY(first.isReady());
        QVERIFY(second.isReady());
    }

    // The loop's own pool call unwinds it when the model goes; its callers, the loop's and a later
    // one's, must unwind too and not wait for an end that never comes.
    void callersOfALoopTheModelsEndCutShortUnwind() {
        auto model = makeModel(repo.path(), watchers);
        bool resumed[2] = {}, unwound[2] = {};
        {
            QCoro::Task<> first = refreshAndUnwind(model.get(), &resumed[0], &unwound[0]);
            QCoro::Task<> second = refreshAndUnwind(model.get(), &resumed[1], &unwound[1]);
            QVERIFY(model->refreshLoop());
        } // nobody awaits the callers: their frames must free themselves
        model.reset();
        QTRY_VERIFY_WITH_TIMEOUT(unwound[0] && unwound[1], 60000);
        QVERIFY(!resumed[0] && !resumed[1]);
        gitPool().waitForDone();
        QCoreApplication::processEvents();
    }

    void watcherEventsDuringALoadCauseOneMoreLoad() {
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        QVERIFY(!watchers.made.isEmpty());
        const std::function<void()> handler = watchers.made.last().handler;
        LoadCounter loads(*model);
        QObject::connect(&ChangesState::of(*model), &ChangesState::isLoadingChanged, model.get(), [&] {
            if (ChangesState::of(*model).isLoading() && loads.count == 1)
                for (int i = 0; i < 20; ++i)
                    handler();
        });
        handler();
        settle(*model);
        QCOMPARE(loads.count, 2);
    }
};

CORVASK_TEST_MAIN(RepositoryModelRefreshTest)
#include "test_repository_model_refresh.moc"
