#pragma once

#include <QObject>

namespace corvask {

// The review's own setting behind the Review menu's Wrap Long Lines: the line wrapping, shared with
// every diff.
class ReviewCommands : public QObject {
    Q_OBJECT

  public:
    static ReviewCommands& shared();

    // The user default "wrapLines", true when unset.
    bool wrapLines() const;
    void setWrapLines(bool wrap);

  Q_SIGNALS:
    void wrapLinesChanged(bool wrap);
};

} // namespace corvask
