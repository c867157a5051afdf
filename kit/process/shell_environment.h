#pragma once

#include "kit/process/environment.h"

#include <optional>

namespace corvask::ShellEnvironment {

// This process's environment overlaid with the login shell's, captured once per process.
// A reader that comes while the capture runs waits for it.
Environment current();

// Whether current() would answer at once: the capture is over, or a fixed environment is in use.
bool isReady();

// $SHELL, then the passwd entry's shell, then /bin/sh.
QString shell();

// Starts `shell -l -i -c "printf '__CORVASK_ENV__'; /usr/bin/env -0"` and parses what it prints;
// any failure, or output still open after the limit, gives this process's own environment.
Environment capture();
Environment capture(const QString& shell, int timeoutMs);

Environment parse(const QString& output, const QString& marker, const Environment& base);

// Makes current() return this from now on, without starting a login shell (nullopt: the capture,
// made on the next read if it has not run). Tests use it so no test ever reads the developer's shell
// start-up files.
void useFixed(std::optional<Environment> environment);

inline constexpr const char* marker = "__CORVASK_ENV__";
inline constexpr int captureLimitMs = 5000;

} // namespace corvask::ShellEnvironment
