#pragma once

#include <QString>

namespace corvask::testing {

// The agents' real programs, at the versions tests/agents/package.json pins; `make test` installs them
// there (never on the program's PATH). Each is the native program of its package for this machine, or
// fails the test when it is missing.
QString realClaude();
QString realCodex();

} // namespace corvask::testing
