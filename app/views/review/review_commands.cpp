/*
 * Builds the Review menu from one table and keeps it matched to the repository in front.
 * commands() lists the entries, each pairing its title, shortcut and enabling rule with an action;
 * ReviewMenu turns them into QActions once per menu bar. A triggered action looks up the front
 * model at that moment, so switching repositories needs no new actions. When the front model or
 * one of its watched signals changes, follow() and update() recompute titles, enabled states and
 * check marks. install() registers attach(), which creates the ReviewMenu for a bar.
 */
#include "app/views/review/review_commands.h"

#include "app/model/front_repository.h"
#include "app/model/part_key.h"
#include "app/model/preferences.h"
#include "app/model/repository_model.h"
#include "app/shell/application_menus.h"
#include "app/ui/key_chords.h"
#include "kit/git/diff_scope.h"
#include "kit/git/file_changes.h"
#include "kit/review/note_groups.h"
#include "kit/review/review_note.h"

#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <functional>
#include <optional>

namespace corvask {

namespace {

const QString menuTitle = QStringLiteral("&Review");

// One item: its title, whether it needs a front model, when it is enabled, what it does.
struct Command {
    // Called with null while the menu is being built and whenever no repository is in front, so a
    // title that reads the model has to test it first.
    std::function<QString(RepositoryModel*)> title;
    std::optional<ChordId> chord;
    // Without this flag the item stays enabled whatever the model says, and the enabled function
    // below is not consulted.
    bool needsModel = false;
    std::function<bool(RepositoryModel&)> enabled; // none: whenever the model rule allows
    std::function<void(RepositoryModel&)> run;
};

// Wraps a fixed title so it fits the same field as the titles that depend on the model. The lambda
// keeps the bare pointer, so text must outlive the menu, as a string literal does.
std::function<QString(RepositoryModel*)> title(const char* text) {
    return [text](RepositoryModel*) { return QString::fromUtf8(text); };
}

bool hasChanges(RepositoryModel& model) {
    return !model.changes().isEmpty();
}

// Shared condition of the stage and discard items: both are off while the diff shows a review part
// or leaves out whitespace changes, even if lines are selected.
bool editsLines(RepositoryModel& model) {
    return !model.showsReviewPart() && !model.ignoresWhitespace();
}

// A menu entry: a command, a separator, or the two toggles.
struct Entry {
    enum class Kind : quint8 { command, separator, toggles };
    Kind kind = Kind::command;
    Command command;
    // Both constructors are implicit so that the list in commands() can mix plain Command values
    // with markers. An entry made from a Kind has an empty command, whose functions throw if
    // called, so the menu builder must handle the kind before it touches the command.
    Entry(Command command) : command(std::move(command)) {}
    Entry(Kind kind) : kind(kind) {}
};

// The entries in menu order.
QList<Entry> commands() {
    using M = RepositoryModel;
    const Entry separator(Entry::Kind::separator);
    return {
        Command{[](M* m) {
                    // The title names what the next trigger will do. Without a model it reads
                    // "Open Review", which is also the text the action is created with.
                    return m && m->isReviewing() ? QStringLiteral("Close Review")
                                                 : QStringLiteral("Open Review");
                },
                ChordId::toggleReview,
                true,
                {},
                [](M& m) { m.toggleReview(); }},
        Command{[](M* m) {
                    // Hiding the terminal counts only during a review: with hidesTerminal() true
                    // but no review open, the item still reads "Hide Terminal".
                    return m && m->isReviewing() && m->hidesTerminal() ? QStringLiteral("Show Terminal")
                                                                       : QStringLiteral("Hide Terminal");
                },
                ChordId::toggleTerminal,
                true,
                {},
                [](M& m) { m.toggleTerminal(); }},
        Command{[](M* m) {
                    // History follows the same pattern: outside a review the item reads "Show
                    // History" even if showsHistory() is true.
                    return m && m->isReviewing() && m->showsHistory() ? QStringLiteral("Hide History")
                                                                      : QStringLiteral("Show History");
                },
                ChordId::toggleHistory,
                true,
                {},
                [](M& m) { m.toggleHistory(); }},
        Command{title("Refresh"), ChordId::refresh, false, {}, [](M& m) { m.refresh(); }},
        separator,
        Command{title("Compare Uncommitted Changes"),
                ChordId::compareUncommitted,
                false,
                {},
                [](M& m) { m.compare(DiffScope::uncommitted); }},
        Command{title("Compare Staged Changes"),
                ChordId::compareStaged,
                false,
                {},
                [](M& m) { m.compare(DiffScope::staged); }},
        Command{title("Compare Whole Branch"),
                ChordId::compareBranch,
                false,
                {},
                [](M& m) { m.compare(DiffScope::branch); }},
        separator,
        Command{title("Next File"), ChordId::nextFile, true, hasChanges,
                [](M& m) { m.focusAdjacentFile(1); }},
        Command{title("Previous File"), ChordId::previousFile, true, hasChanges,
                [](M& m) { m.focusAdjacentFile(-1); }},
        Command{title("Mark as Viewed and Go to Next"), ChordId::markViewedAndNext, true, hasChanges,
                [](M& m) { m.markViewedAndFocusNext(); }},
        Command{title("Next Hunk"), ChordId::nextHunk, true, hasChanges,
                [](M& m) { m.focusAdjacentHunk(1); }},
        Command{title("Previous Hunk"), ChordId::previousHunk, true, hasChanges,
                [](M& m) { m.focusAdjacentHunk(-1); }},
        Command{title("Add Note on Hunk"),
                ChordId::addNoteOnHunk,
                false,
                {},
                [](M& m) { m.addNoteOnFocusedHunk(); }},
        Command{title("Find in Diff"), ChordId::findInDiff, false, {}, [](M& m) { m.findInDiff(); }},
        Command{title("Open File in Editor"), ChordId::openFileInEditor, true,
                [](M& m) { return m.focusedFile().has_value(); }, [](M& m) { m.openFocusedFileInEditor(); }},
        Command{title("Next Open Note"), ChordId::nextOpenNote, true,
                [](M& m) { return !m.noteGroups().open.isEmpty(); }, [](M& m) { m.focusAdjacentNote(1); }},
        Command{title("Previous Open Note"), ChordId::previousOpenNote, true,
                [](M& m) { return !m.noteGroups().open.isEmpty(); }, [](M& m) { m.focusAdjacentNote(-1); }},
        separator,
        Command{title("Stage or Unstage Selected Lines"), ChordId::stageOrUnstage, true,
                [](M& m) { return m.selectedLineCount() > 0 && editsLines(m); },
                [](M& m) { m.stageOrUnstageSelectedLines(); }},
        Command{title("Discard Selected Lines"), ChordId::discardSelectedLines, true,
                [](M& m) { return m.hasSelectedLines() && editsLines(m); },
                [](M& m) { m.discardSelectedLines(); }},
        Command{title("Clear Selection"), std::nullopt, true, [](M& m) { return m.selectedLineCount() > 0; },
                [](M& m) { m.setSelection({}); }},
        separator,
        Command{title("Fold All Files"),
                std::nullopt,
                false,
                {},
                [](M& m) {
                    // Folding replaces the whole collapsed set with the paths of the current
                    // changes; the unfold item below passes an empty set.
                    QSet<QString> paths;
                    for (const FileChanges& file : m.changes())
                        paths.insert(file.path());
                    m.setCollapsedFiles(paths);
                }},
        Command{title("Unfold All Files"), std::nullopt, false, {}, [](M& m) { m.setCollapsedFiles({}); }},
        Entry(Entry::Kind::toggles),
        separator,
        Command{title("Record Round"), ChordId::recordRound, false, {}, [](M& m) { m.recordRound(); }},
        Command{title("Clear Rounds…"), std::nullopt, true, [](M& m) { return !m.rounds().isEmpty(); },
                [](M& m) { m.askToClearRounds(); }},
        Command{title("Open Pull Request on GitHub"),
                std::nullopt,
                false,
                {},
                [](M& m) { m.openPullRequestPage(); }},
        Command{title("Send Open Notes to Agent"), ChordId::sendOpenNotes, true,
                [](M& m) {
                    // One open note is enough to enable sending. Copying the list into a local
                    // keeps both iterators on the same container.
                    const QList<ReviewNote> notes = m.worktreeNotes();
                    return std::any_of(notes.cbegin(), notes.cend(), [](const ReviewNote& note) {
                        return note.status == ReviewNote::Status::open;
                    });
                },
                [](M& m) { m.sendOpenNotes(); }},
    };
}

// Keeps one bar's Review menu in step with the front model and whatever it reads of it.
class ReviewMenu : public QObject {
  public:
    // The menu is the QObject parent, so this object and its connections go away with the menu.
    // The class declares no signals or slots for moc and connects through member pointers and
    // lambdas, which is why it works without Q_OBJECT.
    explicit ReviewMenu(QMenu* menu) : QObject(menu), menu(menu) {
        for (const Entry& entry : commands()) {
            if (entry.kind == Entry::Kind::separator) {
                menu->addSeparator();
                continue;
            }
            if (entry.kind == Entry::Kind::toggles) {
                addToggles();
                continue;
            }
            const Command& command = entry.command;
            // The null title is a placeholder that follow() replaces at the end of the
            // constructor, after all the actions exist.
            QAction* action = menu->addAction(command.title(nullptr));
            if (command.chord) action->setShortcut(KeyChords::keys(*command.chord));
            // The function is copied into the lambda because the entries are temporaries that end
            // with this loop. The model is fetched at trigger time instead, so the action reaches
            // the repository in front then and does nothing if there is none.
            const auto run = command.run;
            connect(action, &QAction::triggered, this, [run] {
                if (RepositoryModel* model = FrontRepository::shared().model()) run(*model);
            });
            items.append({action, command});
        }
        // Refreshing just before the menu opens picks up state that no watched signal announced.
        // The signals are still needed, since shortcuts work with the menu closed and Qt ignores
        // the shortcut of a disabled action.
        connect(menu, &QMenu::aboutToShow, this, &ReviewMenu::update);
        connect(&FrontRepository::shared(), &FrontRepository::modelChanged, this, &ReviewMenu::follow);
        connect(&Preferences::shared(), &Preferences::wrapLinesChanged, this, &ReviewMenu::update);
        follow(FrontRepository::shared().model());
    }

