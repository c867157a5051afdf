/*
 * Checks that file names which are not valid UTF-8 survive the trip from git to QString and back.
 * ByteText::decode turns a name's bytes into text that still carries them, encode gives the same
 * bytes back, and shown gives the readable form, in which different names can look the same. The
 * repository tests start from prepare, which leaves two such names edited, then act on one and
 * look at both. Files are written and read through POSIX calls and listed in percent encoding, so
 * a mix-up of names shows in the bytes.
 */
#include "kit/git/repository.h"
#include "kit/history/blame.h"
#include "kit/history/commit.h"
#include "kit/history/log_scope.h"
#include "kit/history/stash.h"
#include "kit/process/byte_text.h"
#include "support/isolation.h"
#include "support/temp_repo.h"

#include <QFile>

#include <fcntl.h>
#include <functional>
#include <unistd.h>

using namespace corvask;
using namespace corvask::testing;

namespace {

// Two names that read alike once their bad byte is shown as U+FFFD: one Latin-1, one holding a real
// U+FFFD. Each command must act on its own bytes only.
const QByteArray latin = "caf\xe9.txt";
// Unlike the name above, this one is valid UTF-8: the three bytes are the encoding of U+FFFD
// itself.
const QByteArray replaced = "caf\xef\xbf\xbd.txt";

// Opens the path as raw bytes, since a plain QString could not carry the bad byte. A failed check
// leaves only this helper: the test is marked as failed, but the caller goes on.
void writeBytes(const TempRepo& repo, const QByteArray& name, const QByteArray& content) {
    const QByteArray path = QFile::encodeName(repo.path()) + '/' + name;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, content.constData(), size_t(content.size())), ssize_t(content.size()));
    ::close(fd);
}

QByteArray readBytes(const TempRepo& repo, const QByteArray& name) {
    const QByteArray path = QFile::encodeName(repo.path()) + '/' + name;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "<none>";
    QByteArray content(4096, '\0');
    const ssize_t n = ::read(fd, content.data(), size_t(content.size()));
    ::close(fd);
    // A failed read returns -1, which would be no valid size, and gives an empty result.
    content.resize(n < 0 ? 0 : n);
    return content;
}

// Paths of the uncommitted changes, as bytes, with what each has staged and unstaged.
QStringList changed(const Repository& repository) {
    // Percent encoding makes the bytes visible in plain ASCII: the Latin-1 name becomes
    // "caf%E9.txt" and the other "caf%EF%BF%BD.txt". The order is that of changes(), and the tests
    // compare it too.
    QStringList lines;
    for (const FileChanges& entry : repository.changes(DiffScope::uncommitted))
        lines << QString::fromLatin1(ByteText::encode(entry.path()).toPercentEncoding()) +
                     (entry.staged ? QStringLiteral(" staged") : QString()) +
                     (entry.unstaged ? QStringLiteral(" unstaged") : QString());
    return lines;
}

// Looks the entry up afresh on each call, so it reflects what earlier commands did. The name must
// be decoded first, because entries hold the decoded form.
FileChanges entryOf(const Repository& repository, const QByteArray& name) {
    return changesOf(repository, ByteText::decode(name));
}

using Act = std::function<void(TempRepo&, const Repository&)>;

} // namespace

// Lets a test data column hold an Act. The macro has to stand at global scope, hence after the
// unnamed namespace.
Q_DECLARE_METATYPE(Act)

class ByteNamesTest : public QObject {
    Q_OBJECT

    // Both files committed, then both edited.
    static void prepare(TempRepo& repo) {
        // The two files have different contents, so a command that took the wrong name would show
        // in what is read back.
        writeBytes(repo, latin, "latin\n");
        writeBytes(repo, replaced, "replaced\n");
        repo.git({QStringLiteral("add"), QStringLiteral("-A")});
        repo.commit(QStringLiteral("both"));
        writeBytes(repo, latin, "latin 2\n");
        writeBytes(repo, replaced, "replaced 2\n");
    }

