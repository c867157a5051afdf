#pragma once

#include "app/model/git_pool.h"
#include "kit/process/environment.h"

namespace corvask::LoginEnvironment {

// Starts capturing the login shell's environment on the git pool and returns at once.
void warmUp();

// The captured environment, awaited without blocking the awaiting thread (the capture may take
// seconds); with a context, as onGitPool has it.
PoolCall<Environment> ready(QObject* context);

} // namespace corvask::LoginEnvironment
