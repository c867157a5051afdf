/*
 * Checks the blame view, first its static helpers on hand-made input, then the widget over a real
 * repository. The helpers group lines into runs, weigh commits by age, prepare display text and
 * work out the share bar's widths and labels. The widget tests commit a file, load a HistoryModel,
 * ask it for the blame tab and settle before they build a BlameList on that model. List and model
 * then work together: a click in the list changes the model's selected commit, and the run fills
 * follow from it.
 */
#include "app/model/history_fixture.h"
#include "app/views/history/blame_list.h"
#include "app/views/history/share_bar.h"
#include "support/artefacts.h"
#include "support/widgets_test_main.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>

using namespace corvask;
using namespace corvask::testing;
using Run = BlameList::Run;

namespace {

const QString A = QStringLiteral("a");
const QString B = QStringLiteral("b");

// An absent hash, written {} in the tests, stands for a line that is not committed; an empty
// string would be a hash like any other.
BlameLine line(std::optional<QString> hash, const QString& text) {
    return {std::move(hash), text};
}

Commit commitOn(const QString& hash, const QDateTime& date) {
    Commit commit;
    commit.hash = hash;
    commit.date = date;
    return commit;
}

// Line n reads "value_n = n" and ends in a newline, so one-based line numbers can be read off the
// text.
QByteArray numberedLines(int count) {
    QByteArray text;
    for (int index = 1; index <= count; ++index)
        text += "value_" + QByteArray::number(index) + " = " + QByteArray::number(index) + "\n";
    return text;
}

} // namespace

class BlameListTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // A run's start is a zero-based index into the input. Hash "a" comes back at 4, 8 and 10 and
    // opens a new run each time; neighbouring lines without a hash join just as hashed ones do.
    void runsJoinOnlyNeighbours() {
        const QList<BlameLine> lines = {line(A, "1"), line(A, "2"),   line(A, "3"),  line(B, "4"),
                                        line(A, "5"), line(A, "6"),   line({}, "7"), line({}, "8"),
                                        line(A, "9"), line({}, "10"), line(A, "11")};
        QCOMPARE(BlameList::runs(lines), (QList<Run>{{0, A, {"1", "2", "3"}},
                                                     {3, B, {"4"}},
                                                     {4, A, {"5", "6"}},
                                                     {6, std::nullopt, {"7", "8"}},
                                                     {8, A, {"9"}},
                                                     {9, std::nullopt, {"10"}},
                                                     {10, A, {"11"}}}));
        QVERIFY(BlameList::runs({}).isEmpty());
    }

    // Weights run from 0.25 for the oldest date to 1.0 for the newest, in proportion to time: day
    // 10 of 20 gives 0.25 + 0.75 * 0.5 = 0.625. A single commit spans no time and gets 1.0.
    void ageWeightsSpanTheDates() {
        const QDateTime oldest = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
        const QHash<QString, Commit> commits = {{"x", commitOn("x", oldest)},
                                                {"y", commitOn("y", oldest.addDays(10))},
                                                {"z", commitOn("z", oldest.addDays(20))}};
        const QHash<QString, double> weights = BlameList::ageWeights(commits);
        QCOMPARE(weights.value("x"), 0.25);
        QCOMPARE(weights.value("y"), 0.625);
        QCOMPARE(weights.value("z"), 1.0);
        QCOMPARE(BlameList::ageWeights({{"x", commitOn("x", oldest)}}).value("x"), 1.0);
        QVERIFY(BlameList::ageWeights({}).isEmpty());
    }

    void displayText() {
        QCOMPARE(BlameList::displayText("\tx"), QStringLiteral("    x"));
        QCOMPARE(BlameList::displayText(""), QStringLiteral(" "));
    }

    void shareBarWidthsAndPercentages() {
        using Kind = LineAuthor::Kind;
        const QList<AuthorShare> shares = {{LineAuthor::ofAgent(CommitAgent::claude), 75},
                                           {LineAuthor::ofPerson("Ana"), 20},
                                           {LineAuthor::of(Kind::uncommitted), 5}};
        // Three segments leave two gaps of 2, so 296 of the 300 is shared out: 75% is 222, 20% is
        // 59.2 and 5% is 14.8. One line in 10,000 would get 0.03 and is raised to 3.
        QCOMPARE(ShareBar::segmentWidths(shares, 100, 300), (QList<qreal>{222, 59.2, 14.8}));
        QCOMPARE(ShareBar::segmentWidths({{LineAuthor::of(Kind::you), 1}}, 10'000, 300), (QList<qreal>{3}));
        // 12.5 rounds up to 13, and a total of zero gives 0% instead of a division by zero.
        QCOMPARE(ShareBar::percentText(1, 8), QStringLiteral("13%"));
        QCOMPARE(ShareBar::percentText(1, 3), QStringLiteral("33%"));
        QCOMPARE(ShareBar::percentText(0, 0), QStringLiteral("0%"));
        ShareBar bar;
        bar.setShares(shares, 100);
        QCOMPARE(bar.legendTexts(), (QStringList{"Claude Code 75%", "Ana 20%", "Uncommitted 5%"}));
        QCOMPARE(ShareBar::label(LineAuthor::of(Kind::you)), QStringLiteral("You"));
        QCOMPARE(ShareBar::label(LineAuthor::of(Kind::others)), QStringLiteral("Others"));
        QCOMPARE(ShareBar::color(LineAuthor::ofAgent(CommitAgent::codex)), Color::working);
    }

    // Lines by A, B (an agent's commit), A and the working tree, over a real history model.
    void theListOverARealBlame() {
        TempRepo repo;
        const QString path = QStringLiteral("values.py");
        QByteArray text = numberedLines(40);
        const QString first = repo.commitFile(path, text, QStringLiteral("Add the values"));
        text.replace("value_4 = 4", "value_4 = 'four'");
        repo.write(path, text);
        repo.git({"commit", "-qam", "Spell four out\n\nCo-authored-by: Claude <noreply@anthropic.com>",
                  "--date=2030-01-01T00:00:00Z"});
        const QString second = repo.head();
        repo.write(path, text + "\tindented = 1\n\n");

        HistoryModel model;
        run(loadModel(model, repo));
        run(model.showFile(path, HistoryModel::FileTab::blame, 30));
        settle();
        QVERIFY(model.blame());

        BlameList list(model, path);
        list.resize(640, 300);
        list.show();
        QCOMPARE(list.currentRuns().size(), 4);
        QCOMPARE(list.currentRuns()[0].hash, first);
        QCOMPARE(list.currentRuns()[1].hash, second);
        QCOMPARE(list.currentRuns()[2].start, 4);
        QCOMPARE(list.currentRuns()[3].hash, std::nullopt);
        QCOMPARE(list.currentRuns()[3].lines, (QStringList{"\tindented = 1", ""}));

        // The target line comes to the middle after a moment.
        QTRY_VERIFY(qAbs(list.lineRect(30).center().y() - list.viewport()->height() / 2) <= 16);
        QVERIFY(list.lineRect(41).height() == list.lineRect(42).height());

        // Clicking the agent's note picks its commit; clicking uncommitted lines does nothing.
        list.verticalScrollBar()->setValue(0);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.noteRect(1).center());
        QVERIFY(model.selectedCommit());
        QCOMPARE(model.selectedCommit()->hash, second);
        QCOMPARE(BlameList::runFill(second, model), Color::selectionFill);
        QCOMPARE(BlameList::runFill(first, model), std::nullopt);
        QCOMPARE(BlameList::runFill(std::nullopt, model), Color::addedLineFill);

        // Select line 2 whole, then copy.
        const QRect lineTwo = list.lineRect(2);
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, lineTwo.center());
        QCOMPARE(list.selectedText(), QStringLiteral("value_2 = 2"));
        QTest::keySequence(&list, QKeySequence::Copy);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("value_2 = 2"));

        for (bool dark : {false, true}) {
            Tokens::forceAppearance(&list, dark);
            list.verticalScrollBar()->setValue(0);
            QVERIFY(saveGrab(list, dark ? QStringLiteral("blame-list-dark.png")
                                        : QStringLiteral("blame-list-light.png")));
        }
    }

    void aFailedBlameShowsItsError() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        HistoryModel model;
        run(loadModel(model, repo));
        run(model.showFile(QStringLiteral("gone.txt"), HistoryModel::FileTab::blame, std::nullopt));
        settle();
        QVERIFY(!model.blame());
        QVERIFY(model.blameError());
        BlameList list(model, QStringLiteral("gone.txt"));
        // The list is never shown, so isVisible() would be false for any child; isVisibleTo()
        // tells whether the bar itself is hidden.
        QVERIFY(!list.shareBar()->isVisibleTo(&list));
        QVERIFY(list.currentRuns().isEmpty());
    }
};

CORVASK_WIDGETS_TEST_MAIN(BlameListTest)
#include "test_blame_list.moc"
