/*
 * Connects the diff area to its file headers and image widgets. Headers keep no object of their
 * own: a FileHeader is made from the model and the file's change whenever one has to be
 * hit-tested, measured, explained or painted, and two small functions translate between its
 * controls and the area's hit targets. Image widgets are kept by path in m_imageDiffs;
 * placeImageDiffs creates them as their rows come into view, syncImageDiffs matches them to the
 * current files, and imageLoaded corrects the row height once the picture is there.
 */
#include "app/model/changes_state.h"
#include "app/views/review/diff_area.h"
#include "app/views/review/file_header.h"
#include "app/views/review/image_diff.h"

#include <QEasingCurve>
#include <QPainter>
#include <QScrollBar>

namespace corvask {

namespace {

// The translation below is plain arithmetic, so the header targets must follow one another from
// headerFold on, in the same order as the controls of FileHeader.
constexpr int firstHeaderTarget = int(DiffArea::Target::headerFold);

// The target two places after headerFold has index 2 and becomes control 3, since the controls are
// counted from 1. Targets before headerFold or beyond the one for viewed give none.
FileHeader::Control controlOf(DiffArea::Target target) {
    const int index = int(target) - firstHeaderTarget;
    if (index < 0 || index > int(FileHeader::Control::viewed) - 1) return FileHeader::Control::none;
    return FileHeader::Control(index + 1);
}

// The inverse of controlOf: control 1 is headerFold itself. None is handled first, as the
// arithmetic has no place for it.
DiffArea::Target targetOf(FileHeader::Control control) {
    if (control == FileHeader::Control::none) return DiffArea::Target::none;
    return DiffArea::Target(firstHeaderTarget + int(control) - 1);
}

} // namespace

// The header of the file under the top edge, pushed up by the next file's header as it arrives.
QRect DiffArea::pinnedHeaderRect(int file) const {
    // Zero while the next header is at least one header height below the top, and for the last
    // file. With headers 40 high and the next one at 30, the pinned header moves to -10.
    int y = 0;
    if (size_t(file + 1) < m_built.headerRows().size())
        y = std::min(0, int(offsetOf(m_built.headerRow(file + 1)) - verticalScrollBar()->value()) -
                            fileHeaderHeight);
    return QRect(0, y, viewport()->width(), fileHeaderHeight);
}

// The pinned header is tried first because it lies over the rows that have scrolled beneath it.
// The returned rectangle is where the header is really drawn, so controls can be tested against
// it.
std::optional<std::pair<int, QRect>> DiffArea::headerUnder(const QPoint& point) const {
    if (const int pinned = pinnedFile(); pinned >= 0 && pinnedHeaderRect(pinned).contains(point))
        return std::pair(pinned, pinnedHeaderRect(pinned));
    const int row = nearestRowAt(verticalScrollBar()->value() + point.y());
    if (row < 0 || m_built.row(row).kind != RowKind::fileHeader) return std::nullopt;
    return std::pair(m_built.row(row).file, QRect(0, int(offsetOf(row) - verticalScrollBar()->value()),
                                                  viewport()->width(), rowHeightOf(row)));
}

// No value means the point is not on a header; a hit without a target means it is on one but on
// none of its controls. A hit on the pinned copy names the file's own header row, so hover and
// actions treat both alike.
std::optional<DiffArea::Hit> DiffArea::headerHit(const QPoint& point) const {
    const std::optional<std::pair<int, QRect>> under = headerUnder(point);
    if (!under) return std::nullopt;
    const auto [file, rect] = *under;
    const FileHeader header(*m_model, ChangesState::of(*m_model).changes()[file]);
    return Hit{targetOf(header.controlAt(rect, point)), m_built.headerRow(file), false};
}

// A point anywhere but on a path leaves the path empty and so clears the earlier selection. The
// result tells whether a path was hit, not whether the selection changed.
bool DiffArea::selectHeaderPath(const QPoint& point) {
    const std::optional<std::pair<int, QRect>> under = headerUnder(point);
    QString path;
    if (under) {
        const FileChanges& file = ChangesState::of(*m_model).changes()[under->first];
        if (FileHeader(*m_model, file).pathRect(under->second).contains(point)) path = file.path();
    }
    if (path != m_selectedPath) {
        m_selectedPath = path;
        viewport()->update();
    }
    return !path.isEmpty();
}

// Empty unless the keyboard focus is on a file header row.
QString DiffArea::focusedHeaderPath() const {
    const int row = painted().focusRow();
    if (row < 0 || size_t(row) >= m_built.size() || m_built.row(row).kind != RowKind::fileHeader) return {};
    return ChangesState::of(*m_model).changes()[m_built.row(row).file].path();
}

// Measures the header at its own row, not the pinned copy, so the rectangle can lie outside the
// viewport.
QRect DiffArea::headerTargetRect(int row, Target target) const {
    const Row& shape = m_built.row(row);
    if (shape.kind != RowKind::fileHeader) return {};
    const QRect rect(0, int(offsetOf(row) - verticalScrollBar()->value()), viewport()->width(),
                     rowHeightOf(row));
    return FileHeader(*m_model, ChangesState::of(*m_model).changes()[shape.file])
        .controlRect(rect, controlOf(target))
        .toRect();
}

QString DiffArea::headerHelp(const Hit& hit) const {
    const FileHeader::Control control = controlOf(hit.target);
    if (control == FileHeader::Control::none || hit.row < 0) return {};
    return FileHeader(*m_model, ChangesState::of(*m_model).changes()[m_built.row(hit.row).file])
        .helpText(control);
}

void DiffArea::actOnHeader(const Hit& hit) {
    // A copy: folding or staging changes the model's list under it.
    const FileChanges file = ChangesState::of(*m_model).changes()[m_built.row(hit.row).file];
    FileHeader::act(m_model, file, controlOf(hit.target));
}

void DiffArea::paintFileHeader(QPainter& painter, int file, const QRect& rect) {
    const int row = m_built.headerRow(file);
    qreal opacity = 0;
    // The stored value is linear progress, eased only here: halfway, at 0.5, the opacity is
    // already 0.875. A header without an entry gets 0.
    if (m_headerOpacity.contains(row))
        opacity = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(m_headerOpacity.value(row));
    const FileHeader::Control hot =
        m_hovered.row == row ? controlOf(m_hovered.target) : FileHeader::Control::none;
    const FileChanges& change = ChangesState::of(*m_model).changes()[file];
    FileHeader(*m_model, change)
        .paint(&painter, rect, this, opacity, hot,
               !m_selectedPath.isEmpty() && m_selectedPath == change.path());
}

// --- image diffs: a widget over each image row near the viewport ---

void DiffArea::syncImageDiffs() {
    if (m_imageDiffs.isEmpty()) return;
    // Widgets are matched by path because a file's index can change when the list does.
    QHash<QString, int> images;
    for (int file = 0; file < int(m_built.files().size()); ++file)
        if (m_built.entry(file).body.kind == DiffBody::Kind::image)
            images.insert(ChangesState::of(*m_model).changes()[int(file)].path(), int(file));
    for (auto it = m_imageDiffs.begin(); it != m_imageDiffs.end();) {
        const auto found = images.constFind(it.key());
        // The widget may already have been destroyed, which leaves a null pointer here; deleting
        // null does nothing. erase returns the next entry, so this branch must not advance the
        // iterator again.
        if (!it.value() || found == images.cend()) {
            delete it.value();
            it = m_imageDiffs.erase(it);
            continue;
        }
        it.value()->setFile(ChangesState::of(*m_model).changes()[*found]);
        ++it;
    }
}

// Until a widget exists the row has the placeholder's height. Looking it up with value adds no
// empty entry to the hash.
int DiffArea::imageRowHeight(int file) const {
    const ImageDiff* shown = m_imageDiffs.value(ChangesState::of(*m_model).changes()[file].path());
    return shown ? shown->heightForWidth(viewport()->width()) : ImageDiff::placeholderHeight();
}

// Widgets are created only for rows in view. Those that scroll out are hidden rather than deleted,
// so coming back to them needs no new widget.
void DiffArea::placeImageDiffs() {
    QSet<QString> visible;
    if (!m_built.empty() && m_model) {
        const int pinned = pinnedFile();
        // QRect::bottom is the last row of pixels inside, hence the 1. If the header covers 40
        // pixels and an image row starts at -50, its mask begins 90 pixels down in the widget.
        const int covered = pinned >= 0 ? pinnedHeaderRect(pinned).bottom() + 1 : 0;
        const int top = verticalScrollBar()->value();
        const int bottom = top + viewport()->height();
        for (int row = nearestRowAt(top); row < laidOutRows() && offsetOf(row) < bottom; ++row) {
            if (m_built.row(row).kind != RowKind::imageDiff) continue;
            const FileChanges& change = ChangesState::of(*m_model).changes()[m_built.row(row).file];
            // A reference into the hash: a missing path gets an empty entry here, and the
            // assignment below fills it.
            QPointer<ImageDiff>& shown = m_imageDiffs[change.path()];
            if (!shown) {
                shown = new ImageDiff(m_model, change, viewport());
                const QString path = change.path();
                connect(shown, &ImageDiff::loaded, this, [this, path] { imageLoaded(path); });
            }
            const QRect rect(0, int(offsetOf(row) - top), viewport()->width(), rowHeightOf(row));
            if (shown->geometry() != rect) shown->setGeometry(rect);
            // A widget draws over its parent, so the part under the pinned header is cut away.
            if (rect.top() < covered)
                shown->setMask(QRegion(0, covered - rect.top(), rect.width(), rect.height()));
            else if (!shown->mask().isEmpty())
                shown->clearMask();
            shown->show();
            visible.insert(change.path());
        }
    }
    for (auto it = m_imageDiffs.cbegin(); it != m_imageDiffs.cend(); ++it)
        if (it.value() && !visible.contains(it.key())) it.value()->hide();
}

// Swaps the height the row was laid out with for the one the widget now asks for. It stops at the
// first image row of the path and does nothing if the widget is gone or the height already fits.
void DiffArea::imageLoaded(const QString& path) {
    ensureRows();
    const ImageDiff* shown = m_imageDiffs.value(path);
    if (!shown) return;
    for (size_t row = 0; row < m_built.size(); ++row) {
        if (m_built.row(int(row)).kind != RowKind::imageDiff ||
            ChangesState::of(*m_model).changes()[m_built.row(int(row)).file].path() != path)
            continue;
        const int height = shown->heightForWidth(viewport()->width());
        const int delta = height - rowHeightOf(int(row));
        if (delta == 0) return;
        // A row above the top edge that grows must not push what is shown down.
        const int value = verticalScrollBar()->value();
        // A row partly above the top edge counts as above. If such a row grows from 100 to 340
        // with the bar at 500, the bar moves to 740 and the rows after it stay where they were.
        const bool above = offsetOf(int(row)) < value;
        setRowHeight(int(row), height);
        // Changing the range can move the value by itself, so the bar stays silent until the final
        // value is set, and the repaint is asked for directly.
        const QSignalBlocker block(verticalScrollBar());
        updateScrollBars();
        verticalScrollBar()->setValue(above ? value + delta : value);
        viewport()->update();
        return;
    }
}

} // namespace corvask
