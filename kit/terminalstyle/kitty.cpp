/*
 * Works out kitty's colours and font from its configuration file, the files it includes and the
 * automatic theme files beside it. style reads the main file into one Reading, then lays each
 * theme's colours over the main ones. readFile splits a file into keys and values for applyLine,
 * which calls readFile again for an include; both share the Reading, whose visited set ends that
 * recursion.
 */
#include "kit/terminalstyle/kitty.h"

#include "kit/terminalstyle/c_number.h"

#include <QRegularExpression>

namespace corvask {

namespace {

std::optional<TerminalColorSlot> namedSlot(const QString& key) {
    if (key == QLatin1String("background")) return TerminalColorSlot::background();
    if (key == QLatin1String("foreground")) return TerminalColorSlot::foreground();
    if (key == QLatin1String("cursor")) return TerminalColorSlot::cursor();
    if (key == QLatin1String("selection_background")) return TerminalColorSlot::selection();
    return std::nullopt;
}

// family="Name" …, family='Name' …, family=Name …: the name alone; else the whole value.
std::optional<QString> fontFamily(const QString& value) {
    static const QRegularExpression family(
        QString::fromLatin1(R"re(family=(?:'([^']*)'|"([^"]*)"|(\S+)))re"));
    // The pattern may match anywhere in the value, so style=Bold family="Fira Code" gives Fira
    // Code. A match uses one of the three groups, and hasCaptured tells an empty quoted name from
    // an unused group.
    const QRegularExpressionMatch match = family.match(value);
    if (match.hasMatch()) {
        for (int group = 1; group <= 3; ++group)
            if (match.hasCaptured(group)) return match.captured(group);
    }
    if (value == QLatin1String("monospace")) return std::nullopt;
    return value;
}

// A value that can't be parsed leaves the slot as it was.
void setColor(TerminalColorMap& colors, const TerminalColorSlot& slot, const QString& value) {
    if (const auto color = RGB::parseColor(value)) colors.insert(slot, *color);
}

} // namespace

QString Kitty::configURL() {
    // An empty variable counts as unset.
    const QString directory = qEnvironmentVariable("KITTY_CONFIG_DIRECTORY");
    if (!directory.isEmpty()) return ConfigFiles::resolvePath(QStringLiteral("kitty.conf"), directory);
    return ConfigFiles::resolvePath(QStringLiteral("kitty/kitty.conf"), ConfigFiles::configHome());
}

bool Kitty::readFile(const QString& path, Reading& reading, const TextReader& reader) {
    const QString file = ConfigFiles::standardized(path);
    const QString identity = ConfigFiles::identity(file);
    if (reading.visited.contains(identity)) return false;
    const std::optional<QString> text = reader(file);
    if (!text) return false;
    // Marked before its lines are applied, so files that include each other stop here; marked
    // after reading, so an unreadable file is not recorded.
    reading.visited.insert(identity);
    const QString folder = ConfigFiles::folderOf(file);
    // An include takes effect on the spot, so a colour set after the include line overrides the
    // included file's.
    for (const QString& line : ConfigFiles::lines(*text))
        if (const auto pair = ConfigFiles::keyValue(line))
            applyLine(pair->key, pair->value, folder, reading, reader);
    return true;
}

void Kitty::applyLine(const QString& key, const QString& value, const QString& folder, Reading& reading,
                      const TextReader& reader) {
    if (const auto slot = namedSlot(key)) {
        setColor(reading.colors, *slot, value);
    } else if (key == QLatin1String("font_family")) {
        if (auto family = fontFamily(value)) reading.fontFamily = std::move(family);
    } else if (key == QLatin1String("font_size")) {
        reading.fontSize = CNumber::parseFinite(value);
    } else if (key == QLatin1String("include")) {
        readFile(ConfigFiles::resolvePath(value, folder), reading, reader);
    } else if (key.startsWith(QLatin1String("color"))) {
        // "color12" gives 12 and sets that ANSI slot; "color200" is out of range and ignored.
        const auto index = CNumber::parseInteger(QStringView(key).sliced(5));
        if (index && *index >= 0 && *index <= 15)
            setColor(reading.colors, TerminalColorSlot::ansi(int(*index)), value);
    }
}

std::optional<TerminalColorMap> Kitty::themeColors(const QString& fileName, const QString& folder,
                                                   const TerminalColorMap& mainColors,
                                                   const TextReader& reader) {
    // A fresh Reading lets a theme include files the main one has already visited. Just its
    // colours are used, so a font set in a theme has no effect.
    Reading theme;
    // Absent means there is no readable theme; a readable one without colours gives the main
    // colours.
    if (!readFile(ConfigFiles::resolvePath(fileName, folder), theme, reader)) return std::nullopt;
    TerminalColorMap colors = mainColors;
    colors.insert(theme.colors); // the theme wins on a slot both set
    return colors;
}

std::optional<TerminalStyle> Kitty::style(const QString& configURL, const TextReader& reader) {
    // Theme readings start afresh but may include the same files: read each from disk once.
    const TextReader cachedReader = ConfigFiles::cached(reader);
    Reading main;
    if (!readFile(configURL, main, cachedReader)) return std::nullopt;
    const QString folder = ConfigFiles::folderOf(configURL);
    const auto light =
        themeColors(QStringLiteral("light-theme.auto.conf"), folder, main.colors, cachedReader);
    const auto dark = themeColors(QStringLiteral("dark-theme.auto.conf"), folder, main.colors, cachedReader);

    TerminalStyle style;
    // A light theme supplies the normal colours, with the dark map absent if there is no dark
    // theme. With a dark theme alone, the normal colours come from the no-preference theme, else
    // from the main file.
    if (light) {
        style.colors = *light;
        style.darkColors = dark;
    } else if (dark) {
        style.colors =
            themeColors(QStringLiteral("no-preference-theme.auto.conf"), folder, main.colors, cachedReader)
                .value_or(main.colors);
        style.darkColors = dark;
    } else {
        style.colors = main.colors;
    }
    style.fontFamily = main.fontFamily;
    style.fontSize = main.fontSize;
    return style;
}

} // namespace corvask
