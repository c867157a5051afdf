#pragma once

#include <QString>
#include <exception>
#include <optional>

namespace corvask::GitFailure {

// A plain sentence that tells the user what to do about a failed git command, for the failures
// users meet most; absent when the error is no GitError or matches no known phrase.
std::optional<QString> message(const std::exception& error);

extern const QString notInstalled;

} // namespace corvask::GitFailure
