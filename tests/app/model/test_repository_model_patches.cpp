/*
 * Moves patches in and out of a RepositoryModel and checks the files, the commits and the texts
 * that result. One test makes patch files with git format-patch in other repositories and applies
 * them, another saves commits of its own repository, and both put an AnsweringChooser in place of
 * the file panel. That chooser records each question in asked, and until answer is set it acts as
 * a cancelled panel. Further tests cover the slug used in proposed file names and the adding of
 * patterns to .gitignore. Changes made by git outside the model need a refresh before the model
 * can go by them.
 */
#include "answering_chooser.h"
#include "app/model/changes_state.h"
#include "app/model/commit_selection.h"
#include "app/model/operation_status.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "kit/history/commit.h"
#include "kit/history/log_scope.h"
#include "model_fixture.h"
#include "support/isolation.h"

#include <QFile>
#include <QFileInfo>

using namespace corvask;
using namespace corvask::testing;

namespace {

// A failed QVERIFY leaves only this function, not the test that called it. The file is closed when
// the QFile goes out of scope, so the content is complete on return.
void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// The latest commit comes first: index 0 is the one made last, and higher indexes go back in time.
QList<Commit> logOf(const TempRepo& repo) {
    return repo.repository().log(LogScope::head(), std::nullopt, 100, 0);
}

} // namespace

class RepositoryModelPatchesTest : public QObject {
    Q_OBJECT

  private:
    RecordingWatchers watchers;

  private Q_SLOTS:
    // Qt Test finds this by its name and runs slugs() once for each row.
    void slugs_data() {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("slug");
        // A run of blanks and punctuation gives one hyphen, as ": " and " (" show, and the closing
        // bracket at the end gives none. Letters become lower case.
        QTest::newRow("separators") << "Fix: crash on launch (iOS 17)"
                                    << "fix-crash-on-launch-ios-17";
        // Only the first six words are kept, so a long subject cannot make a long file name.
        QTest::newRow("eight words") << "one two three four five six seven eight"
                                     << "one-two-three-four-five-six";
        QTest::newRow("non-Latin letters") << QStringLiteral("Überprüfe Größe: Ошибка 修复 v2")
                                           << QStringLiteral("überprüfe-größe-ошибка-修复-v2");
        // Both characters take two UTF-16 units, so the slug must go by code points. U+1D400 is a
        // letter and stays. U+1F600 is a symbol and vanishes with the blanks around it, leaving a
        // single hyphen.
        QTest::newRow("beyond the first plane")
            << QStringLiteral("add \U0001D400x \U0001F600 ok") << QStringLiteral("add-\U0001D400x-ok");
        // Nothing is left to build from, so the slug is empty and not a lone hyphen.
        QTest::newRow("no letters") << "!!! ... ---"
                                    << "";
    }
    void slugs() {
        QFETCH(QString, subject);
        QFETCH(QString, slug);
        QCOMPARE(RepositoryModel::subjectSlug(subject), slug);
    }

    void mailboxesLandAsCommitsAndDiffsAreStaged() {
        TempRepo source;
        source.commitFile(QStringLiteral("a.txt"), "a\n");
        // The hash of the first commit marks where the exported range begins, and that commit
        // itself is not exported.
        const QString base = source.head();
        // The steps replace each other's second line: "a 1", then "a 2", then "a 3". Each patch
        // therefore applies only on top of the one before it.
        for (int i = 1; i <= 3; ++i)
            source.commitFile(QStringLiteral("a.txt"), "a\n" + QByteArray::number(i) + '\n',
                              QStringLiteral("step %1").arg(i));
        source.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("add b"));
        QTemporaryDir files;
        const QString three = files.filePath(QStringLiteral("three.patch"));
        const QString one = files.filePath(QStringLiteral("one.patch"));
        const QString diff = files.filePath(QStringLiteral("plain.diff"));
        // The range ends at HEAD~1, so it holds the three steps and leaves out "add b", which goes
        // into a file of its own.
        writeFile(three, source
                             .git({QStringLiteral("format-patch"), QStringLiteral("--stdout"),
                                   base + QStringLiteral("..HEAD~1")})
                             .toUtf8());
        // This commit only adds b.txt, so it applies to any tree that has no such file.
        writeFile(one, source
                           .git({QStringLiteral("format-patch"), QStringLiteral("--stdout"),
                                 QStringLiteral("-1"), QStringLiteral("HEAD")})
                           .toUtf8());
        // Its last commit turns "x" into "y" in a.txt. The target never has a line "x" there, so
        // this mailbox is well formed but cannot be applied.
        TempRepo elsewhere;
        elsewhere.commitFile(QStringLiteral("a.txt"), "x\n");
        elsewhere.commitFile(QStringLiteral("a.txt"), "y\n");
        const QString foreign = files.filePath(QStringLiteral("foreign.patch"));
        writeFile(foreign, elsewhere
                               .git({QStringLiteral("format-patch"), QStringLiteral("--stdout"),
                                     QStringLiteral("-1"), QStringLiteral("HEAD")})
                               .toUtf8());
        // Has no mail header, so there is no author or message to commit with. The hunk expects
        // a.txt to hold the line "a" and adds "plain" after it.
        writeFile(diff, "diff --git a/a.txt b/a.txt\n--- a/a.txt\n+++ b/a.txt\n@@ -1 +1,2 @@\n a\n+plain\n");

        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        auto chooser = std::make_shared<AnsweringChooser>();
        model->setFileChooser(chooser);