  private:
    // Creates the two checkable items, which are kept as members rather than in items. update()
    // uses both pointers without a null test, so the list from commands() has to contain the
    // toggles entry.
    void addToggles() {
        wrap = menu->addAction(QStringLiteral("Wrap Long Lines"));
        wrap->setCheckable(true);
        // Qt emits triggered when the user activates an item but not on setChecked(), so update()
        // can set the mark without flipping the preference back. The handler flips the stored
        // value, and the resulting wrapLinesChanged brings the menus of all bars into line.
        connect(wrap, &QAction::triggered, this,
                [] { Preferences::shared().setWrapLines(!Preferences::shared().wrapLines()); });
        whitespace = menu->addAction(QStringLiteral("Hide Whitespace Changes"));
        whitespace->setCheckable(true);
        connect(whitespace, &QAction::triggered, this, [] {
            if (RepositoryModel* model = FrontRepository::shared().model())
                model->setIgnoresWhitespace(!model->ignoresWhitespace());
        });
    }

    // Moves the subscriptions to a new front model. The old connections are dropped first;
    // otherwise a repository in the background would keep refreshing this menu. Disconnecting one
    // whose sender is already gone is harmless in Qt. With a null model nothing is watched, and
    // the final update() puts the items in their state without a model.
    void follow(RepositoryModel* model) {
        for (const QMetaObject::Connection& connection : std::as_const(watching))
            disconnect(connection);
        watching.clear();
        if (model)
            for (auto changed :
                 {&RepositoryModel::isReviewingChanged, &RepositoryModel::hidesTerminalChanged,
                  &RepositoryModel::showsHistoryChanged, &RepositoryModel::changesChanged,
                  &RepositoryModel::focusedFileChanged, &RepositoryModel::recordChanged,
                  &RepositoryModel::selectionChanged, &RepositoryModel::roundViewChanged,
                  &RepositoryModel::selectedPathChanged, &RepositoryModel::ignoresWhitespaceChanged})
                watching.append(connect(model, changed, this, &ReviewMenu::update));
        update();
    }

