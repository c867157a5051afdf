/*
 * Reads Warp's settings and theme files into a TerminalStyle. readSettings parses the TOML
 * settings, takes the font and calls themeColors once for a single theme or twice for a light and
 * dark pair. themeColors finds a built-in palette by name or reads a theme file through the reader
 * it is given, then passes the text to themeStyle or base16Style. Both of those flatten the YAML
 * with parseYAML into dotted keys and look their colours up there. A theme that cannot be found is
 * reported through missingTheme, not thrown, so the caller decides whether it matters.
 */
#include "kit/terminalstyle/warp.h"

#include "kit/terminalstyle/blank.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <cmath>

namespace corvask {

namespace {

// The position is the ANSI index, and the bright form is 8 higher, so the order must not change.
const char* const ansiNames[] = {"black", "red", "green", "yellow", "blue", "magenta", "cyan", "white"};

using YAML = QHash<QString, QString>;

// A missing key or a value that is no hex colour leaves the slot as it was, so a bad entry falls
// back to the defaults later instead of failing the whole theme.
bool setColor(TerminalColorMap& colors, const TerminalColorSlot& slot, const YAML& values,
              const QString& key) {
    const auto found = values.constFind(key);
    if (found == values.constEnd()) return false;
    if (const auto color = RGB::parseHex(*found)) {
        colors.insert(slot, *color);
        return true;
    }
    return false;
}

std::optional<QString> text(const MiniTOML::Table& table, const QString& key) {
    const auto found = table.constFind(key);
    return found == table.constEnd() ? std::nullopt : found->string();
}

bool isQuote(QChar c) {
    return c == QLatin1Char('"') || c == QLatin1Char('\'');
}

// Calls `stop` for each character outside quotes until it says true; gives that position.
template <typename Stop> std::optional<qsizetype> scanUnquoted(QStringView line, Stop stop) {
    // A null character means outside quotes. Only the character that opened a quote closes it, so
    // the apostrophe in "it's" does not count. A quote left open hides the rest of the line from
    // `stop`.
    QChar quote;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (isQuote(c)) {
            quote = c;
        } else if (stop(i)) {
            return i;
        }
    }
    return std::nullopt;
}

} // namespace

QString Warp::settingsFile() {
    return QDir::homePath() + QStringLiteral("/.warp/settings.toml");
}

QString Warp::themesFolder() {
    return QDir::homePath() + QStringLiteral("/.warp/themes");
}

std::optional<qsizetype> Warp::keySeparator(QStringView line) {
    return scanUnquoted(line, [&](qsizetype i) {
        // A colon counts only before a space or at the end of the line: "a:b: c" is split at
        // position 3, giving the key "a:b".
        return line[i] == QLatin1Char(':') && (i + 1 == line.size() || line[i + 1] == QLatin1Char(' '));
    });
}

QString Warp::unquote(const QString& text) {
    // The length test keeps a lone quote character from being taken for both ends of a pair.
    if (text.size() >= 2 && isQuote(text.front()) && text.back() == text.front())
        return text.sliced(1, text.size() - 2);
    return text;
}

QString Warp::stripComment(const QString& text) {
    const auto cut = scanUnquoted(text, [&](qsizetype i) {
        // A "#" inside a word or inside quotes stays: a#b is kept whole, and "#1d2021" in quotes
        // followed by # note loses only the note.
        return text[i] == QLatin1Char('#') && (i == 0 || text[i - 1] == QLatin1Char(' '));
    });
    return cut ? text.first(*cut) : text;
}

