#pragma once

namespace corvask {

class TerminalSession;

// The find bar and clearing of the front window's terminal, behind the Edit menu.
namespace TerminalFindCommands {

// The front repository's active session for its worktree, only while it runs.
TerminalSession* focusedSession();
// 1 shows the find bar, 2 finds the next match, 3 the previous one.
void performFind(int action);
// Screen and scroll-back go; a plain shell is also asked to redraw its prompt.
void clearBuffer();

} // namespace TerminalFindCommands

// The one font size of every terminal, behind the View menu.
namespace TerminalFontCommands {

// Steps start from the size shown, so a stored change never runs away past the limits.
void bigger();
void smaller();
void actualSize();

} // namespace TerminalFontCommands

} // namespace corvask
