/*
 * Maps a file's stage state to the symbol, colour and help text of its toggle, using stateless
 * functions that have to agree on what each state means.
 */
#include "app/views/common/stage_toggle.h"

namespace corvask::StageToggle {

using State = FileChanges::StageState;

QString symbol(State state) {
    switch (state) {
    case State::unstaged:
        return QStringLiteral("circle");
    case State::partial:
        return QStringLiteral("circle.lefthalf.filled");
    case State::staged:
        return QStringLiteral("checkmark.circle.fill");
    }
    return {};
}

// Partly and fully staged share a colour, so only the symbol and help text tell them apart.
Color color(State state) {
    return state == State::unstaged ? Color::inkTertiary : Color::positive;
}

QString help(State state) {
    switch (state) {
    case State::unstaged:
        return QStringLiteral("Not staged. Click to stage.");
    case State::partial:
        return QStringLiteral("Partly staged. Click to stage the rest.");
    case State::staged:
        return QStringLiteral("Staged. Click to unstage.");
    }
    return {};
}

} // namespace corvask::StageToggle
