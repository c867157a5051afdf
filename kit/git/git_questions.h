#pragma once

#include "kit/git/git.h"

#include <QStringList>
#include <optional>

// Questions asked of git that feed a display or a guard: every failure, one to start git too, gives
// the empty answer without a trace.
namespace corvask::GitQuestions {

// The output trimmed of line breaks; absent when git fails or prints nothing.
std::optional<QString> answer(const Git& git, const QStringList& arguments);

// Whether git exits with status 0.
bool succeeds(const Git& git, const QStringList& arguments);

// The output's lines without the empty ones; none when git fails.
QStringList lines(const Git& git, const QStringList& arguments);

} // namespace corvask::GitQuestions
