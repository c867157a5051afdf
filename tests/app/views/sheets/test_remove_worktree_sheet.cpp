#include "app/model/branch_state.h"
#include "app/model/review_state.h"
#include "app/model/worktree_state.h"
#include "app/sessions/session_store.h"
#include "app/sessions/terminal_session.h"
#include "app/views/sheets/remove_worktree_sheet.h"
#include "kit/review/review_record.h"
#include "kit/sessions/session_kind.h"
#include "operation_fixture.h"
#include "support/branch_state_writer.h"
#include "support/review_state_writer.h"
#include "support/session_helpers.h"

#include <QCheckBox>
#include <QDir>

using namespace corvask;
using namespace corvask::testing;

QString workDir;

namespace {

std::optional<Worktree> listed(const RepositoryState& model, const QString& path) {
    for (const Worktree& worktree : WorktreeState::of(model).worktrees())
        if (worktree.path == path) return worktree;
    return std::nullopt;
}

QStringList labels(const QWidget& sheet) {
    QStringList texts;
    for (const QCheckBox* box : sheet.findChildren<QCheckBox*>())
        texts << box->text() + (box->isChecked() ? QStringLiteral(" [on]") : QStringLiteral(" [off]"));
    for (const QLabel* label : sheet.findChildren<QLabel*>())
        if (label->text().startsWith(QStringLiteral("The branch has"))) texts << label->text();
    return texts;
}

} // namespace

class RemoveWorktreeSheetTest : public QObject {
    Q_OBJECT

  private:
    RecordingWatchers watchers;

  private Q_SLOTS:
    void offersOnlyWhatTheCheckAllows() {
        Linked linked;
        auto model = makeViewModel(linked.repo.path(), watchers);
        run(model.start());
        BranchStateWriter::setDefaultBase(BranchState::of(*model), QStringLiteral("main"));
        const Worktree main = *listed(*model, linked.repo.path());
        const Worktree feature = *listed(*model, linked.linked);

        struct Case {
            const char* name;
            std::function<void()> arrange;
            Worktree worktree;
            QStringList facts;
            QStringList labels;
            bool removable;
        };
        const QString unmerged =
            QStringLiteral("The branch has commits that are not merged into main. Deleting it "
                           "would refuse to drop them.");
        Worktree detached = feature;
        detached.branch = std::nullopt;
        const QList<Case> cases{
            {"main", [] {}, main, {QStringLiteral("The main worktree cannot be removed.")}, {}, false},
            {"merged", [] {}, feature, {}, {QStringLiteral("Also delete the branch [on]")}, true},
            {"detached", [] {}, detached, {}, {}, true},
            {"unmerged",
             [&] {
                 Repository(linked.linked)
                     .git.run({QStringLiteral("commit"), QStringLiteral("-q"),
                               QStringLiteral("--allow-empty"), QStringLiteral("-m"), QStringLiteral("own")});
             },
             feature,
             {},
             {QStringLiteral("Also delete the branch [off]"), unmerged},
             true},
            {"notes",
             [&] {
                 ReviewRecord record = ReviewState::of(*model).record();
                 record.notes = {testNote(linked.linked, QStringLiteral("a.txt"), QStringLiteral("n"))};
                 ReviewStateWriter::setRecord(ReviewState::of(*model), record);
             },
             feature,
             {QStringLiteral("1 unresolved notes in this worktree are deleted with it.")},
             {QStringLiteral("Also delete the branch [off]"), unmerged},
             true},
            {"dirty",
             [&] {
                 QFile file(linked.linked + QStringLiteral("/new.txt"));
                 QVERIFY(file.open(QIODevice::WriteOnly));
             },
             feature,
             {QStringLiteral(
                 "This worktree has uncommitted or untracked files. Commit, stash, or discard them "
                 "first.")},
             {},
             false},
        };
        for (const Case& c : cases) {
            c.arrange();
            Presented presented;
            auto* sheet =
                presented.show(new RemoveWorktreeSheet(model.get(), c.worktree, presented.dismiss()), 480);
            QVERIFY(!sheet->action(QStringLiteral("Remove"))->isEnabled()); // while the check loads
            QTRY_VERIFY_WITH_TIMEOUT(sheet->check(), 60000);
            settleSheet();
            QVERIFY2(factTexts(*sheet) == c.facts, c.name);
            QVERIFY2(labels(*sheet) == c.labels, c.name);
            QCOMPARE(sheet->action(QStringLiteral("Remove"))->isEnabled(), c.removable);
            if (QLatin1String(c.name) == QLatin1String("notes"))
                presented.grab(QStringLiteral("remove-worktree-sheet"));
        }
        settle(*model);
    }

    void aRunningSessionBlocksTheRemoval() {
        Linked linked;
        auto model = makeViewModel(linked.repo.path(), watchers);
        run(model.start());
        const Worktree feature = *listed(*model, linked.linked);
        const auto shell = SessionStore::of(*model).open(SessionKind::shell, linked.linked, true);
        QVERIFY(shell->runState().isRunning());
        Presented presented;
        auto* sheet = presented.show(new RemoveWorktreeSheet(model.get(), feature, presented.dismiss()), 480);
        QTRY_VERIFY_WITH_TIMEOUT(sheet->check(), 60000);
        settleSheet();
        QCOMPARE(factTexts(*sheet),
                 QStringList{QStringLiteral("Stop the sessions running in this worktree first.")});
        QVERIFY(!sheet->action(QStringLiteral("Remove"))->isEnabled());
        shell->stop();
        settle(*model);
    }

    void removesOnceAndClosesWhateverTheOutcome() {
        Linked linked;
        auto model = makeViewModel(linked.repo.path(), watchers);
        run(model.start());
        BranchStateWriter::setDefaultBase(BranchState::of(*model), QStringLiteral("main"));
        const Worktree feature = *listed(*model, linked.linked);
        Presented presented;
        auto* sheet = presented.show(new RemoveWorktreeSheet(model.get(), feature, presented.dismiss()), 480);
        QTRY_VERIFY_WITH_TIMEOUT(sheet->check(), 60000);
        settleSheet();
        QVERIFY(sheet->deleteBranch());
        QPushButton* remove = sheet->action(QStringLiteral("Remove"));
        remove->click();
        remove->click(); // the second press finds the button gone or disabled
        settleSheet();
        QVERIFY(!sheet->action(QStringLiteral("Remove"))->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(presented.dismissed, 1, 60000);
        QVERIFY(!QDir(linked.linked).exists());
        QVERIFY(
            linked.repo.git({QStringLiteral("branch"), QStringLiteral("--list"), QStringLiteral("feature")})
                .isEmpty());
        settle(*model);
        QCOMPARE(presented.dismissed, 1);
    }
};

CORVASK_SESSIONS_TEST_MAIN(RemoveWorktreeSheetTest)
#include "test_remove_worktree_sheet.moc"
