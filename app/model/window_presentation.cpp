/*
 * Holds a repository window's presentation flags and coordinates the review, terminal and history
 * panes. Plain setters hand the field, the new value and the change signal to assignChanged. The
 * pane methods combine those setters with the review state and the two callbacks received in
 * setReview, which therefore has to be called before them.
 */
#include "app/model/window_presentation.h"

#include "app/model/assign_changed.h"
#include "app/model/review_state.h"

#include <QWidget>

namespace corvask {

WindowPresentation::WindowPresentation(QObject* parent) : QObject(parent) {}

void WindowPresentation::setShowsPalette(bool shows) {
    assignChanged(this, m_showsPalette, shows, &WindowPresentation::showsPaletteChanged);
}

void WindowPresentation::setAsksToStash(bool asks) {
    assignChanged(this, m_asksToStash, asks, &WindowPresentation::asksToStashChanged);
}

void WindowPresentation::setAsksToSync(bool asks) {
    assignChanged(this, m_asksToSync, asks, &WindowPresentation::asksToSyncChanged);
}

void WindowPresentation::setAsksToForcePush(bool asks) {
    assignChanged(this, m_asksToForcePush, asks, &WindowPresentation::asksToForcePushChanged);
}

void WindowPresentation::setConfirmsClearRounds(bool confirms) {
    assignChanged(this, m_confirmsClearRounds, confirms, &WindowPresentation::confirmsClearRoundsChanged);
}

void WindowPresentation::setIsFindingInDiff(bool finding) {
    assignChanged(this, m_isFindingInDiff, finding, &WindowPresentation::isFindingInDiffChanged);
}

void WindowPresentation::setDiffQuery(const QString& query) {
    assignChanged(this, m_diffQuery, query, &WindowPresentation::diffQueryChanged);
}

void WindowPresentation::setScrollTarget(const std::optional<QString>& target) {
    assignChanged(this, m_scrollTarget, target, &WindowPresentation::scrollTargetChanged);
}

void WindowPresentation::setCollapsedFiles(const QSet<QString>& paths) {
    assignChanged(this, m_collapsedFiles, paths, &WindowPresentation::collapsedFilesChanged);
}

void WindowPresentation::setHidesTerminal(bool hides) {
    assignChanged(this, m_hidesTerminal, hides, &WindowPresentation::hidesTerminalChanged);
}

void WindowPresentation::setShowsHistory(bool shows) {
    assignChanged(this, m_showsHistory, shows, &WindowPresentation::showsHistoryChanged);
    // Emitted even when the history was already hidden, unlike the change signal above.
    if (!shows) Q_EMIT historyHidden();
}

// Null once the widget has been destroyed, because the field is a QPointer.
QWidget* WindowPresentation::window() const {
    return m_window;
}

void WindowPresentation::setWindow(QWidget* window) {
    m_window = window;
}

// The review state is kept as a plain pointer and not owned, so it must outlive the pane calls.
void WindowPresentation::setReview(ReviewState* review, std::function<void()> openReview,
                                   std::function<void()> loadHistory) {
    m_review = review;
    m_openReview = std::move(openReview);
    m_loadHistory = std::move(loadHistory);
}

// Turning review off only clears the flag; turning it on is left entirely to the callback.
void WindowPresentation::toggleReview() {
    if (m_review->isReviewing()) {
        m_review->setIsReviewing(false);
        return;
    }
    m_openReview();
}

void WindowPresentation::toggleTerminal() {
    if (m_hidesTerminal) {
        setHidesTerminal(false);
        return;
    }
    // The terminal hides only with review on, so review is switched on and loaded first. When it
    // is already on, no new load starts.
    if (!m_review->isReviewing()) {
        m_review->setIsReviewing(true);
        m_openReview();
    }
    setHidesTerminal(true);
}

// Opened with review off, the second toggle hides the history and turns review off again; opened
// over review, it leaves review on. A history flag still set while review is off counts as not
// shown, so the toggle opens it.
void WindowPresentation::toggleHistory() {
    if (m_review->isReviewing() && m_showsHistory) {
        setShowsHistory(false);
        if (!m_historyOpenedOverReview) m_review->setIsReviewing(false);
        return;
    }
    // Must be read before showHistory, which turns review on and would make this always true.
    m_historyOpenedOverReview = m_review->isReviewing();
    showHistory();
}

// Called directly, this leaves the remembered origin as it was. The load runs on every call, even
// when the history is already shown.
void WindowPresentation::showHistory() {
    m_review->setIsReviewing(true);
    setShowsHistory(true);
    m_loadHistory();
}

} // namespace corvask
