/*
 * Drives the conflict part of the diff area against real merges that git has stopped, and checks
 * ConflictRows alone where no repository is needed. The repository tests share one path: commit
 * both sides, merge, start a model, show an area over it, then find a row by kind and press one of
 * its controls. Results are read from the view, from the file on disk and from git's index.
 * Presses take effect later, so the tests poll for the outcome before they go on.
 */
#include "app/model/changes_state.h"
#include "app/model/history_state.h"
#include "app/model/operation_status.h"
#include "app/ui/font.h"
#include "app/ui/tokens.h"
#include "app/views/common/line_text.h"
#include "app/views/review/conflict_rows.h"
#include "app/views/review/diff_area.h"
#include "app/views/review/wrapped_line_heights.h"
#include "kit/history/conflict_text.h"
#include "support/artefacts.h"
#include "support/widgets_test_main.h"

#include "app/model/repository_fixture.h"
#include "conflict_fixture.h"

#include <QMenu>

using namespace corvask;
using namespace corvask::testing;

namespace {

using RowKind = ConflictRows::Row::Kind;
using K = ConflictedFile::Kind;

// The rows as short texts: "#" and the summary, code lines as they read, "@" and a side's name,
// "--" for a hunk's edge, "[choices]".
QStringList texts(const ConflictRows& rows) {
    QStringList out;
    for (const ConflictRows::Row& row : rows.rows) {
        switch (row.kind) {
        case RowKind::header:
            out.append(QStringLiteral("#") + rows.summary());
            break;
        case RowKind::code:
        case RowKind::fold:
        case RowKind::noLines:
            out.append(row.text);
            break;
        case RowKind::sideLabel:
            out.append(QStringLiteral("@") + row.text);
            break;
        case RowKind::hunkEdge:
            out.append(QStringLiteral("--"));
            break;
        case RowKind::choices:
            out.append(QStringLiteral("[choices]"));
            break;
        }
    }
    return out;
}

// A disabled control gets " (x)" after its title, so one list comparison covers order, titles and
// enabled state together. A control without a title stays in the list as an empty string and keeps
// its place, which matters because tests press controls by their index.
QStringList titles(const QList<ConflictRows::Control>& controls) {
    QStringList out;
    for (const ConflictRows::Control& control : controls)
        out.append(control.title + (control.enabled ? QString() : QStringLiteral(" (x)")));
    return out;
}

// Both ends are included: numbers(12, 17) gives six strings. When from is greater than to, the
// list is empty.
QStringList numbers(int from, int to) {
    QStringList out;
    for (int i = from; i <= to; ++i)
        out.append(QString::number(i));
    return out;
}

// numbered(3) is "1\n2\n3\n". The closing newline ends the last line like the others, so every
// line but the first has a newline on both sides and can be replaced as a whole line.
QByteArray numbered(int count) {
    return (numbers(1, count).join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

// The file index of a path among the model's changes.
int fileIndex(const RepositoryState& model, const QString& path) {
    // Gives -1 when the path is not among the changes.
    for (int i = 0; i < ChangesState::of(model).changes().size(); ++i)
        if (ChangesState::of(model).changes()[i].path() == path) return i;
    return -1;
}

// The diff row of the file's conflict row of that kind, the nth of them.
int rowOf(const DiffArea& area, int file, RowKind kind, int nth = 0) {
    // A diff row's line is used here as the index into the file's conflict rows. The order of the
    // tests matters: conflict is read only for a conflict row of this file, and nth counts down
    // only on a row of the wanted kind. With nth = 1 the first match compares 1 with 0 and leaves
    // 0, and the second match is returned. No match gives -1.
    const auto& rows = area.rows();
    const ConflictRows* conflict = area.conflictRows(file);
    for (int i = 0; i < int(rows.size()); ++i) {
        const DiffArea::Row& row = rows[size_t(i)];
        if (row.kind == DiffArea::RowKind::conflict && row.file == file &&
            conflict->rows[size_t(row.line)].kind == kind && nth-- == 0)
            return i;
    }
    return -1;
}

// The control's number is its index in headerControls() or choiceControls(), depending on the row.
// The click goes to the viewport, so the control's centre has to be visible in it. A failed check
// returns from this helper only, and the calling test runs on although it is already marked as
// failed.
void clickControl(DiffArea& area, int row, int control) {
    const QRect rect = area.conflictControlRect(row, control);
    QVERIFY2(rect.isValid(), "no such control");
    QVERIFY(area.viewport()->rect().contains(rect.center()));
    QTest::mouseClick(area.viewport(), Qt::LeftButton, {}, rect.center());
}

// Lists the index entries of unmerged paths, and is empty once git regards every path as resolved.
QString unmerged(const TempRepo& repo) {
    return repo.git({QStringLiteral("ls-files"), QStringLiteral("-u")});
}

} // namespace

class ConflictViewTest : public QObject {
    Q_OBJECT

  private:
    // Shared by all tests of the class and handed to each model they make.
    RecordingWatchers watchers;

    // Shows the area and lets pending events run, so that it has its size before a test asks for
    // rows or rectangles. The default height of 1600 leaves room for the controls that
    // clickControl needs on screen. The area keeps using the model, so callers declare it after
    // the model and it is destroyed first.
    std::unique_ptr<DiffArea> areaOver(RepositoryState& model, QSize size = {900, 1600}) {
        auto area = std::make_unique<DiffArea>(&model);
        area->resize(size);
        area->show();
        QCoreApplication::processEvents();
        return area;
    }

    // f.txt of 36 numbered lines, lines 11, 18 and 26 changed on both sides: three hunks with 10,
    // 6, 7 and 10 unchanged lines around them.
    ViewModel threeHunks(TempRepo& repo) {
        repo.commitFile(QStringLiteral("f.txt"), numbered(36));
        repo.git({QStringLiteral("switch"), QStringLiteral("--quiet"), QStringLiteral("-c"),
                  QStringLiteral("topic")});
        QByteArray theirs = numbered(36);
        theirs.replace("\n11\n", "\nT11\n").replace("\n18\n", "\nT18\n").replace("\n26\n", "\nT26\n");
        repo.commitFile(QStringLiteral("f.txt"), theirs);
        repo.checkout(QStringLiteral("main"));
        QByteArray ours = numbered(36);
        ours.replace("\n11\n", "\nM11\n").replace("\n18\n", "\nM18\n").replace("\n26\n", "\nM26\n");
        repo.commitFile(QStringLiteral("f.txt"), ours);
        // main is checked out at this point, so the M lines are ours and the T lines theirs. The
        // merge stops and leaves the markers in f.txt, and only then is the model started, so it
        // loads a conflict that already exists.
        gitStops(repo, {QStringLiteral("merge"), QStringLiteral("topic")});
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        return model;
    }

  private Q_SLOTS:
    void summaries_data() {
        // The kind travels as an int and is cast back in the test.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text"); // "-" for no conflict text
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QStringList>("buttons");
        // The second hunk has nothing on its first side and must still be counted as a conflict.
        const QString twoHunks =
            QStringLiteral("<<<<<<< a\nx\n=======\ny\n>>>>>>> b\nz\n<<<<<<< a\n=======\nq\n>>>>>>> b\n");
        // Mark Resolved is expected to be disabled as long as a hunk is left, and also when the
        // text could not be read.
        const QStringList both{"Use main", "Use topic", "Ask Agent", "", "Mark Resolved (x)"};
        QTest::newRow("no markers left")
            << int(K::bothModified) << QStringLiteral("a\n")
            << QStringLiteral("No conflict markers left. Mark it resolved when it reads right.")
            << QStringList{"Use main", "Use topic", "Ask Agent", "", "Mark Resolved"};
        QTest::newRow("one hunk") << int(K::bothAdded)
                                  << QStringLiteral("<<<<<<< a\nx\n=======\ny\n>>>>>>> b\n")
                                  << QStringLiteral("1 conflict between main and topic") << both;
        QTest::newRow("two hunks") << int(K::bothModified) << twoHunks
                                   << QStringLiteral("2 conflicts between main and topic") << both;
        // The kind is the same as for two hunks, but without a text there is nothing to count, so
        // the summary asks for a whole version instead.
        QTest::newRow("unreadable") << int(K::bothModified) << QStringLiteral("-")
                                    << QStringLiteral(
                                           "Both main and topic changed this file. Choose one version.")
                                    << both;
        // Neither side has a version to offer, so one Delete File replaces both side buttons.
        // Kinds in which a side lacks the file have no Mark Resolved either.
        QTest::newRow("both deleted")
            << int(K::bothDeleted) << QStringLiteral("-") << QStringLiteral("Both sides deleted this file.")
            << QStringList{"Delete File", "Ask Agent", ""};
        // Us is the first name given to the rows, main, and them is the second, topic. Delete File
        // stands in the place of the side that lacks the file, so the first button is always
        // main's answer and the second topic's.
        QTest::newRow("deleted by us") << int(K::deletedByUs) << QStringLiteral("-")
                                       << QStringLiteral("main deleted this file; topic changed it.")
                                       << QStringList{"Delete File", "Use topic", "Ask Agent", ""};
        QTest::newRow("deleted by them") << int(K::deletedByThem) << QStringLiteral("-")
                                         << QStringLiteral("topic deleted this file; main changed it.")
                                         << QStringList{"Use main", "Delete File", "Ask Agent", ""};
        QTest::newRow("added by us") << int(K::addedByUs) << QStringLiteral("-")
                                     << QStringLiteral("Only main has this file.")
                                     << QStringList{"Use main", "Delete File", "Ask Agent", ""};
        QTest::newRow("added by them")
            << int(K::addedByThem) << QStringLiteral("-") << QStringLiteral("Only topic has this file.")
            << QStringList{"Delete File", "Use topic", "Ask Agent", ""};
    }
    void summaries() {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QString, summary);
        QFETCH(QStringList, buttons);
        // "-" becomes no text at all, which is a different case from a text without markers such
        // as "a\n".
        const std::optional<ConflictText> parsed =
            text == QStringLiteral("-") ? std::nullopt : std::optional<ConflictText>(ConflictText(text));
        const ConflictRows rows({QStringLiteral("f"), K(kind)}, parsed,
                                {QStringLiteral("main"), QStringLiteral("topic")});
        QCOMPARE(rows.summary(), summary);
        QCOMPARE(titles(rows.headerControls()), buttons);
        const QList<ConflictRows::Control> controls = rows.headerControls();
        // The same Delete File carries a help text here that names the side it follows. With both
        // sides deleted there is no side to name, and the help is empty.
        if (K(kind) == K::deletedByUs) {
            QCOMPARE(controls[0].help, QStringLiteral("Resolve it the way main did, by deleting the file"));
            QCOMPARE(controls[1].help, QStringLiteral("Resolve the whole file with topic's version"));
        }
        if (K(kind) == K::bothDeleted) QCOMPARE(controls[0].help, QString());
        // Only a disabled Mark Resolved can be the last control here, as the untitled control that
        // ends the other lists is enabled.
        if (!controls.last().enabled)
            QCOMPARE(controls.last().help,
                     QStringLiteral("Choose a side for each conflict first, or edit the file"));
    }

    void foldingAndHunkRows() {
        TempRepo repo;
        auto model = threeHunks(repo);
        auto area = areaOver(*model);
        const int file = fileIndex(*model, QStringLiteral("f.txt"));
        const ConflictRows* rows = area->conflictRows(file);
        QVERIFY(rows);
        // The rows expected for one hunk, with %1 standing for the line number on both sides.
        const QStringList hunk = {"--", "@main", "M%1", "@topic", "T%1", "[choices]", "--"};
        // Joining first lets a single arg() fill both %1 at once, as it replaces every occurrence
        // of the marker. hunkAt(11) gives "--", "@main", "M11", "@topic", "T11", "[choices]",
        // "--".
        auto hunkAt = [&](int line) { return hunk.join(QLatin1Char('|')).arg(line).split(QLatin1Char('|')); };
        // Three unchanged lines stay visible next to a hunk and the rest folds. Of the 10 lines
        // before the first hunk, 7 fold and 8 to 10 remain.
        QStringList expected{"#3 conflicts between main and topic", "⋯ 7 unchanged lines", "8", "9", "10"};
        expected << hunkAt(11) << numbers(12, 17) << hunkAt(18) << numbers(19, 21) << "⋯ 1 unchanged line"
                 << numbers(23, 25) << hunkAt(26) << numbers(27, 29) << "⋯ 7 unchanged lines";
        QCOMPARE(texts(*rows), expected);
        // Each row of choices has to carry the index of its own hunk, counted from 0, because the
        // same four buttons repeat under every hunk.
        QList<int> hunks;
        for (const ConflictRows::Row& row : rows->rows)
            if (row.kind == RowKind::choices) hunks.append(row.hunk);
        QCOMPARE(hunks, (QList<int>{0, 1, 2}));
        QCOMPARE(titles(rows->choiceControls()),
                 (QStringList{"Take main", "Take topic", "Both, main first", "Both, topic first"}));
        QCOMPARE(rows->choiceControls()[3].help,
                 QStringLiteral("Keep both sides' lines, topic's above main's"));
        QCOMPARE(ConflictView::editorLine(&*rows->text), 11);

        // A text with no markers left is one piece, first and last: only its fold.
        const ConflictRows clean({QStringLiteral("f"), K::bothModified},
                                 ConflictText(QStringLiteral("a\n\nb\n")),
                                 HistoryState::of(*model).conflictSides());
        // mid(1) leaves out the header row. The blank line in the middle counts as a line, which
        // makes three.
        QCOMPARE(texts(clean).mid(1), QStringList{"⋯ 3 unchanged lines"});
        // A line that is nothing but its line ending becomes one space, not an empty string.
        QCOMPARE(ConflictView::codeText(QStringLiteral("\r\n")), QStringLiteral(" "));
        settle(*model);
    }

    void choicesRewriteTheFileAndRenumberTheRest() {
        TempRepo repo;
        auto model = threeHunks(repo);
        auto area = areaOver(*model);
        const int file = fileIndex(*model, QStringLiteral("f.txt"));

        // "Take main" on the first hunk.
        clickControl(*area, rowOf(*area, file, RowKind::choices, 0), 0);
        // The rewrite and the reload happen after the click returns. The macro evaluates its
        // expression anew on each try, so conflictRows() is asked again each time and no pointer
        // is held across a rebuild.
        QTRY_COMPARE_WITH_TIMEOUT(area->conflictRows(file)->text->hunks().size(), 2, 60000);
        QFile disk(repo.file(QStringLiteral("f.txt")));
        QVERIFY(disk.open(QIODevice::ReadOnly));
        QString content = QString::fromUtf8(disk.readAll());
        disk.close();
        // The line from main stands directly between its neighbours, so the markers and T11 are
        // gone from this hunk.
        QVERIFY(content.contains(QStringLiteral("\n10\nM11\n12\n")));
        QCOMPARE(content.count(QStringLiteral("<<<<<<<")), 2);
        // A choice edits the file on disk only. Git still lists the path as unmerged until it is
        // staged.
        QVERIFY(!unmerged(repo).isEmpty());
        QCOMPARE(area->conflictRows(file)->summary(), QStringLiteral("2 conflicts between main and topic"));

        // The new first hunk is what was the second: "Take topic" acts on line 18.
        clickControl(*area, rowOf(*area, file, RowKind::choices, 0), 1);
        QTRY_COMPARE_WITH_TIMEOUT(area->conflictRows(file)->text->hunks().size(), 1, 60000);
        // Opened again so that reading starts at the top of the file as it is after the second
        // choice.
        QVERIFY(disk.open(QIODevice::ReadOnly));
        content = QString::fromUtf8(disk.readAll());
        disk.close();
        QVERIFY(content.contains(QStringLiteral("\n17\nT18\n19\n")));

        // Restore brings every marker back, undoing both choices.
        std::unique_ptr<QMenu> menu(area->conflictMenu(file));
        QCOMPARE(menu->actions().size(), 2);
        QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("Open in Editor"));
        QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("Restore Conflict Markers"));
        QCOMPARE(menu->actions().at(1)->toolTip(),
                 QStringLiteral("Undo the choices made in this file since it stopped"));
        // One hunk was left before this, and three are expected after it.
        menu->actions().at(1)->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(area->conflictRows(file)->text->hunks().size(), 3, 60000);

