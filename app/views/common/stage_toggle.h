#pragma once

#include "app/ui/tokens.h"
#include "kit/git/file_changes.h"

#include <QString>

namespace corvask {

// The round button before a changed file that says how much of it is staged; a click stages the
// rest of the file, or unstages a fully staged one.
namespace StageToggle {

QString symbol(FileChanges::StageState state);
Color color(FileChanges::StageState state);
// What the state is and what a click does.
QString help(FileChanges::StageState state);

} // namespace StageToggle

} // namespace corvask
