/*
 * Writes a script as an executable file and points XDG_DATA_HOME and SHELL at its folder, then
 * puts both variables back on destruction.
 */
#include "bench/feeder_shell.h"

#include "kit/process/environment.h"
#include "kit/process/shell_environment.h"

#include <QFile>

#include <cstdlib>

namespace corvask::bench {

FeederShell::FeederShell(const QByteArray& script)
    : savedData(qgetenv("XDG_DATA_HOME")), savedShell(qgetenv("SHELL")) {
    shell = folder.filePath(QStringLiteral("feeder"));
    {
        // The inner scope closes the file, flushing it, before anything can run it.
        QFile out(shell);
        if (!out.open(QIODevice::WriteOnly) || out.write("#!/bin/sh\n" + script + '\n') < 0) std::abort();
        out.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    qputenv("XDG_DATA_HOME", folder.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("SHELL", shell.toLocal8Bit());
    // Comes after both qputenv calls, since it takes the environment as it is now.
    ShellEnvironment::useFixed(ProcessEnvironment::current());
}

FeederShell::~FeederShell() {
    for (const auto& [name, saved] :
         {std::pair{"XDG_DATA_HOME", savedData}, std::pair{"SHELL", savedShell}}) {
        // qgetenv gives an empty array for an unset variable, so empty means unset here.
        if (saved.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, saved);
    }
}

} // namespace corvask::bench