        // Decide all three, by the buttons as a screen reader finds them, then Mark Resolved stages the
        // file.
        for (int left = 3; left > 0; --left) {
            const int choices = rowOf(*area, file, RowKind::choices, 0);
            QAccessibleInterface* row = area->painted().rowInterface(choices);
            // The accessible children must match the controls in number and order, as child 2 is
            // taken below to be control 2, "Both, main first".
            QCOMPARE(row->childCount(), int(area->conflictRows(file)->choiceControls().size()));
            QAccessibleInterface* both = row->child(2);
            QCOMPARE(both->text(QAccessible::Name), area->conflictRows(file)->choiceControls()[2].title);
            // Accessible rectangles are in screen coordinates and control rectangles in the
            // viewport's, so one is mapped before they are compared.
            QCOMPARE(area->viewport()->mapFromGlobal(both->rect().topLeft()),
                     area->conflictControlRect(choices, 2).topLeft());
            both->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            QTRY_COMPARE_WITH_TIMEOUT(area->conflictRows(file)->text->hunks().size(), left - 1, 60000);
        }
        const ConflictRows* rows = area->conflictRows(file);
        QCOMPARE(rows->summary(),
                 QStringLiteral("No conflict markers left. Mark it resolved when it reads right."));
        // Three of the 36 lines became two lines each: 36 - 3 + 6 = 39. Without a hunk nothing
        // needs context, so they all fold into one row.
        QCOMPARE(texts(*rows).mid(1), QStringList{"⋯ 39 unchanged lines"});
        const QList<ConflictRows::Control> controls = rows->headerControls();
        QVERIFY(controls.last().enabled);
        QCOMPARE(controls.last().help, QStringLiteral("Stage the file as it is now"));
        // Mark Resolved is the last of the header's controls, hence size - 1.
        clickControl(*area, rowOf(*area, file, RowKind::header), int(controls.size()) - 1);
        QTRY_COMPARE_WITH_TIMEOUT(unmerged(repo), QString(), 60000);
        // Once it is staged, the file may have another index or be gone from the changes, so the
        // index is looked up on each try. No conflict rows may be found for it.
        QTRY_VERIFY(!area->conflictRows(fileIndex(*model, QStringLiteral("f.txt"))));
        // ":f.txt" names the staged version, so this reads what was put into the index and not the
        // file on disk. main's line comes directly before topic's, as "Both, main first" promises.
        QCOMPARE(
            repo.git({QStringLiteral("show"), QStringLiteral(":f.txt")}).count(QStringLiteral("M11\nT11")),
            1);
        settle(*model);
    }

    void aChoiceOnAFileChangedSinceItWasShownIsRefused() {
        TempRepo repo;
        auto model = threeHunks(repo);
        auto area = areaOver(*model);
        const int file = fileIndex(*model, QStringLiteral("f.txt"));
        QCOMPARE(area->conflictRows(file)->text->hunks().size(), 3);
        // An agent resolves the first hunk by hand before the view has reloaded.
        QFile disk(repo.file(QStringLiteral("f.txt")));
        QVERIFY(disk.open(QIODevice::ReadOnly));
        QString content = QString::fromUtf8(disk.readAll());
        disk.close();
        // 14 is the length of ">>>>>>> topic\n": seven signs, a space, five letters and the
        // newline. So end lies just behind the first hunk.
        const qsizetype end = content.indexOf(QStringLiteral(">>>>>>> topic\n")) + 14;
        content.replace(content.indexOf(QStringLiteral("<<<<<<<")),
                        end - content.indexOf(QStringLiteral("<<<<<<<")), QStringLiteral("AGENT\n"));
        // Written straight to disk, past the model, so the view still shows three hunks when the
        // click comes.
        repo.write(QStringLiteral("f.txt"), content.toUtf8());

        clickControl(*area, rowOf(*area, file, RowKind::choices, 1), 0);
        QTRY_COMPARE_WITH_TIMEOUT(
            OperationStatus::of(*model).notice(),
            QStringLiteral("f.txt changed after its conflicts were shown. Look at it again."), 60000);
        QVERIFY(disk.open(QIODevice::ReadOnly));
        // The refused choice must leave the agent's text exactly as it was.
        QCOMPARE(QString::fromUtf8(disk.readAll()), content);
        disk.close();
        // The view shows the file as it is now.
        QTRY_COMPARE(area->conflictRows(file)->text->hunks().size(), 2);
        settle(*model);
    }

    void commonAncestorAndEmptySide() {
        TempRepo repo;
        // Set before the merge, because git writes the ancestor's lines between the markers only
        // under this style.
        repo.git({QStringLiteral("config"), QStringLiteral("merge.conflictStyle"), QStringLiteral("diff3")});
        repo.commitFile(QStringLiteral("f.txt"), "a\nb\nc\n");
        repo.git({QStringLiteral("switch"), QStringLiteral("--quiet"), QStringLiteral("-c"),
                  QStringLiteral("topic")});
        repo.commitFile(QStringLiteral("f.txt"), "a\nB\nc\n");
        repo.checkout(QStringLiteral("main"));
        // main drops the line that topic changes, which leaves main's side of the hunk empty. The
        // view shows "(no lines)" for it.
        repo.commitFile(QStringLiteral("f.txt"), "a\nc\n");
        gitStops(repo, {QStringLiteral("merge"), QStringLiteral("topic")});
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        auto area = areaOver(*model);
        const ConflictRows* rows = area->conflictRows(fileIndex(*model, QStringLiteral("f.txt")));
        QVERIFY(rows);
        QCOMPARE(texts(*rows),
                 (QStringList{"#1 conflict between main and topic", "a", "--", "@main", "(no lines)",
                              "@Common ancestor", "b", "@topic", "B", "[choices]", "--", "c"}));
        // The ancestor's lines are faint and untinted; a side's lines carry its tint.
        const auto base =
            std::find_if(rows->rows.cbegin(), rows->rows.cend(),
                         [](const ConflictRows::Row& row) { return row.text == QStringLiteral("b"); });
        QCOMPARE(base->color, Color::inkTertiary);
        QVERIFY(!base->tint);
        // Counted from the header as row 0, row 8 is "B", the line from topic.
        QCOMPARE(rows->rows[8].tint, std::optional<Color>(Color::note));
        settle(*model);
    }

    void wholeFileChoices_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QStringList>("buttons");
        // The index of the header button to press, counted in the list of buttons of the same row.
        QTest::addColumn<int>("pressed");
        QTest::addColumn<bool>("remains"); // the file is still there afterwards
        QTest::newRow("both added") << "added"
                                    << "b.txt"
                                    << "1 conflict between main and topic"
                                    << QStringList{"Use main", "Use topic", "Ask Agent", "",
                                                   "Mark Resolved (x)"}
                                    << 1 << true;
        // Button 0 is Delete File here, so the file must be gone. In the next row button 0 is Use
        // main, and the file stays.
        QTest::newRow("deleted by us")
            << "deleted by us"
            << "a.txt"
            << "main deleted this file; topic changed it."
            << QStringList{"Delete File", "Use topic", "Ask Agent", ""} << 0 << false;
        QTest::newRow("deleted by them")
            << "deleted by them"
            << "a.txt"
            << "topic deleted this file; main changed it."
            << QStringList{"Use main", "Delete File", "Ask Agent", ""} << 0 << true;
        // One merge gives the last three rows: both branches rename a.txt, main to b.txt and topic
        // to c.txt. Git then leaves a.txt deleted by both, b.txt added by us and c.txt added by
        // them.
        QTest::newRow("both deleted")
            << "renamed apart"
            << "a.txt"
            << "Both sides deleted this file." << QStringList{"Delete File", "Ask Agent", ""} << 0 << false;
        QTest::newRow("added by us") << "renamed apart"
                                     << "b.txt"
                                     << "Only main has this file."
                                     << QStringList{"Use main", "Delete File", "Ask Agent", ""} << 1 << false;
        QTest::newRow("added by them")
            << "renamed apart"
            << "c.txt"
            << "Only topic has this file." << QStringList{"Delete File", "Use topic", "Ask Agent", ""} << 1
            << true;
    }
    void wholeFileChoices() {
        QFETCH(QString, scenario);
        QFETCH(QString, path);
        QFETCH(QString, summary);
        QFETCH(QStringList, buttons);
        QFETCH(int, pressed);
        QFETCH(bool, remains);
        TempRepo repo;
        // Commits made before the switch belong to both branches, which makes this a.txt the
        // common ancestor. It is moved without an edit in "renamed apart", so git can recognise
        // the rename on each side.
        repo.commitFile(QStringLiteral("a.txt"), numbered(10));
        repo.git({QStringLiteral("switch"), QStringLiteral("--quiet"), QStringLiteral("-c"),
                  QStringLiteral("topic")});
        // Runs while topic is checked out. Each scenario also commits something different on main
        // below, so the merge cannot simply move forward and has to stop.
        auto topicSide = [&] {
            if (scenario == QStringLiteral("added")) repo.commitFile(QStringLiteral("b.txt"), "topic\n");
            if (scenario == QStringLiteral("deleted by us"))
                repo.commitFile(QStringLiteral("a.txt"), "topic\n");
            if (scenario == QStringLiteral("deleted by them")) {
                repo.git({QStringLiteral("rm"), QStringLiteral("--quiet"), QStringLiteral("a.txt")});
                repo.git({QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("-m"),
                          QStringLiteral("rm")});
            }
            if (scenario == QStringLiteral("renamed apart")) {
                repo.git({QStringLiteral("mv"), QStringLiteral("a.txt"), QStringLiteral("c.txt")});
                repo.git({QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("-m"),
                          QStringLiteral("mv")});
            }
        };
        topicSide();
        repo.checkout(QStringLiteral("main"));
        if (scenario == QStringLiteral("added")) repo.commitFile(QStringLiteral("b.txt"), "main\n");
        if (scenario == QStringLiteral("deleted by us")) {
            repo.git({QStringLiteral("rm"), QStringLiteral("--quiet"), QStringLiteral("a.txt")});
            repo.git({QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("-m"),
                      QStringLiteral("rm")});
        }
        if (scenario == QStringLiteral("deleted by them")) repo.commitFile(QStringLiteral("a.txt"), "main\n");
        if (scenario == QStringLiteral("renamed apart")) {
            repo.git({QStringLiteral("mv"), QStringLiteral("a.txt"), QStringLiteral("b.txt")});
            repo.git({QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("-m"),
                      QStringLiteral("mv")});
        }
        gitStops(repo, {QStringLiteral("merge"), QStringLiteral("topic")});
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        auto area = areaOver(*model);
        const int file = fileIndex(*model, path);
        // The path must be among the changes before its index is used, also for a.txt, which
        // neither branch has any more in "renamed apart".
        QVERIFY(file >= 0);
        const ConflictRows* rows = area->conflictRows(file);
        QVERIFY(rows);
        QCOMPARE(rows->summary(), summary);
        QCOMPARE(titles(rows->headerControls()), buttons);
        std::unique_ptr<QMenu> menu(area->conflictMenu(file));
        // Only a conflict with text has markers to restore, so the other kinds are left with a
        // single entry.
        QCOMPARE(menu->actions().size(), ConflictView::isTextConflict(rows->file.kind) ? 2 : 1);

        clickControl(*area, rowOf(*area, file, RowKind::header), pressed);
        // Asks git about this path alone. In "renamed apart" the other two paths are still
        // unmerged after one of them is resolved.
        QTRY_VERIFY_WITH_TIMEOUT(
            !repo.git({QStringLiteral("ls-files"), QStringLiteral("-u"), QStringLiteral("--"), path})
                 .contains(path),
            60000);
        QCOMPARE(QFile::exists(repo.file(path)), remains);
        settle(*model);
    }

    // However wide the font draws the titles, a narrow column wraps the controls onto rows that stay
    // inside it, in reading order, none over another, all within the row's height.
    void narrowColumnsStackTheHeaderAndChoices() {
        const ConflictRows rows(
            {QStringLiteral("f"), K::bothModified},
            ConflictText(QStringLiteral("<<<<<<< a\nx\n=======\ny\n>>>>>>> b\n")),
            {QStringLiteral("main"), QStringLiteral("feature/a-rather-long-branch-name")});
        // Nothing follows the hunk in this text, so the rows end with the choices and the hunk's
        // lower edge, and the choices are the last but one.
        const int choices = int(rows.rows.size()) - 2;
        QCOMPARE(rows.rows[size_t(choices)].kind, RowKind::choices);
        for (const int row : {0, choices}) {
            // At 1200 everything fits on one row. Its height is what the narrow layouts are
            // measured against.
            const ConflictRows::Layout wide = rows.layout(row, 1200);
            QVERIFY(!wide.stacked);
            for (const int width : {360, 240, 120}) {
                const ConflictRows::Layout narrow = rows.layout(row, width);
                const QString at = QStringLiteral("row %1 at %2").arg(row).arg(width);
                QVERIFY2(narrow.stacked, qPrintable(at));
                QVERIFY2(narrow.height > wide.height, qPrintable(at));
                for (qsizetype index = 0; index < narrow.controls.size(); ++index) {
                    const QRect& rect = narrow.controls[index];
                    // QRect's right() and bottom() name the last pixel inside the rectangle, so
                    // they must be less than the width and height, not equal to them.
                    QVERIFY2(rect.left() >= 0 && rect.right() < width && rect.bottom() < narrow.height,
                             qPrintable(at));
                    // The first control has none before it to compare with.
                    if (index == 0) continue;
                    const QRect& before = narrow.controls[index - 1];
                    // On the same row a control starts to the right of the one before. Otherwise
                    // it starts a new row below it, lined up with the first control's left edge.
                    QVERIFY2(rect.top() == before.top()
                                 ? rect.left() > before.right()
                                 : rect.top() > before.bottom() && rect.left() == narrow.controls[0].left(),
                             qPrintable(at));
                }
            }
        }
    }

    // Code lines' heights are kept across rebuilds, but only for the width and font they were
    // measured at: a kept height read at another width would cut a wrapped line off or leave a gap.
    void keptLineHeightsFollowWidthAndFont() {
        // 300 letters without a space, so the line can only be wrapped inside the word.
        const QString long_ = QString(QLatin1Char('x')).repeated(300);
        const ConflictRows rows({QStringLiteral("f"), K::bothModified},
                                ConflictText(QStringLiteral("<<<<<<< a\nshort\n") + long_ +
                                             QStringLiteral("\n\n=======\ny\t\ttabbed\n>>>>>>> b\n")),
                                {QStringLiteral("main"), QStringLiteral("feature")});
        WrappedLineHeights kept;
        QList<int> code;
        for (int row = 0; row < int(rows.rows.size()); ++row)
            if (rows.rows[size_t(row)].kind == RowKind::code) code.append(row);
        // In order: the short line, the long one, a blank one and the one with tabs. code[1] is
        // therefore the line that wraps.
        QVERIFY(code.size() >= 4);
        QVERIFY(rows.layout(code[1], 90).height > rows.layout(code[1], 1200).height); // it wraps
        QFont wider = Font::code();
        // pixelSize() is -1 for a font whose size is set in points, and doubling that would be no
        // valid size. Then 26 is used.
        wider.setPixelSize(wider.pixelSize() > 0 ? wider.pixelSize() * 2 : 26);
        // 1200 comes back after 300, so a height kept from the narrower pass would show up as a
        // wrong one in the third.
        for (const int width : {1200, 300, 1200, 90}) {
            for (const int row : code) {
                // The call without kept measures from scratch, and so gives the height that the
                // kept one must equal.
                const int height = rows.layout(row, width, &kept).height;
                QCOMPARE(height, rows.layout(row, width).height);
            }
            // Another font at the same width measures again.
            const QString text = LineText::displayText(long_);
            // The same object has just served the rows in their own font. The new
            // WrappedLineHeights on the right holds nothing yet, so its answer is freshly
            // measured.
            QCOMPARE(kept.height(text, wider, width - 32),
                     WrappedLineHeights().height(text, wider, width - 32));
        }
    }

    // The review's rows are rebuilt on every change of the model; the conflict lines measured once
    // are not measured again, until the width changes.
    void aRebuildMeasuresNoConflictLineAgain() {
        TempRepo repo;
        auto model = threeHunks(repo);
        // The counter belongs to the class and runs on across objects and tests, so only
        // differences between readings mean anything.
        const qsizetype beforeTheArea = WrappedLineHeights::measurements();
        auto area = areaOver(*model);
        QVERIFY(!area->rows().empty());
        const qsizetype built = WrappedLineHeights::measurements();
        // Shows that building the area does count measurements. Without this, the equality after
        // the loop would also hold for a counter that never moves.
        QVERIFY(built > beforeTheArea);
        for (int rebuild = 0; rebuild < 3; ++rebuild) {
            // The setting is given the value it already has, so text, font and width are the same
            // in all three rounds and nothing needs a new measurement.
            area->setCollapseLines(area->collapseLines());
            QCoreApplication::processEvents();
            QVERIFY(!area->rows().empty());
            area->repaint();
        }
        QCOMPARE(WrappedLineHeights::measurements(), built);
        // 200 pixels narrower, from 900 to 700: the kept heights no longer apply, and the counter
        // has to rise.
        area->resize(area->width() - 200, area->height());
        QCoreApplication::processEvents();
        QVERIFY(!area->rows().empty());
        QVERIFY(WrappedLineHeights::measurements() > built);
        settle(*model);
    }

    void grabsTheConflictView() {
        TempRepo repo;
        // Set before the merge that threeHunks makes, so that the pictures also show the
        // ancestor's lines.
        repo.git({QStringLiteral("config"), QStringLiteral("merge.conflictStyle"), QStringLiteral("diff3")});
        auto model = threeHunks(repo);
        // Each appearance gets an area of its own, and it is forced before the grab. The test
        // compares no pixels and fails only when a picture cannot be saved.
        for (const bool dark : {false, true}) {
            auto area = areaOver(*model, {820, 900});
            Tokens::forceAppearance(area.get(), dark);
            QVERIFY(saveGrab(*area, dark ? QStringLiteral("conflict-view-dark.png")
                                         : QStringLiteral("conflict-view-light.png")));
        }
        auto narrow = areaOver(*model, {440, 700});
        QVERIFY(saveGrab(*narrow, QStringLiteral("conflict-view-narrow.png")));
        settle(*model);
    }
};

CORVASK_WIDGETS_TEST_MAIN(ConflictViewTest)
#include "test_conflict_view.moc"
