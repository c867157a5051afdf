#include "app/views/review/diff_scroller.h"

#include "app/model/changes_state.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "app/views/review/diff_area.h"

#include <QEvent>
#include <QScrollBar>

namespace corvask {

DiffScroller::DiffScroller(DiffArea* area) : QObject(area), m_area(area) {
    setObjectName(QStringLiteral("DiffScroller"));
    m_timer.setInterval(passMs);
    connect(&m_timer, &QTimer::timeout, this, &DiffScroller::pass);
    m_animation.setTargetObject(area->verticalScrollBar());
    m_animation.setPropertyName("value");
    m_animation.setDuration(animationMs);
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_animation, &QPropertyAnimation::finished, this, [this] {
        if (!m_task) return;
        if (land())
            finish();
        else
            m_timer.start();
    });

    // Whatever the user does to the scroll bar or the wheel takes over from a running task.
    QScrollBar* bar = area->verticalScrollBar();
    connect(bar, &QAbstractSlider::actionTriggered, this, &DiffScroller::cancel);
    connect(bar, &QAbstractSlider::sliderPressed, this, &DiffScroller::cancel);
    area->viewport()->installEventFilter(this);

    if (RepositoryState* model = area->model()) {
        connect(WindowPresentation::of(*model), &WindowPresentation::scrollTargetChanged, this,
                &DiffScroller::takeScrollTarget);
        connect(&ReviewState::of(*model), &ReviewState::hunkTargetChanged, this,
                &DiffScroller::takeHunkTarget);
    }
}

bool DiffScroller::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel) cancel();
    return QObject::eventFilter(watched, event);
}

bool DiffScroller::isRunning() const {
    return m_task.has_value();
}

void DiffScroller::cancel() {
    m_animation.stop();
    m_timer.stop();
    m_task.reset();
}

void DiffScroller::finish() {
    m_timer.stop();
    m_task.reset();
}

void DiffScroller::takeScrollTarget() {
    RepositoryState* model = m_area->model();
    const std::optional<QString> target =
        model ? WindowPresentation::of(*model)->scrollTarget() : std::nullopt;
    if (!target) return;
    // Cleared at once, so the same file asked for again is a change again.
    WindowPresentation::of(*model)->setScrollTarget(std::nullopt);
    cancel();
    if (!fileTop(*target) && !m_area->isBuilding()) return;
    start(Task{*target, std::nullopt}, false);
}

void DiffScroller::takeHunkTarget() {
    RepositoryState* model = m_area->model();
    const std::optional<HunkStop> target = model ? ReviewState::of(*model).hunkTarget() : std::nullopt;
    if (!target) return;
    ReviewState::of(*model).setHunkTarget(std::nullopt);
    cancel();
    if (!fileTop(target->path) && !m_area->isBuilding()) return;
    // The arrows go on from the hunk moved to; the scroll is the animation's, not the keyboard's.
    if (const std::optional<int> row = hunkRow(*target)) m_area->painted().markFocusRow(*row);
    start(Task{target->path, *target}, true);
}

std::optional<int> DiffScroller::fileTop(const QString& path) const {
    m_area->ensureRows();
    const QList<FileChanges>& changes = ChangesState::of(*m_area->m_model).changes();
    for (int file = 0; file < changes.size() && size_t(file) < m_area->m_built.headerRows().size(); ++file)
        if (changes[file].path() == path) return int(m_area->offsetOf(m_area->m_built.headerRow(file)));
    return std::nullopt;
}

std::optional<int> DiffScroller::hunkRow(const HunkStop& stop) const {
    m_area->ensureRows();
    const QList<FileChanges>& changes = ChangesState::of(*m_area->m_model).changes();
    int file = 0;
    while (file < changes.size() && changes[file].path() != stop.path)
        ++file;
    if (file >= changes.size() || size_t(file) >= m_area->m_built.headerRows().size()) return std::nullopt;
    const QList<DiffSection>& sections = m_area->m_built.entry(file).sections;
    int section = 0;
    while (section < sections.size() && sections[section].part != stop.part)
        ++section;
    if (section >= sections.size()) return std::nullopt;
    const int end = size_t(file + 1) < m_area->m_built.headerRows().size()
                        ? m_area->m_built.headerRow(file + 1)
                        : int(m_area->m_built.size());
    for (int row = m_area->m_built.headerRow(file) + 1; row < end; ++row) {
        const DiffArea::Row& shape = m_area->m_built.row(row);
        if (shape.kind == DiffArea::RowKind::hunkHeader && shape.section == section &&
            shape.hunk == stop.index)
            return row;
    }
    return std::nullopt;
}

std::optional<int> DiffScroller::hunkTop(const HunkStop& stop) const {
    const std::optional<int> row = hunkRow(stop);
    if (!row) return std::nullopt;
    return int(std::max<qint64>(0, m_area->offsetOf(*row) - DiffArea::fileHeaderHeight - hunkGap));
}

std::optional<int> DiffScroller::wanted() const {
    if (!m_task) return std::nullopt;
    if (m_task->hunk) {
        if (const std::optional<int> top = hunkTop(*m_task->hunk)) return top;
        // A hunk still to be built is waited for, not stood in for by its file.
        if (m_area->isBuilding()) return std::nullopt;
    }
    return fileTop(m_task->path);
}

void DiffScroller::start(Task next, bool animated) {
    // The jump takes over from the place a build in steps was to put back once its rows came in.
    m_area->m_anchorPath.clear();
    m_passes = 0;
    m_task = std::move(next);
    if (animated) {
        const std::optional<int> top = wanted();
        QScrollBar* bar = m_area->verticalScrollBar();
        if (top && std::min(*top, bar->maximum()) != bar->value()) {
            m_animation.setStartValue(bar->value());
            m_animation.setEndValue(std::min(*top, bar->maximum()));
            m_animation.start();
            return;
        }
    }
    if (land())
        finish();
    else
        m_timer.start();
}

bool DiffScroller::land() {
    QScrollBar* bar = m_area->verticalScrollBar();
    // Measuring the rows the jump shows keeps the first of them in place, but may move a target
    // under it or grow the list; a few jumps settle that without waiting.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const std::optional<int> top = wanted();
        if (!top) return !m_area->isBuilding();
        const int target = std::min(*top, bar->maximum());
        if (bar->value() != target) bar->setValue(target);
        m_area->measureVisibleRows();
        const std::optional<int> after = wanted();
        if (after && std::min(*after, bar->maximum()) == bar->value()) {
            m_area->viewport()->update();
            return true;
        }
    }
    return false;
}

void DiffScroller::pass() {
    if (!m_task) {
        m_timer.stop();
        return;
    }
    m_area->measureVisibleRows();
    const std::optional<int> top = wanted();
    // The rows of a huge diff are built in steps between events: the target's may be still to come.
    if (!top && m_area->isBuilding()) return;
    ++m_passes;
    if (!top) {
        finish();
        return;
    }
    QScrollBar* bar = m_area->verticalScrollBar();
    const int target = std::min(*top, bar->maximum());
    if (target != m_task->lastTop || bar->value() != target) {
        bar->setValue(target);
        m_task->lastTop = target;
        m_task->steady = 0;
    } else if (m_task->steady == steadyChecks) {
        finish();
        return;
    } else {
        ++m_task->steady;
    }
    if (m_passes >= maxPasses) finish();
}

} // namespace corvask