// Reads the subset of YAML that themes need: nested keys with one-line values. `parents` is the
// chain of open keys above the current line. With "terminal_colors:" at indentation 0, "normal:"
// at 2 and "red: '#ff0000'" at 4, the result holds "terminal_colors.normal.red". A repeated key
// keeps its last value.
QHash<QString, QString> Warp::parseYAML(const QString& text) {
    struct Parent {
        QString key;
        qsizetype indentation;
    };
    QList<Parent> parents;
    YAML values;
    for (const QString& line : ConfigFiles::lines(text)) {
        qsizetype indentation = 0;
        while (indentation < line.size() && line[indentation] == QLatin1Char(' '))
            ++indentation;
        const QStringView rest = QStringView(line).sliced(indentation);
        // List items and "---" markers are skipped along with blanks and comments. Only spaces
        // were counted as indentation.
        if (rest.isEmpty() || rest.front() == QLatin1Char('#') || rest.front() == QLatin1Char('-')) continue;
        const auto separator = keySeparator(rest);
        if (!separator) continue;
        const QString key = unquote(trimmedBlank(rest.first(*separator)).toString());
        // The comment goes first, then the blanks, and the quotes last, since unquote needs the
        // quotes at both ends of the text.
        const QString value = trimmedBlank(stripComment(rest.sliced(*separator + 1).toString())).toString();
        // Closes keys at the same or a deeper level. A "bright:" at indentation 2 drops "normal:"
        // at 2 but keeps "terminal_colors:" at 0.
        while (!parents.isEmpty() && parents.back().indentation >= indentation)
            parents.removeLast();

        QString dotted;
        for (const Parent& parent : parents)
            dotted += parent.key + QLatin1Char('.');
        dotted += key;
        // Nothing after the colon opens a level, and the key itself is not stored. An explicit ""
        // still has its quotes here, so it counts as a value and is stored as empty text.
        if (value.isEmpty())
            parents.append({key, indentation});
        else
            values.insert(dotted, unquote(value));
    }
    return values;
}

TerminalStyle Warp::themeStyle(const QString& text) {
    const YAML values = parseYAML(text);
    TerminalStyle style;
    TerminalColorMap& colors = style.colors;
    setColor(colors, TerminalColorSlot::background(), values, QStringLiteral("background"));
    setColor(colors, TerminalColorSlot::foreground(), values, QStringLiteral("foreground"));
    setColor(colors, TerminalColorSlot::cursor(), values, QStringLiteral("cursor"));
    if (!colors.contains(TerminalColorSlot::background())) {
        // A gradient: the top end, else the left one.
        setColor(colors, TerminalColorSlot::background(), values, QStringLiteral("background.top"));
        setColor(colors, TerminalColorSlot::background(), values, QStringLiteral("background.left"));
    }
    // Eight names fill sixteen slots: "red" is index 1, so its normal form goes to ANSI 1 and its
    // bright form to ANSI 9.
    for (int index = 0; index < 8; ++index) {
        const QLatin1String name(ansiNames[index]);
        setColor(colors, TerminalColorSlot::ansi(index), values,
                 QStringLiteral("terminal_colors.normal.") + name);
        setColor(colors, TerminalColorSlot::ansi(index + 8), values,
                 QStringLiteral("terminal_colors.bright.") + name);
    }
    // Has to come after the lookup of "cursor", so that an accent colour stands in only when the
    // theme gave no usable cursor colour.
    if (!colors.contains(TerminalColorSlot::cursor())) {
        // The first accent key present decides, whether or not it holds a colour.
        for (const char* key : {"accent", "accent.left", "accent.top"}) {
            if (!values.contains(QLatin1String(key))) continue;
            setColor(colors, TerminalColorSlot::cursor(), values, QLatin1String(key));
            break;
        }
    }
    return style;
}

TerminalStyle Warp::base16Style(const QString& text) {
    struct Row {
        TerminalColorSlot slot;
        int base;
    };
    // One base colour may serve several slots: bright 9-14 repeat the bases of 1-6, and the cursor
    // shares the foreground's.
    static const Row rows[] = {
        {TerminalColorSlot::background(), 0x00}, {TerminalColorSlot::foreground(), 0x05},
        {TerminalColorSlot::cursor(), 0x05},     {TerminalColorSlot::selection(), 0x02},
        {TerminalColorSlot::ansi(0), 0x00},      {TerminalColorSlot::ansi(1), 0x08},
        {TerminalColorSlot::ansi(2), 0x0B},      {TerminalColorSlot::ansi(3), 0x0A},
        {TerminalColorSlot::ansi(4), 0x0D},      {TerminalColorSlot::ansi(5), 0x0E},
        {TerminalColorSlot::ansi(6), 0x0C},      {TerminalColorSlot::ansi(7), 0x05},
        {TerminalColorSlot::ansi(8), 0x03},      {TerminalColorSlot::ansi(9), 0x08},
        {TerminalColorSlot::ansi(10), 0x0B},     {TerminalColorSlot::ansi(11), 0x0A},
        {TerminalColorSlot::ansi(12), 0x0D},     {TerminalColorSlot::ansi(13), 0x0E},
        {TerminalColorSlot::ansi(14), 0x0C},     {TerminalColorSlot::ansi(15), 0x07},
    };
    const YAML values = parseYAML(text);
    TerminalStyle style;
    // Builds the key from two upper-case hex digits: 0x0B becomes "b", "0b", "0B" and then
    // "base0B". The lookup respects case and wants the key at the top level of the file.
    for (const Row& row : rows)
        setColor(style.colors, row.slot, values,
                 QStringLiteral("base") +
                     QString::number(row.base, 16).rightJustified(2, QLatin1Char('0')).toUpper());
    return style;
}

