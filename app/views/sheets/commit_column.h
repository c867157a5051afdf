#pragma once

#include "kit/history/commit.h"

#include <QWidget>

namespace corvask {

// A titled short list of commits: the first few as short hash and subject, then "and <n> more".
class CommitColumn : public QWidget {
    Q_OBJECT

  public:
    // How many commits a column lists before "and <n> more".
    static constexpr int firstShown = 5;

    // `total` counts the commits the list stands for when the list itself was cut short; an empty
    // title shows no title line.
    CommitColumn(const QString& title, const QList<Commit>& commits, QWidget* parent = nullptr,
                 int shown = firstShown, qsizetype total = -1);

    // The texts of its lines, top to bottom, for tests and accessibility.
    QStringList lines() const;

  private:
    QStringList m_lines;
};

} // namespace corvask
