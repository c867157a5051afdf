#pragma once

#include "kit/git/file_changes.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QUrl>
#include <optional>

class QFont;
class QPainter;
class QWidget;

namespace corvask {

class RepositoryState;

// The header row of a changed file in the review diff: fold chevron, status badge, the old path of
// a rename, the path, the line counts, the changed-since-viewed badge, the actions shown while the
// pointer is over the row, and the "Viewed" check box. Painted by the diff area into the rectangle
// of the row; it keeps nothing between paints.
class FileHeader {
  public:
    enum class Control : quint8 { none, fold, stage, unstage, blame, history, editor, viewed };

    // Added and removed line counts.
    using Counts = std::pair<int, int>;

    // The counts are the model's, worked out beside its load, so a paint never walks a large diff.
    FileHeader(const RepositoryState& model, const FileChanges& file);

    bool folded() const;
    bool viewed() const;
    // The counts go for a conflicted file, whose diff is not a diff of lines, and until the lines are read.
    bool showsCounts() const;
    // Whole-file staging only where the file's own staged and unstaged parts are shown.
    bool showsStage() const;
    bool showsUnstage() const;
    // Blame and history need a file git has recorded.
    bool showsFileHistory() const;
    // The old path when the first part (staged, else unstaged) is a rename.
    std::optional<QString> renamedFrom() const;

    // The controls the row shows, in order from left to right.
    QList<Control> controls() const;
    // Where a control is in the row, or an empty rectangle when it is not shown.
    QRectF controlRect(const QRectF& row, Control control) const;
    Control controlAt(const QRectF& row, const QPointF& point) const;
    // Where the path is drawn, which a press selects for copying: beside the actions while they show
    // (the pointer is over the row), up to the check box while they do not.
    QRectF pathRect(const QRectF& row, bool actionsShown = true) const;
    // A path as drawn in `width`: whole when it fits, else shortened in its middle, so its start and its
    // end both stay. Measured as `painter` draws, which may differ from the screen.
    static QString fittedPath(const QString& path, const QFont& font, qreal width,
                              const QPainter* painter = nullptr);
    // The chevron and the action group but the check box only work while they can be seen.
    static bool fadesWithHover(Control control);

    QString helpText(Control control) const;
    QString accessibleName(Control control) const;

    // The first new-side line of the first hunk of the unstaged part (else the staged part).
    static std::optional<int> editorLine(const FileChanges& file);
    // The file in the selected worktree.
    static QUrl fileUrl(const RepositoryState& model, const QString& path);

    // Does what the control does to the file.
    static void act(RepositoryState* model, const FileChanges& file, Control control);

    // `actions` is the action group's opacity; `hot` the control under the pointer; `pathSelected`
    // marks the path as selected text.
    void paint(QPainter* painter, const QRectF& rect, const QWidget* widget, qreal actions, Control hot,
               bool pathSelected = false) const;

  private:
    struct Layout {
        QRectF fold, badge, oldPath, arrow, path, added, removed, changed;
        QRectF stage, unstage, blame, history, editor, viewed;
    };
    Layout layout(const QRectF& rect, bool actionsShown = true) const;

    const RepositoryState& model;
    FileChanges file; // a copy: headers are made from records that may be temporaries
    Counts counts;
};

} // namespace corvask
