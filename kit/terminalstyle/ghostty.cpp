/*
 * Builds a terminal style from Ghostty's configuration files and the themes they name. load passes
 * each file to include, which hands its lines to apply; a "config-file" line leads back into
 * include, so nested files are read depth first into one shared ConfigState. The theme is only
 * noted on the way and loaded after the last file, so that the configuration's own colours can be
 * laid over it wherever the "theme" line stood. Theme files run through the same include and
 * apply, but with a state of their own.
 */
#include "kit/terminalstyle/ghostty.h"

#include "kit/terminalstyle/blank.h"
#include "kit/terminalstyle/c_number.h"

#include <QDir>

namespace corvask {

namespace {

const QString bundleIdentifier = QStringLiteral("com.mitchellh.ghostty");

std::optional<TerminalColorSlot> namedSlot(const QString& key) {
    if (key == QLatin1String("background")) return TerminalColorSlot::background();
    if (key == QLatin1String("foreground")) return TerminalColorSlot::foreground();
    if (key == QLatin1String("cursor-color")) return TerminalColorSlot::cursor();
    if (key == QLatin1String("selection-background")) return TerminalColorSlot::selection();
    return std::nullopt;
}

// "index=colour"; the colour part keeps any later "=".
void applyPalette(const QString& value, TerminalColorMap& colors) {
    // For "=4=#102030" start moves to 1 and equals is 2, so the index is 4 and the colour
    // "#102030". A value such as "4=" has nothing after the sign and is ignored.
    qsizetype start = 0;
    while (start < value.size() && value[start] == QLatin1Char('='))
        ++start; // empty pieces are dropped
    const qsizetype equals = value.indexOf(QLatin1Char('='), start);
    if (equals < 0 || equals + 1 >= value.size()) return;
    // Trimmed first because parseInteger accepts no spaces, and "4 = #102030" is to work as well.
    const auto index = CNumber::parseInteger(trimmedBlank(QStringView(value).sliced(start, equals - start)));
    if (!index || *index < 0 || *index > 15) return;
    if (const auto color = RGB::parseColor(value.sliced(equals + 1)))
        colors.insert(TerminalColorSlot::ansi(int(*index)), *color);
}

void readLines(const QString& text, const QString& folder, Ghostty::ConfigState& state,
               const TextReader& reader) {
    for (const QString& line : ConfigFiles::lines(text))
        if (const auto pair = ConfigFiles::keyValue(line, QLatin1Char('=')))
            Ghostty::apply(pair->key, pair->value, folder, state, reader);
}

TerminalColorMap themeUnder(const QString& name, const QStringList& themeFolders, const TerminalColorMap& own,
                            const TextReader& reader) {
    TerminalColorMap colors = Ghostty::loadTheme(name, themeFolders, reader);
    colors.insert(own); // the configuration's own colours win over the theme's
    return colors;
}

} // namespace

// The order counts, since load reads both: a colour in the second file replaces the same one from
// the first, while the first font family found stays.
QStringList Ghostty::configFiles() {
    return {ConfigFiles::resolvePath(QStringLiteral("ghostty/config"), ConfigFiles::configHome()),
            ConfigFiles::resolvePath(QStringLiteral("Library/Application Support/") + bundleIdentifier +
                                         QStringLiteral("/config"),
                                     QDir::homePath())};
}

// Listed by precedence, as loadTheme stops at the first folder with a readable file of that name.
QStringList Ghostty::themeFolders() {
    QStringList folders{ConfigFiles::resolvePath(QStringLiteral("ghostty/themes"), ConfigFiles::configHome()),
                        QStringLiteral("/Applications/Ghostty.app/Contents/Resources/ghostty/themes")};
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty()) dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    // Relative entries are skipped: "/opt/share:share" adds only "/opt/share/ghostty/themes".
    for (const QString& dir : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (dir.startsWith(QLatin1Char('/')))
            folders.append(ConfigFiles::resolvePath(QStringLiteral("ghostty/themes"), dir));
    return folders;
}

// Returns true only when the file was read by this call. A file that was already read, even under
// another path or through a link, gives false and its lines are not applied again.
bool Ghostty::include(const QString& path, ConfigState& state, const TextReader& reader) {
    const QString file = ConfigFiles::standardized(path);
    const QString identity = ConfigFiles::identity(file);
    if (state.visited.contains(identity)) return false;
    const std::optional<QString> text = reader(file);
    if (!text) return false;
    // Must come before readLines: a file that includes itself, directly or through others, then
    // finds itself here and the recursion ends. A file that could not be read is not recorded.
    state.visited.insert(identity);
    // Relative paths inside the file start from the folder of the path it was reached by, not from
    // the folder a link points to.
    readLines(*text, ConfigFiles::folderOf(file), state, reader);
    return true;
}

void Ghostty::apply(const QString& key, const QString& value, const QString& folder, ConfigState& state,
                    const TextReader& reader) {
    if (const auto slot = namedSlot(key)) {
        // A colour that does not parse leaves the slot's earlier value in place; a valid one
        // replaces it.
        if (const auto color = RGB::parseColor(value)) state.colors.insert(*slot, *color);
    } else if (key == QLatin1String("palette")) {
        applyPalette(value, state.colors);
    } else if (key == QLatin1String("font-family")) {
        if (!state.fontFamily && !value.isEmpty()) state.fontFamily = value; // later ones are fallback fonts
    } else if (key == QLatin1String("font-size")) {
        state.fontSize = CNumber::parseFinite(value);
    } else if (key == QLatin1String("theme")) {
        state.theme = value;
    } else if (key == QLatin1String("config-file")) {
        const QString path =
            value.startsWith(QLatin1Char('?')) ? value.sliced(1) : value; // "?" marks optional
        // The included lines take effect at this point, so colours set further down in the
        // including file override them. The result is dropped: a file that cannot be read is
        // passed over with or without the "?".
        include(ConfigFiles::resolvePath(path, folder), state, reader);
    }
}

// Gives the theme names for light and dark. "dark:Night, light:Day" becomes {Day, Night} in either
// order, "dark:Night" alone serves both, and a plain "Night" comes back unchanged as both.
std::pair<QString, QString> Ghostty::themePair(const QString& theme) {
    std::optional<QString> light, dark;
    for (const QString& piece : theme.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString trimmed = trimmedBlank(piece).toString();
        if (trimmed.startsWith(QLatin1String("light:")))
            light = trimmed.sliced(6);
        else if (trimmed.startsWith(QLatin1String("dark:")))
            dark = trimmed.sliced(5);
    }
    if (light && dark) return {*light, *dark};
    if (light) return {*light, *light};
    if (dark) return {*dark, *dark};
    return {theme, theme};
}

TerminalColorMap Ghostty::loadTheme(const QString& name, const QStringList& themeFolders,
                                    const TextReader& reader) {
    QStringList candidates;
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('~')))
        candidates.append(ConfigFiles::resolvePath(name, QDir::homePath()));
    else
        for (const QString& folder : themeFolders)
            candidates.append(ConfigFiles::resolvePath(name, folder));

    for (const QString& candidate : candidates) {
        // A fresh state for each candidate keeps the theme apart from the configuration: its
        // visited files do not count here, and any font or further theme it names is discarded, as
        // only the colours are returned.
        ConfigState theme;
        // The first file that can be read decides, even when it sets no colours.
        if (include(candidate, theme, reader)) return theme.colors;
    }
    return {};
}

std::optional<TerminalStyle> Ghostty::load(const QStringList& configFiles, const QStringList& themeFolders,
                                           const TextReader& reader) {
    // The light and dark themes are loaded with separate visited sets, so a file they share is
    // applied for each; the cache spares the second read.
    const TextReader cachedReader = ConfigFiles::cached(reader);
    ConfigState state;
    bool anyRead = false;
    for (const QString& file : configFiles)
        if (include(file, state, cachedReader)) anyRead = true;
    if (!anyRead) return std::nullopt;

    TerminalStyle style;
    style.fontFamily = state.fontFamily;
    style.fontSize = state.fontSize;
    if (!state.theme) {
        style.colors = state.colors;
        return style;
    }
    const auto [light, dark] = themePair(*state.theme);
    style.colors = themeUnder(light, themeFolders, state.colors, cachedReader);
    // The dark colours are filled in only when the two names differ; one theme for both leaves
    // them as TerminalStyle sets them up.
    if (light != dark) style.darkColors = themeUnder(dark, themeFolders, state.colors, cachedReader);
    return style;
}

} // namespace corvask