    void update() {
        RepositoryModel* model = FrontRepository::shared().model();
        for (const auto& [action, command] : std::as_const(items)) {
            action->setText(command.title(model));
            // The order of the tests matters: the model is checked before it is dereferenced, and
            // an empty enabled function is not called. "Next File", for example, needs a model and
            // hasChanges(), while "Refresh" passes on the first test.
            action->setEnabled(!command.needsModel ||
                               (model && (!command.enabled || command.enabled(*model))));
        }
        wrap->setChecked(Preferences::shared().wrapLines());
        whitespace->setEnabled(model != nullptr);
        whitespace->setChecked(model && model->ignoresWhitespace());
    }

    QMenu* menu;
    // The actions belong to the menu; each is stored with its command so that update() can ask for
    // title and state again.
    QList<std::pair<QAction*, Command>> items;
    QAction* wrap = nullptr;
    QAction* whitespace = nullptr;
    QList<QMetaObject::Connection> watching;
};

} // namespace

// The window is not used, because the commands find their target through FrontRepository. The new
// object needs no owner here, as its constructor parents it to the menu.
void ReviewCommands::attach(QMenuBar* bar, RepositoryWindow*) {
    QMenu* menu = ApplicationMenus::menu(bar, menuTitle);
    menu->setToolTipsVisible(true);
    new ReviewMenu(menu);
}

void ReviewCommands::install() {
    // The flag keeps a repeated call from registering attach() twice.
    static bool installed = false;
    if (installed) return;
    installed = true;
    ApplicationMenus::commandSets().append(&ReviewCommands::attach);
}

} // namespace corvask
