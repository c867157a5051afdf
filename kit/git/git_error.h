#pragma once

#include "kit/error.h"

#include <QStringList>

namespace corvask {

// A git command that ran and exited with a nonzero status.
class GitError : public Error {
  public:
    GitError(QStringList arguments, int status, QString standardError, QString standardOutput)
        : arguments(std::move(arguments)), status(status), stderrText(std::move(standardError)),
          stdoutText(std::move(standardOutput)) {}

    // git's own trimmed error text, or "git <first argument> failed (<status>)".
    QString errorDescription() const override;

    QStringList arguments; // as the caller passed them, without the runner's prefix
    int status;
    QString stderrText;
    QString stdoutText;
};

} // namespace corvask
