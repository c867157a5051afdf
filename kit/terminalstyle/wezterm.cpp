/*
 * Reads a WezTerm configuration as plain text and collects its colours and font without running
 * it. readConfig() picks the configuration, cuts its comments and then searches that stripped text
 * for the scheme name, the colors table, the font size and the family. A named scheme is looked up
 * among the scheme files, which are parsed as TOML, and its colours go in first so that the colors
 * table can overwrite them slot by slot. The brace-counting helpers exist because the regular
 * expressions alone cannot follow nested tables.
 */
#include "kit/terminalstyle/wezterm.h"

#include "kit/terminalstyle/c_number.h"
#include "kit/terminalstyle/mini_toml.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace corvask {

namespace {

using WezTerm::colorKeys;
using WezTerm::colorListLength;
using WezTerm::colorLists;

// With Unicode properties, \w and \b also treat letters outside ASCII as word characters, so a key
// is not found at the end of a longer word that contains them.
QRegularExpression pattern(const QString& text) {
    return QRegularExpression(text, QRegularExpression::UseUnicodePropertiesOption);
}

// Gives the first match only, so when a setting is assigned twice the earlier one counts. The
// expression must have a capturing group.
std::optional<QString> firstGroup(const QRegularExpression& expression, const QString& text) {
    const QRegularExpressionMatch match = expression.match(text);
    if (!match.hasMatch()) return std::nullopt;
    return match.captured(1);
}

bool isScheme(const QString& file, const QString& text, const QString& name) {
    // Only the last suffix is cut: "Night 1.2.toml" has the base name "Night 1.2". This test comes
    // first because it needs no parsing.
    if (QFileInfo(file).completeBaseName() == name) return true;
    // Without the name in its text, and without escapes that could spell it, a file cannot carry it.
    if (!text.contains(name) && !text.contains(QLatin1Char('\\'))) return false;
    const MiniTOML::Table table = MiniTOML::parse(text);
    const auto found = table.constFind(QStringLiteral("metadata.name"));
    return found != table.constEnd() && found->string() == name;
}

// The first matching file decides, and unreadable files are passed over. A match without usable
// colours still returns an empty map, so the scheme does not count as missing; only no match at
// all gives nullopt.
std::optional<TerminalColorMap> schemeColors(const QString& name, const QStringList& schemes,
                                             const TextReader& reader) {
    for (const QString& file : schemes) {
        const std::optional<QString> text = reader(file);
        if (text && isScheme(file, *text, name)) return WezTerm::schemeStyle(*text).colors;
    }
    return std::nullopt;
}

void readColorsTable(const QString& block, TerminalColorMap& colors) {
    // Single colours are searched outside nested groups, so the "background" of a table inside
    // this one is not taken for the terminal's own. The lists further down need the whole block,
    // as their values stand inside braces that this text leaves out.
    const QString topLevel = WezTerm::topLevelText(block);
    for (const WezTerm::ColorKey& entry : colorKeys) {
        const QRegularExpression expression =
            pattern(QStringLiteral("\\b%1\\s*=\\s*[\"']([^\"']+)[\"']").arg(QLatin1String(entry.key)));
        if (const auto value = firstGroup(expression, topLevel))
            if (const auto color = RGB::parseHex(*value)) colors.insert(entry.slot, *color);
    }
    static const QRegularExpression quoted = pattern(QStringLiteral("[\"']([^\"']+)[\"']"));
    for (const WezTerm::ColorList& list : colorLists) {
        const QRegularExpression expression =
            pattern(QStringLiteral("\\b%1\\s*=\\s*\\{([^}]*)\\}").arg(QLatin1String(list.key)));
        const auto items = firstGroup(expression, block);
        if (!items) continue;
        int position = 0;
        // The position moves on only when a colour is stored. In "brights", whose first slot is 8,
        // the third readable colour goes to slot 10, whatever stood between.
        for (auto it = quoted.globalMatch(*items); it.hasNext() && position < colorListLength;) {
            // Texts that are no colour drop out, and the next colour takes their place.
            if (const auto color = RGB::parseHex(it.next().captured(1)))
                colors.insert(TerminalColorSlot::ansi(list.firstSlot + position++), *color);
        }
    }
}

} // namespace

QStringList WezTerm::configFiles() {
    return {QDir::homePath() + QStringLiteral("/.wezterm.lua"),
            ConfigFiles::resolvePath(QStringLiteral("wezterm/wezterm.lua"), ConfigFiles::configHome())};
}

QString WezTerm::schemesFolder() {
    return ConfigFiles::resolvePath(QStringLiteral("wezterm/colors"), ConfigFiles::configHome());
}

