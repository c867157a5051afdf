/*
 * Runs one reader per test against the kinds of file that addFileKindRows lists, one kind per row.
 * A test creates the file with makeFileKind, either in a folder of its own through place or where
 * a repository or store expects it, and then calls the reader. Only the regular row may yield the
 * content. For the other rows the expected refusal depends on the reader: an empty optional, an
 * empty result or an exception.
 */
#include "kit/git/bounded_file.h"
#include "kit/git/repository.h"
#include "kit/history/bisect_status.h"
#include "kit/history/patch_application.h"
#include "kit/history/rebase_state.h"
#include "kit/review/review_record_coding.h"
#include "kit/review/review_store.h"
#include "kit/terminalstyle/config_files.h"
#include "kit/terminalstyle/iterm2.h"
#include "kit/terminalstyle/terminal_settings_error.h"
#include "kit/terminalstyle/terminal_style_source.h"
#include "support/file_kinds.h"
#include "support/isolation.h"
#include "support/temp_repo.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace corvask;
using corvask::testing::FileKind;
using corvask::testing::makeFileKind;
using corvask::testing::TempRepo;

// Every reader of a file that a user or an agent can replace reads a regular file and refuses, at once,
// a FIFO (which would block the open), a directory, a link to an endless device and a link to a FIFO.
class BoundedFileTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // Reads the "kind" column of the current row, so it can be called only while a test with such
    // a column runs.
    FileKind kind() const {
        QFETCH(int, kind);
        return FileKind(kind);
    }
    // The row's tag becomes a folder name, which keeps rows apart. The temporary folder lives as
    // long as the test object, so tests that call this must use different file names, or one would
    // find the file of another in the same row. The folder is not created here; makeFileKind has
    // to do that.
    QString place(const QString& name, const QByteArray& content) const {
        const QString path =
            dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + QLatin1Char('/') + name);
        makeFileKind(path, kind(), content);
        return path;
    }

  private Q_SLOTS:
    void boundedRead_data() { testing::addFileKindRows(); }
    void boundedRead() {
        const QString path = place(QStringLiteral("f"), "text\n");
        const bool regular = kind() == FileKind::regular;
        QCOMPARE(BoundedFile::readWhole(path, 100),
                 regular ? std::optional(QByteArray("text\n")) : std::nullopt);
        // The content is 5 bytes, one over the limit of 4. A whole read gives nothing rather than
        // a cut text, so this holds for the regular row too.
        QCOMPARE(BoundedFile::readWhole(path, 4), std::nullopt);
        // With true as the last argument the same limit cuts instead: the first 4 of the 5 bytes
        // come back.
        QCOMPARE(BoundedFile::read(path, 4, true),
                 regular ? std::optional(QByteArray("text")) : std::nullopt);
    }

    void reviewRecord_data() { testing::addFileKindRows(); }
    void reviewRecord() {
        // The suffix keeps the store out of the folder that place uses for the same row.
        const QString folder =
            dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral("-store"));
        ReviewStore store(QStringLiteral("/tmp/repo"), folder);
        ReviewRecord record;
        record.lastWorktree = QStringLiteral("/w");
        // The file is put at the store's own path before the first load, with a valid encoded
        // record, so only its kind can make the load fail.
        makeFileKind(store.url(), kind(), ReviewRecordCoding::encode(record));
        if (kind() == FileKind::regular) {
            QCOMPARE(store.load().lastWorktree, record.lastWorktree);
            return;
        }
        // Not a record: moved aside like any unreadable one, so a save cannot end up inside it.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("\\(a .*\\); moved it to")));
        QCOMPARE(store.load().lastWorktree, std::nullopt);
        // Both checks are needed: exists() follows links and is false for a link whose target is
        // missing, while isSymLink() still sees the link itself.
        QVERIFY(!QFileInfo(store.url()).exists() && !QFileInfo(store.url()).isSymLink());
        // The path is free again, so the save has to create a new regular file that the next load
        // can read.
        store.save(record);
        QCOMPARE(store.load().lastWorktree, record.lastWorktree);
    }

    void configurationFile_data() { testing::addFileKindRows(); }
    void configurationFile() {
        const QString path = place(QStringLiteral("kitty.conf"), "font_size 12\n");
        const bool regular = kind() == FileKind::regular;
        QCOMPARE(ConfigFiles::read(path),
                 regular ? std::optional(QStringLiteral("font_size 12\n")) : std::nullopt);
        if (regular) {
            // The same file goes through a second reader, which reports a refusal by throwing
            // where ConfigFiles::read returns an empty optional.
            QCOMPARE(TerminalStyleSource::readData(path), QByteArray("font_size 12\n"));
        } else {
            QVERIFY_THROWS_EXCEPTION(TerminalSettingsError, TerminalStyleSource::readData(path));
            QVERIFY_THROWS_EXCEPTION(TerminalSettingsError, TerminalStyleSource::readText(path));
        }
    }

    void iTermDynamicProfile_data() { testing::addFileKindRows(); }
    void iTermDynamicProfile() {
        const QString path = ITerm2::dynamicProfilesFolder() + QStringLiteral("/profiles.json");
        // This folder comes from ITerm2 and not from the temporary folder, so it is the same for
        // each row and must be emptied of what the last one left.
        QDir(ITerm2::dynamicProfilesFolder()).removeRecursively();
        makeFileKind(path, kind(), "{\"Profiles\": []}");
        // The count is of files read, not of profiles: the regular file gives 1 although its list
        // of profiles is empty.
        QCOMPARE(ITerm2::dynamicProfileData().size(), kind() == FileKind::regular ? 1 : 0);
    }

    void rebaseStateFile_data() { testing::addFileKindRows(); }
    void rebaseStateFile() {
        const QString path = place(QStringLiteral("onto"), "abc\n");
        // The reader takes the name and the folder separately and drops the line break: "abc\n"
        // gives "abc".
        QCOMPARE(readStateFile(QStringLiteral("onto"), QFileInfo(path).path()),
                 kind() == FileKind::regular ? std::optional(QStringLiteral("abc")) : std::nullopt);
    }

    void bisectLog_data() { testing::addFileKindRows(); }
    void bisectLog() {
        TempRepo repo;
        const QString head = repo.commitFile(QStringLiteral("a.txt"), "a\n");
        // No bisect is run. This one line is enough for a status, whose firstBad is the hash
        // between the brackets.
        makeFileKind(repo.file(QStringLiteral(".git/BISECT_LOG")), kind(),
                     "# first bad commit: [" + head.toLatin1() + "] commit\n");
        const std::optional<BisectStatus> status = repo.repository().bisectStatus();
        QCOMPARE(bool(status), kind() == FileKind::regular);
        // For the other kinds the status is empty and must not be dereferenced.
        if (status) QCOMPARE(status->firstBad, head);
    }

    void attributes_data() { testing::addFileKindRows(); }
    void attributes() {
        TempRepo repo;
        makeFileKind(repo.file(QStringLiteral(".gitattributes")), kind(), "*.bin filter=lfs\n");
        // A file that cannot be read counts as having no LFS filter; the call returns false and
        // does not throw.
        QCOMPARE(repo.repository().usesLFS(), kind() == FileKind::regular);
    }

    void gitignore_data() { testing::addFileKindRows(); }
    void gitignore() {
        TempRepo repo;
        const QString path = repo.file(QStringLiteral(".gitignore"));
        makeFileKind(path, kind(), "old\n");
        if (kind() == FileKind::regular) {
            repo.repository().addToGitignore(QStringLiteral("new"));
            // The new pattern is added after the old content on a line of its own.
            QCOMPARE(repo.read(QStringLiteral(".gitignore")), QByteArray("old\nnew\n"));
        } else {
            QVERIFY_THROWS_EXCEPTION(Error, repo.repository().addToGitignore(QStringLiteral("new")));
        }
    }

    // git opens the patch itself, so a file that is not regular is refused before git runs.
    void patchFile_data() { testing::addFileKindRows(); }
    void patchFile() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("f"), "one\n");
        repo.write(QStringLiteral("f"), "two\n");
        // The patch is taken from a real edit, which the checkout below then reverts, so that the
        // file is back at "one" and the patch fits.
        const QByteArray diff = repo.git({QStringLiteral("diff")}).toUtf8();
        repo.git({QStringLiteral("checkout"), QStringLiteral("--"), QStringLiteral("f")});
        const QString path = place(QStringLiteral("change.diff"), diff);
        if (kind() == FileKind::regular) {
            QCOMPARE(repo.repository().applyPatch(path), PatchApplication::changed());
            // The patch must change the file in the work tree, not merely report that it applied.
            QCOMPARE(repo.read(QStringLiteral("f")), QByteArray("two\n"));
        } else {
            QVERIFY_THROWS_EXCEPTION(PatchError, repo.repository().applyPatch(path));
            // The refusal has to come before any change: the file keeps its committed content.
            QCOMPARE(repo.read(QStringLiteral("f")), QByteArray("one\n"));
        }
    }
};

CORVASK_TEST_MAIN(BoundedFileTest)
#include "test_bounded_file.moc"
