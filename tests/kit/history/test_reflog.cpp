#include "kit/git/repository.h"
#include "kit/history/reflog_entry.h"
#include "support/isolation.h"
#include "support/temp_repo.h"

using namespace corvask;
using corvask::testing::TempRepo;

namespace {

QDateTime committerTime(const TempRepo& repo, const QString& hash) {
    const QString seconds =
        repo.git({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%ct"), hash});
    return QDateTime::fromSecsSinceEpoch(seconds.trimmed().toLongLong(), Qt::UTC);
}

} // namespace

class ReflogTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void entriesNewestFirst() {
        TempRepo repo;
        const QString first = repo.commit(QStringLiteral("first"));
        repo.branch(QStringLiteral("topic"));
        repo.checkout(QStringLiteral("topic"));
        const QString fix = repo.commit(QStringLiteral("fix: typo"));
        repo.git({QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("--amend"),
                  QStringLiteral("--allow-empty"), QStringLiteral("--only"), QStringLiteral("-m"),
                  QStringLiteral("fix: typo again")});
        const QString amended = repo.head();

        const QList<ReflogEntry> entries = repo.repository().reflog(10);
        const QList<ReflogEntry> expected{
            {amended, QStringLiteral("HEAD@{0}"), QStringLiteral("commit (amend)"),
             QStringLiteral("fix: typo again"), committerTime(repo, amended)},
            {fix, QStringLiteral("HEAD@{1}"), QStringLiteral("commit"), QStringLiteral("fix: typo"),
             committerTime(repo, fix)},
            {first, QStringLiteral("HEAD@{2}"), QStringLiteral("checkout"),
             QStringLiteral("moving from main to topic"), committerTime(repo, first)},
            {first, QStringLiteral("HEAD@{3}"), QStringLiteral("commit (initial)"), QStringLiteral("first"),
             committerTime(repo, first)},
        };
        QCOMPARE(entries, expected);
        QCOMPARE(entries.first().id(), QStringLiteral("HEAD@{0}"));
        QCOMPARE(repo.repository().reflog(2), expected.mid(0, 2));
    }

    void repositoryWithoutCommitsHasNone() {
        TempRepo repo;
        QCOMPARE(repo.repository().reflog(10), QList<ReflogEntry>());
    }

    void lines() {
        const QString hash = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
        auto line = [&](const QStringList& fields) { return fields.join(QChar(0)); };
        const auto entry =
            ReflogEntry::parse(line({hash, QStringLiteral("HEAD@{4}"), QStringLiteral("reset: moving to x"),
                                     QStringLiteral("1700000060")}));
        QVERIFY(entry);
        QCOMPARE(entry->hash, hash);
        QCOMPARE(entry->action, QStringLiteral("reset"));
        QCOMPARE(entry->message, QStringLiteral("moving to x"));
        QCOMPARE(entry->date, QDateTime::fromSecsSinceEpoch(1700000060, Qt::UTC));

        const auto plain = ReflogEntry::parse(
            line({hash, QStringLiteral("HEAD@{0}"), QStringLiteral("initial"), QStringLiteral("1")}));
        QVERIFY(plain);
        QCOMPARE(plain->action, QStringLiteral("initial"));
        QCOMPARE(plain->message, QString());

        // git takes dates far past any calendar; such a one is held at the furthest the log counts.
        const auto far =
            ReflogEntry::parse(line({hash, QStringLiteral("HEAD@{1}"), QStringLiteral("commit: x"),
                                     QStringLiteral("99999999999999999")}));
        QVERIFY(far);
        QCOMPARE(far->date, QDateTime::fromSecsSinceEpoch(qint64(1e15), Qt::UTC));

        const QList<QStringList> broken{
            {hash, QStringLiteral("HEAD@{0}"), QStringLiteral("commit: x")},
            {hash, QStringLiteral("HEAD@{0}"), QStringLiteral("commit: x"), QStringLiteral("1"),
             QStringLiteral("")},
            {hash, QStringLiteral("HEAD@{0}"), QStringLiteral("commit: x"), QStringLiteral("")},
            {hash, QStringLiteral("HEAD@{0}"), QStringLiteral("commit: x"), QStringLiteral("soon")},
            {hash, QStringLiteral("HEAD@{0}"), QStringLiteral("commit: x"), QStringLiteral("nan")},
        };
        for (const QStringList& fields : broken)
            QCOMPARE(ReflogEntry::parse(line(fields)), std::nullopt);
    }
};

CORVASK_TEST_MAIN(ReflogTest)
#include "test_reflog.moc"
