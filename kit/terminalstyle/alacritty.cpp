#include "kit/terminalstyle/alacritty.h"

#include <QDir>
#include <cmath>

namespace corvask {

namespace {

const char* const colorNames[] = {"black", "red", "green", "yellow", "blue", "magenta", "cyan", "white"};

const MiniTOML::Value* entry(const MiniTOML::Table& table, const QString& key) {
    const auto found = table.constFind(key);
    return found == table.constEnd() ? nullptr : &*found;
}

// One load's memory of merged files. Reading a file tests the chain only for the files it reaches, so its
// merged table is the same whenever the chain agrees on those files. A file reached again along another
// import path then reuses its table: a diamond of imports costs one reading per file, not one per path.
struct ImportReading {
    // Where files import each other densely, every set of files on the path can read differently, and the
    // readings grow exponentially with the files. Past this many a load reads no further imports.
    static constexpr int maximumReadings = 1000;

    TextReader reader;
    struct Merged {
        QSet<QString> chainPart; // the chain's files among `reached`
        QSet<QString> reached;   // the file and everything its imports reached, cycle ends included
        MiniTOML::Table table;
    };
    QHash<QString, QList<Merged>> merged;
    int readings = 0;
};

struct MergeOutcome {
    std::optional<MiniTOML::Table> table;
    QSet<QString> reached;
};

MergeOutcome readMerged(const QString& path, const QSet<QString>& chain, ImportReading& reading) {
    const QString file = ConfigFiles::standardized(path);
    if (chain.contains(file)) return {std::nullopt, {file}};
    for (const ImportReading::Merged& known : reading.merged.value(file))
        if (QSet<QString>(known.reached).intersect(chain) == known.chainPart)
            return {known.table, known.reached};

    MergeOutcome outcome{std::nullopt, {file}};
    if (reading.readings == ImportReading::maximumReadings) return outcome;
    ++reading.readings;
    const std::optional<QString> text = reading.reader(file);
    if (!text) return outcome;
    const MiniTOML::Table own = MiniTOML::parse(*text);

    const MiniTOML::Value* importValue = entry(own, QStringLiteral("general.import"));
    if (!importValue) importValue = entry(own, QStringLiteral("import"));
    const QStringList imports = importValue ? importValue->strings() : QStringList();

    MiniTOML::Table merged;
    if (!imports.isEmpty()) {
        QSet<QString> longerChain = chain;
        longerChain.insert(file);
        const QString folder = ConfigFiles::folderOf(file);
        for (const QString& import : imports) {
            const MergeOutcome imported =
                readMerged(ConfigFiles::resolvePath(import, folder), longerChain, reading);
            outcome.reached.unite(imported.reached);
            if (imported.table) merged.insert(*imported.table);
        }
    }
    merged.insert(own); // the file's own values win over everything it imports
    reading.merged[file].append({QSet<QString>(outcome.reached).intersect(chain), outcome.reached, merged});
    outcome.table = std::move(merged);
    return outcome;
}

} // namespace

QStringList Alacritty::configCandidates() {
    const QString home = QDir::homePath();
    return {ConfigFiles::resolvePath(QStringLiteral("alacritty/alacritty.toml"), ConfigFiles::configHome()),
            ConfigFiles::resolvePath(QStringLiteral(".config/alacritty/alacritty.toml"), home),
            ConfigFiles::resolvePath(QStringLiteral(".alacritty.toml"), home)};
}

std::optional<MiniTOML::Table> Alacritty::readTable(const QString& path, const QSet<QString>& chain,
                                                    const TextReader& reader) {
    ImportReading reading{reader, {}};
    return readMerged(path, chain, reading).table;
}

TerminalStyle Alacritty::styleFromTable(const MiniTOML::Table& table) {
    TerminalStyle style;
    auto take = [&](const QString& key, const TerminalColorSlot& slot) {
        const MiniTOML::Value* value = entry(table, key);
        if (!value) return;
        if (const auto text = value->string())
            if (const auto color = RGB::parseHex(*text)) style.colors.insert(slot, *color);
    };
    take(QStringLiteral("colors.primary.background"), TerminalColorSlot::background());
    take(QStringLiteral("colors.primary.foreground"), TerminalColorSlot::foreground());
    take(QStringLiteral("colors.cursor.cursor"), TerminalColorSlot::cursor());
    take(QStringLiteral("colors.selection.background"), TerminalColorSlot::selection());
    for (int i = 0; i < 8; ++i) {
        const QString name = QString::fromLatin1(colorNames[i]);
        take(QStringLiteral("colors.normal.") + name, TerminalColorSlot::ansi(i));
        take(QStringLiteral("colors.bright.") + name, TerminalColorSlot::ansi(i + 8));
    }
    if (const MiniTOML::Value* family = entry(table, QStringLiteral("font.normal.family")))
        style.fontFamily = family->string();
    if (const MiniTOML::Value* size = entry(table, QStringLiteral("font.size")))
        if (const auto points = size->number(); points && std::isfinite(*points)) style.fontSize = points;
    return style;
}

std::optional<TerminalStyle> Alacritty::style(const QStringList& candidates, const TextReader& reader) {
    // A file imported along several paths is read from disk once per load, and merged once where it can be.
    ImportReading reading{ConfigFiles::cached(reader), {}};
    for (const QString& candidate : candidates)
        if (const auto table = readMerged(candidate, {}, reading).table) return styleFromTable(*table);
    return std::nullopt;
}

} // namespace corvask
