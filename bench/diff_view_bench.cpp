/*
 * Measures how fast a DiffArea draws diffs beside a read-only QPlainTextEdit holding the same
 * lines. Synthetic changes feed both sides: Views writes them into a model's ChangesState for the
 * DiffArea to show, and plainText flattens them into one string for the text widget. The
 * benchmarks cover a first paint of one long file, a first paint of many small files, paging, and
 * a jump to the last file. Frames are forced with grab(), so painting happens inside the timed
 * code and does not wait for the event loop. Medians of both sides go to report.
 */
#ifdef CORVASK_BENCH_WIDGETS

#include "app/model/changes_state.h"
#include "app/model/window_presentation.h"
#include "bench/bench.h"
#include "bench/heartbeat.h"
#include "support/changes_state_writer.h"
#include "tests/support/worktree_state_writer.h"

#include "app/sessions/store_session_access.h"
#include "app/views/review/diff_area.h"
#include "kit/git/file_changes.h"
#include "support/view_model.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTextBlock>

#include <algorithm>

namespace corvask::bench {
namespace {

const QSize viewport(1200, 800);

// Go-like lines, so the keyword scanner has words to colour and changed lines have words to compare.
QString codeLine(int i) {
    switch (i % 6) {
    case 0:
        return QStringLiteral("func handler%1(w http.ResponseWriter, r *http.Request) error {").arg(i);
    case 1:
        return QStringLiteral("\tcount := len(r.Header) + %1 // request %1").arg(i);
    case 2:
        return QStringLiteral("\tif err := validate(r, \"field-%1\"); err != nil {").arg(i);
    case 3:
        return QStringLiteral("\t\treturn fmt.Errorf(\"handler %1: %w\", err)").arg(i);
    case 4:
        return QStringLiteral("\t}");
    default:
        return QStringLiteral("\treturn writeJSON(w, map[string]int{\"count\": count})");
    }
}

// A hunk of ten lines: three context, two removed, two added that pair with them, three context.
DiffHunk hunkAt(int first, int salt) {
    DiffHunk hunk;
    // Both sides can share one start because a hunk removes as many lines as it adds, so the
    // numbering never drifts. Each side counts 8 lines (3 + 2 + 3) although the hunk lists ten.
    hunk.oldStart = hunk.newStart = first;
    hunk.oldCount = hunk.newCount = 8;
    auto add = [&](DiffLine::Kind kind, const QString& text, int offset) {
        DiffLine line;
        line.kind = kind;
        line.text = text;
        // An added line has no old number and a removed line no new one; context gets both. With
        // first = 21 and offset 3, the removed line is old 24 and its added partner is new 24.
        if (kind != DiffLine::Kind::added) line.oldNumber = first + offset;
        if (kind != DiffLine::Kind::removed) line.newNumber = first + offset;
        hunk.lines.append(line);
    };
    for (int i = 0; i < 3; ++i)
        add(DiffLine::Kind::context, codeLine(first + i), i);
    add(DiffLine::Kind::removed, codeLine(first + 3), 3);
    add(DiffLine::Kind::removed, codeLine(first + 4), 4);
    add(DiffLine::Kind::added, codeLine(first + 3).replace(QStringLiteral("count"), QStringLiteral("total")),
        3);
    // The salt, which fileOf sets to the hunk's index, goes on the end, so this pair shares its
    // whole start and differs only in its tail.
    add(DiffLine::Kind::added, codeLine(first + 4) + QStringLiteral(" // %1").arg(salt), 4);
    for (int i = 5; i < 8; ++i)
        add(DiffLine::Kind::context, codeLine(first + i), i);
    return hunk;
}

FileChanges fileOf(const QString& path, int hunks) {
    FileDiff diff;
    diff.oldPath = diff.newPath = path;
    for (int h = 0; h < hunks; ++h)
        diff.hunks.append(hunkAt(1 + h * 20, h));
    return FileChanges(path, std::nullopt, diff);
}

// The same lines as the plain text widget shows them: a path line per file, the hunk headers, and
// each line with its marker.
QString plainText(const QList<FileChanges>& changes) {
    QStringList lines;
    for (const FileChanges& file : changes) {
        lines.append(file.path());
        // Needs a file that carries an unstaged diff, as those from fileOf do; the value is
        // dereferenced without a test.
        for (const DiffHunk& hunk : file.unstaged->hunks) {
            lines.append(hunk.header());
            for (const DiffLine& line : hunk.lines)
                lines.append(DiffLine::marker(line.kind) + line.text);
        }
    }
    return lines.join(QLatin1Char('\n'));
}

// Holds one model that successive areas are built on. The order of the members matters: owner
// takes the folder's path and model refers into owner, so they are made in this order and the
// folder is removed last.
struct Views {
    QTemporaryDir folder;
    testing::ViewModel owner{folder.path(), {}, StoreSessionAccess::factory()};
    RepositoryState& model = *owner;

