#pragma once

#include "app/shell/command_inputs.h"
#include "app/ui/action_id.h"

#include <QKeySequence>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <concepts>
#include <functional>
#include <optional>
#include <type_traits>

namespace corvask {

class RepositoryModel;

// The menus of the menu bar, in their order.
enum class MenuId : quint8 { none, file, edit, view, session, review, help };

// Who hears a command's chord. The monitor takes it before any view or menu; a menu's shortcut hears
// what the monitor passes on.
enum class Heard : quint8 {
    byMenu,
    byMonitor,         // in the front repository's window
    byMonitorAnywhere, // in every window, with or without a front repository
};

// The groups of the keyboard shortcuts window, in its order.
enum class ShortcutsGroupId : quint8 { none, sessions, panes, terminal, review, window };

// Where a command's chord shows in the shortcuts window. Commands of one group and rank share a line,
// their caps in table order; the line's text is the one any of them gives.
struct ShortcutLine {
    // How the line shows its caps: each one, the first and last of a run, or the modifiers once
    // before the four arrows.
    enum class Caps : quint8 { each, range, arrows };

    ShortcutsGroupId group = ShortcutsGroupId::none;
    int rank = 0;
    // For a range, %1 is the last cap.
    QString action = {};
    Caps caps = Caps::each;
};

// What a command's rule and action read: the repository it acts on (the front one, or the palette's
// window's) and the window it was chosen in.
struct CommandContext {
    RepositoryModel* model = nullptr;
    QPointer<QWidget> window;
};

// A rule, live title or check of a command, with the inputs it reads.
template <typename Signature> class Reading;

template <typename Result, typename... Arguments> class Reading<Result(Arguments...)> {
  public:
    Reading() = default;
    template <typename Function>
    requires(!std::same_as<std::remove_cvref_t<Function>, Reading> &&
             std::is_invocable_r_v<Result, Function, Arguments...>)
        Reading(Function function, CommandInputs reads = {})
        : m_function(std::move(function)), m_reads(reads) {}

    Result operator()(Arguments... arguments) const { return m_function(arguments...); }
    explicit operator bool() const { return bool(m_function); }
    CommandInputs reads() const { return m_reads; }

  private:
    std::function<Result(Arguments...)> m_function;
    CommandInputs m_reads;
};

// One command of the program, declared once: menus, the palette, the shortcuts window and the
// shortcut monitor all read it.
struct Command {
    ActionId id = {};
    QString title = {};
    // The chord it is heard on: its own, where the key table has one, or the one of another action
    // it shares.
    std::optional<ActionId> chord = std::nullopt;
    MenuId menu = MenuId::none;
    // Items of one group sit between separators; items with a submenu title sit in that submenu.
    int group = 0;
    QString submenu = {};
    Reading<bool(const CommandContext& context)> isEnabled = {};
    std::function<void(const CommandContext& context)> run = {};
    Heard heard = Heard::byMenu;
    // The palette lists the command under this title when it is not the menu's.
    QString paletteTitle = {};
    // Whether the menu item shows the chord; off where another item answers the chord as well.
    bool chordInMenu = true;
    // A menu title that follows the repository; none keeps `title`.
    Reading<QString(const RepositoryModel* model)> liveTitle = {};
    // A checkable item's state; none for a plain item.
    Reading<bool(const RepositoryModel* model)> isChecked = {};
    // The desktop's own editing key, for a command that takes it where no text field or terminal
    // claims it; such a command has no chord of the table.
    std::optional<QKeySequence::StandardKey> standardKey = std::nullopt;
    // Where the palette lists the command, lowest first; 0 leaves it out. Ranks step by ten, so a new
    // command can go between two.
    int paletteRank = 0;
    // None leaves the command out of the shortcuts window.
    ShortcutLine shortcut = {};

    QString titleInPalette() const { return paletteTitle.isEmpty() ? title : paletteTitle; }
    QString titleInMenu(const RepositoryModel* model) const { return liveTitle ? liveTitle(model) : title; }
    // What the menus and the palette follow for this command.
    CommandInputs inputs() const { return isEnabled.reads() | liveTitle.reads() | isChecked.reads(); }
};

} // namespace corvask
