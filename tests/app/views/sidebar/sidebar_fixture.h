#pragma once

#include "app/model/repository_fixture.h"
#include "app/model/review_operations.h"
#include "app/model/review_state.h"
#include "support/model_reads.h"
#include "support/review_state_writer.h"

#include "app/views/sidebar/sidebar.h"
#include "app/views/sidebar/sidebar_list.h"
#include "kit/review/review_note.h"
#include "kit/review/review_record.h"

#include <QDir>
#include <QMenu>
#include <QScrollBar>

namespace corvask::testing {

// A started model over a temporary repository and a sidebar on it, shown offscreen.
struct SidebarFixture {
    TempRepo repo;
    RecordingWatchers watchers;
    ViewModel model;
    std::unique_ptr<Sidebar> sidebar;

    void start() {
        model = makeViewModel(repo.path(), watchers);
        run(model.start());
        sidebar = std::make_unique<Sidebar>(model.get());
        sidebar->resize(300, 700);
        sidebar->show();
        QVERIFY(QTest::qWaitForWindowExposed(sidebar.get()));
    }

    ~SidebarFixture() {
        // The switch is a user default, kept across the tests of one run.
        if (model && ReviewState::of(*model).ignoresWhitespace())
            ReviewOperations::of(*model).setIgnoresWhitespace(false);
        if (model) settle(*model);
        sidebar.reset();
    }

    void reload() { run(model.refresh()); }

    // A note of the selected worktree on the file's first line.
    ReviewNote addNote(const QString& path, const QString& body,
                       ReviewNote::Status status = ReviewNote::Status::open) {
        ReviewNote note = ReviewNote::make(testing::selectedWorktree(*model), path, ReviewNote::Side::new_, 1,
                                           QStringLiteral("line"), QString(), body);
        note.status = status;
        ReviewRecord record = ReviewState::of(*model).record();
        record.notes.append(note);
        ReviewStateWriter::setRecord(ReviewState::of(*model), record);
        return note;
    }

    // The titles of the menu's actions, separators as "-", submenus by their title.
    static QStringList titles(const QMenu* menu) {
        QStringList list;
        for (const QAction* action : menu->actions())
            list.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        return list;
    }

    static QAction* action(const QMenu* menu, const QString& title) {
        for (QAction* action : menu->actions())
            if (action->text() == title) return action;
        return nullptr;
    }

    // What the list shows, top to bottom: headers as "# title count", files by path, the rest by kind.
    QStringList shown() const { return shownBy(*sidebar); }
    static QStringList shownBy(const Sidebar& sidebar) {
        QStringList lines;
        const SidebarList* list = sidebar.list();
        for (const SidebarList::Item& item : list->items()) {
            switch (item.kind) {
            case SidebarList::Kind::filter:
                lines.append(QStringLiteral("[filter]"));
                break;
            case SidebarList::Kind::text:
                lines.append(list->texts()[item.index]);
                break;
            case SidebarList::Kind::header:
                lines.append(QStringLiteral("# %1 %2")
                                 .arg(list->headers()[item.index].title)
                                 .arg(list->headers()[item.index].count));
                break;
            case SidebarList::Kind::file:
                lines.append(list->files()[item.index].path());
                break;
            case SidebarList::Kind::commit:
                lines.append(QStringLiteral("commit ") + list->commits()[item.index].subject);
                break;
            case SidebarList::Kind::note:
                lines.append(QStringLiteral("note ") + list->notes()[item.index].body);
                break;
            case SidebarList::Kind::discard:
                lines.append(QStringLiteral("discard ") + list->discards()[item.index].path);
                break;
            case SidebarList::Kind::sendNotes:
                break;
            }
        }
        return lines;
    }

    // Runs the section's menu item as the menu would: from a copy, since the list it came from is
    // laid out anew by what the item does.
    void runSectionAction(const QString& section, int index) {
        const SectionHeader* header = sidebar->list()->header(section);
        QVERIFY2(header, qPrintable(section));
        const SectionAction action = header->actions.at(index < 0 ? header->actions.size() + index : index);
        action.run();
    }

    // Clicks the middle of the file's row (away from its toggle).
    void clickFile(const QString& path) {
        SidebarList* list = sidebar->list();
        const QRectF row = list->fileRect(path);
        QVERIFY2(!row.isNull(), qPrintable(path));
        list->scrollToFile(path);
        list->clickAt(QPointF(row.center().x(), row.center().y() - list->verticalScrollBar()->value()));
    }
};

inline void grab(QWidget& widget, const QString& name) {
    const QString folder = QDir::tempPath() + QStringLiteral("/corvask-grabs");
    QDir().mkpath(folder);
    QVERIFY(widget.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
}

} // namespace corvask::testing
