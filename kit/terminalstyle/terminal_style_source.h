#pragma once

#include "kit/terminalstyle/terminal_style.h"

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <functional>

namespace corvask {

// Where the terminal colours and font come from: the program's own palettes, another terminal
// application's settings, or one colour scheme file.
struct TerminalStyleSource {
    enum class Kind { corvask, iTerm2, terminalApp, ghostty, kitty, alacritty, wezTerm, warp, file };

    Kind kind = Kind::corvask;
    std::optional<QString> profile; // iTerm2 (a Guid) and Terminal.app (a name); absent: the default profile
    QString path;                   // file

    static TerminalStyleSource iTerm2(std::optional<QString> profile = std::nullopt) {
        return {Kind::iTerm2, std::move(profile), {}};
    }
    static TerminalStyleSource terminalApp(std::optional<QString> profile = std::nullopt) {
        return {Kind::terminalApp, std::move(profile), {}};
    }
    static TerminalStyleSource file(QString path) { return {Kind::file, std::nullopt, std::move(path)}; }

    // {"kitty": {}}, {"iTerm2": {"profile": "…"}}, {"file": {"path": "…"}}.
    QJsonObject toJson() const;
    // Members that name no case are ignored; throws PlainError unless exactly one names a case and its value
    // has the right form.
    static TerminalStyleSource fromJson(const QJsonObject& object);

    // The style of a source; none only for corvask. Throws TerminalSettingsError. WezTerm may be run and
    // given `wezTermTimeLimit` seconds; when that fails in any way its configuration is read statically.
    static std::optional<TerminalStyle> load(const TerminalStyleSource& source, double wezTermTimeLimit = 10);

    // The applications whose settings `exists` finds, in a fixed order.
    static QList<TerminalStyleSource> available(const std::function<bool(const QString& path)>& exists);

    // "itermcolors", "toml", "yaml", "yml".
    static const QSet<QString>& schemeExtensions();

    // A whole file; throws TerminalSettingsError "<path> could not be read".
    static QByteArray readData(const QString& path);
    // A whole file as UTF-8; the same error when it is missing or not UTF-8.
    static QString readText(const QString& path);

    friend bool operator==(const TerminalStyleSource&, const TerminalStyleSource&) = default;
};

size_t qHash(const TerminalStyleSource& source, size_t seed = 0);

} // namespace corvask
