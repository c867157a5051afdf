/*
 * Moves pane widths both ways between the splitter and the model. follow() decides when the review
 * layout or its terminal pane has come on screen and posts a restore(); user drags and resizes
 * lead to record(), which stores the widths. m_restoring blocks record() from the moment a restore
 * is scheduled until it ends, so sizes passed through meanwhile do not overwrite the kept ones.
 */
#include "app/shell/review_width_keeper.h"

#include "app/model/repository_model.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "app/shell/repository_window_layout.h"

#include <QEvent>
#include <QSplitter>
#include <QTimer>

namespace corvask {

ReviewWidthKeeper::ReviewWidthKeeper(RepositoryModel* model, QSplitter* split)
    : QObject(split), m_model(model), m_split(split) {
    connect(split, &QSplitter::splitterMoved, this, &ReviewWidthKeeper::record);
    split->installEventFilter(this);
    // Only panes in the splitter by now are watched.
    for (int index = 0; index < split->count(); ++index)
        split->widget(index)->installEventFilter(this);
    connect(&ReviewState::of(*model), &ReviewState::isReviewingChanged, this, &ReviewWidthKeeper::follow);
    for (auto changed : {&WindowPresentation::hidesTerminalChanged, &WindowPresentation::showsHistoryChanged})
        connect(WindowPresentation::of(*model), changed, this, &ReviewWidthKeeper::follow);
    // m_wasActive is still false, so a window built while already reviewing schedules a restore.
    m_hadTerminal = showsTerminal();
    follow();
}

bool ReviewWidthKeeper::active() const {
    return m_model && ReviewState::of(*m_model).isReviewing() &&
           !WindowPresentation::of(*m_model)->showsHistory();
}

bool ReviewWidthKeeper::showsTerminal() const {
    return m_model &&
           !(ReviewState::of(*m_model).isReviewing() && WindowPresentation::of(*m_model)->hidesTerminal());
}

// Indexes in the splitter, not positions among the shown: with the sessions, sidebar and review
// shown and the history hidden, 0, 2 and 3.
QList<int> ReviewWidthKeeper::shownPanes() const {
    QList<int> shown;
    for (int index = 0; index < m_split->count(); ++index)
        if (!m_split->widget(index)->isHidden()) shown.append(index);
    return shown;
}

void ReviewWidthKeeper::follow() {
    const bool isActive = active();
    const bool terminal = showsTerminal();
    // The layout coming on screen, or the terminal pane coming or going in it.
    const bool restore = isActive && (!m_wasActive || terminal != m_hadTerminal);
    m_wasActive = isActive;
    m_hadTerminal = terminal;
    if (restore) scheduleRestore(0);
}

void ReviewWidthKeeper::scheduleRestore(int attempt) {
    m_restoring = true;
    // Waits for the event loop, giving other handlers of the same change time to show or hide the
    // panes.
    QTimer::singleShot(0, this, [this, attempt] { restore(attempt); });
}

void ReviewWidthKeeper::restore(int attempt) {
    ++m_runs;
    // Off screen there is nothing to lay out; showing the window restores again.
    if (!m_model || !active() || !m_split->isVisible()) {
        m_restoring = false;
        return;
    }
    const bool terminal = showsTerminal();
    const QList<int> panes = shownPanes();
    // The panes may not have followed the model yet. Attempts 0 to 5 make six tries, after which
    // recording is let go again.
    if (panes.size() != (terminal ? 3 : 2)) {
        if (attempt < lastAttempt)
            scheduleRestore(attempt + 1);
        else
            m_restoring = false;
        return;
    }
    const int last = panes.last();
    // Sets one pane and lets the last absorb the difference: from 600, 300 and 540, giving the
    // first a width of 518 asks for 518, 300 and 622.
    auto place = [this, last](int pane, double width) {
        QList<int> sizes = m_split->sizes();
        const int wanted = qRound(width);
        sizes[last] += sizes[pane] - wanted;
        sizes[pane] = wanted;
        m_split->setSizes(sizes);
    };
    // Before the user has set any, the terminal gets what fits its lines and the sidebar its ideal.
    if (terminal)
        place(panes[0], WindowPresentation::of(*m_model)->terminalWidth().value_or(
                            RepositoryWindowLayout::preferredSessionsWidth(m_split->width())));
    place(panes[terminal ? 1 : 0],
          WindowPresentation::of(*m_model)->sidebarWidth().value_or(idealSidebarWidth));
    // Cleared first, as record() would otherwise return at once. It then stores what the splitter
    // really granted, defaults included.
    m_restoring = false;
    record();
}

void ReviewWidthKeeper::record() {
    if (m_restoring || !m_model || !active() || !m_split->isVisible()) return;
    const bool terminal = showsTerminal();
    const QList<int> panes = shownPanes();
    if (panes.size() != (terminal ? 3 : 2)) return;
    const QList<int> sizes = m_split->sizes();
    if (terminal) WindowPresentation::of(*m_model)->setTerminalWidth(sizes[panes[0]]);
    WindowPresentation::of(*m_model)->setSidebarWidth(sizes[panes[terminal ? 1 : 0]]);
}

bool ReviewWidthKeeper::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_split && event->type() == QEvent::Show && active()) scheduleRestore(0);
    // Once the panes have their new widths, after the split view or its panes were resized.
    if (event->type() == QEvent::Resize && !m_recordPending) {
        // A burst of resizes posts a single record().
        m_recordPending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_recordPending = false;
                record();
            },
            Qt::QueuedConnection);
    }
    // The event is only observed here and goes on to its target.
    return QObject::eventFilter(watched, event);
}

} // namespace corvask
