/*
 * Checks the header row that a diff area draws for each changed file: its controls, its counts,
 * its path and the editor line it opens. Most tests build a temporary git repository and start a
 * model on it. Some then construct a FileHeader directly from the model and one file's changes.
 * The others show a DiffArea, find the header among its rows, click or hover it, and read the
 * effect back from the model, from git or from grabbed pixels. Each model is settled as the test's
 * last step, while its repository still exists.
 */
#include "app/model/changes_state.h"
#include "app/model/review_operations.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "app/ui/font.h"
#include "app/views/review/diff_area.h"
#include "app/views/review/file_header.h"
#include "kit/git/diff_scope.h"
#include "kit/git/git_error.h"
#include "support/artefacts.h"
#include "support/widgets_test_main.h"

#include "app/model/repository_fixture.h"
#include "fake_editor.h"

#include <QFontMetricsF>
#include <QScrollBar>

using namespace corvask;
using namespace corvask::testing;

namespace {

using Control = FileHeader::Control;
using Kind = DiffArea::RowKind;
using Target = DiffArea::Target;

// Gives the controls as one line of words in the order the header lists them, so a single
// comparison covers both presence and order. The word is picked by the enumerator's integer value,
// so the table must follow the declaration order of FileHeader::Control and grow with it.
QString names(const QList<Control>& controls) {
    static const char* const words[] = {"none",  "fold",    "stage",  "unstage",
                                        "blame", "history", "editor", "viewed"};
    QStringList out;
    for (const Control control : controls)
        out.append(QString::fromLatin1(words[int(control)]));
    return out.join(QLatin1Char(' '));
}

// Builds a file whose line n reads n, except where the hash holds another text for that line. Keys
// are line numbers counted from 1, and a key beyond the count has no effect: numbered(3, {{2,
// "two"}}) gives 1, two and 3, each ended by a newline.
QByteArray numbered(int count, const QHash<int, QByteArray>& replaced = {}) {
    QByteArray text;
    for (int i = 1; i <= count; ++i)
        text += replaced.value(i, QByteArray::number(i)) + '\n';
    return text;
}

// Whether anything but the background is drawn inside the rectangle.
bool drawsIn(const QImage& image, const QRect& rect, const QColor& background) {
    // QRect's bottom and right are the last pixels inside it, hence the inclusive bounds. The
    // rectangle indexes raw image pixels, so a widget's coordinates match only at a device pixel
    // ratio of 1. A default QRect holds no pixels and gives false, and rgb() leaves alpha out of
    // the comparison.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (image.pixelColor(x, y).rgb() != background.rgb()) return true;
    return false;
}

// Waits until two grabs a moment apart agree: a fade of the header's actions is over.
bool fadeEnds(DiffArea& area) {
    // qWait runs the event loop, which lets an animation advance between two grabs. The first pair
    // of equal images counts as the end, so the fade must already have begun when this is called
    // and must change some pixel within 20 milliseconds.
    QImage last = area.grab().toImage();
    for (int round = 0; round < 500; ++round) {
        QTest::qWait(20);
        QImage now = area.grab().toImage();
        if (now == last) return true;
        last = std::move(now);
    }
    // Reached only after 500 rounds that each saw a change, which is at least ten seconds of
    // waiting.
    return false;
}

// Finds the row that is the header of the path, or -1 if there is none. A row holds only an index
// into the model's changes, so the path is looked up there. Folding or viewing a file changes the
// rows below it, so a row number should not be kept across such a step.
int headerRow(const DiffArea& area, const QString& path) {
    const auto& rows = area.rows();
    for (int i = 0; i < int(rows.size()); ++i)
        if (rows[size_t(i)].kind == Kind::fileHeader &&
            ChangesState::of(*area.model()).changes()[rows[size_t(i)].file].path() == path)
            return i;
    return -1;
}

} // namespace

// The tests share only the watchers and the fake editor. Repository, model and area are locals
// declared in that order, so they are destroyed in reverse: the area before the model it points
// to, and the model before its repository.
class FileHeaderTest : public QObject {
    Q_OBJECT

    RecordingWatchers watchers;
    // One instance serves all tests, so a test that reads arguments() calls forget() before its
    // click and cannot pick up an earlier call.
    FakeEditor editor;

