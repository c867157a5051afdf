#pragma once

#include "app/views/sheets/confirmation_sheet.h"

#include <QStringList>
#include <optional>

class QPushButton;

namespace corvask {

class AgentAtWork;
class Fact;
class RepositoryState;

// Confirms switching the selected worktree to a local branch, saying first what travels along (the
// uncommitted files), what an agent at work there would face, and that the current branch keeps its
// commits; with uncommitted files it also offers to stash them first.
class SwitchBranchSheet : public ConfirmationSheet {
    Q_OBJECT

  public:
    SwitchBranchSheet(RepositoryState& model, QString name, SheetDismiss dismiss, QWidget* parent = nullptr);

    // None until read.
    const std::optional<QStringList>& uncommitted() const { return m_uncommitted; }
    QPushButton* switchButton() const { return m_switch; }
    QPushButton* stashButton() const { return m_stash; }

    static QString uncommittedText(const QStringList& paths, const QString& name);

  private:
    void update();
    void start(bool stash);

    RepositoryState& m_model;
    QString m_name;
    std::optional<QStringList> m_uncommitted;
    AgentAtWork* m_agent;
    Fact* m_uncommittedFact;
    Fact* m_agentFact;
    Fact* m_branchFact;
    QPushButton* m_stash;
    QPushButton* m_switch;
};

} // namespace corvask
