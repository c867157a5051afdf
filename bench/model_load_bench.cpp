/*
 * Times a refresh of a RepositoryModel against the git commands behind it, run directly. prepare()
 * brings a generated repository, kept between runs, into a known state of staged, unstaged,
 * untracked and stashed changes. modelLoad() starts a model on it, checks that the model sees that
 * state and then times the two sides against each other. rawLoad() is a list kept by hand, so it
 * has to follow when the model's load runs other commands, or the comparison loses its meaning.
 */
#include "app/model/changes_state.h"
#include "bench/bench.h"
#include "bench/repo_generator.h"

#include "app/model/branch_state.h"
#include "app/model/repository_model.h"
#include "app/sessions/store_session_access.h"
#include "kit/git/file_changes.h"
#include "kit/git/git.h"
#include "kit/git/repository.h"

#include <QCoroTask>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <future>

namespace corvask::bench {
namespace {

// Also the sign that a file was edited by an earlier run, so changing this text makes kept
// repositories gain a second line.
const QString edited = QStringLiteral("edited for model-load\n");

void write(const QString& path, const QByteArray& content) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write %s", qPrintable(path));
    file.write(content);
}

// A main branch with an upstream a commit behind it, a stash, and `changed` changed files: four
// fifths of them tracked files edited (a quarter of those staged), the rest untracked. Safe to run
// again on the kept repository.
void prepare(const QString& repo, int changed) {
    const Git git(repo);
    // Sets the remote ref directly, so no remote has to be reached. main needs at least two
    // commits for main~1 to exist.
    git.run(
        {QStringLiteral("update-ref"), QStringLiteral("refs/remotes/origin/main"), QStringLiteral("main~1")});
    git.run({QStringLiteral("config"), QStringLiteral("branch.main.remote"), QStringLiteral("origin")});
    git.run(
        {QStringLiteral("config"), QStringLiteral("branch.main.merge"), QStringLiteral("refs/heads/main")});

    // With -z git prints the paths unquoted, each ended by a NUL, and the empty piece after the
    // last NUL is skipped.
    const QStringList tracked =
        git.run({QStringLiteral("ls-files"), QStringLiteral("-z")}).split(QChar(u'\0'), Qt::SkipEmptyParts);
    // Only when there is no stash yet, or each run on the kept repository would add one. It comes
    // before the edits, since pushing puts the file back to its committed state and would take an
    // edit of that file along.
    if (git.run({QStringLiteral("stash"), QStringLiteral("list")}).isEmpty()) {
        const QString first = tracked.first();
        write(repo + QLatin1Char('/') + first, "stashed\n");
        git.run({QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("--quiet"),
                 QStringLiteral("--"), first});
    }

    // For 500 changes: 400 edits, of which every fourth, 100 in all, is staged, and 100 untracked
    // files.
    const int edits = changed * 4 / 5;
    QStringList staged;
    for (int i = 0; i < edits; ++i) {
        // The stride spreads the edits over the tree: of 200 files, edit 6 takes 222 % 200 = 22. A
        // file is hit twice only if the count of files is a multiple of 37 or smaller than the
        // number of edits; the model would then see fewer changes than asked for.
        const QString path = tracked[(i * 37) % tracked.size()];
        QFile file(repo + QLatin1Char('/') + path);
        if (!file.open(QIODevice::ReadWrite)) qFatal("cannot open %s", qPrintable(path));
        // Reading to the end leaves the position there, so the write appends. Text that already
        // ends in the line is left alone, which keeps a second run from growing the file.
        const QByteArray text = file.readAll();
        if (!text.endsWith(edited.toUtf8())) file.write(edited.toUtf8());
        if (i % 4 == 0) staged << path;
    }
    git.run(QStringList{QStringLiteral("add"), QStringLiteral("--")} + staged);
    // Numbering goes on from the edits, so 500 changes give untracked-400.txt to
    // untracked-499.txt, rewritten with the same content each time.
    for (int i = edits; i < changed; ++i)
        write(repo + QStringLiteral("/untracked-%1.txt").arg(i), "new file\nof two lines\n");
}

// The commands one load runs, in its order, started together where the kit starts them together.
void rawLoad(const Git& git, const QStringList& changedPaths) {
    const QStringList diffOptions = Repository(git.directory()).diffArguments();
    // The explicit launch policy starts each command on a thread at once. The default policy may
    // put a call off until get(), and the four would then run one after another.
    auto staged = std::async(std::launch::async, [&] {
        return git.runData(QStringList{QStringLiteral("diff"), QStringLiteral("--cached")} + diffOptions);
    });
    auto unstaged = std::async(
        std::launch::async, [&] { return git.runData(QStringList{QStringLiteral("diff")} + diffOptions); });
    auto untracked = std::async(std::launch::async, [&] {
        return git.runData({QStringLiteral("ls-files"), QStringLiteral("--others"),
                            QStringLiteral("--exclude-standard"), QStringLiteral("-z")});
    });
    auto conflicts = std::async(std::launch::async, [&] {
        return git.runData({QStringLiteral("status"), QStringLiteral("--porcelain=v2"), QStringLiteral("-z"),
                            QStringLiteral("--untracked-files=no"),
                            QStringLiteral("--ignore-submodules=all")});
    });
    // All four must be done before the commands below start. An error in one of them is thrown
    // again here and ends the load, unlike those run through quietly().
    staged.get();
    unstaged.get();
    untracked.get();
    conflicts.get();

    const auto quietly = [&](const QStringList& arguments,
                             const std::optional<QByteArray>& input = std::nullopt) {
        // Some of these commands fail in an ordinary repository, such as verifying MERGE_HEAD when
        // no merge is under way. That is an answer and not an error, and the time it takes still
        // counts.
        try {
            git.runData(arguments, input);
        } catch (const GitError&) {
        }
    };
    // join() puts a NUL only between the paths, so the last one gets its own: with -z each path on
    // the input ends in a NUL.
    quietly({QStringLiteral("check-attr"), QStringLiteral("-z"), QStringLiteral("--stdin"),
             QStringLiteral("linguist-generated")},
            (changedPaths.join(QChar(u'\0')) + QChar(u'\0')).toUtf8());
    quietly({QStringLiteral("symbolic-ref"), QStringLiteral("--quiet"), QStringLiteral("HEAD")});
    quietly({QStringLiteral("rev-parse"), QStringLiteral("--abbrev-ref"),
             QStringLiteral("--symbolic-full-name"), QStringLiteral("@{upstream}")});
    quietly({QStringLiteral("rev-list"), QStringLiteral("--left-right"), QStringLiteral("--count"),
             QStringLiteral("HEAD...@{upstream}")});
    quietly({QStringLiteral("stash"), QStringLiteral("list")});
    quietly({QStringLiteral("remote")});
    // Only prints where the file would be, whether or not it exists.
    quietly({QStringLiteral("rev-parse"), QStringLiteral("--git-path"), QStringLiteral("BISECT_LOG")});
    quietly({QStringLiteral("rev-parse"), QStringLiteral("--git-path"), QStringLiteral("rebase-merge")});
    quietly({QStringLiteral("rev-parse"), QStringLiteral("--git-path"), QStringLiteral("rebase-apply")});
    for (const char* head : {"MERGE_HEAD", "REVERT_HEAD", "CHERRY_PICK_HEAD"})
        quietly({QStringLiteral("rev-parse"), QStringLiteral("--quiet"), QStringLiteral("--verify"),
                 QString::fromUtf8(head)});
    quietly({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
             QStringLiteral("HEAD~1")});
    quietly({QStringLiteral("worktree"), QStringLiteral("list"), QStringLiteral("--porcelain"),
             QStringLiteral("-z")});
}

// One refresh of a started model against the git commands its load runs.
void modelLoad(const Context& context) {
    // Many files and few commits, so the work lies in the files and refs rather than in the
    // history.
    RepoShape shape;
    shape.commits = 10;
    shape.files = context.size(20000, 200);
    shape.linesPerFile = 10;
    shape.filesPerCommit = 1;
    shape.branches = context.size(200, 10);
    shape.tracking = true;
    const QString repo = generatedRepository(context, shape);
    const int changed = context.size(500, 20);
    prepare(repo, changed);

    // The model reads its settings and review record from a home of its own, not the user's.
    const PrivateHome home;
    // Declared after `home`, so it is destroyed first and never outlives the folder it reads from.
    RepositoryModel model(QUrl::fromLocalFile(repo), {}, StoreSessionAccess::factory());
    QCoro::waitFor(model.start());
    QStringList changedPaths;
    for (const FileChanges& file : ChangesState::of(model).changes())
        changedPaths << file.path();
    // A wrong count is only reported, and the timing goes on; it shows that prepare() and the
    // model disagree, and that the figures stand for another load than intended.
    if (changedPaths.size() != changed || !BranchState::of(model).tracking().upstream ||
        BranchState::of(model).stashCount() != 1)
        std::fprintf(stderr, "model-load: %lld changed files, upstream %s, %lld stashes\n",
                     qint64(changedPaths.size()),
                     BranchState::of(model).tracking().upstream ? "set" : "missing",
                     BranchState::of(model).stashCount());

    const Git git(repo);
    // One untimed round, so git's side starts with files already read, as the model's does after
    // start().
    rawLoad(git, changedPaths);
    // Nothing changes in the repository between runs, so each refresh reads the same state again.
    const auto [ours, peer] = medianPairMs(
        7, [&] { QCoro::waitFor(model.refresh()); }, [&] { rawLoad(git, changedPaths); });
    report(QStringLiteral("model-load"), ours, peer, 1.3);
}

} // namespace

CORVASK_BENCHMARK("model-load", modelLoad);

} // namespace corvask::bench
