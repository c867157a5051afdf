#pragma once

#include "app/ui/painted_list_view.h"
#include "kit/git/file_diff.h"

#include <QHash>
#include <QMap>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

class QPropertyAnimation;

namespace corvask {

class CommitHunkView;
class HistoryModel;

// The scrolling body of the commit detail, the comparison, the stash detail and the file history: a
// header widget (the message and facts, or a summary) and under it, painted, the list of changed files
// and every file's header, hunk headers and lines, then a status row. Only what is in sight is drawn,
// whatever the size of the diff. Folds are the history model's, shared by path; the line text scrolls
// sideways under fixed line numbers.
class CommitDiffView : public PaintedListView {
    Q_OBJECT

  public:
    // What follows the files: nothing, a busy indicator, or a line of text.
    enum class Status { none, loading, message };

    struct Row {
        enum class Kind : quint8 {
            divider,
            sectionTitle,
            fileListSummary,
            fileListRow,
            fileListEnd,
            fileHeader,
            binary,
            hunkHeader,
            line,
            status
        };
        Kind kind = Kind::divider;
        int file = -1;
        int hunk = -1;
        int line = -1;
    };

    explicit CommitDiffView(HistoryModel* history, QWidget* parent = nullptr);
    ~CommitDiffView() override;

    // The widget above the files; the view owns it. None for no header.
    void setHeader(QWidget* header);
    // While held, the view draws nothing and keeps its last frame, for a content about to change
    // again within moments; let go, it is drawn whole, in one pass.
    void setHeld(bool held);
    bool isHeld() const { return m_held; }
    QWidget* header() const { return m_header; }
    // The files shown, with the file list above them or not.
    void setFiles(const QList<FileDiff>& files, bool withFileList);
    const QList<FileDiff>& files() const { return m_files; }
    // Titles over groups of files, keyed by the index of each group's first file.
    void setSectionTitles(const QMap<int, QString>& titles);
    void setStatus(Status status, const QString& message = {});
    Status status() const { return m_status; }
    const QString& statusMessage() const { return m_message; }
    // The text marked in every line (a code search), empty for none.
    void setDiffQuery(const QString& query);
    const QString& diffQuery() const { return m_diffQuery; }
    // Marks the history's code search in the lines from now on, as it changes.
    void followCodeQuery();

    // Scrolls so that the row keyed by `key` ("top", or a file's new path) stands at the top. False,
    // and nothing moves, when no row has that key.
    bool scrollToKey(const QString& key, bool animated);
    // The content offset of the keyed row.
    std::optional<qreal> keyOffset(const QString& key) const;

    // For tests and the host: the rows, the header's height and where a row of `rows()` lies in the
    // viewport.
    const std::vector<Row>& rows() const { return m_rows; }
    qreal headerHeight() const { return m_headerHeight; }
    using PaintedListView::rowRect;
    QRectF rowRect(const Row& row) const;
    // The index of the first row of the kind for the file, or -1.
    int rowOf(Row::Kind kind, int file) const;
    // Whether a file header offers "Blame" and "History" (the pane shows no single file's history).
    bool offersButtons() const;
    // The file whose header is under the pointer.
    std::optional<int> hoveredHeader() const;

    // A place in the text of a line row: the row and a UTF-16 offset in its display text.
    struct TextPoint {
        int row = 0;
        int offset = 0;
        friend auto operator<=>(const TextPoint&, const TextPoint&) = default;
    };
    // The lines' text between the two places, one line a text line; empty without a selection.
    QString selectedText() const;
    void clearSelection();

  protected:
    // The file list, each file's header with its buttons, hunk headers and lines with their numbers
    // and kind, as the keyboard and screen readers meet them.
    int rowCount() const override;
    PaintedRows::Row row(int index) const override;
    bool activateRow(int index) override;
    QList<Control> rowControls(int index) const override;
    void pressControl(int index, int control) override;
    int heightOfRow(int index) const override;
    void paintRow(QPainter& painter, int index, const QRect& rect) override;
    void paintBackground(QPainter& painter, const QRect& area) override;
    void markForPaint(const QRect& area) override;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void redraw();
    void rebuildRows();
    void layoutHeader();
    void updateScrollBars();
    const CommitHunkView& hunkView(int file, int hunk) const;
    int rowUnder(const QPointF& point) const;
    // The file of the listed file under the pointer, below the spacing above its row.
    std::optional<int> hoveredListRow() const;
    void click(const QPointF& point);
    void toggleFold(int file);
    QString toolTipAt(const QPointF& point) const;
    // The path of the file a row lists or heads, else empty.
    QString pathOf(int index) const;
    std::optional<TextPoint> textPointAt(const QPointF& point) const;
    QString displayText(int row) const;
    // The selected UTF-16 range of the row's display text.
    std::pair<int, int> selectedRange(int row) const;
    void copySelection() const;

    QPointer<HistoryModel> m_history;
    QPointer<QWidget> m_header;
    bool m_held = false;
    QList<FileDiff> m_files;
    std::vector<std::pair<int, int>> m_counts; // added and removed, per file
    bool m_withFileList = false;
    QMap<int, QString> m_titles;
    Status m_status = Status::none;
    QString m_message;
    QString m_diffQuery;
    std::vector<Row> m_rows;
    qreal m_headerHeight = 0;
    qreal m_textWidth = 0;
    std::optional<TextPoint> m_anchor;
    std::optional<TextPoint> m_cursor;
    bool m_selecting = false;
    mutable QHash<quint64, std::shared_ptr<CommitHunkView>> m_hunkViews;
    QPropertyAnimation* m_animation = nullptr;
    QTimer m_spinner;
    int m_spinnerPhase = 0;
};

} // namespace corvask
