#ifdef CORVASK_BENCH_WIDGETS

#include "app/model/operation_status.h"
#include "app/model/repository_state.h"
#include "app/model/window_presentation.h"
#include "bench/bench.h"
#include "bench/merge_history.h"

#include "app/model/history_model.h"
#include "app/model/review_operations.h"
#include "app/sessions/store_session_access.h"
#include "app/views/branches/branches_column.h"
#include "app/views/history/history_log.h"
#include "app/views/sheets/branch_sheet_presenter.h"
#include "app/views/sheets/branch_sheet_view.h"
#include "app/views/sheets/new_branch_sheet.h"
#include "app/views/sheets/place_picker.h"
#include "support/view_model.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace corvask::bench {
namespace {

void waitUntil(const std::function<bool()>& done) {
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// New Branch over a busy project's history with the log and the branches shown: from the press of
// Create to the sheet gone, against git making the same branch, and beside it the time until the
// operation has ended (its refresh reloads the shown history), which is what the sheet used to wait for.
void sheetClose(const Context& context) {
    const QString bare = generatedMergeHistory(context, MergeHistoryShape::busyProject(context));
    QTemporaryDir folder;
    const QString repo = folder.filePath(QStringLiteral("clone"));
    runQuietly(folder.path(), {QStringLiteral("git"), QStringLiteral("clone"), QStringLiteral("--quiet"),
                               QStringLiteral("--shared"), bare, repo});
    const PrivateHome home;

    testing::ViewModel owner(repo, {}, StoreSessionAccess::factory());
    RepositoryState& model = *owner;
    QCoro::waitFor(owner.start());
    HistoryModel& history = *HistoryModel::of(model);
    QWidget window;
    window.resize(1440, 900);
    auto* branches = new BranchesColumn(model, history, &window);
    branches->setGeometry(0, 0, 240, 900);
    auto* log = new HistoryLog(model, history, &window);
    log->setGeometry(240, 0, 440, 900);
    window.show();
    WindowPresentation::of(model)->showHistory();
    waitUntil([&] { return !model.refreshLoop() && !history.isLoading() && !history.commits().isEmpty(); });
    auto* sheets = new BranchSheetPresenter(model, history, &window);

    QList<double> gone;
    QList<double> ended;
    QList<double> git;
    for (int run = 0; run < context.size(7, 3); ++run) {
        const QString name = QStringLiteral("bench-sheet-%1").arg(run);
        history.setSheet(BranchSheet::newBranch(QStringLiteral("main"), QStringLiteral("main")));
        auto* sheet = qobject_cast<NewBranchSheet*>(sheets->view()->content());
        sheet->picker()->button(BranchOperations::NewBranchPlace::nowhere)->click();
        sheet->nameField()->setText(name);
        waitUntil([&] { return sheet->createButton()->isEnabled(); });
        QElapsedTimer timer;
        // Stamped as the sheet hides, not when this loop next looks: the window goes on with the refresh
        // the operation started, which would count this loop's own turns as the sheet's.
        double hidden = -1;
        QObject::connect(sheets->shown(), &QDialog::finished, sheets->shown(),
                         [&] { hidden = double(timer.nsecsElapsed()) / 1e6; });
        timer.start();
        sheet->createButton()->click();
        waitUntil([&] { return !sheets->shown(); });
        gone.append(hidden);
        waitUntil([&] { return !OperationStatus::of(model).operation() && !model.refreshLoop(); });
        ended.append(double(timer.nsecsElapsed()) / 1e6);
        waitUntil([&] { return !history.isLoading(); });

        const QString peer = QStringLiteral("bench-git-%1").arg(run);
        git.append(medianMs(1, [&] {
            runQuietly(repo, {QStringLiteral("git"), QStringLiteral("branch"), peer, QStringLiteral("main")});
        }));
        runQuietly(repo, {QStringLiteral("git"), QStringLiteral("branch"), QStringLiteral("-D"), peer});
    }
    report(QStringLiteral("sheet-close"), median(gone), median(git), 3.0);
    std::printf("sheet-close: gone %.1f ms after git's own time (bar 300 ms); the operation with its "
                "refresh ended after %.1f ms\n",
                median(gone) - median(git), median(ended));
    std::fflush(stdout);
}

} // namespace

CORVASK_SHORT_BENCHMARK("sheet-close", sheetClose);

} // namespace corvask::bench

#endif
