#pragma once

#include <QObject>

class QMenu;
class QMenuBar;

namespace corvask {

class RepositoryWindow;

// The Review menu: every command of the review column, acting on the front repository. Its items
// follow the front model's state; without a front model the items that need one are disabled and
// the others do nothing. The one setting it keeps is the line wrapping, shared with every diff.
class ReviewCommands : public QObject {
    Q_OBJECT

  public:
    static ReviewCommands& shared();

    // The user default "wrapLines", true when unset.
    bool wrapLines() const;
    void setWrapLines(bool wrap);

    // Adds the menu to the bar.
    static void attach(QMenuBar* bar, RepositoryWindow* window);
    // Puts the menu after the command sets already plugged in; once.
    static void install();

  Q_SIGNALS:
    void wrapLinesChanged(bool wrap);
};

} // namespace corvask
