/*
 * Builds the context menus for a changed file, a commit and a discard record. Each call makes a
 * new menu that belongs to the given parent and is returned without being shown. Which entries
 * appear, and which are enabled, is settled while the menu is built. The actions hold copies of
 * what they need, so they do not depend on the arguments outliving the call, and those that use
 * the model test its pointer when they are triggered.
 */
#include "app/model/diff_section.h"
#include "app/model/history_operations.h"
#include "app/model/repository_pointer.h"
#include "app/model/review_operations.h"
#include "app/model/review_state.h"
#include "app/model/worktree_state.h"
#include "app/platform/file_manager.h"
#include "app/views/sidebar/copy_text.h"
#include "app/views/sidebar/sidebar.h"
#include "kit/git/commit_summary.h"
#include "kit/history/ignore_patterns.h"

#include <QDir>
#include <QMenu>
#include <QPointer>

namespace corvask {

namespace {

// Joins the path to the selected worktree's folder: "/work/repo" and "src/a.txt" give the file
// "/work/repo/src/a.txt". The actions call this when triggered, so the worktree selected at that
// moment counts.
QUrl fileURL(const RepositoryState& model, const QString& path) {
    return QUrl::fromLocalFile(QDir(WorktreeState::of(model).selectedPath()).filePath(path));
}

} // namespace

QMenu* Sidebar::fileMenu(const FileChanges& file, QWidget* parent) {
    auto* menu = new QMenu(parent);
    RepositoryPointer model = m_model;
    const QString path = file.path();

    // Decides the label only.
    const bool viewed = ReviewState::of(*m_model).isViewed(file);
    menu->addAction(
        viewed ? QStringLiteral("Mark as Not Viewed") : QStringLiteral("Mark as Viewed"), [model, file] {
            // Asked again: the mark may have changed since the menu was built.
            if (model)
                ReviewOperations::of(*model).setViewed({file}, !ReviewState::of(*model).isViewed(file));
        });
    menu->addAction(QStringLiteral("Open in Editor"), [model, path] {
        if (model) ReviewOperations::of(*model).openInEditor(fileURL(*model, path), std::nullopt);
    });
    menu->addAction(QStringLiteral("Mention in Agent"), [model, path] {
        if (model) ReviewOperations::of(*model).mentionInAgent(path);
    });
    // Only an untracked file gets this submenu, with one entry for each pattern suggested for its
    // path.
    if (file.isUntracked) {
        QMenu* ignore = menu->addMenu(QStringLiteral("Ignore"));
        for (const QString& pattern : ignorePatterns(path))
            // Shown as it stands: an ampersand in a file name is no shortcut mark.
            ignore->addAction(QString(pattern).replace(QLatin1Char('&'), QStringLiteral("&&")),
                              [model, pattern] {
                                  // The pattern passed on is the unescaped one: "a&b.txt" is shown
                                  // through "a&&b.txt" but ignored as "a&b.txt".
                                  if (model) HistoryOperations::of(*model).ignore(pattern);
                              });
    }
    // Read once and captured by value, so the action copies the diff as it stood when the menu was
    // built.
    const QList<DiffSection> sections = ReviewState::of(*m_model).sections(file);
    QAction* copyDiff = menu->addAction(QStringLiteral("Copy Diff"), [sections] {
        QString patch;
        for (const DiffSection& section : sections)
            patch += section.diff.patch();
        copyText(patch);
    });
    // Disabled when no section has a hunk, which includes a file with no sections at all.
    copyDiff->setEnabled(std::any_of(sections.cbegin(), sections.cend(), [](const DiffSection& section) {
        return !section.diff.hunks.isEmpty();
    }));
    // Copies the path as the change holds it, without the worktree's folder in front.
    menu->addAction(QStringLiteral("Copy Path"), [path] { copyText(path); });
    menu->addAction(QStringLiteral("Show in Files"), [model, path] {
        if (model) FileManager::showItem(fileURL(*model, path));
    });

    // In either of these views the menu ends here, without staging, unstaging or discarding.
    if (ReviewState::of(*m_model).showsReviewPart() || ReviewState::of(*m_model).ignoresWhitespace())
        return menu;
    menu->addSeparator();
    // This test and the next are independent: a file with both staged and unstaged changes gets
    // both entries.
    if (file.unstaged || file.isUntracked)
        menu->addAction(QStringLiteral("Stage File"), [model, file] {
            if (model) ReviewOperations::of(*model).stage(file, std::nullopt);
        });
    if (file.staged)
        menu->addAction(QStringLiteral("Unstage File"), [model, file] {
            if (model) ReviewOperations::of(*model).unstage(file, std::nullopt);
        });
    if (file.unstaged) {
        QAction* discard = menu->addAction(file.isUntracked ? QStringLiteral("Move to Trash")
                                                            : QStringLiteral("Discard Unstaged Changes"),
                                           [model, file] {
                                               if (model)
                                                   ReviewOperations::of(*model).discard(file, std::nullopt);
                                           });
        // A dynamic property: Qt gives it no meaning of its own, so it matters only to code or
        // style rules that look for it.
        discard->setProperty("destructive", true);
    }
    return menu;
}

QMenu* Sidebar::commitMenu(const CommitSummary& commit, QWidget* parent) {
    auto* menu = new QMenu(parent);
    const QString hash = commit.hash;
    menu->addAction(QStringLiteral("Copy Hash"), [hash] { copyText(hash); });
    return menu;
}

QMenu* Sidebar::discardMenu(const DiscardRecord& record, QWidget* parent) {
    auto* menu = new QMenu(parent);
    const QString patch = record.patch;
    QAction* copy = menu->addAction(QStringLiteral("Copy Patch"), [patch] { copyText(patch); });
    // A record without a patch keeps the entry visible but disabled.
    copy->setEnabled(!patch.isEmpty());
    return menu;
}

} // namespace corvask
