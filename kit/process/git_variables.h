#pragma once

#include "kit/process/environment.h"

#include <QStringList>

// The variables that tie git to one repository. Set by a hook of another repository, or by a shell
// inside one, they would point a child's git at that repository instead of the folder it runs in.
namespace corvask::GitVariables {

// What `git rev-parse --local-env-vars` prints (git 2.39).
const QStringList& local();

// The environment without the local variables, and without the numbered settings that
// GIT_CONFIG_COUNT announces.
Environment withoutLocal(Environment environment);

} // namespace corvask::GitVariables
