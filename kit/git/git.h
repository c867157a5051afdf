#pragma once

#include "kit/git/git_error.h"
#include "kit/process/environment.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace corvask {

// The one way the program runs git: bound to a working directory, run in the login shell's
// environment without the variables that tie git to another repository (GitVariables), blocking the calling
// thread until git exits. Throws GitError or LaunchError.
class Git {
  public:
    Git() = default;
    explicit Git(QString directory) : dir(std::move(directory)) {}

    const QString& directory() const { return dir; }

    // Input and output as UTF-8 text; bytes that are not UTF-8 are kept (ByteText), so names read
    // here name the same files when handed back.
    QString run(const QStringList& arguments, const std::optional<QString>& input = std::nullopt,
                const Environment& environment = {}) const;

    // Input and output as bytes, unchanged.
    QByteArray runData(const QStringList& arguments, const std::optional<QByteArray>& input = std::nullopt,
                       const Environment& environment = {}) const;

    // Output bytes handed to `onOutput` as they arrive, for outputs too large to hold twice.
    void runStreaming(const QStringList& arguments, const std::function<void(QByteArrayView)>& onOutput,
                      const Environment& environment = {}) const;

    static QByteArray runSynchronously(const QStringList& arguments, const QString& directory,
                                       const std::optional<QByteArray>& input, const Environment& environment,
                                       const std::function<void(QByteArrayView)>& onOutput = {});

    // What comes before the caller's arguments on every command line.
    static const QStringList& fixedPrefix();

  private:
    QString dir;
};

} // namespace corvask
