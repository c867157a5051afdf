#pragma once

namespace corvask {

// A direction to move the focus between panes; up is towards the top of the tab.
enum class PaneDirection { left, right, up, down };

} // namespace corvask
