#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace corvask {

class RepositoryState;
class ReviewState;

// How the windows of a repository present its model: the sheets and confirmations asked for, the
// find bar and its query, the file to scroll to, the collapsed files, the columns shown and their
// widths, and the window to bring to the front. None of it is the repository's state, so none of it
// is saved with the record. Main thread only; a setter tells observers only when the value changes,
// except where its declaration says so.
class WindowPresentation : public QObject {
    Q_OBJECT

  public:
    // The repository's, from the state a view holds.
    static WindowPresentation* of(const RepositoryState& state);

    explicit WindowPresentation(QObject* parent = nullptr);

    // The sheets, each shown while its flag is set.
    bool showsPalette() const { return m_showsPalette; }
    void setShowsPalette(bool shows);
    bool asksToStash() const { return m_asksToStash; }
    void setAsksToStash(bool asks);
    bool asksToSync() const { return m_asksToSync; }
    void setAsksToSync(bool asks);
    bool asksToForcePush() const { return m_asksToForcePush; }
    void setAsksToForcePush(bool asks);
    // The review header's question before the rounds are cleared.
    bool confirmsClearRounds() const { return m_confirmsClearRounds; }
    void setConfirmsClearRounds(bool confirms);

    bool isFindingInDiff() const { return m_isFindingInDiff; }
    void setIsFindingInDiff(bool finding);
    const QString& diffQuery() const { return m_diffQuery; }
    void setDiffQuery(const QString& query);
    // The changed file the diff scrolls to next; the diff clears it once there.
    const std::optional<QString>& scrollTarget() const { return m_scrollTarget; }
    void setScrollTarget(const std::optional<QString>& target);
    const QSet<QString>& collapsedFiles() const { return m_collapsedFiles; }
    void setCollapsedFiles(const QSet<QString>& paths);

    bool hidesTerminal() const { return m_hidesTerminal; }
    void setHidesTerminal(bool hides);
    // Kept by the window's width keeper. Not observed.
    std::optional<double> terminalWidth() const { return m_terminalWidth; }
    void setTerminalWidth(std::optional<double> width) { m_terminalWidth = width; }
    std::optional<double> sidebarWidth() const { return m_sidebarWidth; }
    void setSidebarWidth(std::optional<double> width) { m_sidebarWidth = width; }
    // Every assignment of false is also told by historyHidden.
    bool showsHistory() const { return m_showsHistory; }
    void setShowsHistory(bool shows);
    // Whether review was on when the history was opened. Not observed.
    bool historyOpenedOverReview() const { return m_historyOpenedOverReview; }
    void setHistoryOpenedOverReview(bool overReview) { m_historyOpenedOverReview = overReview; }
    // A window that shows the model, to bring to the front. Not observed.
    QWidget* window() const;
    void setWindow(QWidget* window);

    // The panes. Each returns at once; the review or history it opens loads in a task of its own.
    void toggleReview();
    // Hides the terminal (turning review on first) or shows it again.
    void toggleTerminal();
    // Closes the history shown over review, back to the mode it was opened from; else opens it.
    void toggleHistory();
    void showHistory();

  Q_SIGNALS:
    void showsPaletteChanged();
    void asksToStashChanged();
    void asksToSyncChanged();
    void asksToForcePushChanged();
    void confirmsClearRoundsChanged();
    void isFindingInDiffChanged();
    void diffQueryChanged();
    void scrollTargetChanged();
    void collapsedFilesChanged();
    void hidesTerminalChanged();
    void showsHistoryChanged();
    // The history is not shown, or no longer: what it reads can stop.
    void historyHidden();

  private:
    friend class RepositoryModel;

    // What the panes ask of the model: the review they turn on and off, and the loads they start.
    void setReview(ReviewState* review, std::function<void()> openReview, std::function<void()> loadHistory);

    ReviewState* m_review = nullptr;
    std::function<void()> m_openReview;
    std::function<void()> m_loadHistory;
    bool m_showsPalette = false;
    bool m_asksToStash = false;
    bool m_asksToSync = false;
    bool m_asksToForcePush = false;
    bool m_confirmsClearRounds = false;
    bool m_isFindingInDiff = false;
    QString m_diffQuery;
    std::optional<QString> m_scrollTarget;
    QSet<QString> m_collapsedFiles;
    bool m_hidesTerminal = false;
    std::optional<double> m_terminalWidth;
    std::optional<double> m_sidebarWidth;
    bool m_showsHistory = false;
    bool m_historyOpenedOverReview = true;
    QPointer<QWidget> m_window;
};

} // namespace corvask