  private Q_SLOTS:
    void textKeepsEveryByte_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("utf-8") << QByteArray("caf\xc3\xa9") << QString::fromUtf8("café");
        QTest::newRow("latin-1") << latin << QString::fromUtf8("caf\uFFFD.txt");
        QTest::newRow("real U+FFFD") << replaced << QString::fromUtf8("caf\uFFFD.txt");
        // The sequence lacks its third byte. Each of the two stray bytes is shown as its own
        // U+FFFD, not both as one.
        QTest::newRow("cut sequence") << QByteArray("a\xe2\x82") << QString::fromUtf8("a\uFFFD\uFFFD");
        // These bytes would spell U+DCE9, a lone surrogate, which UTF-8 forbids; they count as
        // three bad bytes.
        QTest::newRow("encoded surrogate")
            << QByteArray("\xed\xb3\xa9") << QString::fromUtf8("\uFFFD\uFFFD\uFFFD");
        // A two-byte spelling of "/", which UTF-8 forbids because one byte is enough. It must not
        // be shown as a slash.
        QTest::newRow("overlong") << QByteArray("\xc0\xaf") << QString::fromUtf8("\uFFFD\uFFFD");
        // Valid characters beyond U+FFFF become surrogate pairs in a QString. U+10080 is D800 DC80
        // there, and such a pair must not be mistaken for raw bytes.
        QTest::newRow("astral") << QByteArray("\xf0\x90\x82\x80 \xf0\x9f\x98\x80")
                                << QString::fromUtf8("\U00010080 😀");
    }
    void textKeepsEveryByte() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        const QString text = ByteText::decode(bytes);
        // The round trip must be exact even where shown() loses the difference: two of the rows
        // share one shown text but have different bytes.
        QCOMPARE(ByteText::encode(text), bytes);
        QCOMPARE(ByteText::shown(text), shown);
        // The test is for invalid bytes, not for the replacement character: the name with a real
        // U+FFFD gives false.
        QCOMPARE(ByteText::holdsBytes(text), !bytes.isValidUtf8());
    }

    // Two names alike on screen are two entries, each with its own bytes.
    void namesThatReadAlikeAreListedApart() {
        TempRepo repo;
        prepare(repo);
        const Repository repository = repo.repository();
        QCOMPARE(changed(repository), (QStringList{QStringLiteral("caf%E9.txt unstaged"),
                                                   QStringLiteral("caf%EF%BF%BD.txt unstaged")}));
        const FileChanges entry = entryOf(repository, latin);
        // The hunk removes "latin" and adds "latin 2", so its last line is the new one, without
        // its line break.
        QCOMPARE(entry.unstaged->hunks.first().lines.last().text, QStringLiteral("latin 2"));
        QCOMPARE(ByteText::shown(entry.path()), QString::fromUtf8("caf\uFFFD.txt"));
    }

    // Each command names the Latin-1 file only; the other stays as it was.
    void commandsActOnTheNamesBytes_data() {
        QTest::addColumn<Act>("act");
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<QByteArray>("content"); // the Latin-1 file's afterwards

        // Staging touches only the index, so the file on disk keeps its edit.
        QTest::newRow("stage") << Act([](TempRepo&, const Repository& r) {
            r.stage(entryOf(r, latin));
        }) << QStringList{QStringLiteral("caf%E9.txt staged"), QStringLiteral("caf%EF%BF%BD.txt unstaged")}
                               << QByteArray("latin 2\n");
        QTest::newRow("stage then unstage") << Act([](TempRepo&, const Repository& r) {
            r.stage(entryOf(r, latin));
            // The entry is fetched a second time because unstaging needs the staged change, which
            // the entry from before the first command did not have.
            r.unstage(entryOf(r, latin));
        }) << QStringList{QStringLiteral("caf%E9.txt unstaged"), QStringLiteral("caf%EF%BF%BD.txt unstaged")}
                                            << QByteArray("latin 2\n");
        // The file equals its committed version again and so drops out of the list of changes.
        QTest::newRow("discard") << Act([](TempRepo&, const Repository& r) {
            r.discardFile(entryOf(r, latin));
        }) << QStringList{QStringLiteral("caf%EF%BF%BD.txt unstaged")}
                                 << QByteArray("latin\n");
        QTest::newRow("discard and undo") << Act([](TempRepo&, const Repository& r) {
            // The result must be kept: the blobs it names are what restoreFile needs to bring the
            // edit back.
            const Repository::DiscardedFile discarded = r.discardFile(entryOf(r, latin));
            r.restoreFile(ByteText::decode(latin), discarded.blob, discarded.leftBlob);
        }) << QStringList{QStringLiteral("caf%E9.txt unstaged"), QStringLiteral("caf%EF%BF%BD.txt unstaged")}
                                          << QByteArray("latin 2\n");
        // Each file has a single changed hunk, so discarding its lines ends in the same state as
        // discarding the file. QVERIFY here returns from the lambda only.
        QTest::newRow("discard lines")
            << Act([](TempRepo&, const Repository& r) { QVERIFY(r.discardLines(entryOf(r, latin))); })
            << QStringList{QStringLiteral("caf%EF%BF%BD.txt unstaged")} << QByteArray("latin\n");
        QTest::newRow("stash the file") << Act([](TempRepo&, const Repository& r) {
            // The stash is limited to one path, so the other file's edit must remain in the work
            // tree.
            r.stashPush(QStringLiteral("one"), false, QStringList{ByteText::decode(latin)});
            const QList<Stash> stashes = r.stashes();
            QCOMPARE(stashes.size(), 1);
            const StashContents contents = r.stashContents(stashes.first());
            QCOMPARE(contents.changes.size(), 1);
            // The name must also come back from the stash with its own bytes, not as the
            // replacement character.
            QCOMPARE(ByteText::encode(contents.changes.first().newPath), latin);
        }) << QStringList{QStringLiteral("caf%EF%BF%BD.txt unstaged")}
                                        << QByteArray("latin\n");
        QTest::newRow("untracked, staged")
            << Act([](TempRepo& repo, const Repository& r) {
                   writeBytes(repo, "new\xe9", "n\n");
                   // Here the act works on a third file, so both prepared files must stay listed
                   // as unstaged.
                   r.stage(entryOf(r, "new\xe9"));
               })
            << QStringList{QStringLiteral("caf%E9.txt unstaged"), QStringLiteral("caf%EF%BF%BD.txt unstaged"),
                           QStringLiteral("new%E9 staged")}
            << QByteArray("latin 2\n");
    }
    void commandsActOnTheNamesBytes() {
        QFETCH(Act, act);
        QFETCH(QStringList, changes);
        QFETCH(QByteArray, content);
        TempRepo repo;
        prepare(repo);
        const Repository repository = repo.repository();
        act(repo, repository);
        QCOMPARE(changed(repository), changes);
        QCOMPARE(readBytes(repo, latin), content);
        // Holds for each row, since no act names this file.
        QCOMPARE(readBytes(repo, replaced), QByteArray("replaced 2\n"));
    }

    // Reads by name find the file's own history, lines and content.
    void readsFollowTheNamesBytes() {
        TempRepo repo;
        prepare(repo);
        const Repository repository = repo.repository();
        // Commits the edits that prepare left in both files; the commit after it changes the
        // Latin-1 file only.
        repo.git({QStringLiteral("add"), QStringLiteral("-A")});
        repo.commit(QStringLiteral("second"));
        writeBytes(repo, latin, "latin 3\n");
        repo.git({QStringLiteral("add"), QStringLiteral("-A")});
        repo.commit(QStringLiteral("latin only"));

        const QString name = ByteText::decode(latin);
        QStringList subjects;
        for (const Commit& commit : repository.log(LogScope::head(), name, 10, 0))
            subjects << commit.subject;
        // The other file has only the two older commits, so a log that mixed up the names would
        // lack "latin only".
        QCOMPARE(subjects, (QStringList{QStringLiteral("latin only"), QStringLiteral("second"),
                                        QStringLiteral("both")}));
        const Blame blame = repository.blame(name);
        QCOMPARE(blame.lines.size(), 1);
        QCOMPARE(blame.lines.first().text, QStringLiteral("latin 3"));
        // HEAD~1 is the commit "second", where the file held its second version.
        QCOMPARE(repository.fileData(name, QStringLiteral("HEAD~1")), std::optional<QByteArray>("latin 2\n"));
    }
};

CORVASK_TEST_MAIN(ByteNamesTest)
#include "test_byte_names.moc"
