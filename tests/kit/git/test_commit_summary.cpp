/*
 * Checks how CommitSummary::parseLines turns lines of hash, subject and time, separated by the
 * byte 0x1F, into summaries. One test feeds it good and bad lines written by hand, the other real
 * output of git log in the same format.
 */
#include "kit/git/commit_summary.h"
#include "support/isolation.h"
#include "support/temp_repo.h"

using namespace corvask;

class CommitSummaryTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void readsGoodLinesAndSkipsTheRest() {
        // The literal is split after each separator because a hex escape takes in all hex digits
        // that follow: "\x1f" directly before "1700000000" would become one overlong escape.
        const QString text = QStringLiteral("a1b2c3d\x1f"
                                            "Fix\x1f"
                                            "1700000000\n"
                                            "\n"
                                            "bad\x1f"
                                            "with\x1f"
                                            "separator\x1f"
                                            "1700000000\n"
                                            "nan1\x1f"
                                            "Not a date\x1f"
                                            "soon\n"
                                            "e5f6\x1f"
                                            "\x1f"
                                            "1700000000.5\n"
                                            "ws\x1f"
                                            "Spaced\x1f"
                                            " 1\n"
                                            "two\x1f"
                                            "fields\n");
        // Two of the seven lines remain. An empty subject is allowed, and ".5" becomes 500
        // milliseconds. A blank line, four fields, two fields, a word as time and a time with a
        // leading space are each skipped without an error.
        QCOMPARE(CommitSummary::parseLines(text),
                 QList<CommitSummary>({{QStringLiteral("a1b2c3d"), QStringLiteral("Fix"),
                                        QDateTime(QDate(2023, 11, 14), QTime(22, 13, 20), Qt::UTC)},
                                       {QStringLiteral("e5f6"), QString(),
                                        QDateTime(QDate(2023, 11, 14), QTime(22, 13, 20, 500), Qt::UTC)}}));
    }

    void readsGitsOwnOutput() {
        testing::TempRepo repo;
        repo.commitFile(QStringLiteral("a"), "1\n", QStringLiteral("First: with \"quotes\""));
        const QList<CommitSummary> summaries = CommitSummary::parseLines(
            repo.git({QStringLiteral("log"), QStringLiteral("--format=%h%x1f%s%x1f%ct")}));
        QCOMPARE(summaries.size(), 1);
        QCOMPARE(summaries[0].subject, QStringLiteral("First: with \"quotes\""));
        // %h prints a shortened hash, so only the start of the full one can be compared.
        QVERIFY(repo.head().startsWith(summaries[0].hash));
        // A constant can be expected only because TempRepo does not take commit times from the
        // clock.
        QCOMPARE(summaries[0].date, QDateTime::fromSecsSinceEpoch(1700000060, Qt::UTC));
    }
};

CORVASK_TEST_MAIN(CommitSummaryTest)
#include "test_commit_summary.moc"
