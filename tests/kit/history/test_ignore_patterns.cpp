/*
 * Checks which ignore patterns are proposed for a path and how one of them is appended to a
 * repository's .gitignore. The proposals are first compared as plain lists; then git itself is
 * asked which files a pattern hides, so the escaping is judged by git and not by a second copy of
 * its rules. The append tests compare the bytes of the file before and after. Refusals must throw
 * and leave whatever stands at .gitignore as it was. The tests build their own temporary
 * repositories, so none depends on what another left behind.
 */
#include "kit/git/repository.h"
#include "kit/history/ignore_patterns.h"
#include "support/isolation.h"
#include "support/temp_repo.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>

using namespace corvask;
using corvask::testing::TempRepo;

namespace {

// The untracked files git ignores, by the repository's own rules.
QStringList ignoredFiles(const TempRepo& repo) {
    // With `-z` git ends names with a NUL and does not quote them, so a name such as `x\y` or one
    // with a trailing blank comes back exactly as it is on disk.
    const QString output =
        repo.git({QStringLiteral("ls-files"), QStringLiteral("-z"), QStringLiteral("--others"),
                  QStringLiteral("--ignored"), QStringLiteral("--exclude-standard")});
    // The last name ends with a NUL too, which would otherwise leave an empty entry at the end of
    // the list.
    QStringList files = output.split(QChar(0), Qt::SkipEmptyParts);
    files.removeAll(QStringLiteral(".gitignore"));
    return files;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A failing QCOMPARE or QVERIFY
// returns from its slot at once, so later rounds of a loop do not run after a failure.
class IgnorePatternsTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void proposedPatterns() {
        // The order counts: first the exact path, anchored by a leading slash, then the extension,
        // then the folder. The dot that starts `.env` and the one that ends `notes.` give no
        // extension, and `archive.tar.gz` gives only `*.gz`. The leading slash also spares `#` and
        // `!` an escape, as they are special to git only at the start of a line. Trailing blanks
        // are escaped because git drops bare ones. A name with a line break gives no pattern,
        // since a pattern is one line.
        const QList<std::pair<QString, QStringList>> cases{
            {QStringLiteral("docs/guide/intro.md"),
             {QStringLiteral("/docs/guide/intro.md"), QStringLiteral("*.md"),
              QStringLiteral("/docs/guide/")}},
            {QStringLiteral("README"), {QStringLiteral("/README")}},
            {QStringLiteral("config/.env"), {QStringLiteral("/config/.env"), QStringLiteral("/config/")}},
            {QStringLiteral("archive.tar.gz"), {QStringLiteral("/archive.tar.gz"), QStringLiteral("*.gz")}},
            {QStringLiteral("notes."), {QStringLiteral("/notes.")}},
            {QStringLiteral("*.txt"), {QStringLiteral("/\\*.txt"), QStringLiteral("*.txt")}},
            {QStringLiteral("out/[ab]?.c"),
             {QStringLiteral("/out/\\[ab]\\?.c"), QStringLiteral("*.c"), QStringLiteral("/out/")}},
            {QStringLiteral("back\\slash"), {QStringLiteral("/back\\\\slash")}},
            {QStringLiteral("#draft"), {QStringLiteral("/#draft")}},
            {QStringLiteral("!keep.x*"), {QStringLiteral("/!keep.x\\*"), QStringLiteral("*.x\\*")}},
            {QStringLiteral("dir /trail  "), {QStringLiteral("/dir /trail\\ \\ "), QStringLiteral("/dir /")}},
            {QStringLiteral("two\nrules"), {}},
            {QStringLiteral("two\rrules.txt"), {}},
            {QString(), {}},
        };
        for (const auto& [path, patterns] : cases)
            QCOMPARE(ignorePatterns(path), patterns);
    }

    void eachPatternIgnoresOnlyItsOwnFiles() {
        TempRepo repo;
        // Several names come with a neighbour that a badly escaped pattern would hide: `a.txt`
        // beside `*.txt`, `a.c` beside `[ab].c`, `trail` beside `trail ` and `sub/qq.md` beside
        // `sub/q?.md`.
        const QStringList names{
            QStringLiteral("*.txt"),     QStringLiteral("a.txt"),    QStringLiteral("[ab].c"),
            QStringLiteral("a.c"),       QStringLiteral("#draft"),   QStringLiteral("!keep"),
            QStringLiteral("trail "),    QStringLiteral("trail"),    QStringLiteral("x\\y"),
            QStringLiteral("sub/q?.md"), QStringLiteral("sub/qq.md")};
        for (const QString& name : names)
            repo.write(name, "x");
        const QList<std::pair<QString, QStringList>> cases{
            {QStringLiteral("*.txt"), {QStringLiteral("*.txt")}},
            {QStringLiteral("[ab].c"), {QStringLiteral("[ab].c")}},
            {QStringLiteral("#draft"), {QStringLiteral("#draft")}},
            {QStringLiteral("!keep"), {QStringLiteral("!keep")}},
            {QStringLiteral("trail "), {QStringLiteral("trail ")}},
            {QStringLiteral("x\\y"), {QStringLiteral("x\\y")}},
            {QStringLiteral("sub/q?.md"), {QStringLiteral("sub/q?.md")}},
        };
        const Repository repository = repo.repository();
        for (const auto& [name, ignored] : cases) {
            // Patterns are appended, so without this removal those of earlier rounds would still
            // hide their files.
            repo.remove(QStringLiteral(".gitignore"));
            repository.addToGitignore(ignorePatterns(name).first());
            QCOMPARE(ignoredFiles(repo), ignored);
        }
        repo.remove(QStringLiteral(".gitignore"));
        // The last proposal is the folder pattern `/sub/`, which has to hide both files in it,
        // unlike the exact one tested above.
        repository.addToGitignore(ignorePatterns(QStringLiteral("sub/q?.md")).last());
        QCOMPARE(ignoredFiles(repo), QStringList({QStringLiteral("sub/q?.md"), QStringLiteral("sub/qq.md")}));
    }

    void appendingToTheFile() {
        // `before` without a value means that there is no .gitignore at all, which is a different
        // case from an empty one.
        struct Case {
            std::optional<QByteArray> before;
            const char* pattern;
            QByteArray after;
        };
        const Case cases[] = {
            {std::nullopt, "/build/", "/build/\n"},
            {QByteArray(), "/build/", "/build/\n"},
            {QByteArray("*.o"), "/build/", "*.o\n/build/\n"},
            {QByteArray("*.o\n\n"), "/build/", "*.o\n\n/build/\n"},
            // Already there, even with blanks and tabs around it: nothing is written.
            {QByteArray("*.o\n  \t/build/ \t\n"), "/build/", "*.o\n  \t/build/ \t\n"},
            // Trimming must not eat an escaped trailing blank, or the pattern is added again and again.
            {QByteArray("/trail\\ \n"), "/trail\\ ", "/trail\\ \n"},
            {QByteArray("/trail\n"), "/trail\\ ", "/trail\n/trail\\ \n"},
            {QByteArray("/trail\\\\ \n"), "/trail\\\\", "/trail\\\\ \n"},
            // A file in another encoding keeps its bytes.
            {QByteArray("caf\xe9\r\n*.o"), "/build/", "caf\xe9\r\n*.o\n/build/\n"},
        };
        for (const Case& c : cases) {
            TempRepo repo;
            if (c.before) repo.write(QStringLiteral(".gitignore"), *c.before);
            repo.repository().addToGitignore(QString::fromUtf8(c.pattern));
            QCOMPARE(repo.read(QStringLiteral(".gitignore")), c.after);
        }
    }

    void refusalsLeaveTheFileAsItWas() {
        TempRepo repo;
        repo.write(QStringLiteral(".gitignore"), "*.o\n");
        const Repository repository = repo.repository();
        // A line break would turn one pattern into two lines, and the second could even be a `!`
        // rule that shows files again.
        for (const char* pattern : {"/a\n!/b", "/a\r/b"})
            QVERIFY_THROWS_EXCEPTION(PlainError, repository.addToGitignore(QString::fromUtf8(pattern)));
        QCOMPARE(repo.read(QStringLiteral(".gitignore")), QByteArray("*.o\n"));

        const Repository missingFolder(repo.file(QStringLiteral("no/such/folder")));
        QVERIFY_THROWS_EXCEPTION(PlainError, missingFolder.addToGitignore(QStringLiteral("/a")));

        // A FIFO where the file should be is not read (that would block) nor replaced.
        TempRepo other;
        QCOMPARE(mkfifo(qPrintable(other.file(QStringLiteral(".gitignore"))), 0600), 0);
        QVERIFY_THROWS_EXCEPTION(PlainError, other.repository().addToGitignore(QStringLiteral("/a")));
        QVERIFY(QFileInfo(other.file(QStringLiteral(".gitignore"))).isFile() == false);

        // A cloned .gitignore may be a link to a file outside the repository (a shell's start-up
        // file); git does not read it through the link, and nothing is written there.
        TempRepo linked;
        // A separate folder, so the link targets lie outside both repositories that link to them.
        QTemporaryDir outside;
        const QString target = outside.filePath(QStringLiteral(".bashrc"));
        QFile targetFile(target);
        QVERIFY(targetFile.open(QIODevice::WriteOnly));
        targetFile.write("echo hello\n");
        // Closing flushes the text to disk, so the later comparison starts from a complete file.
        targetFile.close();
        QVERIFY(QFile::link(target, linked.file(QStringLiteral(".gitignore"))));
        QVERIFY_THROWS_EXCEPTION(PlainError,
                                 linked.repository().addToGitignore(QStringLiteral("$(touch pwned)")));
        QVERIFY(targetFile.open(QIODevice::ReadOnly));
        QCOMPARE(targetFile.readAll(), QByteArray("echo hello\n"));
        // Writing a new file and renaming it over .gitignore would spare the target but replace
        // the link, so the link itself is checked as well.
        QVERIFY(QFileInfo(linked.file(QStringLiteral(".gitignore"))).isSymLink());
        // Nor is a file made where a dangling link points.
        TempRepo dangling;
        const QString missing = outside.filePath(QStringLiteral("profile"));
        QVERIFY(QFile::link(missing, dangling.file(QStringLiteral(".gitignore"))));
        QVERIFY_THROWS_EXCEPTION(PlainError, dangling.repository().addToGitignore(QStringLiteral("/a")));
        QVERIFY(!QFileInfo::exists(missing));
    }
};

CORVASK_TEST_MAIN(IgnorePatternsTest)
#include "test_ignore_patterns.moc"
