/*
 * Asks for a branch's new name and renames it, closing only when that succeeds. If the branch has
 * an upstream, a line explains that the remote name stays. The Rename button's state is worked out
 * again whenever the text changes or a command starts or ends.
 */
#include "app/views/sheets/rename_branch_sheet.h"

#include "app/model/branch_operations.h"
#include "app/model/history_model.h"
#include "app/ui/token_label.h"
#include "app/views/sheets/sheet_form.h"
#include "kit/history/spaces.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace corvask {

// The title is built from name before the move into m_name, because the base class is initialized
// before the members.
RenameBranchSheet::RenameBranchSheet(RepositoryState& model, const HistoryModel& history, QString name,
                                     SheetDismiss dismiss, QWidget* parent)
    : ConfirmationSheet(tr("Rename %1").arg(name), std::move(dismiss), parent), m_model(model),
      m_name(std::move(name)), m_newName(new QLineEdit(m_name)),
      m_rename(buttons()->addAction(tr("Rename"))) {
    setObjectName(QStringLiteral("renameBranchSheet"));
    auto* form = new SheetForm;
    form->rows()->addRow(tr("New name"), m_newName);
    addItem(form);
    // Looked up once, when the sheet is made; later changes in the history do not alter the line.
    if (const std::optional<QString> tracked = upstream(history, m_name)) {
        TokenLabel* line = caption(
            tr("%1 keeps its name on the remote. Push to start a branch under the new name.").arg(*tracked));
        line->setObjectName(QStringLiteral("upstreamLine"));
        addItem(line);
    }
    buttons()->setDefaultAction(m_rename);
    connect(m_newName, &QLineEdit::textChanged, this, &RenameBranchSheet::update);
    connect(this, &ConfirmationSheet::workingChanged, this, &RenameBranchSheet::update);
    connect(m_rename, &QPushButton::clicked, this, [this] {
        if (!m_rename->isEnabled()) return;
        closeOnSuccess(m_model, [&] {
            return BranchOperations::of(m_model).renameBranch(m_name,
                                                              trimmedSpaces(m_newName->text()).toString());
        });
    });
    update();
}

std::optional<QString> RenameBranchSheet::upstream(const HistoryModel& history, const QString& name) {
    // Only local branches count, so a remote branch or tag of the same name is passed over. An
    // unlisted branch gives no upstream, and the line is left out.
    for (const BranchRef& ref : history.refs())
        if (ref.kind == BranchRef::Kind::local && ref.name == name) return ref.upstream;
    return std::nullopt;
}

void RenameBranchSheet::update() {
    const QString typed = m_newName->text();
    // The field starts with the current name, so Rename is disabled until it is edited, and also
    // while only spaces are typed.
    m_rename->setEnabled(!working() && !trimmedSpaces(typed).isEmpty() && typed != m_name);
}

} // namespace corvask
