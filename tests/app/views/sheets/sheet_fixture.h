#pragma once

#include "app/model/history_model.h"
#include "app/model/operation_status.h"
#include "app/model/repository_fixture.h"
#include "app/ui/tokens.h"
#include "app/views/sheets/branch_sheet_presenter.h"
#include "app/views/sheets/branch_sheet_view.h"
#include "support/artefacts.h"
#include "support/model_reads.h"

#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>

namespace corvask::testing {

// A started model over a repository with one commit on main, its history loaded, and the sheets of a
// pane presented as the window presents them.
struct SheetBench {
    TempRepo repo;
    RecordingWatchers watchers;
    ViewModel model;
    std::unique_ptr<QWidget> pane;
    BranchSheetPresenter* sheets = nullptr;
    // Folders made beside the repository (new worktrees), removed with the bench.
    QStringList beside;

    SheetBench() { repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("First")); }

    ~SheetBench() {
        if (model) {
            history().setSheet(std::nullopt);
            settleAll();
            settle(*model);
        }
        pane.reset();
        for (const QString& folder : std::as_const(beside))
            QDir(folder).removeRecursively();
    }

    HistoryModel& history() const { return *HistoryModel::of(*model); }

    void start(std::optional<QString> base = std::nullopt) {
        model = makeViewModel(repo.path(), watchers);
        run(model.start());
        reloadHistory(std::move(base));
        pane = std::make_unique<QWidget>();
        pane->resize(900, 600);
        pane->show();
        QVERIFY(QTest::qWaitForWindowExposed(pane.get()));
        sheets = new BranchSheetPresenter(*model, history(), pane.get());
    }

    void reloadHistory(std::optional<QString> base = std::nullopt) {
        run(history().load(repo.repository(), testing::selectedWorktree(*model), std::move(base)));
        settleAll();
    }

    // Every pool call and the tasks waiting on them, to their ends.
    void settleAll() const {
        for (int round = 0; round < 60; ++round) {
            gitPool().waitForDone();
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents();
        }
    }

    // Presents the sheet and gives its view, of the expected type.
    template <typename View> View* open(const BranchSheet& sheet) {
        history().setSheet(sheet);
        BranchSheetView* shown = sheets->view();
        return shown ? qobject_cast<View*>(shown->content()) : nullptr;
    }

    QDialog* dialog() const { return sheets->shown(); }

    // Runs what a press started (the operation, its refresh) and says whether the sheet closed.
    bool closedAfter() {
        // The operation's label goes when it is done; the limit only guards against a hang.
        QElapsedTimer waited;
        waited.start();
        while ((OperationStatus::of(*model).operation() || testing::isRefreshing(*model)) &&
               waited.elapsed() < 120000)
            QTest::qWait(10);
        settleAll();
        settle(*model);
        return !dialog() && !history().sheet();
    }

    void pressReturn() const { QTest::keyClick(dialog(), Qt::Key_Return); }

    // The dialog as shown, light and dark.
    void grab(const QString& name) const {
        QDialog* shown = dialog();
        for (bool dark : {false, true}) {
            Tokens::forceAppearance(shown, dark);
            QCoreApplication::processEvents();
            QVERIFY(
                saveGrab(*shown, name + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"))));
        }
        Tokens::forceAppearance(shown, false);
    }

    QString git(const QStringList& arguments) const { return repo.git(arguments).trimmed(); }
    QStringList localBranches() const {
        return git({QStringLiteral("branch"), QStringLiteral("--format=%(refname:short)")})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

} // namespace corvask::testing