    std::unique_ptr<DiffArea> area(const QList<FileChanges>& changes) {
        // Emptying the list first lets one model serve many runs: without it, a later area would
        // be constructed on the changes the run before left behind. The new area gets its
        // settings, expanded paths and size while the list is empty, and the changes arrive last.
        ChangesStateWriter::setChanges(ChangesState::of(model), {});
        auto area = std::make_unique<DiffArea>(&model);
        area->setCollapseLines(1500);
        area->setWrapLines(true);
        for (const FileChanges& file : changes)
            area->expand(file.path());
        area->resize(viewport);
        ChangesStateWriter::setChanges(ChangesState::of(model), changes);
        return area;
    }
};

std::unique_ptr<QPlainTextEdit> plainEdit(const QString& text) {
    auto edit = std::make_unique<QPlainTextEdit>();
    edit->setReadOnly(true);
    edit->resize(viewport);
    edit->setPlainText(text);
    return edit;
}

// Stops the run when a view drew next to nothing, which would make its time meaningless.
void checkDrawn(QWidget& view) {
    // Samples every third pixel in both directions, about 400 by 267 points for a 1200 by 800
    // image. An empty or plain background yields very few distinct colours, while drawn text
    // brings many shades.
    const QImage image = view.grab().toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    if (colours.size() < 8)
        qFatal("%s drew %lld colours", view.metaObject()->className(), qsizetype(colours.size()));
}

// Draws each side once before timing, which proves that both show something and keeps first-use
// costs out of the medians. The text is also flattened beforehand. Each timed run builds a widget,
// fills it, paints it and destroys it, since the temporary pointer dies inside the lambda.
void firstPaint(const QString& name, const QList<FileChanges>& changes, int runs) {
    Views views;
    const QString text = plainText(changes);
    checkDrawn(*views.area(changes));
    checkDrawn(*plainEdit(text));
    const auto [ours, peer] = medianPairMs(
        runs, [&] { views.area(changes)->grab(); }, [&] { plainEdit(text)->grab(); });
    report(name, ours, peer, 1.5, QStringLiteral("QPlainTextEdit"));
}

void diffPaint(const Context& context) {
    const int lines = context.size(50'000, 500);
    // hunkAt makes ten lines, so 50,000 lines become 5,000 hunks in a single file.
    firstPaint(QStringLiteral("diff-view-paint"), {fileOf(QStringLiteral("server/handlers.go"), lines / 10)},
               context.quick ? 1 : 7);
}

void diffFiles(const Context& context) {
    QList<FileChanges> changes;
    // One ten-line hunk per file: 5,000 files hold as many diff lines as the 50,000-line single
    // file of diffPaint, so the two differ in how the lines are spread. Folders take a hundred
    // files each, so file 250 lands in pkg/module2.
    const int count = context.size(5'000, 50);
    for (int i = 0; i < count; ++i)
        changes.append(fileOf(QStringLiteral("pkg/module%1/file%2.go").arg(i / 100).arg(i), 1));
    firstPaint(QStringLiteral("diff-view-files"), changes, context.quick ? 1 : 7);
}

// Median time of one frame while paging down through the widget, from its top.
double pagingFrameMs(QAbstractScrollArea& view, int pages) {
    QScrollBar* bar = view.verticalScrollBar();
    bar->setValue(0);
    // This untimed frame at the top keeps the initial layout and paint out of the first
    // measurement.
    view.grab();
    std::vector<double> frames;
    // Stops at the bottom even if pages remain, since further steps would move nothing and add
    // cheap frames that pull the median down.
    for (int page = 0; page < pages && bar->value() < bar->maximum(); ++page) {
        QElapsedTimer timer;
        timer.start();
        bar->setValue(bar->value() + bar->pageStep());
        view.viewport()->grab();
        frames.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(frames.begin(), frames.end());
    // With an even count this takes the upper of the two middle frames, index 150 of 300. A view
    // with nothing to scroll gives 0.
    return frames.empty() ? 0 : frames[frames.size() / 2];
}

void diffScroll(const Context& context) {
    const int lines = context.size(50'000, 500);
    const QList<FileChanges> changes{fileOf(QStringLiteral("server/handlers.go"), lines / 10)};
    Views views;
    auto area = views.area(changes);
    auto edit = plainEdit(plainText(changes));
    const int pages = context.size(300, 10);
    std::vector<double> ours, peer;
    // Both widgets are kept across runs and take turns, so a change in the machine's load tends to
    // touch both. What is reported is the median of the per-run medians.
    for (int run = 0; run < (context.quick ? 1 : 3); ++run) {
        ours.push_back(pagingFrameMs(*area, pages));
        peer.push_back(pagingFrameMs(*edit, pages));
    }
    std::sort(ours.begin(), ours.end());
    std::sort(peer.begin(), peer.end());
    report(QStringLiteral("diff-view-scroll"), ours[ours.size() / 2], peer[peer.size() / 2], 1.5,
           QStringLiteral("QPlainTextEdit"));
}

// Time to the first frame showing the last of many files at the top, from the top of the list.
void diffJump(const Context& context) {
    QList<FileChanges> changes;
    const int count = context.size(5'000, 50);
    for (int i = 0; i < count; ++i)
        changes.append(fileOf(QStringLiteral("pkg/module%1/file%2.go").arg(i / 100).arg(i), 1));
    Views views;
    auto area = views.area(changes);
    auto edit = plainEdit(plainText(changes));
    const QString last = changes.last().path();
    const int lastBlock = edit->document()->blockCount() - 1;
    std::vector<double> ours, peer;
    for (int run = 0; run < (context.quick ? 1 : 15); ++run) {
        // Each run goes back to the top, so the jump always crosses the whole list.
        area->verticalScrollBar()->setValue(0);
        area->grab();
        // A diff this long is built in steps between events; the jump timed is through a whole one.
        runUntil([&] { return !area->isBuilding(); }, 0, "building the diff");
        QElapsedTimer timer;
        timer.start();
        // The jump is asked for through the model, and the grab follows with no event processing
        // between them, so the time covers the area's reaction to the target as well as the paint.
        WindowPresentation::of(views.model)->setScrollTarget(last);
        area->viewport()->grab();
        ours.push_back(double(timer.nsecsElapsed()) / 1e6);
        // The last file is a single ten-line hunk, so reaching it is taken to mean that the bar
        // stands at its maximum. Anything else stops the run instead of timing a jump that fell
        // short.
        if (area->verticalScrollBar()->value() != area->verticalScrollBar()->maximum())
            qFatal("the last file did not come into view: %d of %d, building %d",
                   area->verticalScrollBar()->value(), area->verticalScrollBar()->maximum(),
                   int(area->isBuilding()));

        // The peer also starts from a painted top, outside its timing.
        edit->moveCursor(QTextCursor::Start);
        edit->grab();
        timer.restart();
        edit->setTextCursor(QTextCursor(edit->document()->findBlockByNumber(lastBlock)));
        edit->ensureCursorVisible();
        edit->viewport()->grab();
        peer.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ours.begin(), ours.end());
    std::sort(peer.begin(), peer.end());
    report(QStringLiteral("diff-view-jump"), ours[ours.size() / 2], peer[peer.size() / 2], 1.5,
           QStringLiteral("QPlainTextEdit"));
}

} // namespace

CORVASK_BENCHMARK("diff-view-jump", diffJump);
CORVASK_BENCHMARK("diff-view-paint", diffPaint);
CORVASK_BENCHMARK("diff-view-scroll", diffScroll);
CORVASK_BENCHMARK("diff-view-files", diffFiles);

} // namespace corvask::bench

#endif
