#pragma once

#include <QObject>
#include <QPointer>

class QSplitter;

namespace corvask {

class RepositoryModel;

// Keeps the widths the user gave the terminal pane and the changes sidebar in the review layout
// (sessions, sidebar, review column side by side), and puts them back whenever that layout comes
// on screen and whenever the terminal pane is shown or hidden, so the sidebar keeps its width and
// the review column takes what is left. The widths live in the model, shared by its windows.
// It counts the split view's shown panes: three with the terminal, two without.
class ReviewWidthKeeper : public QObject {
    Q_OBJECT

  public:
    static constexpr int lastAttempt = 5;
    static constexpr int idealSidebarWidth = 290;

    ReviewWidthKeeper(RepositoryModel* model, QSplitter* split);

    bool restoring() const { return m_restoring; }
    // The restores run so far, for tests of the retries.
    int restoreRuns() const { return m_runs; }

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool active() const;
    bool showsTerminal() const;
    QList<int> shownPanes() const;
    void follow();
    void scheduleRestore(int attempt);
    void restore(int attempt);
    void record();

    QPointer<RepositoryModel> m_model;
    QSplitter* m_split;
    bool m_restoring = false;
    bool m_wasActive = false;
    bool m_hadTerminal = true;
    bool m_recordPending = false;
    int m_runs = 0;
};

} // namespace corvask