QString WezTerm::stripComments(const QString& text) {
    QStringList lines = ConfigFiles::lines(text);
    for (QString& line : lines) {
        const qsizetype dashes = line.indexOf(QLatin1String("--"));
        if (dashes >= 0) line.truncate(dashes);
    }
    return lines.join(QLatin1Char('\n'));
}

std::optional<QString> WezTerm::colorsBlock(const QString& stripped) {
    // The character before "colors" must not be a word character, so "config.colors = {" matches
    // and "my_colors = {" does not.
    static const QRegularExpression start = pattern(QStringLiteral("(?:^|[^\\w])colors\\s*=\\s*\\{"));
    const QRegularExpressionMatch match = start.match(stripped);
    if (!match.hasMatch()) return std::nullopt;
    const qsizetype begin = match.capturedEnd();
    // The match already consumed the opening brace, so depth counts only groups nested inside the
    // table. In "colors = { ansi = { x } }" the first closing brace takes depth from 1 to 0, and
    // the second, met at 0, ends the body.
    int depth = 0;
    for (qsizetype i = begin; i < stripped.size(); ++i) {
        const QChar c = stripped[i];
        if (c == QLatin1Char('{')) {
            ++depth;
        } else if (c == QLatin1Char('}')) {
            if (depth == 0) return stripped.sliced(begin, i - begin);
            --depth;
        }
    }
    return std::nullopt;
}

// Expects balanced braces, which a body from colorsBlock() has, so depth does not fall below zero.
// The braces themselves are dropped too: "a { b } c" keeps "a" and "c" with the spaces around
// them.
QString WezTerm::topLevelText(const QString& block) {
    QString text;
    int depth = 0;
    for (const QChar c : block) {
        if (c == QLatin1Char('{'))
            ++depth;
        else if (c == QLatin1Char('}'))
            --depth;
        else if (depth == 0)
            text.append(c);
    }
    return text;
}

TerminalStyle WezTerm::schemeStyle(const QString& text) {
    const MiniTOML::Table table = MiniTOML::parse(text);
    TerminalStyle style;
    for (const WezTerm::ColorKey& entry : colorKeys) {
        const auto found = table.constFind(QStringLiteral("colors.") + QLatin1String(entry.key));
        if (found == table.constEnd()) continue;
        if (const auto value = found->string())
            if (const auto color = RGB::parseHex(*value)) style.colors.insert(entry.slot, *color);
    }
    for (const WezTerm::ColorList& list : colorLists) {
        const auto found = table.constFind(QStringLiteral("colors.") + QLatin1String(list.key));
        if (found == table.constEnd()) continue;
        const QStringList texts = found->strings();
        // Positions are kept here, unlike in readColorsTable(): if the second text is no colour,
        // slot 1 stays unset and the third text still goes to slot 2.
        for (int position = 0; position < std::min<int>(colorListLength, int(texts.size())); ++position)
            if (const auto color = RGB::parseHex(texts[position]))
                style.colors.insert(TerminalColorSlot::ansi(list.firstSlot + position), *color);
    }
    return style;
}

std::optional<WezTerm::ConfigReading>
WezTerm::readConfig(const QStringList& configs, const QStringList& schemes, const TextReader& reader) {
    // Every candidate is read, as the first readable one may lie anywhere in the list.
    std::optional<QString> text;
    for (const QString& config : configs) {
        std::optional<QString> candidate = reader(config);
        if (candidate && !text) text = std::move(candidate);
    }
    if (!text) return std::nullopt;
    const QString stripped = stripComments(*text);

    ConfigReading reading;
    static const QRegularExpression scheme =
        pattern(QStringLiteral("color_scheme\\s*=\\s*[\"']([^\"']+)[\"']"));
    if (const auto name = firstGroup(scheme, stripped)) {
        if (auto colors = schemeColors(*name, schemes, reader))
            reading.style.colors = std::move(*colors);
        else
            reading.missingScheme = *name;
    }
    // Must come after the scheme, whose colours replace the whole map; the table then overrides
    // just the slots it sets. It is also read when the scheme is missing.
    if (const auto block = colorsBlock(stripped)) readColorsTable(*block, reading.style.colors);

    static const QRegularExpression size = pattern(QStringLiteral("font_size\\s*=\\s*([0-9.]+)"));
    if (const auto value = firstGroup(size, stripped)) reading.style.fontSize = CNumber::parseFinite(*value);

    // Covers wezterm.font 'A', wezterm.font("A"), wezterm.font { family = 'A' } and
    // wezterm.font_with_fallback({ 'A', 'B' }), which gives "A", the first choice.
    static const QRegularExpression family = pattern(QStringLiteral(
        "wezterm\\.font(?:_with_fallback)?\\s*\\(?\\s*\\{?\\s*(?:family\\s*=\\s*)?[\"']([^\"']+)[\"']"));
    reading.style.fontFamily = firstGroup(family, stripped);
    return reading;
}

} // namespace corvask
