/*
 * Checks that settings in a user's git configuration do not change the library's answers. A
 * Fixture builds the same repository each time and applies the settings last. Its readers() turns
 * what the library reads into one long text, and its writers() does the same while staging,
 * discarding, committing and applying a patch. The answers without any setting are taken once at
 * the start; then each setting gets a fresh fixture whose two texts must equal them. Since equal
 * answers could still be equally wrong, a last test looks for known pieces in the clean ones.
 */
#include "kit/git/repository.h"
#include "kit/history/blame.h"
#include "kit/history/branch_ref.h"
#include "kit/history/commit.h"
#include "kit/history/commit_comparison.h"
#include "kit/history/commit_span.h"
#include "kit/history/log_scope.h"
#include "kit/history/patch_application.h"
#include "kit/history/reflog_entry.h"
#include "kit/history/stash.h"
#include "support/diff_records.h"
#include "support/isolation.h"
#include "support/temp_repo.h"

#include <QFile>
#include <QTemporaryDir>

using namespace corvask;
using namespace corvask::testing;

namespace {

QByteArray numbered(int count, const QList<std::pair<int, QByteArray>>& changes = {}) {
    QByteArray text;
    for (int i = 1; i <= count; ++i) {
        QByteArray line = QByteArray::number(i);
        for (const auto& [at, changed] : changes)
            if (at == i) line = changed;
        text += line + '\n';
    }
    return text;
}

// "none" holds the place of a missing diff. Without it a staged change and the same change
// unstaged would read alike, since readers() writes the two sides one after the other.
QString described(const std::optional<FileDiff>& diff) {
    return diff ? describe(*diff) + QLatin1Char('\n') : QStringLiteral("none\n");
}

QString described(const QList<FileDiff>& diffs) {
    QString text;
    for (const FileDiff& diff : diffs)
        text += described(std::optional<FileDiff>(diff));
    return text;
}

// Writes each field that a setting could disturb, the decorations among them. The "|" marks where
// the subject ends and the body begins.
QString described(const QList<Commit>& commits) {
    QString text;
    for (const Commit& commit : commits) {
        text += commit.hash + QLatin1Char(' ') + commit.parents.join(QLatin1Char(',')) + QLatin1Char(' ') +
                commit.author + QLatin1Char(' ') + commit.subject + QLatin1Char('|') + commit.body;
        for (const CommitRef& ref : commit.refs)
            text += QLatin1Char(' ') + QString::number(int(ref.kind)) + ref.name;
        text += QLatin1Char('\n');
    }
    return text;
}

// The added line with this text and the removed line just before it.
LineSelection replacement(const FileDiff& diff, const QString& added) {
    // Starts at 1 so that there is always a line before. That line is taken unchecked, so this
    // suits only changes that replace a single line, as those of the fixture do.
    for (int h = 0; h < diff.hunks.size(); ++h)
        for (int j = 1; j < diff.hunks[h].lines.size(); ++j)
            if (diff.hunks[h].lines[j].kind == DiffLine::Kind::added && diff.hunks[h].lines[j].text == added)
                return {{h, j - 1}, {h, j}};
    qFatal("no added line %s", qPrintable(added));
}

// A history and a work tree with something of each kind: a message and a file name beyond ASCII, two
// hunks in one file, a staged rename, an untracked file, a stash, a tag and a second branch.
struct Fixture {
    TempRepo repo;
    // The hashes of the first and the last commit. They bound the comparison, and second is also
    // where writers() resets to.
    QString first, second;

    // The answers contain commit hashes, so the steps here must give the same hashes on each run.
    // Anything added has to be repeatable, dates included, or every comparison fails.
    explicit Fixture(const QList<std::pair<QString, QString>>& settings) {
        first = repo.commitFile(QStringLiteral("f.txt"), numbered(20), QStringLiteral("first"));
        repo.write(QStringLiteral("grüße.txt"), "hallo\n");
        repo.write(QStringLiteral("old.txt"), numbered(10, {{1, "old"}}));
        repo.commit(QStringLiteral("adds more"));
        second = repo.commitFile(QStringLiteral("f.txt"), numbered(20, {{10, "ten"}}),
                                 QStringLiteral("Grüße aus Köln\n\nKörper mit ß"));
        repo.git({QStringLiteral("tag"), QStringLiteral("v1")});
        // Points at the first commit, so the two branches have different tips.
        repo.git({QStringLiteral("branch"), QStringLiteral("feature"), first});
        repo.write(QStringLiteral("f.txt"), numbered(20, {{10, "ten"}, {15, "stashed"}}));
        repo.git({QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("-m"),
                  QStringLiteral("stäsh")});
        repo.write(QStringLiteral("f.txt"), numbered(20, {{3, "THREE"}, {10, "ten"}, {18, "EIGHTEEN"}}));
        repo.git({QStringLiteral("mv"), QStringLiteral("old.txt"), QStringLiteral("new.txt")});
        repo.write(QStringLiteral("ünt.txt"), "untracked\n");
        // Applied last, so the history above is built alike in each fixture and only the library's
        // calls meet the setting.
        for (const auto& [key, value] : settings)
            repo.git({QStringLiteral("config"), key, value});
    }

