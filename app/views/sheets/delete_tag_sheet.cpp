/*
 * Asks before a tag is deleted, with a checkbox for deleting it on origin as well. The checkbox,
 * the known remote tags and `working` can each change while the sheet is open, so all three
 * signals lead to update(), which recomputes the whole state. The click reads the checkbox at the
 * time of deletion.
 */
#include "app/views/sheets/delete_tag_sheet.h"

#include "app/model/branch_operations.h"
#include "app/model/branch_state.h"
#include "app/views/sheets/fact.h"

#include <QCheckBox>
#include <QPushButton>

namespace corvask {

DeleteTagSheet::DeleteTagSheet(RepositoryState& model, QString name, QString shownCommit,
                               SheetDismiss dismiss, QWidget* parent)
    : ConfirmationSheet(tr("Delete the tag %1?").arg(name), std::move(dismiss), parent), m_model(model),
      m_name(std::move(name)), m_shownCommit(std::move(shownCommit)),
      m_fromRemote(new QCheckBox(tr("Also delete it on origin"))),
      m_warning(
          new Fact(QStringLiteral("exclamationmark.triangle"),
                   tr("Anyone who fetched %1 keeps their copy, and a later push from them brings it back.")
                       .arg(m_name),
                   true)),
      m_delete(buttons()->addDestructiveAction(tr("Delete"))) {
    setObjectName(QStringLiteral("deleteTagSheet"));
    addItem(new Fact(QStringLiteral("tag"), tr("The commit it names stays. Only the name goes.")));
    addItem(m_fromRemote);
    addItem(m_warning);
    buttons()->setDefaultAction(m_delete);
    connect(m_fromRemote, &QCheckBox::toggled, this, &DeleteTagSheet::update);
    connect(&BranchState::of(model), &BranchState::remoteTagsChanged, this, &DeleteTagSheet::update);
    connect(this, &ConfirmationSheet::workingChanged, this, &DeleteTagSheet::update);
    connect(m_delete, &QPushButton::clicked, this, [this] {
        // A toggle turned off by what origin holds deletes here only.
        if (!working())
            closeAfter(m_model, [&] {
                return BranchOperations::of(m_model).deleteTag(
                    m_name, m_fromRemote->isEnabled() && m_fromRemote->isChecked(), m_shownCommit);
            });
    });
    // Hides the warning from the start, since a new checkbox is unchecked.
    update();
}

void DeleteTagSheet::update() {
    const std::optional<QSet<QString>>& onOrigin = BranchState::of(m_model).remoteTags();
    // No value means the tags on origin are not known, and the choice stays open. A known set
    // without this name disables the checkbox but leaves its check mark, which is why isChecked()
    // alone does not tell whether origin is included.
    m_fromRemote->setEnabled(!onOrigin || onOrigin->contains(m_name));
    // The same test the deletion uses, so the warning shows exactly when origin would be affected.
    m_warning->setVisible(m_fromRemote->isEnabled() && m_fromRemote->isChecked());
    m_delete->setEnabled(!working());
}

} // namespace corvask
