/*
 * Times a model's first syntax highlighting pass over changed files against reading and parsing
 * the same files in a plain loop. It builds a git repository of generated Go, Python and
 * JavaScript files, commits them, then edits each one so that it differs from the commit. Each of
 * five rounds starts a new model and times it through its signals, then runs the loop. The middle
 * time of each side is reported.
 */
#include "bench/bench.h"

#include "app/model/changes_state.h"
#include "app/model/part_key.h"
#include "app/model/review_state.h"
#include "app/sessions/store_session_access.h"
#include "kit/git/diff_syntax.h"
#include "kit/git/file_syntax.h"
#include "kit/git/git.h"
#include "kit/git/repository.h"
#include "kit/syntax/syntax_grammar.h"
#include "support/view_model.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace corvask::bench {
namespace {

// About `lines` lines of code in the language of the extension, different for each file.
QByteArray sourceText(const QString& extension, int file, int lines) {
    QByteArray text;
    if (extension == QLatin1String("go")) text += "package main\n\nimport \"fmt\"\n\n";
    // The count is tested before each function is added, so the text can run a little over: with
    // 40 lines asked for, Go gets 4 + 6 × 6 = 40 but JavaScript 7 × 6 = 42.
    for (int line = 0; text.count('\n') < lines; ++line) {
        // Keeps function names distinct between files while a file has at most 1000 functions:
        // file 2 starts at f2000, file 3 at f3000.
        const QByteArray n = QByteArray::number(file * 1000 + line);
        if (extension == QLatin1String("go"))
            text += "// f" + n + " adds.\nfunc f" + n +
                    "(a int, s string) int {\n\tfmt.Println(\"value\", s)\n\treturn a + " + n + "\n}\n\n";
        else if (extension == QLatin1String("py"))
            text += "# f" + n + " adds.\ndef f" + n + "(a, s):\n    print(\"value\", s)\n    return a + " +
                    n + "\n\n";
        else
            text += "// f" + n + " adds.\nfunction f" + n +
                    "(a, s) {\n  console.log(\"value\", s);\n  return a + " + n + ";\n}\n\n";
    }
    return text;
}

void write(const QString& path, const QByteArray& content) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write %s", qPrintable(path));
    file.write(content);
}

// Gives nothing when the bytes are absent, are not valid UTF-8 or belong to a path without a
// grammar.
std::optional<FileSyntax> parsed(const QString& path, const std::optional<QByteArray>& bytes) {
    if (!bytes) return std::nullopt;
    // Stateless makes a sequence cut off at the end of the bytes an error, where it would
    // otherwise be held over for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(*bytes);
    const std::optional<SyntaxGrammar> grammar = SyntaxGrammar::forPath(path);
    if (decoder.hasError() || !grammar) return std::nullopt;
    return FileSyntax(*grammar, text);
}

// The first highlighting pass of a model over changed Go, Python and JavaScript files, from the load
// publishing the changes to the pass publishing its table, against the same reads and parses in a
// plain loop.
void syntaxPass(const Context& context) {
    const int files = context.size(300, 6);
    const int lines = context.size(500, 40);
    QTemporaryDir folder;
    const QString repo = folder.filePath(QStringLiteral("repo"));
    runQuietly(folder.path(),
               {QStringLiteral("git"), QStringLiteral("init"), QStringLiteral("--quiet"), repo});
    QStringList paths;
    const QStringList extensions{QStringLiteral("go"), QStringLiteral("py"), QStringLiteral("js")};
    for (int file = 0; file < files; ++file) {
        const QString path = QStringLiteral("src/file%1.%2").arg(file).arg(extensions.at(file % 3));
        QDir().mkpath(repo + QStringLiteral("/src"));
        write(repo + QLatin1Char('/') + path, sourceText(extensions.at(file % 3), file, lines));
        paths << path;
    }
    runQuietly(repo, {QStringLiteral("git"), QStringLiteral("add"), QStringLiteral(".")});
    // The identity is passed for this one command, so the commit does not depend on the user
    // having one configured.
    runQuietly(repo, {QStringLiteral("git"), QStringLiteral("-c"), QStringLiteral("user.name=b"),
                      QStringLiteral("-c"), QStringLiteral("user.email=b@b"), QStringLiteral("commit"),
                      QStringLiteral("--quiet"), QStringLiteral("-m"), QStringLiteral("files")});
    for (int file = 0; file < files; ++file) {
        QFile source(repo + QLatin1Char('/') + paths.at(file));
        if (!source.open(QIODevice::Append)) qFatal("cannot append");
        // The added line is a comment in the file's own language, so the edited file still parses.
        source.write(extensions.at(file % 3) == QLatin1String("py") ? "# edited\n" : "// edited\n");
    }

    const PrivateHome home;
    const auto firstPass = [&] {
        testing::ViewModel owner(repo, {}, StoreSessionAccess::factory());
        RepositoryState& model = *owner;
        QElapsedTimer timer;
        // Negative until the syntax table is published; the wait below relies on it.
        double ms = -1;
        // Both handlers are connected before start(), so nothing published while it is awaited is
        // missed. Each change notice restarts the clock, so the time runs from the latest one to
        // the syntax table.
        QObject::connect(&ChangesState::of(model), &ChangesState::changesChanged, [&] { timer.start(); });
        QObject::connect(&ReviewState::of(model), &ReviewState::syntaxChanged,
                         [&] { ms = timer.nsecsElapsed() / 1e6; });
        QCoro::waitFor(owner.start());
        // start() may finish before the pass does, so events are processed until the second
        // handler has set ms. If it already has, the loop is skipped.
        while (ms < 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // One entry is expected for each file. A shortfall is only printed, and the time still
        // counts.
        if (ReviewState::of(model).syntax().size() != files)
            std::fprintf(stderr, "syntax-pass: %lld parts highlighted of %d\n",
                         qint64(ReviewState::of(model).syntax().size()), files);
        return ms;
    };
    const Repository repository(repo);
    const auto plainLoop = [&] {
        QElapsedTimer timer;
        timer.start();
        for (const QString& path : paths) {
            QFile file(repo + QLatin1Char('/') + path);
            const std::optional<QByteArray> worktree =
                file.open(QIODevice::ReadOnly) ? std::optional(file.readAll()) : std::nullopt;
            const DiffSyntax syntax{parsed(path, repository.fileData(path, QString())),
                                    parsed(path, worktree)};
            Q_UNUSED(syntax);
        }
        return timer.nsecsElapsed() / 1e6;
    };
    QList<double> ours;
    QList<double> peer;
    // Taking the sides in turn spreads a drift in the machine's speed over both.
    for (int run = 0; run < 5; ++run) {
        ours << firstPass();
        peer << plainLoop();
    }
    std::sort(ours.begin(), ours.end());
    std::sort(peer.begin(), peer.end());
    // With five sorted times, index 2 is the median.
    report(QStringLiteral("syntax-pass"), ours.at(2), peer.at(2), 1.3, QStringLiteral("plain loop"));
}

} // namespace

CORVASK_BENCHMARK("syntax-pass", syntaxPass);

} // namespace corvask::bench
