/*
 * Pure functions that turn plain values into column flags, a width and title texts; none keeps any
 * state or needs a window.
 */
#include "app/shell/repository_window_layout.h"

#include <QFileInfo>
#include <QtGlobal>

namespace corvask::RepositoryWindowLayout {

Columns columns(bool isReviewing, bool hidesTerminal, bool showsHistory) {
    Columns shown;
    // Hiding the terminal counts only while reviewing, as the window would otherwise have no
    // column left.
    shown.sessions = !(isReviewing && hidesTerminal);
    shown.history = isReviewing && showsHistory;
    shown.sidebar = isReviewing && !showsHistory;
    shown.review = isReviewing && !showsHistory;
    return shown;
}

// A window 1440 wide gives 518; below 1000 the lower bound of 360 holds, and from about 1778 the
// upper one of 640.
int preferredSessionsWidth(int windowWidth) {
    return qBound(360, qRound(windowWidth * 0.36), 640);
}

QString title(const QString& root) {
    QString path = root;
    // The root folder keeps its one slash; it has no file name, so the path itself is returned.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return QFileInfo(path).fileName().isEmpty() ? path : QFileInfo(path).fileName();
}

QString subtitle(const QList<Worktree>& worktrees, const QString& selectedPath) {
    for (const Worktree& worktree : worktrees) {
        if (worktree.path != selectedPath) continue;
        QString text = worktree.branch.value_or(QStringLiteral("detached HEAD"));
        if (!worktree.isMain) text += QStringLiteral(" \u00b7 ") + title(worktree.path);
        return text;
    }
    return {};
}

QString windowTitle(const QString& title, const QString& subtitle) {
    return subtitle.isEmpty() ? title : title + QStringLiteral(" \u2014 ") + subtitle;
}

} // namespace corvask::RepositoryWindowLayout
