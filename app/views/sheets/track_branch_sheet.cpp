/*
 * Confirms checking out a remote branch and passes the branch and the picked place on to the
 * branch operation. The place is read from the picker at the click, so changes made until then
 * count, and the sheet closes only on success.
 */
#include "app/views/sheets/track_branch_sheet.h"

#include "app/model/branch_operations.h"
#include "app/ui/token_label.h"
#include "app/views/sheets/place_picker.h"

#include <QFormLayout>
#include <QPushButton>

namespace corvask {

// The title reads ref before it is moved into m_ref, since the base class is initialised first;
// later texts use m_ref.
TrackBranchSheet::TrackBranchSheet(RepositoryState& model, BranchRef ref, SheetDismiss dismiss,
                                   QWidget* parent)
    : ConfirmationSheet(tr("Check out %1?").arg(ref.localName()), std::move(dismiss), parent), m_model(model),
      m_ref(std::move(ref)), m_picker(new PlacePicker(model, PlacePicker::Place::worktree, false)),
      m_checkOut(buttons()->addAction(tr("Check Out"))) {
    setObjectName(QStringLiteral("trackBranchSheet"));
    addItem(explanation(tr("Creates %1, tracking %2.").arg(m_ref.localName(), m_ref.name)));
    auto* choice = new QWidget;
    auto* rows = new QFormLayout(choice);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->addRow(PlacePicker::label(), m_picker);
    addItem(choice);
    addItem(m_picker->caption());
    buttons()->setDefaultAction(m_checkOut);
    // The button follows the working state, and the click handler checks it again before starting.
    connect(this, &ConfirmationSheet::workingChanged, this, [this] { m_checkOut->setEnabled(!working()); });
    connect(m_checkOut, &QPushButton::clicked, this, [this] {
        if (!working())
            closeOnSuccess(m_model, [&] {
                return BranchOperations::of(m_model).checkOutBranch(m_ref, m_picker->place());
            });
    });
}

} // namespace corvask
