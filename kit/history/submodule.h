#pragma once

#include <QHashFunctions>
#include <QString>
#include <optional>

namespace corvask {

// One submodule of the repository, as `git submodule status` reports it.
struct Submodule {
    enum class State { current, uninitialized, moved, conflicted };

    QString path;   // relative to the work tree; also the submodule's identity
    QString commit; // the object id git prints for it
    State state = State::current;

    const QString& id() const { return path; }

    // One status line: the state letter, the commit, a blank, the path and, for a current or moved
    // submodule, git's description in parentheses. None when the line lacks a commit or a path.
    static std::optional<Submodule> parseStatusLine(const QString& line);

    friend bool operator==(const Submodule&, const Submodule&) = default;
};

size_t qHash(const Submodule& submodule, size_t seed = 0);

} // namespace corvask
