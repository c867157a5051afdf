/*
 * Measures a DiffArea that shows review notes as cards among its lines, beside a QPlainTextEdit
 * with the notes written into its text. The notes go into the model's ReviewState once, before any
 * area exists. Each timed run then empties the changes, builds a new area, hands it the changes
 * and paints it, while the peer builds, fills and paints a text widget.
 */
#ifdef CORVASK_BENCH_WIDGETS

#include "app/model/changes_state.h"
#include "app/model/review_state.h"
#include "app/model/worktree_state.h"
#include "bench/bench.h"
#include "support/changes_state_writer.h"
#include "tests/support/worktree_state_writer.h"

#include "app/sessions/store_session_access.h"
#include "app/views/review/diff_area.h"
#include "app/views/review/note_card.h"
#include "kit/git/file_changes.h"
#include "kit/review/review_record.h"
#include "support/view_model.h"
#include "tests/support/review_state_writer.h"

#include <QPlainTextEdit>
#include <QTemporaryDir>

namespace corvask::bench {
namespace {

const QSize viewport(1200, 800);

// The one argument fills all three places. The notes are made with the same function, so the
// source text a note carries matches the line it is attached to.
QString sourceLine(int number) {
    return QStringLiteral("    total += weigh(items[%1], \"label-%1\"); // step %1").arg(number);
}

// One file of `lines` lines in hunks of 50: added lines at every fifth line, the rest context.
FileChanges longFile(const QString& path, int lines) {
    FileDiff diff;
    diff.oldPath = diff.newPath = path;
    // Hunks follow each other without a gap, and the second test of the inner loop cuts the last
    // one short: 120 lines give hunks of 50, 50 and 20.
    for (int first = 1; first <= lines; first += 50) {
        DiffHunk hunk;
        hunk.oldStart = hunk.newStart = first;
        for (int number = first; number < first + 50 && number <= lines; ++number) {
            DiffLine line;
            line.text = sourceLine(number);
            // Set on every line, whatever its kind, because diffViewNotes dereferences it for each
            // line when it builds the peer's text.
            line.newNumber = number;
            if (number % 5 == 0) {
                line.kind = DiffLine::Kind::added;
            } else {
                line.kind = DiffLine::Kind::context;
                line.oldNumber = number;
            }
            hunk.lines.append(line);
        }
        hunk.oldCount = hunk.newCount = int(hunk.lines.size());
        diff.hunks.append(hunk);
    }
    return FileChanges(path, std::nullopt, diff);
}

QString noteBody(int number) {
    return QStringLiteral("Is `weigh` right for item %1? It should skip *empty* labels.").arg(number);
}

void diffViewNotes(const Context& context) {
    const PrivateHome home;
    const int lines = context.size(5'000, 100);
    const int every = 10; // a note on every tenth line: 500 notes on 5,000 lines
    const QString path = QStringLiteral("src/weights.cpp");
    const QList<FileChanges> changes{longFile(path, lines)};

    QTemporaryDir folder;
    testing::ViewModel owner{folder.path(), {}, StoreSessionAccess::factory()};
    RepositoryState& model = *owner;
    ReviewRecord record;
    for (int number = every; number <= lines; number += every)
        record.notes.append(ReviewNote::make(WorktreeState::of(model).selectedPath(), path,
                                             ReviewNote::Side::new_, number, sourceLine(number), QString(),
                                             noteBody(number)));
    ReviewStateWriter::setRecord(ReviewState::of(model), record);

    // The peer shows the same lines with each note's text under its line.
    QStringList shown{path};
    for (const DiffHunk& hunk : changes[0].unstaged->hunks) {
        shown.append(hunk.header());
        for (const DiffLine& line : hunk.lines) {
            shown.append(DiffLine::marker(line.kind) + line.text);
            // The entry holds a line break, so a note adds two lines to the peer: 500 notes add
            // 1,000.
            if (*line.newNumber % every == 0)
                shown.append(QStringLiteral("Open  just now  Send note to agent\n") +
                             noteBody(*line.newNumber));
        }
    }
    const QString text = shown.join(QLatin1Char('\n'));

    auto area = [&] {
        // Clears what the previous run left, so that the new area is set up on an empty list and
        // meets the changes as new ones.
        ChangesStateWriter::setChanges(ChangesState::of(model), {});
        auto view = std::make_unique<DiffArea>(&model);
        view->setWrapLines(true);
        view->expand(path);
        view->resize(viewport);
        ChangesStateWriter::setChanges(ChangesState::of(model), changes);
        view->grab();
        // A run that placed no cards would time the diff alone.
        if (view->viewport()->findChildren<NoteCard*>().isEmpty()) qFatal("no note cards were placed");
    };
    // The widget lives on the stack, so its destruction is timed, as the area's is.
    auto plain = [&] {
        QPlainTextEdit edit;
        edit.setReadOnly(true);
        edit.resize(viewport);
        edit.setPlainText(text);
        edit.grab();
    };
    const auto [ours, peer] = medianPairMs(context.quick ? 1 : 7, area, plain);
    report(QStringLiteral("diff-view-notes"), ours, peer, 1.5, QStringLiteral("QPlainTextEdit"));
}

} // namespace

CORVASK_BENCHMARK("diff-view-notes", diffViewNotes);

} // namespace corvask::bench

#endif
