#pragma once

#include "kit/git/git.h"
#include "kit/git/repository.h"

#include <QTemporaryDir>
#include <memory>

namespace corvask::testing {

// A git repository in a temporary folder, removed with the object. Commits get dates one minute
// apart, so history order never depends on the clock.
class TempRepo {
  public:
    struct Options {
        bool init = true;
        bool bare = false;
        QStringList initArguments;
    };
    TempRepo();
    explicit TempRepo(const Options& options);
    ~TempRepo();
    TempRepo(const TempRepo&) = delete;
    TempRepo& operator=(const TempRepo&) = delete;

    QString path() const { return root; }
    QString file(const QString& relative) const { return root + QLatin1Char('/') + relative; }
    Repository repository() const { return Repository(root); }

    // Runs git in the repository (through the program's own runner) and returns its output.
    QString git(const QStringList& arguments, const std::optional<QString>& input = std::nullopt) const;

    void write(const QString& relative, const QByteArray& content) const;
    QByteArray read(const QString& relative) const;
    bool exists(const QString& relative) const;
    void remove(const QString& relative) const;

    // Stages everything and commits; returns the new commit's full hash.
    QString commit(const QString& message = QStringLiteral("commit"));
    // Writes the file, stages it and commits.
    QString commitFile(const QString& relative, const QByteArray& content, const QString& message = {});

    QString head() const;
    void branch(const QString& name) const;
    void checkout(const QString& name) const;

    // A new bare repository in its own temporary folder, added here as a remote.
    std::shared_ptr<TempRepo> addBareRemote(const QString& name = QStringLiteral("origin"));

    // The environment that the next commit gets (its dates).
    Environment nextCommitEnvironment();

  private:
    QTemporaryDir folder;
    QString root;
    qint64 clock = 1700000000;
};

// The uncommitted changes of the path; ends the test run when it has none.
FileChanges changesOf(const Repository& repository, const QString& path);

} // namespace corvask::testing
