#pragma once

#include "app/model/branch_operations.h"
#include "app/ui/token_label.h"

#include <QPointer>
#include <QWidget>

class QRadioButton;

namespace corvask {

class RepositoryState;
class AgentAtWork;

// Where a new branch, or one taken from a remote, goes: a new worktree, the shown worktree, or
// nowhere. The picker is the radio buttons of the choice, for a row labelled "Then"; beneath it goes
// its caption, which says what the chosen place means and follows the worktree's agent live. The
// choice belongs to the sheet: the picker only edits it and tells each change the user makes.
class PlacePicker : public QWidget {
    Q_OBJECT

  public:
    using Place = BranchOperations::NewBranchPlace;

    PlacePicker(RepositoryState& model, Place place, bool offersNowhere, QWidget* parent = nullptr);
    ~PlacePicker() override;

    Place place() const { return m_place; }
    void setPlace(Place place);
    // The button of the place; none for nowhere when it is not offered.
    QRadioButton* button(Place place) const;
    // Made with the picker for the sheet to place under it.
    TokenLabel* caption() const { return m_caption; }
    static QString label() { return tr("Then"); }

    // The last folder name of the selected worktree, or "this worktree" while it is not listed.
    static QString worktreeName(const RepositoryState& model);

  Q_SIGNALS:
    // The user chose a place.
    void placeChanged(corvask::BranchOperations::NewBranchPlace place);

  private:
    void showNames();
    void showCaption();

    RepositoryState& m_model;
    Place m_place;
    AgentAtWork* m_agent;
    QRadioButton* m_worktree;
    QRadioButton* m_here;
    QRadioButton* m_nowhere = nullptr;
    QPointer<TokenLabel> m_caption;
};

} // namespace corvask