    // Every header case of one worktree: a staged rename edited again, a file with both parts, an
    // untracked file, a binary file and a file whose first hunk starts with context.
    ViewModel mixed(TempRepo& repo) {
        // All commits come before the edits, so that everything written later shows up as a change
        // against them.
        repo.commitFile(QStringLiteral("old/name.txt"), numbered(8));
        repo.commitFile(QStringLiteral("both.txt"), numbered(20));
        repo.commitFile(QStringLiteral("data.bin"), QByteArray("\0\1\2", 3));
        repo.commitFile(QStringLiteral("context.txt"), numbered(20));
        repo.git({QStringLiteral("mv"), QStringLiteral("old"), QStringLiteral("new")});
        repo.write(QStringLiteral("new/name.txt"), numbered(8, {{8, "eight"}}));
        repo.write(QStringLiteral("both.txt"), numbered(20, {{2, "two"}, {3, "three"}}));
        repo.git({QStringLiteral("add"), QStringLiteral("both.txt")});
        repo.write(QStringLiteral("both.txt"), numbered(23, {{2, "two"}, {3, "three"}, {10, "ten"}}));
        repo.write(QStringLiteral("fresh.txt"), "new\n");
        repo.write(QStringLiteral("data.bin"), QByteArray("\0\1\3", 3));
        repo.write(QStringLiteral("context.txt"), numbered(20, {{12, "twelve"}}));
        auto model = makeViewModel(repo.path(), watchers);
        // The model is started before it is returned, so callers can look up changed files at
        // once.
        run(model.start());
        return model;
    }

    // Clicks and grabs need a window that has been laid out, so the area is shown and given time
    // to appear. A window that is not exposed in time does not fail here; the checks of the test
    // decide. The area keeps a pointer to the model, which must outlive it.
    std::unique_ptr<DiffArea> areaOver(RepositoryState& model, QSize size = {900, 1200}) {
        auto area = std::make_unique<DiffArea>(&model);
        area->resize(size);
        area->show();
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(area.get());
        return area;
    }

    // Sends a real mouse click to the middle of a control. Before that, hitTest has to name the
    // same target at that point, which proves that the layout and the hit areas agree. A failing
    // check returns from this helper only, so the failure is recorded while the calling test goes
    // on.
    void click(DiffArea& area, int row, Target target) {
        const QRect rect = area.targetRect(row, target);
        QVERIFY2(rect.isValid(), "no such control");
        QCOMPARE(area.hitTest(rect.center()).target, target);
        QTest::mouseClick(area.viewport(), Qt::LeftButton, {}, rect.center());
    }