// A plain text under `key` names a built-in theme; otherwise the paths under "custom" and
// "custom_base16" are tried in that order, and with neither the built-in "dark" is used. `missing`
// is set when a theme is not found and never cleared, so calls may share it.
TerminalColorMap Warp::themeColors(const QString& key, const MiniTOML::Table& settings,
                                   const QString& settingsFile, const TextReader& reader,
                                   std::optional<QString>& missing) {
    if (const auto name = text(settings, key)) {
        const auto theme = builtInThemes().constFind(*name);
        if (theme != builtInThemes().constEnd()) return *theme;
        missing = *name;
        return {};
    }
    for (const char* kind : {"custom", "custom_base16"}) {
        const QString prefix = key + QLatin1Char('.') + QLatin1String(kind) + QLatin1Char('.');
        const auto path = text(settings, prefix + QLatin1String("path"));
        if (!path) continue;
        const QString file = ConfigFiles::resolvePath(*path, ConfigFiles::folderOf(settingsFile));
        const std::optional<QString> themeText = reader(file);
        // An unreadable file ends the search; the second kind is not tried. The name from the
        // settings is reported, or the file's name when there is none.
        if (!themeText) {
            missing = text(settings, prefix + QLatin1String("name")).value_or(QFileInfo(file).fileName());
            return {};
        }
        // Compares the characters, as comparing the two pointers would not reliably tell the kinds
        // apart.
        return qstrcmp(kind, "custom") == 0 ? themeStyle(*themeText).colors : base16Style(*themeText).colors;
    }
    return builtInThemes().value(QStringLiteral("dark"));
}

// Gives nothing only when the reader has no text for the settings file. Settings without a usable
// value get defaults: the font Hack, size 13 and the "dark" palette.
std::optional<Warp::SettingsReading> Warp::readSettings(const QString& settingsFile,
                                                        const TextReader& reader) {
    const std::optional<QString> content = reader(settingsFile);
    if (!content) return std::nullopt;
    const MiniTOML::Table settings = MiniTOML::parse(*content);

    SettingsReading reading;
    TerminalStyle& style = reading.style;
    style.fontFamily =
        text(settings, QStringLiteral("appearance.text.font_name")).value_or(QStringLiteral("Hack"));
    const auto size = settings.constFind(QStringLiteral("appearance.text.font_size"));
    const std::optional<double> points = size == settings.constEnd() ? std::nullopt : size->number();
    style.fontSize = points && std::isfinite(*points) ? *points : 13; // inf or nan is no size

    const auto system = settings.constFind(QStringLiteral("appearance.themes.system_theme"));
    // An optional compared with true is false when empty, so a value that is no boolean counts as
    // off.
    if (system != settings.constEnd() && system->boolean() == true) {
        style.colors = themeColors(QStringLiteral("appearance.themes.selected_system_themes.light"), settings,
                                   settingsFile, reader, reading.missingTheme);
        // Once set, darkColors is used for the dark appearance even if its map is empty. In the
        // other branch it stays absent and the one theme serves both appearances. If both themes
        // are missing, the dark one's name is the one reported, as it is written last.
        style.darkColors = themeColors(QStringLiteral("appearance.themes.selected_system_themes.dark"),
                                       settings, settingsFile, reader, reading.missingTheme);
    } else {
        style.colors = themeColors(QStringLiteral("appearance.themes.theme"), settings, settingsFile, reader,
                                   reading.missingTheme);
    }
    return reading;
}

} // namespace corvask
