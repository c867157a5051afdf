#pragma once

#include "kit/terminalstyle/config_files.h"
#include "kit/terminalstyle/terminal_style.h"

namespace corvask {

// WezTerm's configuration read without running Lua: the colour scheme it names, its own colours table and
// its font, found with regular expressions, and the scheme files of its colour folder. Never throws.
namespace WezTerm {

// The colour keys of the colors table, the scheme files and wezterm's own report, with their slots.
struct ColorKey {
    const char* key;
    TerminalColorSlot slot;
};
inline constexpr ColorKey colorKeys[] = {
    {"background", TerminalColorSlot::background()},
    {"foreground", TerminalColorSlot::foreground()},
    {"cursor_bg", TerminalColorSlot::cursor()},
    {"selection_bg", TerminalColorSlot::selection()},
};

// The colour lists, eight entries each at the most.
struct ColorList {
    const char* key;
    int firstSlot;
};
inline constexpr ColorList colorLists[] = {{"ansi", 0}, {"brights", 8}};
inline constexpr int colorListLength = 8;

struct ConfigReading {
    TerminalStyle style;                  // no dark colours
    std::optional<QString> missingScheme; // named by the configuration, matched by no scheme file
};

// ~/.wezterm.lua, then <config home>/wezterm/wezterm.lua; the first wins.
QStringList configFiles();

// <config home>/wezterm/colors, which holds the .toml scheme files.
QString schemesFolder();

// Absent when no candidate can be read. Only the first readable candidate is used; `schemes` are searched
// in their order for the scheme the configuration names.
std::optional<ConfigReading> readConfig(const QStringList& configs, const QStringList& schemes,
                                        const TextReader& reader = ConfigFiles::read);

// The colours of one scheme file's TOML text.
TerminalStyle schemeStyle(const QString& text);

// Every line cut at its first "--" (quoted or not), empty lines dropped, joined with line feeds.
QString stripComments(const QString& text);

// The body of the first `colors = { … }` table, braces balanced; absent when it is missing or unclosed.
std::optional<QString> colorsBlock(const QString& stripped);

// The characters of a table body outside every nested brace group.
QString topLevelText(const QString& block);

} // namespace WezTerm

} // namespace corvask