    // Goes through the reading calls and puts a heading before each part, so a line that differs
    // can be traced to its call. It changes nothing in the repository.
    QString readers() const {
        const Repository repository = repo.repository();
        QString text = QStringLiteral("changes\n");
        for (const FileChanges& entry : repository.changes(DiffScope::uncommitted))
            text += entry.path() +
                    (entry.isUntracked ? QStringLiteral(" untracked\n") : QStringLiteral("\n")) +
                    described(entry.staged) + described(entry.unstaged);
        text += QStringLiteral("commit diff\n") + described(repository.commitDiff(second));
        text += QStringLiteral("comparison\n") + described(repository.compare(first, second).diff);
        text += QStringLiteral("log\n") + described(repository.log(LogScope::head(), std::nullopt, 10, 0));
        text += QStringLiteral("log of a file\n") +
                described(repository.log(LogScope::all(), QStringLiteral("f.txt"), 10, 0));
        text += QStringLiteral("search\n") +
                described(repository.searchLog(LogScope::head(), QStringLiteral("grüße"), std::nullopt, 10));
        text += QStringLiteral("reflog\n");
        for (const ReflogEntry& entry : repository.reflog(10))
            text += entry.hash + QLatin1Char(' ') + entry.action + QLatin1Char(' ') + entry.message +
                    QLatin1Char('\n');
        text += QStringLiteral("blame\n");
        for (const BlameLine& line : repository.blame(QStringLiteral("f.txt")).lines)
            text +=
                line.hash.value_or(QStringLiteral("-")) + QLatin1Char(' ') + line.text + QLatin1Char('\n');
        text += QStringLiteral("branches\n");
        for (const BranchRef& ref : repository.branches())
            text += ref.id() + QLatin1Char(' ') + ref.tip + QLatin1Char('\n');
        text += QStringLiteral("stashes\n");
        for (const Stash& stash : repository.stashes())
            text += stash.message + QLatin1Char(' ') + QString::number(stash.fileCount) + QLatin1Char('\n') +
                    described(repository.stashContents(stash).changes);
        text += QStringLiteral("last message\n") +
                repository.lastCommitMessage().value_or(QStringLiteral("none"));
        text += QStringLiteral("\nstatus\n") + repository.uncommittedPaths().join(QLatin1Char('\n'));
        return text;
    }

