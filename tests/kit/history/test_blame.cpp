/*
 * Checks blame in three layers: reading git's porcelain text, sharing out lines among authors, and
 * blaming real files in a temporary repository. A blame holds its lines in file order, each with
 * an optional hash, and its commits in a table keyed by hash. A line without a hash is
 * uncommitted, and a hash without an entry in the table is an unknown commit. The share tests
 * build such a blame by hand, so they need no repository, while the last tests let git supply the
 * data and compare both ways of reading commits.
 */
#include "kit/git/repository.h"
#include "kit/history/blame.h"
#include "kit/history/blame_records.h"
#include "kit/history/commit.h"
#include "support/isolation.h"
#include "support/temp_repo.h"

#include <tuple>

using namespace corvask;
using corvask::testing::TempRepo;

class BlameTest : public QObject {
    Q_OBJECT

    static Commit commit(const QString& hash, const QString& author, const QString& email,
                         const QString& body = {}) {
        // These fields are enough for the shares. The body counts because a co-author trailer in
        // it can make the author an agent.
        Commit c;
        c.hash = hash;
        c.author = author;
        c.authorEmail = email;
        c.body = body;
        return c;
    }

    // Repeats each hash as often as its count says, all with the same text. An empty hash makes
    // uncommitted lines, and a hash that is missing from the commits stays in the lines, so tests
    // can produce unknown commits.
    static Blame blameOf(const QList<std::pair<QString, int>>& linesPerHash, const QList<Commit>& commits) {
        Blame blame;
        for (const auto& [hash, count] : linesPerHash)
            for (int i = 0; i < count; ++i)
                blame.lines.append(
                    {hash.isEmpty() ? std::nullopt : std::optional<QString>(hash), QStringLiteral("x")});
        for (const Commit& c : commits)
            blame.commits.insert(c.hash, c);
        return blame;
    }

