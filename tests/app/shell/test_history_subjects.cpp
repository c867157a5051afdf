/*
 * Checks that commit subjects stay readable beside the graph in the history column. A repository
 * is made either from a generated fast-import stream full of merges or from plain commits in a
 * row, and is opened in a real window with the sessions column on show. Once the history model has
 * loaded enough commits, each row in sight is laid out again through CommitRow at the list's
 * actual width, and the subject text that fits is counted. This runs in the light and the dark
 * appearance, with a picture of the window saved for each.
 */
#include "app/model/history_model.h"
#include "app/model/repository_registry.h"
#include "app/model/window_presentation.h"
#include "app/sessions/store_session_access.h"
#include "app/shell/repository_window.h"
#include "app/ui/tokens.h"
#include "app/views/history/commit_list.h"
#include "app/views/history/commit_row.h"
#include "app/views/history/history_log.h"
#include "app/views/history/history_view.h"
#include "shell_fakes.h"
#include "support/artefacts.h"
#include "support/model_reads.h"
#include "support/registered_model.h"
#include "support/temp_repo.h"
#include "support/widgets_test_main.h"

#include <QScrollBar>
#include <random>

using namespace corvask;
using namespace corvask::testing;

namespace {

// Each phrase is longer than 40 characters, so rows that use one are held to the full limit.
const QList<QByteArray> phrases{
    "Teach the history view to keep subjects readable on narrow columns",
    "Read the log as one stream so that later pages cost their parse alone",
    "Let the branch sheet say which remote a tracking branch follows",
    "Stop the blame view from re-reading the file after every refresh",
    "Keep the selection by hash when a reload moves the commit further down",
    "Show the stash's untracked files beside its staged and unstaged changes",
    "Handle ref names in any encoding without dropping the commit from the log",
};

// A busy project's history: topics of one to five commits worked on side by side, about twenty at
// once, each merged into main when finished, with changes on main between; subjects as long as
// real ones.
QByteArray mergeHeavyStream(int commits) {
    QByteArray stream;
    // The fixed seed, with plain remainders instead of library distributions, gives the same
    // history on every run.
    std::mt19937 dice(7);
    qint64 clock = 1700000000;
    int mark = 0;
    int made = 0;
    // Appends one commit without files and returns its mark. Marks start at 1, so 0 can mean "no
    // parent" for from and merge.
    const auto commit = [&](const QByteArray& ref, const QByteArray& subject, int from, int merge) {
        clock += 60;
        const QByteArray when = QByteArray::number(clock) + " +0000\n";
        stream += "commit " + ref + "\nmark :" + QByteArray::number(++mark) + "\n";
        stream += "author Ann Example <ann@example.com> " + when +
                  "committer Ann Example <ann@example.com> " + when;
        // fast-import reads exactly as many bytes as announced, so the size is that of the subject
        // without the newline after it.
        stream += "data " + QByteArray::number(subject.size()) + "\n" + subject + "\n";
        if (from) stream += "from :" + QByteArray::number(from) + "\n";
        if (merge) stream += "merge :" + QByteArray::number(merge) + "\n";
        stream += "\n";
        ++made;
        return mark;
    };
    // A branch in progress: tip is the mark of its newest commit, which the next one builds on,
    // and left counts the commits still to make before it is finished.
    struct Topic {
        int number;
        int tip;
        int left;
    };
    QList<Topic> open, finished;
    int main = commit("refs/heads/main", "Initial commit of the project with its build files", 0, 0);
    int topics = 0;
    while (made < commits) {
        const QByteArray phrase = phrases.at(qsizetype(dice() % phrases.size()));
        // Each fifth commit merges the topic that has waited longest, if one is finished;
        // otherwise the dice choose between main and a topic.
        if (made % 5 == 0 && !finished.isEmpty()) {
            const Topic topic = finished.takeFirst();
            main = commit("refs/heads/main",
                          "Merge branch 'topic-" + QByteArray::number(topic.number) + "' into main", main,
                          topic.tip);
        } else if (dice() % 5 == 0) {
            main = commit("refs/heads/main", phrase, main, 0);
        } else {
            // Fills up to twenty open topics, then still adds one about one time in eight, so the
            // number can pass twenty. A topic forks from main as it stands now and gets one to
            // five commits.
            if (open.size() < 20 || dice() % 8 == 0) open.append({topics++, main, 1 + int(dice() % 5)});
            // Taken after the append, which may move the list's elements.
            Topic& topic = open[qsizetype(dice() % open.size())];
            // All topics share one ref; the explicit from, not the ref's last position, decides
            // the parent.
            topic.tip = commit("refs/heads/work",
                               phrase + " (topic " + QByteArray::number(topic.number) + ")", topic.tip, 0);
            if (--topic.left == 0) {
                finished.append(topic);
                // topic refers into open, whose elements move during the removal, so the number is
                // compared with the copy just put in finished.
                open.removeIf([&](const Topic& t) { return t.number == finished.last().number; });
            }
        }
    }
    // Deletes the working ref, so topics never merged drop out and the history is what main
    // reaches.
    stream += "reset refs/heads/work\nfrom 0000000000000000000000000000000000000000\n\n";
    return stream;
}

} // namespace

class HistorySubjectsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeShell> shell;

  private Q_SLOTS:
    void initTestCase() { RepositoryRegistry::shared().setSessionsFactory(StoreSessionAccess::factory()); }
    void init() { shell = std::make_unique<FakeShell>(); }
    void cleanup() { shell.reset(); }

    // In a window of the default size with the sessions beside the history, every row in sight shows at
    // least 40 characters of its subject, however many lanes the graph has.
    void subjectsStayReadable_data() {
        QTest::addColumn<bool>("merges");
        QTest::newRow("merge-heavy") << true;
        QTest::newRow("linear") << false;
    }
    void subjectsStayReadable() {
        QFETCH(bool, merges);
        TempRepo repo;
        if (merges) {
            repo.git({QStringLiteral("fast-import"), QStringLiteral("--quiet")},
                     QString::fromUtf8(mergeHeavyStream(1500)));
            // fast-import writes objects and refs but leaves the index and the working files
            // alone; this brings them in line with the new HEAD.
            repo.git({QStringLiteral("reset"), QStringLiteral("--quiet"), QStringLiteral("--hard")});
        } else {
            for (int i = 0; i < 40; ++i)
                repo.commitFile(QStringLiteral("f.txt"), QByteArray::number(i),
                                QString::fromUtf8(phrases.at(i % phrases.size())));
        }
        RegisteredModel model = RepositoryRegistry::shared().model(repo.path());
        RepositoryWindow window(repo.path(), model, shell->app.get());
        window.resize(1440, 900); // the test screen is smaller than the window opens on one
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The widths measured below follow from this size, so a window system that changed it
        // would make them meaningless.
        QCOMPARE(window.size(), QSize(1440, 900));
        testing::setReviewing(*model, true);
        WindowPresentation::of(*model)->setShowsHistory(true);
        QVERIFY(window.shownColumns().sessions);
        QVERIFY(window.shownColumns().history);
        HistoryModel& history = *HistoryModel::of(*model);
        // Far fewer than the 1500 generated commits are enough, as only the rows in sight are
        // checked.
        QTRY_VERIFY_WITH_TIMEOUT(history.commits().size() >= (merges ? 300 : 40) && !history.rows().isEmpty(),
                                 20000);
        // Guards the test itself: with few lanes the graph would leave plenty of room and the
        // checks would prove little.
        if (merges) QVERIFY2(history.graphLanes() >= 12, QByteArray::number(history.graphLanes()));
        auto* pane = qobject_cast<HistoryView*>(window.historyColumn());
        QVERIFY(pane);
        CommitList* list = pane->log()->list();

        for (const bool dark : {false, true}) {
            Tokens::forceAppearance(&window, dark);
            QCoreApplication::processEvents();
            QVERIFY(saveGrab(window, QStringLiteral("history-subjects-%1-%2.png")
                                         .arg(merges ? QStringLiteral("merges") : QStringLiteral("linear"),
                                              dark ? QStringLiteral("dark") : QStringLiteral("light"))));
            const CommitRow::Style style(dark);
            const int width = list->viewport()->width();
            int checked = 0;
            // Stops at the first row that begins below the viewport, so a row cut off by the lower
            // edge still counts.
            for (qsizetype index = 0; list->rowRect(index).top() < list->viewport()->height(); ++index) {
                const CommitRow row(history, index, false);
                QVERIFY(row.isValid());
                const CommitRow::Layout layout = row.layout(width, style, QStringLiteral("2 years ago"));
                const QString& subject = row.commit().subject;
                // A shortened text ends in an ellipsis of one character that is not part of the
                // subject: 43 characters on show count as 42.
                const qsizetype shown =
                    layout.subjectText == subject ? subject.size() : layout.subjectText.size() - 1;
                // A subject shorter than the limit must appear whole: "Merge branch 'topic-7' into
                // main" has 32 characters and needs all of them.
                QVERIFY2(shown >= std::min<qsizetype>(40, subject.size()),
                         qPrintable(QStringLiteral("row %1 at %2 px: \"%3\"")
                                        .arg(index)
                                        .arg(width)
                                        .arg(layout.subjectText)));
                // The graph may take a third of the row, or the width of four plain lanes plus 24
                // if that is more: at 900 px the third is 300.
                QVERIFY(layout.graphWidth <= std::max(width / 3.0, GraphLayout::plainWidth(4) + 24));
                ++checked;
            }
            // Fails if the loop above ended early and so checked next to nothing.
            QVERIFY(checked >= 10);
        }
        WindowPresentation::of(*model)->setShowsHistory(false);
    }
};

CORVASK_WIDGETS_TEST_MAIN(HistorySubjectsTest)
#include "test_history_subjects.moc"
