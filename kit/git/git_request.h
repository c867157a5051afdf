#pragma once

#include "kit/process/child_process.h"

namespace corvask {

// What every git command is started with, for the runs that drive the child process themselves.
namespace GitRequest {
// The request of one git command in the directory: the fixed prefix before the arguments, in the
// login shell's environment cleaned of another repository's variables, with the caller's own on top.
ChildProcessRequest make(const QStringList& arguments, const QString& directory,
                         const Environment& environment);
// Throws the GitError of a command that exited with a failure.
void check(const QStringList& arguments, const ChildProcessResult& result);
} // namespace GitRequest

} // namespace corvask
