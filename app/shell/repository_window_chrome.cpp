/*
 * Builds the parts around the window's columns and passes on session changes. The window state
 * comes first because the toolbar and the sheets are handed it. The central widget and the
 * splitter with its panes must exist before this runs.
 */
#include "app/model/repository_events.h"
#include "app/model/repository_model.h"
#include "app/sessions/session_store.h"
#include "app/shell/repository_toolbar.h"
#include "app/shell/repository_window.h"
#include "app/shell/repository_window_sheets.h"
#include "app/shell/review_width_keeper.h"
#include "app/shell/toasts.h"
#include "app/shell/window_state.h"

namespace corvask {

void RepositoryWindow::buildChrome() {
    m_state = new WindowState(this);
    m_toolbar = new RepositoryToolbar(m_model, m_state, this);
    addToolBar(Qt::TopToolBarArea, m_toolbar);
    m_toasts = new Toasts(m_model, centralWidget());
    m_sheets = new RepositoryWindowSheets(this, m_model, m_state);
    m_widthKeeper = new ReviewWidthKeeper(m_model, m_split);
    // The toolbar's agent states and the permission bar follow the sessions.
    RepositoryModel* model = m_model;
    // The event object is shared, so the model goes along to tell listeners which repository
    // changed.
    auto changed = [model] { Q_EMIT RepositoryEvents::shared().sessionsChanged(model); };
    connect(&SessionStore::of(*model), &SessionStore::sessionsChanged, this, changed);
    connect(&SessionStore::of(*model), &SessionStore::agentStatesChanged, this, changed);
}

} // namespace corvask
