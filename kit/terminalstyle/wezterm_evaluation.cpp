/*
 * Lets an installed wezterm run the user's configuration and turns the result into a terminal
 * style. evaluate() writes the Lua script to a temporary folder, starts wezterm with it and reads
 * back the JSON file the script leaves there. The script catches errors from the user's
 * configuration and reports them as "loaded" being false, so a report can exist even when the
 * configuration failed. parseReport() checks that flag before it collects the colours and the
 * font.
 */
#include "kit/terminalstyle/wezterm_evaluation.h"

#include "kit/error.h"
#include "kit/git/bounded_file.h"
#include "kit/process/child_process.h"
#include "kit/process/shell_environment.h"
#include "kit/temporary_item.h"
#include "kit/terminalstyle/config_files.h"
#include "kit/terminalstyle/terminal_settings_error.h"
#include "kit/terminalstyle/wezterm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <cmath>

namespace corvask {

// The configuration path reaches Lua only through the environment, never inside the script's text.
const char* const WezTerm::dumpScript = R"lua(local wezterm = require 'wezterm'
local config_path = os.getenv('CORVASK_WEZTERM_CONFIG') or ''
local folder = config_path:match('^(.*)/') or '.'
package.path = folder .. '/?.lua;' .. folder .. '/?/init.lua;' .. package.path
local ok, value = pcall(dofile, config_path)
local cfg = (ok and type(value) == 'table') and value or {}
local schemes = wezterm.color.get_builtin_schemes()
if type(cfg.color_schemes) == 'table' then
  for name, scheme in pairs(cfg.color_schemes) do schemes[name] = scheme end
end
local report = { loaded = ok, colors = cfg.colors, font_size = cfg.font_size, font = cfg.font }
if cfg.color_scheme ~= nil then report.scheme = schemes[cfg.color_scheme] end
local out = assert(io.open(os.getenv('CORVASK_WEZTERM_OUT'), 'w'))
out:write(wezterm.json_encode(report))
out:close()
return {}
)lua";

namespace {

// Adds to the map instead of replacing it: a key that is absent or unreadable leaves the slot as
// an earlier call set it. parseReport() relies on this to lay one set of colours over another.
void readColors(const QJsonObject& object, TerminalColorMap& colors) {
    for (const WezTerm::ColorKey& entry : WezTerm::colorKeys) {
        const QJsonValue value = object.value(QLatin1String(entry.key));
        if (!value.isString()) continue;
        if (const auto color = RGB::parseColor(value.toString())) colors.insert(entry.slot, *color);
    }
    for (const WezTerm::ColorList& list : WezTerm::colorLists) {
        const QJsonValue value = object.value(QLatin1String(list.key));
        if (!value.isArray()) continue;
        const QJsonArray items = value.toArray();
        // One item that is no text spoils the whole list.
        if (!std::all_of(items.begin(), items.end(), [](const QJsonValue& item) { return item.isString(); }))
            continue;
        // An unreadable colour leaves its slot untouched and does not shift the later ones;
        // entries after the eighth are ignored.
        for (int position = 0; position < std::min<int>(WezTerm::colorListLength, int(items.size()));
             ++position)
            if (const auto color = RGB::parseColor(items[position].toString()))
                colors.insert(TerminalColorSlot::ansi(list.firstSlot + position), *color);
    }
}

// Expects an object whose "font" is a list of objects, and takes the family of the first, the
// preferred font. One entry of another kind makes the whole list count as unusable. Calling
// toObject() before the check is harmless, as it gives an empty object for other values.
std::optional<QString> fontFamily(const QJsonValue& font) {
    const QJsonValue list = font.toObject().value(QStringLiteral("font"));
    if (!font.isObject() || !list.isArray()) return std::nullopt;
    const QJsonArray entries = list.toArray();
    if (entries.isEmpty() ||
        !std::all_of(entries.begin(), entries.end(), [](const QJsonValue& e) { return e.isObject(); }))
        return std::nullopt;
    const QJsonValue family = entries.first().toObject().value(QStringLiteral("family"));
    if (!family.isString()) return std::nullopt;
    return family.toString();
}

TerminalSettingsError unreadable(const char* message) {
    return TerminalSettingsError::unreadable(QString::fromUtf8(message));
}

} // namespace

