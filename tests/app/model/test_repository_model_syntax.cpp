/*
 * Checks the model's syntax pass: which sides of a diff get tokens, how often text is parsed, and
 * that a result is dropped when the scope changes under it. Entries are keyed by path and diff
 * part, and each holds an optional old and new side. The pass can outlast the load that started
 * it, so the tests wait for the syntax map or the parse count to change before they compare
 * results.
 */
#include "app/model/changes_state.h"
#include "app/model/review_state.h"
#include "model_fixture.h"
#include "support/isolation.h"
#include "support/model_reads.h"
#include "support/review_state_writer.h"

#include "kit/git/file_diff.h"
#include "kit/review/review_record.h"

using namespace corvask;
using namespace corvask::testing;

namespace {

// Null means that the file part has no entry at all, which differs from an entry with one side
// missing.
const DiffSyntax* entry(const RepositoryModel& model, const QString& path, DiffPart part) {
    const auto found = ReviewState::of(model).syntax().constFind(PartKey{path, part});
    return found == ReviewState::of(model).syntax().cend() ? nullptr : &*found;
}

// A side that was parsed but yielded no token on any line counts as having none, just like a
// missing side.
bool hasTokens(const std::optional<FileSyntax>& side) {
    if (!side) return false;
    for (const LineTokens& tokens : side->tokens)
        if (!tokens.isEmpty()) return true;
    return false;
}

} // namespace

class RepositoryModelSyntaxTest : public QObject {
    Q_OBJECT

  private:
    RecordingWatchers watchers;

  private Q_SLOTS:
    void highlightsEachSideThatHasUtf8Text() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("gone.go"), "package main\n\nfunc main() {}\n");
        repo.commitFile(QStringLiteral("data.txt"), "{\"a\": 1}\n");
        repo.commitFile(QStringLiteral("latin.js"), "var a = 1;\n");
        repo.commitFile(QStringLiteral("notes.txt"), "plain\n");
        repo.write(QStringLiteral("added.py"), "def f():\n    return 1\n");
        repo.remove(QStringLiteral("gone.go"));
        // git mv stages the rename, so its entry is looked up under the staged part, while the
        // other files' edits stay unstaged.
        repo.git({QStringLiteral("mv"), QStringLiteral("data.txt"), QStringLiteral("data.json")});
        // The bytes e9 are letters in Latin-1 but not valid UTF-8 here. The new side therefore
        // gets no syntax, while the committed old side still does.
        repo.write(QStringLiteral("latin.js"), "var s = '\xe9t\xe9';\n");
        repo.write(QStringLiteral("notes.txt"), "changed\n");
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        QTRY_VERIFY_WITH_TIMEOUT(!ReviewState::of(*model).syntax().isEmpty(), 60000);
        settle(*model);

        const DiffSyntax* added = entry(*model, QStringLiteral("added.py"), DiffPart::unstaged);
        QVERIFY(added);
        QVERIFY(!added->old);
        QVERIFY(hasTokens(added->new_));
        const DiffSyntax* gone = entry(*model, QStringLiteral("gone.go"), DiffPart::unstaged);
        QVERIFY(gone);
        QVERIFY(hasTokens(gone->old));
        QVERIFY(!gone->new_);
        // The old side of a rename is read at its old path and highlighted as the new path's language.
        const DiffSyntax* renamed = entry(*model, QStringLiteral("data.json"), DiffPart::staged);
        QVERIFY(renamed);
        QVERIFY(hasTokens(renamed->old));
        QVERIFY(hasTokens(renamed->new_));
        const DiffSyntax* latin = entry(*model, QStringLiteral("latin.js"), DiffPart::unstaged);
        QVERIFY(latin);
        QVERIFY(hasTokens(latin->old));
        QVERIFY(!latin->new_);
        QVERIFY(!entry(*model, QStringLiteral("notes.txt"), DiffPart::unstaged)); // no grammar
        QVERIFY(ReviewState::of(*model).lineSyntax(
            QStringLiteral("added.py"), DiffPart::unstaged,
            changedFile(*model, QStringLiteral("added.py")).unstaged->hunks.first().lines.first()));

        // Unchanged changes parse nothing again, and only the versions shown stay cached.
        const quint64 parsed = ReviewState::of(*model).syntaxParseCount();
        // The four texts are added.py's new side, the old sides of gone.go and latin.js, and the
        // text shared by data.txt and data.json.
        QCOMPARE(parsed, quint64(4)); // the rename's two sides hold one text, parsed once
        run(model->refresh());
        settle(*model);
        QCOMPARE(ReviewState::of(*model).syntaxParseCount(), parsed);
        QCOMPARE(ReviewState::of(*model).syntaxCache().size(), qsizetype(parsed));
        repo.write(QStringLiteral("added.py"), "def g():\n    return 2\n");
        run(model->refresh());
        settle(*model);
        // Only added.py's new text is unknown, so the count goes from 4 to 5. The cache stays at
        // 4, because the text it replaces is dropped.
        QTRY_COMPARE_WITH_TIMEOUT(ReviewState::of(*model).syntaxParseCount(), parsed + 1, 60000);
        QCOMPARE(ReviewState::of(*model).syntaxCache().size(), qsizetype(parsed));
    }

    void aScopeChangedDuringThePassPublishesNothing() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.py"), "x = 1\n");
        repo.write(QStringLiteral("a.py"), "x = 2\n");
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        settle(*model);
        // The pass starts once the load has published its changes, and may still run.
        QTRY_VERIFY_WITH_TIMEOUT(!ReviewState::of(*model).syntax().isEmpty(), 60000);
        // Emptied so that anything published by the next pass would show up in the last check.
        ReviewStateWriter::setSyntax(ReviewState::of(*model), {});
        const quint64 parsed = ReviewState::of(*model).syntaxParseCount();
        repo.write(QStringLiteral("a.py"), "x = 3\n");
        // Once the load has published the changes and started its pass, the scope changes under it.
        QObject::connect(&ChangesState::of(*model), &ChangesState::changesChanged, model.get(), [&model] {
            // Queued, so the scope changes after the handlers of this signal have returned and the
            // load has gone on to start its pass, not in the middle of publishing.
            QMetaObject::invokeMethod(
                model.get(),
                [&model] {
                    ReviewRecord record = ReviewState::of(*model).record();
                    record.scopes.insert(testing::selectedWorktree(*model), DiffScope::staged);
                    ReviewStateWriter::setRecord(ReviewState::of(*model), record);
                },
                Qt::QueuedConnection);
        });
        run(model->refresh());
        settle(*model);
        // Waiting for the parse of "x = 3" proves that a pass did run; the committed side is still
        // cached and adds nothing. Without this wait the empty map could just mean that the pass
        // had not got that far.
        QTRY_COMPARE_WITH_TIMEOUT(ReviewState::of(*model).syntaxParseCount(), parsed + 1, 60000);
        QVERIFY(ReviewState::of(*model).syntax().isEmpty());
    }
};

CORVASK_TEST_MAIN(RepositoryModelSyntaxTest)
#include "test_repository_model_syntax.moc"
