/*
 * Two confirmation sheets for one stash entry: the first turns it into a branch under a typed
 * name, the second drops it. Each keeps its own entry, adds facts and an action button to the base
 * sheet, and hands the work to BranchOperations through closeAfter(). The base's workingChanged
 * signal keeps the action button in step with a running operation.
 */
#include "app/views/sheets/stash_branch_sheet.h"

#include "app/model/branch_operations.h"
#include "app/model/worktree_state.h"
#include "app/ui/font.h"
#include "app/views/sheets/fact.h"
#include "app/views/sheets/sheet_texts.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace corvask {

namespace {

// Looks the selected path up among the worktrees and takes its last part, so /src/app gives app. A
// selection that is not in the list gets the general wording, which still fits at the start of the
// sentence.
QString worktreeName(const RepositoryState& model) {
    for (const Worktree& worktree : WorktreeState::of(model).worktrees())
        if (worktree.path == WorktreeState::of(model).selectedPath())
            return QFileInfo(worktree.path).fileName();
    return QObject::tr("This worktree");
}

QString files(int count) {
    return count == 1 ? QObject::tr("1 file") : QObject::tr("%1 files").arg(count);
}

} // namespace

// The base class is built before m_stash, so the title reads the message before the entry is moved
// from.
StashBranchSheet::StashBranchSheet(RepositoryState& model, Stash stash, SheetDismiss dismiss, QWidget* parent)
    : ConfirmationSheet(tr("New branch from “%1”?").arg(stash.message), std::move(dismiss), parent),
      m_model(model), m_stash(std::move(stash)),
      m_switch(new Fact(QStringLiteral("arrow.right"),
                        tr("%1 switches to the new branch. Uncommitted changes here have to be committed or "
                           "stashed first.")
                            .arg(worktreeName(model)))),
      m_name(new QLineEdit), m_create(buttons()->addAction(tr("Create and Switch"))) {
    setObjectName(QStringLiteral("stashBranchSheet"));
    addItem(new Fact(QStringLiteral("arrow.triangle.branch"),
                     tr("Makes the branch at the commit the stash was made on, so the stash applies there "
                        "without conflicts. It is dropped once it applies.")));
    addItem(m_switch);
    m_name->setFont(Font::monospaced(Font::style(TextStyle::body).pixelSize()));
    auto* form = new QWidget;
    auto* rows = new QFormLayout(form);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    rows->addRow(tr("Branch name"), m_name);
    addItem(form);
    buttons()->setDefaultAction(m_create);
    connect(m_name, &QLineEdit::textChanged, this, &StashBranchSheet::update);
    connect(this, &ConfirmationSheet::workingChanged, this, &StashBranchSheet::update);
    connect(m_create, &QPushButton::clicked, this, [this] {
        // The enabled state combines both conditions of update(), so this one check covers a blank
        // name and a running operation.
        if (!m_create->isEnabled()) return;
        closeAfter(m_model, [&] {
            return BranchOperations::of(m_model).branchFromStash(SheetTexts::trimmed(m_name->text()),
                                                                 m_stash);
        });
    });
    // The name starts empty, so this turns the button off until something is typed.
    update();
}

// Trims just as the click handler does, so a name of only spaces or tabs counts as empty and never
// reaches git.
void StashBranchSheet::update() {
    m_create->setEnabled(!working() && !SheetTexts::trimmed(m_name->text()).isEmpty());
}

// The fact reads the file count from m_stash, as the parameter has been moved from by then. This
// relies on m_stash being declared before m_fact.
DropStashSheet::DropStashSheet(RepositoryState& model, Stash stash, SheetDismiss dismiss, QWidget* parent)
    : ConfirmationSheet(tr("Drop “%1”?").arg(stash.message), std::move(dismiss), parent), m_model(model),
      m_stash(std::move(stash)),
      m_fact(new Fact(QStringLiteral("exclamationmark.triangle"),
                      tr("Its %1 of changes go away. corvask cannot bring a dropped stash back.")
                          .arg(files(m_stash.fileCount)),
                      true)),
      m_drop(buttons()->addDestructiveAction(tr("Drop"))) {
    setObjectName(QStringLiteral("dropStashSheet"));
    addItem(m_fact);
    buttons()->setDefaultAction(m_drop);
    // Once pressed it stays off, so a second press cannot drop the entry that moved up in its place.
    connect(this, &ConfirmationSheet::workingChanged, this, [this] { m_drop->setEnabled(!working()); });
    connect(m_drop, &QPushButton::clicked, this, [this] {
        // Asks the base directly, so the guard does not depend on the button having been turned
        // off.
        if (working()) return;
        closeAfter(m_model, [&] { return BranchOperations::of(m_model).dropStash(m_stash); });
    });
}

} // namespace corvask
