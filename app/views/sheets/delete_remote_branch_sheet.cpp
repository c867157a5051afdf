/*
 * Asks before a branch is deleted on its remote. Nothing is read first: the texts come from the
 * ref alone, and the only state that changes is `working`, which disables the button once the
 * deletion has started.
 */
#include "app/views/sheets/delete_remote_branch_sheet.h"

#include "app/model/branch_operations.h"
#include "app/views/sheets/fact.h"

#include <QPushButton>

namespace corvask {

// The title reads `ref` before it is moved into m_ref. The button's text is built after that move,
// so it has to read m_ref, which is declared ahead of m_delete.
DeleteRemoteBranchSheet::DeleteRemoteBranchSheet(RepositoryState& model, BranchRef ref, SheetDismiss dismiss,
                                                 QWidget* parent)
    : ConfirmationSheet(tr("Delete %1 from %2?").arg(ref.localName(), remoteName(ref)), std::move(dismiss),
                        parent),
      m_model(model), m_ref(std::move(ref)),
      m_delete(buttons()->addDestructiveAction(literalTitle(tr("Delete from %1").arg(remoteName(m_ref))))) {
    setObjectName(QStringLiteral("deleteRemoteBranchSheet"));
    const QString remote = remoteName(m_ref);
    addItem(new Fact(QStringLiteral("arrow.triangle.branch"),
                     tr("The branch goes from %1 for everyone. A local branch named %2 stays here.")
                         .arg(remote, m_ref.localName())));
    addItem(new Fact(QStringLiteral("exclamationmark.triangle"),
                     tr("Someone with a copy can push it back, and an open pull request from it closes."),
                     true));
    buttons()->setDefaultAction(m_delete);
    connect(this, &ConfirmationSheet::workingChanged, this, [this] { m_delete->setEnabled(!working()); });
    connect(m_delete, &QPushButton::clicked, this, [this] {
        if (!working())
            closeAfter(m_model, [&] { return BranchOperations::of(m_model).deleteRemoteBranch(m_ref); });
    });
}

QString DeleteRemoteBranchSheet::remoteName(const BranchRef& ref) {
    // "origin/feature/x" gives "origin". Skipping empty pieces makes "/origin/x" give the same,
    // and leaves no pieces for an empty name or a lone "/", where the fallback applies.
    const QStringList pieces = ref.name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return pieces.isEmpty() ? tr("the remote") : pieces.first();
}

} // namespace corvask
