#pragma once

#include "app/ui/tokens.h"
#include "kit/git/file_changes.h"

#include <QRectF>
#include <QString>
#include <optional>

class QPainter;
class QWidget;

namespace corvask {

class RepositoryState;

// One changed file in the sidebar: stage toggle, status badge, name over its folder, the
// changed-since-viewed mark, the open-notes pill and the line counts (or "conflict"). Painted by the
// list, which gives it the rectangle inside the row's padding; it keeps nothing between paints.
class FileRow {
  public:
    FileRow(const RepositoryState& model, const FileChanges& file);
    // With the file's open notes counted already, as a list of many files counts them at once.
    FileRow(const RepositoryState& model, const FileChanges& file, qsizetype notes)
        : model(model), file(file), notes(notes) {}

    // Height of the row's content, its own 2 pt above and below included.
    static qreal height(const FileChanges& file);
    static qreal height(bool hasFolder);
    // The path without its last component; empty for a file at the top.
    static QString folder(const QString& path);
    static QString name(const QString& path);
    // The file name as the row draws it in `rect`, and a name as it fits a width in the row's font:
    // cut in the middle where it does not fit.
    QString shownName(const QRectF& rect) const;
    static QString shownName(const QString& name, qreal width);

    // Only where staged and unstaged parts are shown and whitespace is not ignored.
    bool showsToggle() const;
    QRectF toggleRect(const QRectF& rect) const;
    // "conflict", or "+a −r" over both parts; empty until the lines are read.
    QString summary() const;
    Color summaryColor() const;
    // The help text of the toggle, the changed-since-viewed mark or the pill under the point.
    std::optional<QString> help(const QRectF& rect, const QPointF& point) const;

    void paint(QPainter* painter, const QRectF& rect, const QWidget* widget) const;

  private:
    struct Layout {
        QRectF toggle, badge, name, folder, mark, pill, summary;
    };
    Layout layout(const QRectF& rect) const;

    const RepositoryState& model;
    FileChanges file; // a copy: rows are made from records that may be temporaries
    qsizetype notes;  // open ones
};

} // namespace corvask
