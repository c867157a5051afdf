#pragma once

class QMenu;
class QMenuBar;

namespace corvask {

class RepositoryWindow;

// The Review menu: every command of the review column, acting on the front repository. Its items
// follow the front model's state; without a front model the items that need one are disabled and
// the others do nothing. Its line wrapping is the preference every diff follows.
class ReviewCommands {
  public:
    // Adds the menu to the bar.
    static void attach(QMenuBar* bar, RepositoryWindow* window);
    // Puts the menu after the command sets already plugged in; once.
    static void install();
};

} // namespace corvask
