/*
 * Checks that the button on an unreadable conflict reaches an agent: a hand-made change is put
 * into the model, a real mouse click lands on the button the diff area draws, and the stub's log
 * must show the request pasted. The model has to be started before the change is written into it,
 * and the window exposed before the click.
 */
#include "app/model/branch_state.h"
#include "app/model/changes_state.h"
#include "app/sessions/session_store.h"
#include "app/sessions/terminal_session.h"
#include "app/views/review/diff_area.h"
#include "kit/git/file_changes.h"
#include "kit/json/uuid_text.h"
#include "kit/review/agent_request.h"
#include "support/changes_state_writer.h"
#include "support/model_reads.h"
#include "support/session_helpers.h"
#include "support/worktree_state_writer.h"

#include "app/model/repository_fixture.h"

using namespace corvask;
using namespace corvask::testing;

QString workDir;

// The conflict placeholder's button, through the real session store and a stub Claude Code.
class ConflictRequestTest : public QObject {
    Q_OBJECT

    RecordingWatchers watchers;

  private Q_SLOTS:
    void askAgentToResolveTypesTheRequestIntoANewAgent() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        // Files with these endings stay out of git's untracked list, so they cannot turn up as
        // changes of the worktree.
        repo.write(QStringLiteral(".git/info/exclude"), "*.log\n*.commands\n");
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        // An unmerged path whose conflict could not be read: the placeholder with its button.
        FileDiff combined;
        combined.oldPath = combined.newPath = QStringLiteral("c d.bin");
        combined.isConflicted = true;
        ChangesStateWriter::setChanges(ChangesState::of(*model),
                                       {FileChanges(QStringLiteral("c d.bin"), std::nullopt, combined)});

        DiffArea area(model.get());
        area.resize(700, 500);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        // Stays -1 when no placeholder row exists, which the check below turns into a failure.
        int row = -1;
        for (int i = 0; i < int(area.rows().size()); ++i)
            if (area.rows()[size_t(i)].kind == DiffArea::RowKind::conflictPlaceholder) row = i;
        QVERIFY(row >= 0);
        const QRect button = area.targetRect(row, DiffArea::Target::askAgent);
        QVERIFY(button.isValid());
        QTest::mouseClick(area.viewport(), Qt::LeftButton, {}, button.center());

        // No agent yet: the model starts Claude Code in the worktree and types the request there.
        const auto sessions = SessionStore::of(*model).worktreeSessions(testing::selectedWorktree(*model));
        QCOMPARE(sessions.size(), 1);
        QCOMPARE(sessions.first()->kind(), SessionKind::claude);
        // Built by the same call from path, worktree and branch, so this checks that the request
        // arrives whole, not how it is worded.
        const QString expected = AgentRequest::conflict(
            QStringLiteral("c d.bin"), testing::selectedWorktree(*model), BranchState::of(*model).branch());
        const QString id = UuidText::format(sessions.first()->id());
        // The log may still be empty while the session starts, so emptiness is tested before
        // last() is called.
        QTRY_VERIFY_WITH_TIMEOUT(
            !stubLog(repo.path(), id).isEmpty() &&
                stubLog(repo.path(), id).last().value(QStringLiteral("paste")).toString() == expected,
            60000);
        sessions.first()->stop();
        settle(*model);
    }
};

CORVASK_SESSIONS_TEST_MAIN(ConflictRequestTest)
#include "test_conflict_request.moc"