QStringList WezTerm::executables() {
    QStringList folders =
        ShellEnvironment::current().value(QStringLiteral("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    folders << QStringLiteral("/usr/bin") << QStringLiteral("/usr/local/bin")
            << QDir::homePath() + QStringLiteral("/.local/bin")
            << QStringLiteral("/home/linuxbrew/.linuxbrew/bin");
    QStringList candidates;
    for (const QString& folder : folders) {
        const QString candidate = QDir(folder).filePath(QStringLiteral("wezterm"));
        // Relative PATH entries are dropped, since they would depend on the current folder.
        // Duplicates keep their first place: with "/usr/bin:bin" as PATH, "/usr/bin/wezterm" is
        // listed once and "bin/wezterm" not at all.
        if (QDir::isAbsolutePath(candidate) && !candidates.contains(candidate)) candidates.append(candidate);
    }
    return candidates;
}

std::optional<QString> WezTerm::findExecutable() {
    for (const QString& candidate : executables()) {
        const QFileInfo info(candidate);
        // Folders usually carry the executable permission too, so isFile() is needed to rule out a
        // folder named "wezterm".
        if (info.isFile() && info.isExecutable()) return candidate;
    }
    return std::nullopt;
}

TerminalStyle WezTerm::parseReport(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        // A lone number or text is JSON too, only no object.
        QJsonParseError wrapped;
        // Wrapping in brackets tells a lone value from broken JSON. "42" becomes "[42]" with one
        // item and goes on to fail as a report that is no object, while empty input gives "[]" and
        // "1,2" gives two items, so both throw the parse error.
        const QJsonDocument single = QJsonDocument::fromJson("[" + bytes + "]", &wrapped);
        if (wrapped.error != QJsonParseError::NoError || single.array().size() != 1)
            throw PlainError(error.errorString());
    }
    if (!document.isObject()) throw unreadable("WezTerm's report was not readable");
    const QJsonObject report = document.object();
    const QJsonValue loaded = report.value(QStringLiteral("loaded"));
    // Only an explicit false stops here. A configuration that ran but returned no table has
    // "loaded" true and gives a style with nothing set.
    if (loaded.isBool() && !loaded.toBool()) throw unreadable("WezTerm could not run its config");

    TerminalStyle style;
    for (const char* part : {"scheme", "colors"}) { // the configuration's own colours win
        const QJsonValue value = report.value(QLatin1String(part));
        if (value.isObject()) readColors(value.toObject(), style.colors);
    }
    const QJsonValue size = report.value(QStringLiteral("font_size"));
    if (size.isDouble()) style.fontSize = size.toDouble();
    style.fontFamily = fontFamily(report.value(QStringLiteral("font")));
    return style;
}

TerminalStyle WezTerm::evaluate(const QString& config, const QString& executable, double timeoutSeconds) {
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/corvask-wezterm-XXXXXX"));
    if (!folder.isValid()) throw PlainError(folder.errorString());
    // The guard below does the removal instead. It is declared after the folder, so it runs while
    // the folder object still exists.
    folder.setAutoRemove(false);
    // Runs after the child has been reaped, on every way out.
    const auto removeFolder = qScopeGuard([&] { removeTemporaryItem(folder.path()); });

    const QString script = folder.filePath(QStringLiteral("dump.lua"));
    const QString out = folder.filePath(QStringLiteral("out.json"));
    QSaveFile file(script);
    // commit() puts the finished script in place and must succeed before wezterm starts, as
    // wezterm opens it by path.
    if (!file.open(QIODevice::WriteOnly) || file.write(dumpScript) < 0 || !file.commit())
        throw PlainError(file.errorString());

    ChildProcessRequest request;
    request.program = executable;
    // The dump script takes the configuration's place on the command line; the user's file is
    // passed only through the environment.
    request.arguments = {QStringLiteral("--config-file"), script, QStringLiteral("ls-fonts")};
    request.environment = ProcessEnvironment::current();
    request.environment->insert(QStringLiteral("CORVASK_WEZTERM_CONFIG"), config);
    request.environment->insert(QStringLiteral("CORVASK_WEZTERM_OUT"), out);
    request.readStandardOutput = false;
    request.readStandardError = false;
    // Rounds up, so a tiny positive limit such as 0.0004 seconds becomes 1 ms and not 0, the value
    // used for limits of zero or less. The cap at INT_MAX keeps the conversion to int in range.
    request.timeoutMs =
        timeoutSeconds > 0 ? int(std::min(std::ceil(timeoutSeconds * 1000), double(INT_MAX))) : 0;
    // Only the time limit is checked on the result; otherwise the report alone decides whether the
    // run succeeded.
    if (ChildProcess::run(request).timedOut) throw unreadable("WezTerm took too long to read its config");

    // The user's configuration runs inside WezTerm and could put anything in the report's place.
    const std::optional<QByteArray> report = BoundedFile::readWhole(out, ConfigFiles::sizeLimit);
    if (!report) throw unreadable("WezTerm did not report its config");
    return parseReport(*report);
}

} // namespace corvask
