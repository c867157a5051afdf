/*
 * Checks how a review record is turned into JSON and back, and how the store keeps that JSON on
 * disk. The coding tests start from one fixture file, whose bytes are also the exact form the
 * encoder must write; malformed and equivalent variants are made by replacing text in it. The
 * store tests work in temporary folders and cover file naming, permissions, the expiry of old
 * discards, files that are set aside and saves that fail. The case of a read-only folder needs a
 * user other than root, so under root the program starts itself again as another user.
 */
#include "kit/app_support.h"
#include "kit/error.h"
#include "kit/process/byte_text.h"
#include "kit/process/child_process.h"
#include "kit/review/review_record_coding.h"
#include "kit/review/review_store.h"
#include "support/german_numbers.h"
#include "support/isolation.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <unistd.h>

using namespace corvask;

namespace {

// Reads the file anew on each call, so a test may alter the bytes it gets. A missing fixture ends
// the whole program, since an empty array would only make later checks fail with misleading
// messages.
QByteArray fixture() {
    QFile file(QStringLiteral(CORVASK_TEST_DATA "/kit/review/record.json"));
    if (!file.open(QIODevice::ReadOnly)) qFatal("missing fixture");
    return file.readAll();
}

// A file that cannot be opened reads as empty, so comparisons with expected content fail instead
// of needing a separate check.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY returns from the function it stands in, which is why this helper returns void. The file
// is flushed and closed when it goes out of scope, before the caller reads it.
void writeFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

// The text needs its zone: without the Z, Qt would take it as local time and the comparisons would
// depend on the machine. The format takes times with and without a fraction.
QDateTime utc(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
}

// Optional members count as empty only when unset; an empty text in lastWorktree would already
// make the record non-empty. A member added to the record must be added here too, or the tests for
// empty loads will not notice it.
bool isEmpty(const ReviewRecord& record) {
    return record.viewed.isEmpty() && record.notes.isEmpty() && record.rounds.isEmpty() &&
           record.discards.isEmpty() && record.scopes.isEmpty() && record.bases.isEmpty() &&
           !record.lastWorktree && !record.readRounds;
}

// File modes do not stop root: runs one test function of this program again as the user nobody.
void runAsNobody(const QString& testFunction) {
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    // QSKIP leaves this helper and not the test that called it, so the caller has to return right
    // after the call.
    if (setpriv.isEmpty()) QSKIP("file modes do not stop root, and setpriv is missing");
    ChildProcessRequest request;
    request.program = setpriv;
    // The supplementary groups are dropped as well, because a group kept from root could still
    // grant access to the folder under test.
    request.arguments = {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                         QStringLiteral("--clear-groups"), QCoreApplication::applicationFilePath(),
                         testFunction};
    // The current folder may be closed to the other user; the root folder can be entered.
    request.directory = QStringLiteral("/");
    const ChildProcessResult result = ChildProcess::run(request);
    QVERIFY2(result.exitStatus == 0, result.standardOutput + result.standardError);
    // A skipped test also ends with exit status 0, so the PASS line is required as proof that the
    // checks ran. The argument may carry a row tag after a colon; the section before it is the
    // function name that QTest prints after the class.
    QVERIFY2(result.standardOutput.contains("PASS   : ReviewStoreTest::" +
                                            testFunction.section(QLatin1Char(':'), 0, 0).toUtf8()),
             result.standardOutput.constData());
}

// Returns true only for an Error whose text starts with the expected words and the path of the
// record. A save that succeeds and an Error with another text both give false; exceptions of other
// types pass through to the test.
bool saveFails(ReviewStore& store, const ReviewRecord& record) {
    try {
        store.save(record);
        return false;
    } catch (const Error& error) {
        return error.errorDescription().startsWith(QStringLiteral("Could not save ") + store.url());
    }
}

} // namespace

class ReviewStoreTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void fileIsNamedByThePathInTheDataFolder() {
        QCOMPARE(AppSupport::directory(), testing::home() + QStringLiteral("/.local/share/corvask"));
        // The name is derived from the repository path alone: the same path gives the same 16
        // digits in both folders. If the derivation changed, records already on disk would no
        // longer be found under their names.
        QCOMPARE(ReviewStore(QStringLiteral("/tmp/repo")).url(),
                 testing::home() +
                     QStringLiteral("/.local/share/corvask/repositories/affd5f35d8945415.json"));
        QCOMPARE(ReviewStore(QStringLiteral("/tmp/repo"), QStringLiteral("/x")).url(),
                 QStringLiteral("/x/affd5f35d8945415.json"));
    }

    void fixtureRoundTripsByteForByte() {
        const ReviewRecord record = ReviewRecordCoding::decode(fixture());
        // Comparing bytes rather than records also fixes the member order, the escapes and the
        // spacing of the written form.
        QCOMPARE(ReviewRecordCoding::encode(record), fixture());

        const ReviewNote& first = record.notes.at(0);
        // The fixture writes this id in capitals; QUuid compares the value, so the case of the
        // letters does not matter here.
        QCOMPARE(first.id, QUuid(QStringLiteral("6ba7b810-9dad-11d1-80b4-00c04fd430c8")));
        QCOMPARE(first.path, QStringLiteral("src/main.swift"));
        QCOMPARE(first.body, QStringLiteral("Rename this: \"tmp\" → \"buffer\"\n\tand say why \\ here \x1b"));
        QCOMPARE(first.createdAt, utc("2025-03-14T09:26:53Z"));
        QCOMPARE(first.side, ReviewNote::Side::new_);
        // The lowest 64-bit integer must survive reading. One less, -9223372036854775809, is
        // refused by a row of the malformed files.
        QCOMPARE(record.notes.at(1).line, std::numeric_limits<qint64>::min());
        QCOMPARE(record.notes.at(1).status, ReviewNote::Status::verifying);
        // A missing member stays unset and is not read as false, so the two discards differ in
        // having the member at all.
        QCOMPARE(record.discards.at(0).wholeFile, std::nullopt);
        QCOMPARE(record.discards.at(1).wholeFile, std::optional<bool>(true));
        // An empty text that is present is kept apart from a missing member: the optional is set
        // and holds an empty string.
        QCOMPARE(record.discards.at(1).leftBlob, std::optional<QString>(QString()));
        QCOMPARE(record.rounds.value(QStringLiteral("/work/app")).at(1).label,
                 QStringLiteral("Agent finished"));
        QVERIFY(record.rounds.contains(QStringLiteral("/work/app-fix")));
        QCOMPARE(record.scopes.value(QStringLiteral("/work/app-fix")), DiffScope::staged);
        QCOMPARE(record.readRounds->value(QStringLiteral("/work/app")), 1);
        QCOMPARE(record.viewed.value(QStringLiteral("/work/empty")).size(), 0);
    }

    void writtenForms() {
        ReviewRecord record;
        // Lists and maps are written even when empty, because the decoder requires them. The
        // optional lastWorktree and readRounds are left out when unset.
        QCOMPARE(ReviewRecordCoding::encode(record),
                 QByteArray(R"({"bases":{},"discards":[],"notes":[],"rounds":{},"scopes":{},"viewed":{}})"));

        // Fractions of a second are dropped, towards the past also before 1970.
        ReviewNote note = ReviewNote::make(QStringLiteral("/w"), QStringLiteral("a"), ReviewNote::Side::new_,
                                           1, QString(), QString(), QString());
        // Set in lower case to show that the encoder writes capitals.
        note.id = QUuid(QStringLiteral("6ba7b810-9dad-11d1-80b4-00c04fd430c8"));
        note.createdAt = utc("2025-03-14T09:26:53.750Z");
        // Half a second before 1970 is -0.5 s. Rounding down gives -1 s, which is 23:59:59;
        // cutting towards zero would give midnight of 1970-01-01, a later time than the real one.
        note.updatedAt = utc("1969-12-31T23:59:59.500Z");
        record.notes = {note};
        // A line discard made this way has no blob, wholeFile or leftBlob, so the checks below can
        // look for their absence in the output.
        record.discards = {DiscardRecord::lineDiscard(QStringLiteral("/w"), QStringLiteral("a"), QString())};
        const QByteArray data = ReviewRecordCoding::encode(record);
        QVERIFY(data.contains(R"("createdAt":"2025-03-14T09:26:53Z")"));
        QVERIFY(data.contains(R"("updatedAt":"1969-12-31T23:59:59Z")"));
        QVERIFY(data.contains(R"("id":"6BA7B810-9DAD-11D1-80B4-00C04FD430C8")"));
        QVERIFY(!data.contains("lastWorktree") && !data.contains("readRounds"));
        QVERIFY(!data.contains("blob") && !data.contains("wholeFile") && !data.contains("leftBlob"));
        const ReviewRecord back = ReviewRecordCoding::decode(data);
        // The 750 milliseconds do not come back, so a record read from the file can differ from
        // the one that was saved.
        QCOMPARE(back.notes.at(0).createdAt, utc("2025-03-14T09:26:53Z"));
        QCOMPARE(back.discards.at(0).blob, std::nullopt);

        // A file name that is not UTF-8 keeps its bytes: the note still names that file, not its look-alike.
        const QString latin = ByteText::decode("caf\xe9");
        record.notes[0].path = latin;
        // The name is also used as a map key, since keys must keep their bytes just as values do.
        record.viewed[QStringLiteral("/w")][latin] = QStringLiteral("f");
        const QByteArray bytes = ReviewRecordCoding::encode(record);
        // The byte E9 is not valid UTF-8 on its own. It is carried as the lone surrogate DC00 + E9
        // = DCE9 and written as an escape, because a lone surrogate has no UTF-8 form.
        QVERIFY(bytes.contains(R"("caf\udce9")"));
        const ReviewRecord named = ReviewRecordCoding::decode(bytes);
        QCOMPARE(named.notes.at(0).path, latin);
        QCOMPARE(named.viewed.value(QStringLiteral("/w")).keys(), QStringList{latin});
    }

    // Each row names a text that occurs in the fixture and the text that replaces it; the result
    // must be refused.
    void decodingRejectsMalformedFiles_data() {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        // Renaming the member leaves valid JSON with an unknown member, which alone is accepted,
        // so the refusal comes from the missing one.
        QTest::newRow("required top-level member missing")
            << QByteArray(R"("scopes":)") << QByteArray(R"("scopez":)");
        QTest::newRow("required note member missing")
            << QByteArray(R"("lineText":"let tmp = 2",)") << QByteArray();
        // Null stands for absence only in optional members; a required member may not be null.
        QTest::newRow("required round member null")
            << QByteArray(R"("number":1)") << QByteArray(R"("number":null)");
        QTest::newRow("string where an integer belongs")
            << QByteArray(R"("line":12)") << QByteArray(R"("line":"12")");
        QTest::newRow("integer where a string belongs")
            << QByteArray(R"("path":"a.txt")") << QByteArray(R"("path":1)");
        QTest::newRow("number that is not whole")
            << QByteArray(R"("line":12)") << QByteArray(R"("line":12.5)");
        QTest::newRow("integer beyond 64 bits")
            << QByteArray(R"("line":-9223372036854775808)") << QByteArray(R"("line":-9223372036854775809)");
        // The encoder drops fractions, and the decoder takes no date that has one.
        QTest::newRow("date with a fraction")
            << QByteArray(R"("2025-03-14T09:26:53Z")") << QByteArray(R"("2025-03-14T09:26:53.750Z")");
        QTest::newRow("date without zone")
            << QByteArray(R"("2025-03-14T09:26:53Z")") << QByteArray(R"("2025-03-14T09:26:53")");
        QTest::newRow("impossible date")
            << QByteArray(R"("2025-03-14T09:26:53Z")") << QByteArray(R"("2025-02-30T09:26:53Z")");
        // QUuid itself would parse the form in braces, so the decoder has to be stricter than the
        // class it fills.
        QTest::newRow("UUID in braces") << QByteArray(R"("6BA7B810-9DAD-11D1-80B4-00C04FD430C8")")
                                        << QByteArray(R"("{6BA7B810-9DAD-11D1-80B4-00C04FD430C8}")");
        QTest::newRow("status outside the list")
            << QByteArray(R"("status":"open")") << QByteArray(R"("status":"done")");
        // The words of a list are compared with their case, so a capital letter is enough to make
        // one unknown.
        QTest::newRow("scope outside the list") << QByteArray(R"("branch")") << QByteArray(R"("Branch")");
        QTest::newRow("boolean as text")
            << QByteArray(R"("wholeFile":true)") << QByteArray(R"("wholeFile":"true")");
        QTest::newRow("map of the wrong type")
            << QByteArray(R"("readRounds":{)") << QByteArray(R"("readRounds":[{)");
        QTest::newRow("data after the object") << QByteArray(R"({}}})") << QByteArray(R"({}}} x)");
        // One closing brace is taken away, so the text ends before the outer object does.
        QTest::newRow("unterminated") << QByteArray(R"({}}})") << QByteArray(R"({}})");
        QTest::newRow("trailing comma")
            << QByteArray(R"("a.txt":"89bc907b544c769")") << QByteArray(R"("a.txt":"89bc907b544c769",)");
        // The byte C3 starts a two-byte sequence, but 28 is an opening parenthesis and cannot
        // continue it.
        QTest::newRow("invalid UTF-8") << QByteArray("Ünïcödé") << QByteArray("\xc3\x28nicode");
        // D83D is the first half of a pair and nothing follows it. The lone second half DCE9 in
        // writtenForms is accepted, as it stands for a raw byte of a file name.
        QTest::newRow("unpaired surrogate escape") << QByteArray("😀") << QByteArray(R"(\ud83d)");
        // JSON allows control characters below 20 hex in strings only as escapes.
        QTest::newRow("raw control character") << QByteArray(R"(\u001b)") << QByteArray("\x1b");
    }
    void decodingRejectsMalformedFiles() {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QByteArray data = fixture();
        // Fails with a clear message when the fixture no longer holds the text a row relies on.
        QVERIFY2(data.contains(from), from.constData());
        // Replaces every occurrence, so a row may damage more than one place.
        data.replace(from, to);
        QVERIFY_THROWS_EXCEPTION(Error, ReviewRecordCoding::decode(data));
    }

    // These variants differ from the fixture in form and not in meaning. After reading and writing
    // again, the bytes of the fixture must come back.
    void decodingAcceptsEquivalentForms_data() {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        // The unknown value is nested and holds a null, so it has to be skipped as a whole. It is
        // not written back.
        QTest::newRow("extra members")
            << QByteArray(R"({"bases":)") << QByteArray(R"({"extra":[{"x":null}],"bases":)");
        QTest::newRow("white space") << QByteArray(R"("line":12,)") << QByteArray(" \"line\" :\n\t12 ,\r\n");
        QTest::newRow("lower-case UUID") << QByteArray("6BA7B810-9DAD-11D1-80B4-00C04FD430C8")
                                         << QByteArray("6ba7b810-9dad-11d1-80b4-00c04fd430c8");
        // 1.2e1 is 12, so what counts is whether the value is whole and not how it is spelled.
        QTest::newRow("whole number with a fraction")
            << QByteArray(R"("line":12)") << QByteArray(R"("line":1.2e1)");
        // 10:26:53 at one hour ahead of UTC is 09:26:53Z, the form that is written.
        QTest::newRow("date with an offset")
            << QByteArray(R"("2025-03-14T09:26:53Z")") << QByteArray(R"("2025-03-14T10:26:53+01:00")");
        QTest::newRow("escaped characters")
            << QByteArray("Ünïcödé 😀") << QByteArray(R"(\u00dcn\u00efc\u00f6d\u00e9 \ud83d\ude00)");
        // The encoder escapes the slash, as the fixture shows, but the decoder takes it either
        // way.
        QTest::newRow("unescaped slash")
            << QByteArray(R"("src\/main.swift")") << QByteArray(R"("src/main.swift")");
        QTest::newRow("member order")
            << QByteArray(R"("side":"new","status":"open")") << QByteArray(R"("status":"open","side":"new")");
    }
    void decodingAcceptsEquivalentForms() {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QByteArray data = fixture();
        // Without this check a row whose text is missing from the fixture would pass without
        // having tested anything.
        QVERIFY2(data.contains(from), from.constData());
        data.replace(from, to);
        QCOMPARE(ReviewRecordCoding::encode(ReviewRecordCoding::decode(data)), fixture());
    }

    // The C library's strtod stops at the point in a German locale and would read 1.2e1 as 1.
    void numbersIgnoreTheLocale() {
        QByteArray data = fixture();
        data.replace(R"("line":12)", R"("line":1.2e1)");
        QByteArray fraction = fixture();
        // A parser that stopped at the point would read 1.5 as 1 and accept it as whole, so the
        // refusal shows that the fraction was seen.
        fraction.replace(R"("line":12)", R"("line":1.5)");
        qint64 line = 0;
        bool fractionRefused = false;
        {
            // The German locale is confined to this block. Results are carried out in plain
            // variables and compared after it ends.
            const testing::GermanNumbers german;
            // If the locale could not be set, the test would pass without testing anything, so it
            // is skipped instead.
            if (!german.active()) QSKIP("localedef cannot build de_DE.UTF-8 here");
            line = ReviewRecordCoding::decode(data).notes.at(0).line;
            try {
                ReviewRecordCoding::decode(fraction);
            } catch (const Error&) {
                fractionRefused = true;
            }
        }
        QCOMPARE(line, qint64(12));
        QVERIFY(fractionRefused);
    }

    void nullOptionalMembersAreAbsent() {
        const ReviewRecord record = ReviewRecordCoding::decode(
            R"({"bases":{},"discards":[{"blob":null,"date":"2025-03-01T08:00:00Z","id":"00000000-0000-4000-8000-0000000000AB","leftBlob":null,"patch":"","path":"a","wholeFile":null,"worktree":"w"}],"lastWorktree":null,"notes":[],"readRounds":null,"rounds":{},"scopes":{},"viewed":{}})");
        // Null and a missing member read alike for optional members, both at the top level and
        // inside a discard.
        QVERIFY(!record.lastWorktree && !record.readRounds);
        const DiscardRecord& discard = record.discards.at(0);
        QVERIFY(!discard.blob && !discard.wholeFile && !discard.leftBlob);
    }

    void loadAndSave() {
        QTemporaryDir dir;
        const QString folder = dir.path() + QStringLiteral("/data/repositories");
        ReviewStore store(QStringLiteral("/tmp/repo"), folder);
        QVERIFY(isEmpty(store.load()));
        // Loading only looks: a repository without a record leaves no folder behind.
        QVERIFY(!QFileInfo::exists(dir.path() + QStringLiteral("/data")));

        ReviewRecord record = ReviewRecordCoding::decode(fixture());
        DiscardRecord old =
            DiscardRecord::lineDiscard(QStringLiteral("/w"), QStringLiteral("old.txt"), QString());
        // 15 and 13 days lie on either side of the age at which discards expire, with enough
        // distance that the running time of the test does not matter.
        old.date = QDateTime::currentDateTimeUtc().addDays(-15);
        DiscardRecord recent =
            DiscardRecord::lineDiscard(QStringLiteral("/w"), QStringLiteral("recent.txt"), QString());
        recent.date = QDateTime::currentDateTimeUtc().addDays(-13);
        record.discards = {old, recent};
        store.save(record);

        // Both folder levels are created by the save. The mask covers the owner, user, group and
        // other bits, so equality means that group and others have no access. Qt reports the
        // rights of the current user beside those of the owner.
        for (const QString& created : {dir.path() + QStringLiteral("/data"), folder})
            QCOMPARE(QFile::permissions(created) & 0x7777, QFile::ReadOwner | QFile::WriteOwner |
                                                               QFile::ExeOwner | QFile::ReadUser |
                                                               QFile::WriteUser | QFile::ExeUser);
        // The record, and the lock that instances on one home take around its saves.
        QCOMPARE(QDir(folder).entryList(QDir::Files),
                 (QStringList{QStringLiteral("affd5f35d8945415.json"),
                              QStringLiteral("affd5f35d8945415.json.flock")}));
        // Read and write for the owner and nothing for others, without the execute bit the folders
        // need.
        QCOMPARE(QFile::permissions(store.url() + QStringLiteral(".flock")) & 0x7777,
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

        // Old discards leave the loaded record, but the file keeps them until the next save.
        const ReviewRecord loaded = store.load();
        QCOMPARE(loaded.discards.size(), 1);
        QCOMPARE(loaded.discards.at(0).path, QStringLiteral("recent.txt"));
        QCOMPARE(loaded.notes, record.notes);
        QVERIFY(readFile(store.url()).contains("old.txt"));
        // The loaded record no longer holds the old discard, so writing it back removes that
        // discard from the file.
        store.save(loaded);
        QVERIFY(!readFile(store.url()).contains("old.txt"));
    }

    void unreadableFileIsSetAsideAndKept() {
        QTemporaryDir dir;
        ReviewStore store(QStringLiteral("/tmp/repo"), dir.path());
        QByteArray damaged = fixture();
        // The file stays well-formed JSON; one word outside the list of statuses is enough to make
        // the whole record unusable.
        damaged.replace(R"("status":"open")", R"("status":"done")");
        writeFile(store.url(), damaged);

        // The expected warning has to be announced before the load, and the test fails if it does
        // not come. The copy's name ends in a UTC time such as 20250314T092653Z.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "^corvask: could not use .*not a status: "
                                               "done.*moved it to .*\\.json\\.unreadable-\\d{8}T\\d{6}Z$")));
        QVERIFY(isEmpty(store.load()));
        // The file is moved and not copied, so the next save starts with a free path.
        QVERIFY(!QFileInfo::exists(store.url()));
        const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("*.unreadable-*")}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        // Said once, by the copy's path.
        QCOMPARE(store.takeSetAside(), QStringList{dir.filePath(aside.at(0))});
        // Taking the list empties it, so the same copy is not reported twice.
        QCOMPARE(store.takeSetAside(), QStringList());

        ReviewRecord record;
        record.lastWorktree = QStringLiteral("/w");
        store.save(record);
        // Saving a new record must leave the bytes of the damaged one as they were.
        QCOMPARE(readFile(dir.filePath(aside.at(0))), damaged);
        QCOMPARE(store.load().lastWorktree, record.lastWorktree);
        QCOMPARE(store.takeSetAside(), QStringList());
    }

    // A record larger than the window can work with is set aside whole, not loaded.
    void aRecordOverTheLimitIsSetAside() {
        QTemporaryDir dir;
        ReviewStore store(QStringLiteral("/tmp/repo"), dir.path());
        // 32 << 20 is 33554432 bytes, and the spaces alone go one over that. White space after the
        // object is valid JSON, so the size is the point of the test.
        const QByteArray large = "{\"notes\":[]}" + QByteArray((32 << 20) + 1, ' ');
        writeFile(store.url(), large);
        // The text also lacks required members, so the pattern asks for the message about size to
        // show that the limit was the reason.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("larger than .*moved it to")));
        QVERIFY(isEmpty(store.load()));
        const QStringList copies = store.takeSetAside();
        QCOMPARE(copies.size(), 1);
        QVERIFY(readFile(copies.at(0)) == large);
    }

    void failedSaveIsThrownAndLeavesTheOldFile_data() {
        QTest::addColumn<QString>("blocker");
        QTest::newRow("folder blocked by a file") << QStringLiteral("file");
        QTest::newRow("record path is a folder") << QStringLiteral("folder");
        // The name of this row is part of the argument with which the test starts itself again, so
        // the two must stay the same.
        QTest::newRow("read-only folder") << QStringLiteral("read-only");
    }
    void failedSaveIsThrownAndLeavesTheOldFile() {
        QFETCH(QString, blocker);
        QTemporaryDir dir;
        ReviewRecord record;
        record.lastWorktree = QStringLiteral("/w");
        if (blocker == QLatin1String("file")) {
            // A file stands where the parent folder should be, so the folder for the records
            // cannot be created.
            writeFile(dir.filePath(QStringLiteral("data")), "not a folder");
            ReviewStore store(QStringLiteral("/tmp/repo"), dir.filePath(QStringLiteral("data/repositories")));
            QVERIFY(saveFails(store, record));
            QCOMPARE(readFile(dir.filePath(QStringLiteral("data"))), QByteArray("not a folder"));
        } else if (blocker == QLatin1String("folder")) {
            ReviewStore store(QStringLiteral("/tmp/repo"), dir.path());
            // Not a failure: the folder is set aside and the record written in its place.
            QVERIFY(QDir().mkpath(store.url()));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("a folder.*moved it to")));
            store.save(record);
            QCOMPARE(store.load().lastWorktree, record.lastWorktree);
            QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.unreadable-*")}, QDir::Dirs).size(), 1);
        } else {
            // Root may write whatever the mode bits say. The program started again has another
            // user id, so it takes the path below and does not start itself once more.
            if (::geteuid() == 0) {
                runAsNobody(QStringLiteral("failedSaveIsThrownAndLeavesTheOldFile:read-only folder"));
                return;
            }
            ReviewStore store(QStringLiteral("/tmp/repo"), dir.path());
            // Puts a good record in place first, so there are old bytes that the failed save could
            // have harmed.
            store.save(ReviewRecord());
            const QByteArray before = readFile(store.url());
            // Without the write right no entry of the folder can be created, renamed or removed,
            // while the existing file can still be read.
            QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
            const bool failed = saveFails(store, record);
            // The rights are given back before the check, because QVERIFY returns on failure and
            // the temporary folder could then not be cleaned up.
            QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QVERIFY(failed);
            QCOMPARE(readFile(store.url()), before);
        }
    }
};

CORVASK_TEST_MAIN(ReviewStoreTest)
#include "test_review_store.moc"
