/*
 * Asks before a local branch is deleted and words the question by what a background read finds.
 * The constructor shows a spinner and starts the read, whose result lands in m_lost. From then on
 * update() derives the fact, the button's text and its enabled state from m_lost and working(),
 * and a click passes the same m_lost on to the deletion.
 */
#include "app/views/sheets/delete_branch_sheet.h"

#include "app/model/branch_operations.h"
#include "app/model/worktree_state.h"
#include "app/ui/spinner.h"
#include "app/views/sheets/fact.h"

#include <QPushButton>

namespace corvask {

DeleteBranchSheet::DeleteBranchSheet(RepositoryState& model, QString name, SheetDismiss dismiss,
                                     QWidget* parent)
    : ConfirmationSheet(tr("Delete %1?").arg(name), std::move(dismiss), parent), m_model(model),
      m_name(std::move(name)), m_reading(new Spinner(14)), m_fact(new Fact(QStringLiteral("checkmark"), {})),
      m_delete(buttons()->addDestructiveAction(tr("Delete"))) {
    setObjectName(QStringLiteral("deleteBranchSheet"));
    addItem(m_reading);
    addItem(m_fact);
    connect(this, &ConfirmationSheet::workingChanged, this, &DeleteBranchSheet::update);
    connect(m_delete, &QPushButton::clicked, this, [this] {
        // The button is disabled in both cases too, but the lambda below dereferences m_lost, so
        // it must be set by here.
        if (!m_lost || working()) return;
        closeAfter(m_model, [&] {
            // The second argument forces the deletion, and only when the read listed commits. A
            // failed read leaves the subjects and the tip empty, so it is never forced.
            return BranchOperations::of(m_model).deleteBranches({{m_name, m_lost->tip}},
                                                                !m_lost->subjects.isEmpty());
        });
    });
    // Runs before the read starts, so the sheet opens with the spinner visible, the fact hidden
    // and Delete disabled.
    update();
    // The first lambda runs on the git pool, so it owns copies of the repository and the name and
    // touches no widget. The second runs on the main thread, where changing the sheet is allowed.
    preview(
        [repository = Repository(WorktreeState::of(model).selectedPath()), name = m_name] {
            try {
                // The commits of the tip read first: the deletion is pinned to it, so what is shown
                // is all it can lose.
                const QString tip = repository.branchTip(name);
                return Lost{false, repository.commitsOnlyOn(name, tip), tip};
            } catch (...) {
                // A failure becomes a value, so the second lambda still runs and the spinner gives
                // way to a warning.
                return Lost{true, {}, {}};
            }
        },
        [this](Lost lost) {
            m_lost = std::move(lost);
            update();
        });
}

// Names at most three subjects. Five give "5 commits on it are on no other branch: a; b; c; and 2
// more. Deleting it can lose them.", while exactly three get no "more" part. Subjects are appended
// and not passed through arg(), so a "%1" inside one stays as written. Expects a non-empty list,
// which update() checks first.
QString DeleteBranchSheet::lostText(const QStringList& subjects) {
    const qsizetype count = subjects.size();
    const QString opening = count == 1 ? tr("1 commit on it is") : tr("%1 commits on it are").arg(count);
    QString listed = subjects.mid(0, 3).join(QStringLiteral("; "));
    if (count >= 4) listed += tr("; and %1 more").arg(count - 3);
    return opening + tr(" on no other branch: ") + listed + tr(". Deleting it can lose ") +
           (count == 1 ? tr("that commit") : tr("them")) + QLatin1Char('.');
}

void DeleteBranchSheet::update() {
    m_reading->setVisible(!m_lost);
    m_fact->setVisible(m_lost.has_value());
    // False while reading and after a failed read, so the button then keeps the plain "Delete".
    const bool losing = m_lost && !m_lost->subjects.isEmpty();
    if (m_lost && m_lost->failed)
        // Never "nothing is lost" on a failed read: git's own check is all that guards the branch.
        m_fact->set(QStringLiteral("exclamationmark.triangle"),
                    tr("Could not read which commits only this branch has. git refuses to delete it if it is "
                       "not merged."),
                    true);
    else if (losing)
        m_fact->set(QStringLiteral("exclamationmark.triangle"), lostText(m_lost->subjects), true);
    else if (m_lost)
        m_fact->set(QStringLiteral("checkmark"),
                    tr("Every commit on it is on another branch too, so nothing is lost."));
    m_delete->setText(losing ? tr("Delete Anyway") : tr("Delete"));
    // A failed read also sets m_lost, so the user can still try the unforced deletion.
    m_delete->setEnabled(m_lost.has_value() && !working());
}

} // namespace corvask
