/*
 * Radio buttons for where a branch goes, plus a caption that explains the current choice. A click
 * reaches the toggled handler, which stores the place through setPlace() and then emits
 * placeChanged, while a call to setPlace() from outside changes the buttons without that signal.
 * Changes of worktree relabel the "here" button, and a change of the agent rewrites the caption.
 * The caption is made without a parent, for the sheet to put in its own layout.
 */
#include "app/views/sheets/place_picker.h"

#include "app/model/worktree_state.h"
#include "app/ui/font.h"
#include "app/ui/token_label.h"
#include "app/ui/wrapping_radio_button.h"
#include "app/views/sheets/agent_at_work.h"
#include "app/views/sheets/confirmation_sheet.h"
#include "app/views/sheets/sheet_buttons.h"
#include "kit/git/worktree.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QRadioButton>
#include <QVBoxLayout>

namespace corvask {

PlacePicker::PlacePicker(RepositoryState& model, Place place, bool offersNowhere, QWidget* parent)
    : QWidget(parent), m_model(model), m_place(place), m_agent(new AgentAtWork(model, this)),
      m_worktree(new WrappingRadioButton(tr("Open it in a new worktree"), this)),
      m_here(new WrappingRadioButton({}, this)), m_caption(ConfirmationSheet::caption({})) {
    setObjectName(QStringLiteral("placePicker"));
    m_caption->setObjectName(QStringLiteral("placeCaption"));
    auto* group = new QButtonGroup(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    const auto add = [&](QRadioButton* button, Place chosen) {
        group->addButton(button);
        column->addWidget(button);
        // However it was chosen: a click, the keyboard or assistive technology.
        connect(button, &QRadioButton::toggled, this, [this, chosen](bool on) {
            // Turning one button on turns another off, and that one reports too, with `on` false.
            // The test against m_place stops the echo when setPlace() checks the button itself.
            if (!on || chosen == m_place) return;
            setPlace(chosen);
            Q_EMIT placeChanged(chosen);
        });
    };
    add(m_worktree, Place::worktree);
    add(m_here, Place::here);
    if (offersNowhere) {
        m_nowhere = new WrappingRadioButton(tr("Only create it"), this);
        add(m_nowhere, Place::nowhere);
    }
    connect(&WorktreeState::of(model), &WorktreeState::worktreesChanged, this, &PlacePicker::showNames);
    connect(&WorktreeState::of(model), &WorktreeState::selectedPathChanged, this, &PlacePicker::showNames);
    // An agent starting or stopping changes just the caption of the "here" place.
    connect(m_agent, &AgentAtWork::changed, this, &PlacePicker::showCaption);
    // The "here" button was made with an empty title, so it gets its text here.
    showNames();
    setPlace(place);
    showCaption();
}

PlacePicker::~PlacePicker() {
    // The caption lives in the sheet's layout; without a parent it would be left behind.
    if (m_caption && !m_caption->parent()) delete m_caption;
}

// m_place is set before the button is checked: the toggled handler then finds the place already
// current and emits nothing. Nowhere has no button unless it was offered, hence the null check.
void PlacePicker::setPlace(Place place) {
    m_place = place;
    if (QRadioButton* chosen = button(place)) chosen->setChecked(true);
    showCaption();
}

QRadioButton* PlacePicker::button(Place place) const {
    switch (place) {
    case Place::worktree:
        return m_worktree;
    case Place::here:
        return m_here;
    case Place::nowhere:
        return m_nowhere;
    }
    return nullptr;
}

QString PlacePicker::worktreeName(const RepositoryState& model) {
    for (const Worktree& worktree : WorktreeState::of(model).worktrees())
        if (worktree.path == WorktreeState::of(model).selectedPath())
            return QFileInfo(worktree.path).fileName();
    return tr("this worktree");
}

void PlacePicker::showNames() {
    m_here->setText(literalTitle(tr("Switch %1 to it").arg(worktreeName(m_model))));
}

void PlacePicker::showCaption() {
    // The sheet's layout may destroy the caption before the picker goes; the QPointer is null from
    // then on.
    if (!m_caption) return;
    switch (m_place) {
    case Place::worktree:
        m_caption->setText(tr("Where an agent can work on it beside this one."));
        break;
    case Place::here:
        m_caption->setText(m_agent->value() ? tr("An agent is working in this worktree.")
                                            : tr("Uncommitted changes come along."));
        break;
    case Place::nowhere:
        m_caption->setText(tr("Nothing is checked out."));
        break;
    }
}

} // namespace corvask
