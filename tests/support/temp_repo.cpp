/*
 * Builds a throwaway git repository on disk and drives it by running git in its root. File helpers
 * change the working tree through paths relative to that root, and a commit stages whatever they
 * left there. Commits made through the commit helpers take their dates from a counter in the
 * object, so their order does not hang on the speed of the test. Destruction also removes sibling
 * folders whose names extend the repository's own.
 */
#include "support/temp_repo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>

namespace corvask::testing {

namespace {

// Gives the owner full rights on each folder before the iterator steps into it, since the
// increment comes after the loop body. Symbolic links are passed over because setting permissions
// follows a link and would change a folder outside the tree. Errors go to `ignored`, so cleanup
// does not throw out of the destructor.
void removeWhole(const std::filesystem::path& top) {
    namespace fs = std::filesystem;
    std::error_code ignored;
    for (fs::recursive_directory_iterator it(top, ignored), end; it != end; it.increment(ignored))
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(top, ignored);
}

} // namespace

TempRepo::TempRepo() : TempRepo(Options{}) {}

TempRepo::TempRepo(const Options& options)
    : folder(QDir::tempPath() + QStringLiteral("/corvask-repo-XXXXXX")) {
    // The temporary folder may lie behind a symbolic link, as on macOS; the resolved path is the
    // form git itself reports, so the two can be compared as strings.
    root = QFileInfo(folder.path()).canonicalFilePath();
    if (!options.init) return;
    QStringList arguments{QStringLiteral("init"), QStringLiteral("--quiet")};
    if (options.bare) arguments << QStringLiteral("--bare");
    arguments << options.initArguments;
    git(arguments);
}

TempRepo::~TempRepo() {
    // QTemporaryDir removes by QString names, which a name that is not UTF-8 does not survive, and
    // leaves what lies in a folder a test made read-only. Worktrees added beside the repository are
    // named after it.
    namespace fs = std::filesystem;
    const fs::path top(QFile::encodeName(folder.path()).toStdString());
    // For a folder "corvask-repo-Ab12Cd" this is "corvask-repo-Ab12Cd-", which matches a worktree
    // "corvask-repo-Ab12Cd-side" but not another test's repository.
    const std::string sibling = top.filename().string() + '-';
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(top.parent_path(), ignored))
        if (entry.path() == top || entry.path().filename().string().starts_with(sibling))
            removeWhole(entry.path());
}

QString TempRepo::git(const QStringList& arguments, const std::optional<QString>& input) const {
    return Git(root).run(arguments, input);
}

void TempRepo::write(const QString& relative, const QByteArray& content) const {
    const QString path = file(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write %s", qPrintable(path));
    out.write(content);
}

QByteArray TempRepo::read(const QString& relative) const {
    QFile in(file(relative));
    in.open(QIODevice::ReadOnly);
    return in.readAll();
}

bool TempRepo::exists(const QString& relative) const {
    // The first check follows links and is false for one whose target is gone; the second still
    // counts such a link as existing.
    return QFileInfo::exists(file(relative)) || QFileInfo(file(relative)).isSymLink();
}

void TempRepo::remove(const QString& relative) const {
    QFile::remove(file(relative));
}

Environment TempRepo::nextCommitEnvironment() {
    // The first commit gets "@1700000060 +0000", the next "@1700000120 +0000"; the @ makes git
    // read the number as seconds since the epoch. Every call moves the clock, even when no commit
    // follows.
    clock += 60;
    const QString date = QStringLiteral("@%1 +0000").arg(clock);
    return {{QStringLiteral("GIT_AUTHOR_DATE"), date}, {QStringLiteral("GIT_COMMITTER_DATE"), date}};
}

QString TempRepo::commit(const QString& message) {
    git({QStringLiteral("add"), QStringLiteral("-A")});
    Git(root).run({QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("--allow-empty"),
                   QStringLiteral("-m"), message},
                  std::nullopt, nextCommitEnvironment());
    return head();
}

QString TempRepo::commitFile(const QString& relative, const QByteArray& content, const QString& message) {
    write(relative, content);
    return commit(message.isEmpty() ? QStringLiteral("change ") + relative : message);
}

QString TempRepo::head() const {
    return git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}).trimmed();
}

void TempRepo::branch(const QString& name) const {
    // A name that begins with a dash is still taken as a name, not as an option.
    git({QStringLiteral("branch"), QStringLiteral("--end-of-options"), name});
}

void TempRepo::checkout(const QString& name) const {
    git({QStringLiteral("checkout"), QStringLiteral("--quiet"), name});
}

std::shared_ptr<TempRepo> TempRepo::addBareRemote(const QString& name) {
    // The configured remote holds just a path, so the caller must keep the returned pointer for as
    // long as the remote is used.
    auto remote = std::make_shared<TempRepo>(Options{true, true, {}});
    git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("--"), name, remote->path()});
    return remote;
}

FileChanges changesOf(const Repository& repository, const QString& path) {
    for (const FileChanges& entry : repository.changes(DiffScope::uncommitted))
        if (entry.path() == path) return entry;
    qFatal("no changes for %s", qPrintable(path));
}

} // namespace corvask::testing
