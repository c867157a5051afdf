#pragma once

#include <array>

namespace corvask {

// How a branch is merged into HEAD.
enum class MergeStyle { standard, noFastForward, squash };

inline constexpr std::array<MergeStyle, 3> allMergeStyles{MergeStyle::standard, MergeStyle::noFastForward,
                                                          MergeStyle::squash};

} // namespace corvask
