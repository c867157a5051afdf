#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace corvask::testing {

// Writes python3 stand-ins for `claude` and `codex` into `folder` and returns it. Each records its
// arguments, environment and every paste in <cwd>/<CORVASK_SESSION>.log and obeys commands appended to
// <cwd>/<CORVASK_SESSION>.commands (the script's head lists them): Claude Code's hooks from its
// --settings file with a "session_id" payload, Codex's notify command with a "thread-id", bracketed
// paste on or off, output, ignoring SIGHUP and SIGTERM with children that ignore them too.
QString installStubAgents(const QString& folder);

// The JSON lines a stub logged so far in `directory` for the session.
QList<QJsonObject> stubLog(const QString& directory, const QString& session);

// Appends a command line for the stub of the session.
void stubCommand(const QString& directory, const QString& session, const QByteArray& command);

} // namespace corvask::testing
