#include "kit/history/submodule.h"

namespace corvask {

namespace {

Submodule::State stateOf(QChar letter) {
    switch (letter.unicode()) {
    case '-':
        return Submodule::State::uninitialized;
    case '+':
        return Submodule::State::moved;
    case 'U':
        return Submodule::State::conflicted;
    default:
        return Submodule::State::current;
    }
}

// git prints the path unquoted, so a path may hold blanks; only a current or moved submodule gets a
// description, and a description (a ref name or an abbreviated id) never holds a blank.
QString withoutDescription(const QString& rest, Submodule::State state) {
    if (state != Submodule::State::current && state != Submodule::State::moved) return rest;
    if (!rest.endsWith(QLatin1Char(')'))) return rest;
    const qsizetype open = rest.lastIndexOf(QLatin1String(" ("));
    if (open < 0 || rest.indexOf(QLatin1Char(' '), open + 2) >= 0) return rest;
    return rest.left(open);
}

} // namespace

std::optional<Submodule> Submodule::parseStatusLine(const QString& line) {
    if (line.isEmpty()) return std::nullopt;
    Submodule submodule;
    submodule.state = stateOf(line.at(0));
    const qsizetype blank = line.indexOf(QLatin1Char(' '), 1);
    if (blank < 0) return std::nullopt;
    submodule.commit = line.mid(1, blank - 1);
    submodule.path = withoutDescription(line.mid(blank + 1), submodule.state);
    if (submodule.commit.isEmpty() || submodule.path.isEmpty()) return std::nullopt;
    return submodule;
}

size_t qHash(const Submodule& submodule, size_t seed) {
    return qHashMulti(seed, submodule.path, submodule.commit, int(submodule.state));
}

} // namespace corvask
