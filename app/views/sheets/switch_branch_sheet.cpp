/*
 * Confirms a branch switch with facts and buttons that follow what is known so far. The
 * constructor adds the three fact rows and routes the working state, the agent, the current branch
 * and a single reading of the uncommitted paths into update(), which works out every visibility
 * and enabled state afresh. Both buttons end in start() and differ only in its stash flag.
 */
#include "app/views/sheets/switch_branch_sheet.h"

#include "app/model/branch_operations.h"
#include "app/model/branch_state.h"
#include "app/model/worktree_operations.h"
#include "app/model/worktree_state.h"
#include "app/views/sheets/agent_at_work.h"
#include "app/views/sheets/fact.h"
#include "app/views/sheets/place_picker.h"

#include <QFileInfo>
#include <QPushButton>

namespace corvask {

// The base class is initialised before the members, so the title still reads name before it is
// moved into m_name. The agent text comes later and has to use m_name.
SwitchBranchSheet::SwitchBranchSheet(RepositoryState& model, QString name, SheetDismiss dismiss,
                                     QWidget* parent)
    : ConfirmationSheet(tr("Switch %1 to %2?").arg(PlacePicker::worktreeName(model), name),
                        std::move(dismiss), parent),
      m_model(model), m_name(std::move(name)), m_agent(new AgentAtWork(model, this)),
      m_uncommittedFact(new Fact(QStringLiteral("doc"), {})),
      m_agentFact(
          new Fact(QStringLiteral("exclamationmark.triangle"),
                   tr("An agent is working in this worktree. Its files change under it, and it carries "
                      "on from %1.")
                       .arg(m_name),
                   true)),
      m_branchFact(new Fact(QStringLiteral("arrow.triangle.branch"), {})),
      m_stash(buttons()->addAction(tr("Stash and Switch"))), m_switch(buttons()->addAction(tr("Switch"))) {
    setObjectName(QStringLiteral("switchBranchSheet"));
    addItem(m_uncommittedFact);
    addItem(m_agentFact);
    addItem(m_branchFact);
    m_stash->setToolTip(tr("Stash the changes, then switch"));
    buttons()->setDefaultAction(m_switch);
    connect(m_stash, &QPushButton::clicked, this, [this] { start(true); });
    connect(m_switch, &QPushButton::clicked, this, [this] { start(false); });
    connect(this, &ConfirmationSheet::workingChanged, this, &SwitchBranchSheet::update);
    connect(m_agent, &AgentAtWork::changed, this, &SwitchBranchSheet::update);
    connect(&BranchState::of(model), &BranchState::branchChanged, this, &SwitchBranchSheet::update);
    // The paths are not read yet at this point, so this first pass hides the stash button and
    // leaves Switch disabled.
    update();
    preview(WorktreeOperations::of(model).uncommittedPaths(WorktreeState::of(model).selectedPath()),
            [this](QStringList paths) {
                // An empty list counts as read too, and is what enables Switch for a worktree
                // without changes.
                m_uncommitted = std::move(paths);
                update();
            });
}

// Expects at least one path. Five paths give "5 uncommitted files come along: ", the first three
// file names without their folders, then " and 2 more"; exactly three paths are all named and get
// no such ending.
QString SwitchBranchSheet::uncommittedText(const QStringList& paths, const QString& name) {
    const qsizetype count = paths.size();
    QString text = count == 1 ? tr("1 uncommitted file comes") : tr("%1 uncommitted files come").arg(count);
    QStringList names;
    for (const QString& path : paths.mid(0, 3))
        names.append(QFileInfo(path).fileName());
    text += tr(" along: ") + names.join(QStringLiteral(", "));
    if (count >= 4) text += tr(" and %1 more").arg(count - 3);
    return text + tr(". If one would clash with %1, git stops and nothing changes.").arg(name);
}

void SwitchBranchSheet::update() {
    const bool hasChanges = m_uncommitted && !m_uncommitted->isEmpty();
    if (hasChanges) m_uncommittedFact->set(QStringLiteral("doc"), uncommittedText(*m_uncommitted, m_name));
    m_uncommittedFact->setVisible(hasChanges);
    m_agentFact->setVisible(m_agent->value());
    const std::optional<QString>& current = BranchState::of(m_model).branch();
    if (current)
        m_branchFact->set(QStringLiteral("arrow.triangle.branch"), tr("%1 keeps its commits.").arg(*current));
    m_branchFact->setVisible(current.has_value());
    m_stash->setVisible(hasChanges);
    // The button shows only when there are changes, which means the paths have been read, so
    // unlike Switch it need not test for that.
    m_stash->setEnabled(!working());
    m_switch->setEnabled(!working() && m_uncommitted.has_value());
}

void SwitchBranchSheet::start(bool stash) {
    // The lambda holds the stash parameter by reference, so it has to be called before start()
    // returns.
    closeAfter(m_model, [&] { return BranchOperations::of(m_model).switchBranch(m_name, stash); });
}

} // namespace corvask
