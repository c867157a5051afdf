/*
 * Builds a form for the name, start point and place of a new branch and hands the result to
 * BranchOperations. Edits of the name and changes of the working state both run update, which
 * decides whether Create can be pressed; a click runs create. The place takes its own path: it is
 * read from the preferences when the picker is built and written back on each change, whether or
 * not a branch gets made.
 */
#include "app/views/sheets/new_branch_sheet.h"
#include "app/model/branch_operations.h"

#include "app/model/preferences.h"
#include "app/ui/elided_label.h"
#include "app/ui/font.h"
#include "app/ui/token_label.h"
#include "app/views/sheets/place_picker.h"
#include "app/views/sheets/sheet_form.h"
#include "kit/history/spaces.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace corvask {

NewBranchSheet::NewBranchSheet(RepositoryState& model, QString start, const QString& label,
                               SheetDismiss dismiss, QWidget* parent)
    : ConfirmationSheet(tr("New Branch"), std::move(dismiss), parent), m_model(model),
      m_start(std::move(start)), m_name(new QLineEdit),
      m_from(new ElidedLabel(label, Color::inkSecondary, Font::style(TextStyle::body), Qt::ElideRight)),
      m_picker(new PlacePicker(model, storedPlace(), true)), m_create(buttons()->addAction(tr("Create"))) {
    setObjectName(QStringLiteral("newBranchSheet"));
    m_name->setPlaceholderText(QStringLiteral("feature/short-name"));
    auto* form = new SheetForm;
    form->rows()->addRow(tr("Name"), m_name);
    form->rows()->addRow(tr("From"), m_from);
    form->rows()->addRow(PlacePicker::label(), m_picker);
    form->rows()->addRow(QString(), m_picker->caption());
    addItem(form);
    buttons()->setDefaultAction(m_create);
    // Written the moment the user chooses, so a cancelled sheet still leaves its place for the next.
    connect(m_picker, &PlacePicker::placeChanged, this, &NewBranchSheet::storePlace);
    connect(m_name, &QLineEdit::textChanged, this, &NewBranchSheet::update);
    connect(this, &ConfirmationSheet::workingChanged, this, &NewBranchSheet::update);
    connect(m_create, &QPushButton::clicked, this, &NewBranchSheet::create);
    // No signal has fired yet, so the button state for the still empty field is set by hand.
    update();
}

NewBranchSheet::Place NewBranchSheet::storedPlace() {
    return BranchOperations::newBranchPlace(Preferences::shared().newBranchPlace()).value_or(Place::worktree);
}

void NewBranchSheet::storePlace(Place place) {
    Preferences::shared().setNewBranchPlace(BranchOperations::rawValue(place));
}

void NewBranchSheet::update() {
    // A name of spaces alone counts as empty, and a running operation blocks a second one.
    m_create->setEnabled(!working() && !trimmedSpaces(m_name->text()).isEmpty());
}

void NewBranchSheet::create() {
    // The same test as in update, so the rule holds whatever calls this.
    if (working() || trimmedSpaces(m_name->text()).isEmpty()) return;
    closeOnSuccess(m_model, [&] {
        // The field keeps the text as typed; only its trimmed form becomes the branch name.
        return BranchOperations::of(m_model).createBranch(trimmedSpaces(m_name->text()).toString(), m_start,
                                                          m_picker->place());
    });
}

} // namespace corvask
