#pragma once

#include <QString>

namespace corvask {

class Alerts;
class SessionStore;

// Closing a worktree's active session as the user asks for it.
namespace SessionClosing {

// Closes the worktree's active session, asking first while an agent or a shell's command runs
// (a shell at its prompt closes unasked). True whenever there was an active session, closed or not.
bool closeActive(SessionStore& store, const QString& worktree, Alerts& alerts);

} // namespace SessionClosing

} // namespace corvask
