#pragma once

#include "app/ui/painted_list_view.h"
#include "app/ui/tokens.h"
#include "kit/history/blame.h"

#include <QTimer>

#include <optional>

namespace corvask {

class HistoryModel;
class ShareBar;
struct SyntaxLanguage;

// The Blame tab: the working tree's lines of one file, in runs of neighbouring lines last changed by
// the same commit, each run with a note naming the commit. Clicking a note picks its commit in the
// log and lights up that commit's runs. One painted view: only the rows in sight are drawn, however
// long a run is, and the code can be selected and copied. Its rows are the lines, each with its
// number, text and commit for the keyboard and screen readers; a run's last line reaches down to the
// bottom of its note.
class BlameList : public PaintedListView {
    Q_OBJECT

  public:
    struct Run {
        int start = 0;               // index of the run's first line in the blame
        std::optional<QString> hash; // none for lines not committed yet
        QStringList lines;
        friend bool operator==(const Run&, const Run&) = default;
    };

    static constexpr int noteWidth = 200;
    static constexpr int numberWidth = 44;
    // How long the list waits before bringing the target line to the middle.
    static constexpr int targetDelayMs = 100;

    BlameList(HistoryModel& history, QString path, QWidget* parent = nullptr);

    // Neighbouring lines of one commit (or of none) form one run.
    static QList<Run> runs(const QList<BlameLine>& lines);
    // 0.25 for the oldest commit up to 1 for the newest, by date; 1 for all when the dates are equal.
    static QHash<QString, double> ageWeights(const QHash<QString, Commit>& commits);
    // The run's background: none for clear.
    static std::optional<Color> runFill(const std::optional<QString>& hash, const HistoryModel& history);
    // The note's tool tip.
    static QString helpText(const Commit& commit);
    // Tabs as four spaces; an empty line as one space, so it keeps its height.
    static QString displayText(const QString& text);

    const QList<Run>& currentRuns() const { return m_runs; }
    ShareBar* shareBar() const { return m_shareBar; }
    // In viewport coordinates, at the current scroll position.
    QRect noteRect(int runIndex) const;
    QRect lineRect(int number) const;
    QString selectedText() const;
    // The run under the pointer, for the note's hover fill; -1 for none.
    int hoveredRun() const { return m_hovered; }

  protected:
    int rowCount() const override;
    Row row(int index) const override;
    bool activateRow(int index) override;
    int heightOfRow(int line) const override;
    void paintRow(QPainter& painter, int line, const QRect& rect) override;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;

  private:
    struct Position {
        int line = 0; // index in the blame
        int column = 0;
        friend auto operator<=>(const Position&, const Position&) = default;
    };

    void rebuild();
    void layoutContent();
    void placeShareBar();
    void scheduleTargetScroll();
    void scrollToLine(int number);

    int lineHeight() const;
    int noteHeight(const Run& run) const;
    int runHeight(const Run& run) const;
    int runTop(int runIndex) const; // in content coordinates
    int runIndexAt(int contentY) const;
    QPoint contentOffset() const;
    const Commit* commitOf(const Run& run) const;
    std::optional<Position> positionAt(const QPoint& viewportPoint) const;

    void paintNote(QPainter& painter, int runIndex, const QRect& rect) const;

    HistoryModel& m_history;
    QString m_path;
    const SyntaxLanguage* m_language = nullptr;
    ShareBar* m_shareBar;

    QList<Run> m_runs;
    QHash<QString, double> m_weights;
    QList<int> m_runOfLine;
    int m_widestLine = 0;

    int m_hovered = -1;
    std::optional<Position> m_anchor;
    std::optional<Position> m_cursor;

    QTimer m_targetTimer;
    std::optional<int> m_pendingTarget;
    QTimer m_spinner;
    int m_spinnerStep = 0;
};

} // namespace corvask