    // Changes the repository step by step, each step building on the one before, and notes the
    // state after each. It needs the fixture as the constructor left it and can run only once on
    // it. The patch folder has to lie outside the repository, or the patch would turn up as an
    // untracked file.
    QString writers(const QString& patchFolder) const {
        const Repository repository = repo.repository();
        QString text;
        // Reads the staged text of f.txt with git itself, not through the library under test.
        auto index = [&] { return repo.git({QStringLiteral("show"), QStringLiteral(":f.txt")}); };
        FileChanges f = changesOf(repository, QStringLiteral("f.txt"));
        repository.stage(f, replacement(*f.unstaged, QStringLiteral("THREE")));
        text += QStringLiteral("staged\n") + index();
        // Read afresh after each step, because a selection points into the diff it was taken from
        // and the last call has changed that diff.
        f = changesOf(repository, QStringLiteral("f.txt"));
        repository.unstage(f, replacement(*f.staged, QStringLiteral("THREE")));
        text += QStringLiteral("unstaged\n") + index();
        f = changesOf(repository, QStringLiteral("f.txt"));
        repository.discardLines(f, replacement(*f.unstaged, QStringLiteral("EIGHTEEN")));
        text += QStringLiteral("discarded\n") + QString::fromUtf8(repo.read(QStringLiteral("f.txt")));

        // Without a selection the whole file is staged.
        repository.stage(changesOf(repository, QStringLiteral("f.txt")));
        repository.commit(QStringLiteral("Nachricht über ß"), false);
        const QString committed = repo.head();
        text += QStringLiteral("committed ") + committed + QLatin1Char(' ') +
                repository.lastCommitMessage().value_or(QString()) + QLatin1Char('\n');

        // The patch is made from the commit just recorded, and later applied to the commit before
        // it.
        const QString patch =
            QString::fromUtf8(repository.formatPatch(CommitSpan::fromCommit(committed, false)));
        text += QStringLiteral("patch\n") + patch;
        QFile file(patchFolder + QStringLiteral("/one.patch"));
        file.open(QIODevice::WriteOnly);
        file.write(patch.toUtf8());
        file.close();
        // Takes the branch back to where it was before the commit and clears the tracked changes,
        // so the patch finds the text it was made against.
        repo.git({QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--hard"), second});
        repository.applyPatch(file.fileName());
        // Notes the hash of the tree and the subject. The tree hash covers all tracked content, so
        // one differing byte after the round trip through the patch would show.
        text += QStringLiteral("applied ") +
                repo.git({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%T %s")});
        return text;
    }
};

struct Answers {
    QString readers, writers;
};

// A new repository for each call, since writers() uses it up. The folders go when this returns;
// the texts are all that is kept.
Answers answersUnder(const QList<std::pair<QString, QString>>& settings) {
    QTemporaryDir patches;
    Fixture fixture(settings);
    // The braces evaluate from left to right, so the reading is done before writers() changes
    // anything.
    return {fixture.readers(), fixture.writers(patches.path())};
}

} // namespace

// A user's own git configuration changes neither what the library reads nor what it writes.
class UserConfigurationTest : public QObject {
    Q_OBJECT

    Answers clean;

  private Q_SLOTS:
    // Qt Test runs this once before the other tests, which compare against its result and do not
    // change it.
    void initTestCase() { clean = answersUnder({}); }

    // Supplies the rows for the test of the same name without "_data": one row for each setting,
    // tried on its own and not combined with others.
    void answersStayThoseOfACleanConfiguration_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // Would put the word EXTERNAL in place of a diff if git were left to call it.
        const QString external =
            writeScript(home(), QStringLiteral("external-diff"), "#!/bin/sh\necho EXTERNAL\n");
        // Each would show in plain git output. For example, diff.context 0 leaves out the lines
        // around a change, diff.noprefix the "a/" and "b/", color.ui adds escape codes,
        // core.quotePath turns "ü" into an escape, and status.showUntrackedFiles hides the
        // untracked file.
        const QList<std::pair<const char*, QString>> settings{
            {"diff.context", QStringLiteral("0")},
            {"i18n.logOutputEncoding", QStringLiteral("latin1")},
            {"diff.noprefix", QStringLiteral("true")},
            {"diff.mnemonicPrefix", QStringLiteral("true")},
            {"color.ui", QStringLiteral("always")},
            {"color.diff", QStringLiteral("always")},
            {"diff.external", external},
            {"diff.renames", QStringLiteral("false")},
            {"core.quotePath", QStringLiteral("true")},
            {"log.decorate", QStringLiteral("full")},
            {"format.pretty", QStringLiteral("format:%an %s")},
            {"log.abbrevCommit", QStringLiteral("true")},
            {"status.showUntrackedFiles", QStringLiteral("no")},
            {"diff.algorithm", QStringLiteral("histogram")},
        };
        // The key names the row, so a failure tells which setting caused it.
        for (const auto& [key, value] : settings)
            QTest::addRow("%s", key) << QString::fromLatin1(key) << value;
    }
    void answersStayThoseOfACleanConfiguration() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        Answers answers;
        // A setting may also make a call throw. Catching it here puts the library's own
        // description into the failure.
        try {
            answers = answersUnder({{key, value}});
        } catch (const Error& error) {
            QFAIL(qPrintable(error.errorDescription()));
        }
        // Line by line, so a failure names the first line that differs.
        QCOMPARE(answers.readers.split(QLatin1Char('\n')), clean.readers.split(QLatin1Char('\n')));
        QCOMPARE(answers.writers.split(QLatin1Char('\n')), clean.writers.split(QLatin1Char('\n')));
    }

    // Guards against a comparison that passes because both sides are wrong or empty. Each text
    // here stands for something a setting in the table could spoil.
    void theCleanAnswersAreRight() {
        QVERIFY(clean.readers.contains(QStringLiteral("Grüße aus Köln|Körper mit ß")));
        QVERIFY(clean.readers.contains(QStringLiteral("renamed old.txt -> new.txt")));
        QVERIFY(clean.readers.contains(QStringLiteral("ünt.txt untracked")));
        // The message of the stash followed by its file count.
        QVERIFY(clean.readers.contains(QStringLiteral("stäsh 1")));
        QVERIFY(clean.writers.contains(QStringLiteral("--- a/f.txt\n+++ b/f.txt\n")));
        // A mail header holds only ASCII, so the subject with "ü" and "ß" is written as an encoded
        // word.
        QVERIFY(clean.writers.contains(QStringLiteral("Subject: [PATCH] =?UTF-8?q?Nachricht")));
        QVERIFY(clean.writers.contains(QStringLiteral("staged\n1\n2\nTHREE\n4\n")));
        QVERIFY(clean.writers.contains(QStringLiteral("unstaged\n1\n2\n3\n4\n")));
        // Discarding one line pair leaves the other edit in place: THREE is still there, and the
        // check below finds 18 back where EIGHTEEN was.
        QVERIFY(clean.writers.contains(QStringLiteral("discarded\n1\n2\nTHREE\n")));
        QVERIFY(clean.writers.contains(QStringLiteral("\n17\n18\n19\n20\ncommitted")));
        QVERIFY(clean.writers.contains(QStringLiteral(" Nachricht über ß\n")));
    }
};

CORVASK_TEST_MAIN(UserConfigurationTest)
#include "test_user_configuration.moc"