  private Q_SLOTS:
    void porcelainParsing() {
        // Git writes a hash of zeros for lines that are not committed yet.
        const QString zero(40, QLatin1Char('0'));
        const QString a(40, QLatin1Char('a'));
        // Git gives a commit's fields the first time its hash appears, so the second entry for the
        // same hash has just its header and text. A TAB starts each text line. The sample also has
        // a summary that contains the word "summary" and ends in a blank, to catch a reader that
        // searches for keys or trims values.
        const QString output = a +
                               QStringLiteral(" 1 1 2\nauthor A\nauthor-mail <a@x>\nauthor-time 1700000000\n"
                                              "author-tz +0100\nsummary s: with summary \nfilename f\n"
                                              "\t\tindented\r\n") +
                               a + QStringLiteral(" 2 2\n\tsecond\n") + zero +
                               QStringLiteral(" 3 3 1\nauthor Not Committed Yet\n\tedited\n");
        const QList<BlameLine> lines = BlameLine::parsePorcelain(output);
        QCOMPARE(lines.size(), 3);
        // One TAB is the marker and goes away; the second TAB and the carriage return belong to
        // the file and stay.
        QCOMPARE(lines[0], (BlameLine{a, QStringLiteral("\tindented\r")}));
        QCOMPARE(lines[1], (BlameLine{a, QStringLiteral("second")}));
        QCOMPARE(lines[2], (BlameLine{std::nullopt, QStringLiteral("edited")}));

        // Each commit with the fields the blame gives; the uncommitted lines name none.
        const Blame blame = BlameRecords::fromPorcelain(output);
        QCOMPARE(blame.lines, lines);
        // The zero hash came with an author line, yet it must not become a commit.
        QCOMPARE(blame.commits.keys(), QList<QString>{a});
        const Commit& commit = blame.commits[a];
        QCOMPARE(commit.hash, a);
        QCOMPARE(commit.author, QStringLiteral("A"));
        QCOMPARE(commit.authorEmail, QStringLiteral("a@x"));
        // The zone of +0100 does not shift the result, because QDateTime compares points in time.
        QCOMPARE(commit.date, QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        QCOMPARE(commit.subject, QStringLiteral("s: with summary "));
    }

    void sharesTable() {
        const QString p1(40, QLatin1Char('1')), p2(40, QLatin1Char('2')), p3(40, QLatin1Char('3')),
            p4(40, QLatin1Char('4'));
        // No commit is listed for gone, so its lines have no known author. The commits mine and
        // bot share a name and an address that differs just in case.
        const QString gone(40, QLatin1Char('9')), mine(40, QLatin1Char('5')), bot(40, QLatin1Char('6'));
        const QList<Commit> commits{
            commit(p1, QStringLiteral("Ann"), QStringLiteral("ann@x")),
            commit(p2, QStringLiteral("Bob"), QStringLiteral("bob@x")),
            commit(p3, QStringLiteral("Cy"), QStringLiteral("cy@x")),
            commit(p4, QStringLiteral("Di"), QStringLiteral("di@x")),
            commit(mine, QStringLiteral("Me"), QStringLiteral("Me@X.org")),
            commit(bot, QStringLiteral("Me"), QStringLiteral("me@x.org"),
                   QStringLiteral("Co-authored-by: Claude <noreply@anthropic.com>")),
        };
        using K = LineAuthor::Kind;
        // With a limit of three, Ann, Bob and Cy are named and Di's 2 lines go to the others.
        const Blame fourPeople = blameOf({{p1, 10}, {p2, 8}, {p3, 5}, {p4, 2}}, commits);
        QCOMPARE(fourPeople.authorShares(std::nullopt, 3),
                 (QList<AuthorShare>{{LineAuthor::ofPerson(QStringLiteral("Ann")), 10},
                                     {LineAuthor::ofPerson(QStringLiteral("Bob")), 8},
                                     {LineAuthor::ofPerson(QStringLiteral("Cy")), 5},
                                     {LineAuthor::of(K::others), 2}}));
        // The line of the unknown commit joins Di's: 2 + 1 = 3.
        const Blame withUnknown = blameOf({{p1, 10}, {p2, 8}, {p3, 5}, {p4, 2}, {gone, 1}}, commits);
        QCOMPARE(withUnknown.authorShares(std::nullopt, 3).last(),
                 (AuthorShare{LineAuthor::of(K::others), 3}));
        // With a limit of zero nobody is named: 10 + 8 + 5 + 2 = 25.
        QCOMPARE(fourPeople.authorShares(std::nullopt, 0),
                 (QList<AuthorShare>{{LineAuthor::of(K::others), 25}}));

        // The agent wins over "you"; e-mail compares without case; equal counts keep you first, others last.
        const Blame mixed = blameOf({{mine, 5}, {p1, 5}, {bot, 7}, {QString(), 1}, {gone, 5}}, commits);
        // The trailer alone parts bot from mine, so 7 lines go to the agent and 5 to you. The 5
        // lines of gone become others, and the line without a hash is counted as uncommitted.
        QCOMPARE(mixed.authorShares(QStringLiteral("me@x.org"), 3),
                 (QList<AuthorShare>{{LineAuthor::ofAgent(CommitAgent::claude), 7},
                                     {LineAuthor::of(K::you), 5},
                                     {LineAuthor::ofPerson(QStringLiteral("Ann")), 5},
                                     {LineAuthor::of(K::others), 5},
                                     {LineAuthor::of(K::uncommitted), 1}}));
        // Without lines there is no share at all, not one of zero.
        QVERIFY(Blame{}.authorShares(std::nullopt, 3).isEmpty());
    }

    void blameOfARealFile() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("f.txt"), "one\n\ttwo\n");
        // This commit changes no line. It must therefore stay out of the blame's commits and bring
        // no agent into the shares.
        repo.git({QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("--allow-empty"),
                  QStringLiteral("-m"), QStringLiteral("agent\n\nCo-authored-by: Codex <codex@openai.com>")});
        repo.write(QStringLiteral("f.txt"), "one\n\ttwo\nthree\n");
        repo.git({QStringLiteral("add"), QStringLiteral("f.txt")});
        repo.commit(QStringLiteral("third line"));
        // The fourth line is written but not committed, so it has no hash.
        repo.write(QStringLiteral("f.txt"), "one\n\ttwo\nthree\nfour\n");
        const Repository repository = repo.repository();
        const Blame blame = repository.blame(QStringLiteral("f.txt"));
        QCOMPARE(blame.lines.size(), 4);
        QCOMPARE(blame.lines[1].text, QStringLiteral("\ttwo"));
        QVERIFY(!blame.lines[3].hash);
        // The first commit and "third line" are the two; the empty commit and the edited line add
        // none.
        QCOMPARE(blame.commits.size(), 2);
        QCOMPARE(blame.commits.value(*blame.lines[2].hash).subject, QStringLiteral("third line"));
        // The blame's own fields agree with the whole records read after them.
        const Blame ownFields = BlameRecords::ownFields(repository, QStringLiteral("f.txt"));
        // Reads the full records for the hashes that the blame named, so both tables have the same
        // keys and the lookup by hash below finds its partner.
        const QHash<QString, Commit> whole = BlameRecords::whole(repository, ownFields.commits.keys());
        QCOMPARE(whole.size(), 2);
        for (const Commit& each : whole) {
            const Commit& own = ownFields.commits[each.hash];
            // Just the fields that both readings carry are compared; the blame text holds no
            // commit body, for example.
            QVERIFY(std::tie(own.author, own.authorEmail, own.date, own.subject) ==
                    std::tie(each.author, each.authorEmail, each.date, each.subject));
        }
        QVERIFY(BlameRecords::whole(repository, {}).isEmpty());
        // The temporary repository commits with this address, which is why the three committed
        // lines below count as yours.
        QCOMPARE(repository.userEmail(), QStringLiteral("test@example.com"));
        QCOMPARE(blame.authorShares(repository.userEmail(), 3),
                 (QList<AuthorShare>{{LineAuthor::of(LineAuthor::Kind::you), 3},
                                     {LineAuthor::of(LineAuthor::Kind::uncommitted), 1}}));

        repo.write(QStringLiteral("new.txt"), "x\n");
        QVERIFY_THROWS_EXCEPTION(GitError, repository.blame(QStringLiteral("missing.txt")));
        // An empty file is a valid blame without lines, unlike the missing file above, which
        // throws.
        repo.commitFile(QStringLiteral("empty.txt"), "");
        const Blame empty = repository.blame(QStringLiteral("empty.txt"));
        QVERIFY(empty.lines.isEmpty() && empty.commits.isEmpty());
    }

    void sha256Repositories() {
        // Hashes have 64 digits in this format and 40 in SHA-1, so reading must not depend on a
        // length of 40.
        TempRepo repo({true, false, {QStringLiteral("--object-format=sha256")}});
        repo.commitFile(QStringLiteral("f.txt"), "a\nb\n");
        const Blame blame = repo.repository().blame(QStringLiteral("f.txt"));
        QCOMPARE(blame.lines.size(), 2);
        QCOMPARE(blame.lines[0].hash->size(), 64);
        QCOMPARE(blame.commits.size(), 1);
    }

    void userEmailAbsentWhenUnset() {
        TempRepo repo;
        // The repository's own configuration outranks the user's, so the result does not depend on
        // the machine that runs the test.
        repo.git({QStringLiteral("config"), QStringLiteral("user.email"), QString()});
        QCOMPARE(repo.repository().userEmail(), std::nullopt);
    }
};

CORVASK_TEST_MAIN(BlameTest)
#include "test_blame.moc"