  private Q_SLOTS:
    // A path is cut only when it does not fit, and then in its middle: its start and its end stay.
    void pathsAreCutInTheMiddleOnlyWhenTheyDoNotFit_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qreal>("room"); // of the width the whole path takes
        QTest::addColumn<bool>("whole");
        QTest::newRow("a short name with room to spare") << "README.md" << 3.0 << true;
        QTest::newRow("a long path that just fits") << "app/model/git/repository.h" << 1.0 << true;
        QTest::newRow("a long path in too little room") << "app/model/git/repository.h" << 0.7 << false;
    }
    void pathsAreCutInTheMiddleOnlyWhenTheyDoNotFit() {
        QFETCH(QString, path);
        QFETCH(qreal, room);
        QFETCH(bool, whole);
        const QFont font = Font::code();
        const QFontMetricsF metrics(font);
        // Room is a share of the measured width and not a number of pixels, so the cases hold for
        // any code font: 0.7 leaves seven tenths of what the whole path needs, and 1.0 is the
        // exact limit at which nothing may be cut.
        const qreal width = metrics.horizontalAdvance(path) * room;
        const QString shown = FileHeader::fittedPath(path, font, width);
        if (whole) {
            QCOMPARE(shown, path);
            return;
        }
        // U+2026 is the ellipsis, a single character, so the kept end begins at cut + 1. It may be
        // neither the first nor the last character, or one end of the path would be gone.
        const qsizetype cut = shown.indexOf(QChar(0x2026));
        QVERIFY2(cut > 0 && cut < shown.size() - 1, qPrintable(shown));
        QVERIFY2(path.startsWith(shown.left(cut)) && path.endsWith(shown.mid(cut + 1)), qPrintable(shown));
        // One pixel of tolerance absorbs the rounding of fractional text widths.
        QVERIFY(metrics.horizontalAdvance(shown) <= width + 1);
    }

    void showsWhatEachFileCalls_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("controls");
        QTest::addColumn<QString>("renamedFrom");
        QTest::addColumn<bool>("counts");
        // The staged rename brings unstage and the later edit brings stage, so both appear
        // together.
        QTest::newRow("staged rename, edited again") << "new/name.txt"
                                                     << "fold stage unstage blame history editor viewed"
                                                     << "old/name.txt" << true;
        QTest::newRow("both parts") << "both.txt"
                                    << "fold stage unstage blame history editor viewed" << QString() << true;
        // An untracked file has no commit behind it, so blame and history are left out, and with
        // nothing in the index there is no unstage.
        QTest::newRow("untracked") << "fresh.txt"
                                   << "fold stage editor viewed" << QString() << true;
        // Counts are shown here even though a binary file adds and deletes zero lines.
        QTest::newRow("binary") << "data.bin"
                                << "fold stage blame history editor viewed" << QString() << true;
    }
    void showsWhatEachFileCalls() {
        QFETCH(QString, path);
        QFETCH(QString, controls);
        QFETCH(QString, renamedFrom);
        QFETCH(bool, counts);
        TempRepo repo;
        auto model = mixed(repo);
        const FileHeader header(*model, changedFile(*model, path));
        QCOMPARE(names(header.controls()), controls);
        // A header without an earlier name gives an empty optional, which becomes the empty string
        // that the other rows expect.
        QCOMPARE(header.renamedFrom().value_or(QString()), renamedFrom);
        QCOMPARE(header.showsCounts(), counts);
        settle(*model);
    }

    void addsTheCountsOfBothParts() {
        TempRepo repo;
        auto model = mixed(repo);
        const FileChanges both = changedFile(*model, QStringLiteral("both.txt"));
        // Two lines staged, then one more changed and three added in the worktree.
        QCOMPARE(both.additions(), 2 + 4);
        // Without hunks there are no lines to count and no line to open, so editorLine gives
        // nullopt instead of a number.
        const FileChanges binary = changedFile(*model, QStringLiteral("data.bin"));
        QCOMPARE(binary.additions(), 0);
        QCOMPARE(binary.deletions(), 0);
        QCOMPARE(FileHeader::editorLine(binary), std::nullopt);
        // The first hunk's first new-side line is a context line, three above the change.
        QCOMPARE(FileHeader::editorLine(changedFile(*model, QStringLiteral("context.txt"))), 9);
        settle(*model);
    }

    void dropsStagingWhereTheFileIsNotItsOwnParts() {
        TempRepo repo;
        auto model = mixed(repo);
        // With whitespace ignored the shown diff no longer equals what git would stage, so neither
        // action may be offered on any file, not even on those that have both parts.
        ReviewOperations::of(*model).setIgnoresWhitespace(true);
        settle(*model);
        for (const FileChanges& file : ChangesState::of(*model).changes()) {
            const FileHeader header(*model, file);
            QVERIFY2(!header.showsStage() && !header.showsUnstage(), qPrintable(file.path()));
        }
        // Only stage and unstage go; the rest of the list for both.txt keeps its order.
        QCOMPARE(names(FileHeader(*model, changedFile(*model, QStringLiteral("both.txt"))).controls()),
                 QStringLiteral("fold blame history editor viewed"));
        // The option is switched back before the scope changes, so the second loop tests the scope
        // alone.
        ReviewOperations::of(*model).setIgnoresWhitespace(false);
        settle(*model);
        run(ReviewOperations::of(*model).setScope(DiffScope::branch));
        // Confirms that the branch scope is in force, so that a failure in the loop points at the
        // header.
        QVERIFY(ReviewState::of(*model).showsReviewPart());
        for (const FileChanges& file : ChangesState::of(*model).changes()) {
            const FileHeader header(*model, file);
            QVERIFY2(!header.showsStage() && !header.showsUnstage(), qPrintable(file.path()));
        }
        settle(*model);
    }

    void aConflictHasNoCountsAndNoStaging() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("both.txt"), "base\n");
        // The branch is made at "base", then both branches change the same line, which is what
        // makes the merge below conflict.
        repo.branch(QStringLiteral("other"));
        repo.commitFile(QStringLiteral("both.txt"), "ours\n");
        repo.checkout(QStringLiteral("other"));
        repo.commitFile(QStringLiteral("both.txt"), "theirs\n");
        repo.checkout(QStringLiteral("main"));
        // A conflicting merge ends with an error, and git() reports it as GitError. Catching it is
        // part of the setup: the unmerged file it leaves behind is what the header is tested on.
        try {
            repo.git({QStringLiteral("merge"), QStringLiteral("other")});
        } catch (const GitError&) {
        }
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        const FileHeader header(*model, changedFile(*model, QStringLiteral("both.txt")));
        QVERIFY(!header.showsCounts());
        QCOMPARE(names(header.controls()), QStringLiteral("fold blame history editor viewed"));
        settle(*model);
    }

    void actsFromItsControls() {
        TempRepo repo;
        auto model = mixed(repo);
        auto area = areaOver(*model);
        const QString path = QStringLiteral("context.txt");

        // The row is looked up again before every click, because viewing and folding replace the
        // rows under the header.
        click(*area, headerRow(*area, path), Target::headerViewed);
        QVERIFY(ReviewState::of(*model).isViewed(changedFile(*model, path)));
        QCOMPARE(area->body(area->rows()[size_t(headerRow(*area, path))].file).kind,
                 DiffBody::Kind::viewedNotice);
        click(*area, headerRow(*area, path), Target::headerViewed);
        QVERIFY(!ReviewState::of(*model).isViewed(changedFile(*model, path)));

        click(*area, headerRow(*area, path), Target::headerFold);
        QVERIFY(WindowPresentation::of(*model)->collapsedFiles().contains(path));
        // Nothing of a folded file may follow its header: the next row is another file's header,
        // the padding at the bottom, or there is none.
        const int row = headerRow(*area, path);
        QVERIFY(row + 1 >= int(area->rows().size()) ||
                area->rows()[size_t(row + 1)].kind == Kind::fileHeader ||
                area->rows()[size_t(row + 1)].kind == Kind::bottomPadding);
        click(*area, headerRow(*area, path), Target::headerFold);
        QVERIFY(!WindowPresentation::of(*model)->collapsedFiles().contains(path));

        // The click only starts the staging, so the index is polled through git itself, for up to
        // a minute, instead of trusting what the model reports.
        click(*area, headerRow(*area, path), Target::headerStage);
        QTRY_VERIFY_WITH_TIMEOUT(
            repo.git({QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-only")})
                .contains(path),
            60000);
        settle(*model);

        // Blame opens the history view, which is closed again before the model is settled.
        click(*area, headerRow(*area, path), Target::headerBlame);
        QVERIFY(WindowPresentation::of(*model)->showsHistory());
        WindowPresentation::of(*model)->setShowsHistory(false);
        settle(*model);
    }

    void opensTheEditorAtTheFirstNewLine_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("line");
        QTest::newRow("context first") << "context.txt"
                                       << "9";
        QTest::newRow("binary, no hunks") << "data.bin"
                                          << "1";
    }
    void opensTheEditorAtTheFirstNewLine() {
        QFETCH(QString, path);
        QFETCH(QString, line);
        TempRepo repo;
        auto model = mixed(repo);
        auto area = areaOver(*model);
        editor.forget();
        click(*area, headerRow(*area, path), Target::headerEditor);
        QCOMPARE(editor.arguments(), repo.file(path) + QLatin1Char(':') + line);
        settle(*model);
    }

    void grabsHeadersOnHover() {
        TempRepo repo;
        auto model = mixed(repo);
        ReviewOperations::of(*model).setViewed({changedFile(*model, QStringLiteral("context.txt"))}, true);
        // A viewed file that changes again shows "Changed since viewed".
        repo.write(QStringLiteral("context.txt"), numbered(20, {{12, "twelve"}, {13, "thirteen"}}));
        run(model.refresh());
        QVERIFY(
            ReviewState::of(*model).changedSinceViewed(changedFile(*model, QStringLiteral("context.txt"))));
        // Folded files leave room for the rest.
        WindowPresentation::of(*model)->setCollapsedFiles(
            {QStringLiteral("new/name.txt"), QStringLiteral("data.bin")});
        for (const bool dark : {false, true}) {
            // Each appearance gets a new area, so no hover or half-finished fade carries over from
            // the other one.
            auto area = areaOver(*model, {900, 700});
            Tokens::forceAppearance(area.get(), dark);
            area->hoverRow(headerRow(*area, QStringLiteral("both.txt")));
            const QRect stage =
                area->targetRect(headerRow(*area, QStringLiteral("both.txt")), Target::headerStage);
            const QRect other =
                area->targetRect(headerRow(*area, QStringLiteral("new/name.txt")), Target::headerStage);
            // The hovered header's actions fade in; another header's are not drawn.
            QTRY_VERIFY_WITH_TIMEOUT(drawsIn(area->grab().toImage(), stage, Tokens::color(Color::chip, dark)),
                                     5000);
            // The chip colour serves as the background, so any other colour inside the rectangle
            // means that a symbol is drawn. This check comes after the wait above, when the
            // hovered row has already begun to show its actions.
            QVERIFY(!drawsIn(area->grab().toImage(), other, Tokens::color(Color::chip, dark)));
            QVERIFY(saveGrab(*area, QStringLiteral("file-headers-%1.png")
                                        .arg(dark ? QLatin1String("dark") : QLatin1String("light"))));
            // Leaving fades the actions out again; the check box stays.
            area->hoverRow(-1);
            QTRY_VERIFY_WITH_TIMEOUT(
                !drawsIn(area->grab().toImage(), stage, Tokens::color(Color::chip, dark)), 5000);
            const QImage after = area->grab().toImage();
            QVERIFY(drawsIn(
                after, area->targetRect(headerRow(*area, QStringLiteral("both.txt")), Target::headerViewed),
                Tokens::color(Color::chip, dark)));
        }
        settle(*model);
    }

    // In a header 1440 pixels wide a long path takes the room of the actions while they are hidden,
    // and gives it back, cut in its middle, while the pointer is over the row.
    void aLongPathTakesTheRoomOfHiddenActions() {
        // Widths measured with this font are compared with rectangles that the header lays out, so
        // its size and weight must match those of the header's path.
        QFont font = Font::code();
        font.setPixelSize(12);
        font.setWeight(QFont::DemiBold);
        const QFontMetricsF metrics(font);
        QString path;
        // Folders are added until the path with its file name is at least 1100 pixels wide, so the
        // number of folders follows the font in use. That width has to fit in the header without
        // the actions and be too much beside them.
        for (int folder = 1; metrics.horizontalAdvance(path + QStringLiteral("diff.c")) < 1100; ++folder)
            path += QStringLiteral("folder%1/").arg(folder);
        path += QStringLiteral("diff.c");
        TempRepo repo;
        repo.commitFile(path, numbered(3));
        repo.write(path, numbered(3, {{2, "two"}}));
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        auto area = areaOver(*model, {1440, 160});
        const int row = headerRow(*area, path);
        const QRectF rect(0, 0, area->viewport()->width(), 40);
        const FileHeader header(*model, changedFile(*model, path));
        const qreal whole = metrics.horizontalAdvance(path);
        // The flag says whether the actions take up room: without them the whole path fits, with
        // them it does not.
        QVERIFY2(header.pathRect(rect, false).width() >= whole, qPrintable(QString::number(whole)));
        const qreal beside = header.pathRect(rect, true).width();
        QVERIFY(beside < whole);
        // Control 0 is the fold arrow on the left, so control 1 is the first of the actions. The
        // path has to end more than 4 pixels before it.
        QVERIFY(header.pathRect(rect, true).right() + 4 <
                header.controlRect(rect, header.controls().at(1)).left());
        const QString cut = FileHeader::fittedPath(path, font, beside);
        QVERIFY2(cut.startsWith(QStringLiteral("folder1/")) && cut.endsWith(QStringLiteral("/diff.c")),
                 qPrintable(cut));

        // One area serves both appearances, so each round ends with the pointer gone and the fade
        // over, and the next one starts with hidden actions.
        for (const bool dark : {false, true}) {
            Tokens::forceAppearance(area.get(), dark);
            const QString appearance = dark ? QStringLiteral("dark") : QStringLiteral("light");
            area->hoverRow(-1);
            QVERIFY(saveGrab(*area, QStringLiteral("file-header-1440-%1.png").arg(appearance)));
            area->hoverRow(row);
            // A grab taken during the fade would save half-transparent actions, so the picture
            // waits until two grabs agree.
            QVERIFY(fadeEnds(*area));
            QVERIFY(saveGrab(*area, QStringLiteral("file-header-1440-hovered-%1.png").arg(appearance)));
            QVERIFY(drawsIn(area->grab().toImage(), area->targetRect(row, Target::headerStage),
                            Tokens::color(Color::chip, dark)));
            area->hoverRow(-1);
            QVERIFY(fadeEnds(*area));
        }
        settle(*model);
    }
};

// The moc file is included after the class because Q_OBJECT is used in a source file and not in a
// header.
CORVASK_WIDGETS_TEST_MAIN(FileHeaderTest)
#include "test_file_header.moc"