        // Cancelled: nothing happens, no label.
        QStringList labels;
        connect(&OperationStatus::of(*model), &OperationStatus::operationChanged, model.get(), [&] {
            labels.append(OperationStatus::of(*model).operation().value_or(QStringLiteral("-")));
        });
        // The chooser has no answer yet, which counts as a cancelled panel. It must still have
        // been asked once.
        run(model->applyPatch());
        QCOMPARE(chooser->asked,
                 QStringList{QStringLiteral("open Apply: A patch from git format-patch is committed as it "
                                            "was. A plain diff is left as changes to read.")});
        QVERIFY(labels.isEmpty());

        chooser->answer = QUrl::fromLocalFile(three);
        run(model->applyPatch());
        QCOMPARE(OperationStatus::of(*model).notice(), QStringLiteral("Committed 3 patches to main."));
        // The first commit and the three from the mailbox.
        QCOMPARE(logOf(repo).size(), 4);

        // Without a branch the notice has to name HEAD instead of main. The switch happens outside
        // the model, so the refresh below is needed for it to know.
        repo.git({QStringLiteral("switch"), QStringLiteral("--quiet"), QStringLiteral("--detach")});
        run(model->refresh());
        run(model->applyPatchFile(QUrl::fromLocalFile(one)));
        QCOMPARE(OperationStatus::of(*model).notice(), QStringLiteral("Committed the patch to HEAD."));

        // A mailbox that does not apply leaves nothing half done.
        run(model->applyPatchFile(QUrl::fromLocalFile(foreign)));
        QVERIFY(OperationStatus::of(*model).errorMessage().value_or(QString()).startsWith(
            QStringLiteral("Apply patch failed")));
        // Four commits and the one from the single patch, so the failed mailbox added none. git am
        // keeps its progress in .git/rebase-apply, and the missing folder checked next shows that
        // the attempt was ended.
        QCOMPARE(logOf(repo).size(), 5);
        QVERIFY(!QFileInfo::exists(repo.file(QStringLiteral(".git/rebase-apply"))));

