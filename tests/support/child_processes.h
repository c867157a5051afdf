#pragma once

#include <QStringList>

namespace corvask::testing {

// The process ids of this process's children that still exist, running or not yet reaped.
QStringList childProcesses();

// Kills the process whose id a script wrote to the file at `path`; false when the file names none or
// the process had already ended.
bool killRunningProcess(const QString& path);

} // namespace corvask::testing
