/*
 * Reads the login shell's environment on the git pool, either ahead of need or for a caller that
 * awaits it.
 */
#include "app/model/login_environment.h"

#include "kit/process/shell_environment.h"

namespace corvask::LoginEnvironment {

void warmUp() {
    gitPool().start([] { ShellEnvironment::current(); });
}

PoolCall<Environment> ready(QObject* context) {
    return onGitPool(context, [] { return ShellEnvironment::current(); });
}

} // namespace corvask::LoginEnvironment