        // The patch to HEAD did not move main, which still has four commits, so main~3 is the
        // first one. That puts a.txt back to the single line "a" that the plain diff expects.
        repo.git({QStringLiteral("reset"), QStringLiteral("--quiet"), QStringLiteral("--hard"),
                  QStringLiteral("main~3")});
        // Turned on so that the check below can see the model leave the history for the
        // uncommitted changes.
        WindowPresentation::of(*model)->setShowsHistory(true);
        run(model->applyPatchFile(QUrl::fromLocalFile(diff)));
        QCOMPARE(OperationStatus::of(*model).notice(),
                 QStringLiteral("The diff is applied and staged. Read it, then commit."));
        QVERIFY(ReviewState::of(*model).isReviewing());
        QVERIFY(!WindowPresentation::of(*model)->showsHistory());
        QCOMPARE(ReviewState::of(*model).scope(), DiffScope::uncommitted);
        QVERIFY(ChangesState::of(*model).hasStagedChanges());
        settle(*model);
    }

    void savingPatches() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        repo.commitFile(QStringLiteral("a.txt"), "b\n", QStringLiteral("Fix: crash on launch (iOS 17)"));
        repo.commitFile(QStringLiteral("a.txt"), "c\n", QStringLiteral("Third"));
        // Index 0 is "Third", 1 is the crash fix and 2 the first commit, which serves as the base
        // of the range further down.
        const QList<Commit> log = logOf(repo);
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        auto chooser = std::make_shared<AnsweringChooser>();
        model->setFileChooser(chooser);
        QTemporaryDir folder;

        // Cancelled: no file, no notice, no error.
        const CommitSelection one = CommitSelection::one(log.at(1));
        run(model->savePatch(one));
        // The proposed name is the short hash, a hyphen and the slug of the subject.
        const QString proposed = log.at(1).shortHash() + QStringLiteral("-fix-crash-on-launch-ios-17.patch");
        QCOMPARE(chooser->asked,
                 QStringList{QStringLiteral("save ") + proposed +
                             QStringLiteral(": Anyone can apply it with git am, or with Apply Patch\u2026 "
                                            "in corvask")});
        QCOMPARE(OperationStatus::of(*model).notice(), std::nullopt);
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);

        const QString saved = folder.filePath(QStringLiteral("saved.patch"));
        chooser->answer = QUrl::fromLocalFile(saved);
        run(model->savePatch(one));
        // The notice names the file that was chosen, not the name that was proposed.
        QCOMPARE(OperationStatus::of(*model).notice(),
                 QStringLiteral("Saved ") + log.at(1).shortHash() + QStringLiteral(" to saved.patch."));
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        // Each mail from format-patch opens with "From " and the full hash. A single Subject line
        // in the whole file shows that only the selected commit was written.
        QVERIFY(text.startsWith("From " + log.at(1).hash.toUtf8()));
        QCOMPARE(text.count("\nSubject: "), 1);

        // The base at index 2 is not part of the range, so two commits are saved. The proposed
        // name joins the short hashes of base and tip with two dots and has no slug.
        const CommitSelection range = CommitSelection::range(log.at(2), log.at(0), {log.at(0), log.at(1)});
        chooser->asked.clear();
        run(model->savePatch(range));
        QVERIFY(chooser->asked.first().startsWith(QStringLiteral("save ") + log.at(2).shortHash() +
                                                  QStringLiteral("..") + log.at(0).shortHash() +
                                                  QStringLiteral(".patch: ")));
        QCOMPARE(OperationStatus::of(*model).notice(), QStringLiteral("Saved 2 commits to saved.patch."));

        // git fails: its text, and no panel.
        Commit missing = log.at(0);
        // A well-formed hash that the repository does not have, so git itself fails. The empty
        // list below shows that the user is not asked for a place when there is no patch to save.
        missing.hash = QStringLiteral("0000000000000000000000000000000000000001");
        chooser->asked.clear();
        run(model->savePatch(CommitSelection::one(missing)));
        QVERIFY(OperationStatus::of(*model).errorMessage().value_or(QString()).startsWith(
            QStringLiteral("Save as patch failed: ")));
        QVERIFY(chooser->asked.isEmpty());

        // A folder that cannot take the file.
        OperationStatus::of(*model).dismissErrorMessage();
        // The parent folders do not exist, so here git succeeds and the writing fails. The earlier
        // error was dismissed, so the one found below is new.
        chooser->answer = QUrl::fromLocalFile(folder.filePath(QStringLiteral("no/such/folder/x.patch")));
        run(model->savePatch(one));
        QVERIFY(OperationStatus::of(*model).errorMessage().value_or(QString()).startsWith(
            QStringLiteral("Save as patch failed: ")));
        settle(*model);
    }

    void ignoringAddsThePatternOnce() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        // The blanks around the entry matter: the second pattern below must be recognised as
        // already present in spite of them.
        repo.write(QStringLiteral(".gitignore"), "  build/  \n");
        repo.write(QStringLiteral("x.log"), "x\n");
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        run(model->ignore(QStringLiteral("*.log")));
        QCOMPARE(OperationStatus::of(*model).notice(), QStringLiteral("Added *.log to .gitignore."));
        // x.log has left the list because the new pattern covers it. .gitignore was never
        // committed, so it remains as the only change.
        QCOMPARE(paths(ChangesState::of(*model).changes()), QStringList{QStringLiteral(".gitignore")});
        OperationStatus::of(*model).dismissNotice();
        // The pattern is already there, so the file stays as it was, but the notice is the same as
        // for a new one. The comparison below also shows that the old line keeps its blanks.
        run(model->ignore(QStringLiteral("build/")));
        QCOMPARE(OperationStatus::of(*model).notice(), QStringLiteral("Added build/ to .gitignore."));
        QCOMPARE(repo.read(QStringLiteral(".gitignore")), QByteArray("  build/  \n*.log\n"));
        // A line break would turn one pattern into two lines of the file, so it is refused with an
        // error.
        run(model->ignore(QStringLiteral("a\nb")));
        QVERIFY(OperationStatus::of(*model).errorMessage().value_or(QString()).startsWith(
            QStringLiteral("Ignore failed")));
        settle(*model);
    }
};

CORVASK_TEST_MAIN(RepositoryModelPatchesTest)
#include "test_repository_model_patches.moc"
