/*
 * Stores style sources as JSON and loads the style a source stands for. load picks a reader by
 * kind; for Ghostty, kitty and Alacritty an empty result goes through required and becomes a
 * TerminalSettingsError, while WezTerm and Warp have helpers of their own, because their settings
 * can also name a theme that cannot be found. available only puts paths to the given predicate, so
 * a source it lists can still fail in load.
 */
#include "kit/terminalstyle/terminal_style_source.h"

#include "kit/enum_names.h"
#include "kit/error.h"
#include "kit/git/bounded_file.h"
#include "kit/optional_hash.h"
#include "kit/terminalstyle/alacritty.h"
#include "kit/terminalstyle/config_files.h"
#include "kit/terminalstyle/ghostty.h"
#include "kit/terminalstyle/iterm2.h"
#include "kit/terminalstyle/kitty.h"
#include "kit/terminalstyle/scheme_files.h"
#include "kit/terminalstyle/terminal_app.h"
#include "kit/terminalstyle/terminal_settings_error.h"
#include "kit/terminalstyle/warp.h"
#include "kit/terminalstyle/wezterm.h"
#include "kit/terminalstyle/wezterm_evaluation.h"

#include <QFile>
#include <QFileInfo>

namespace corvask {

namespace {

using Kind = TerminalStyleSource::Kind;

// These spellings are the JSON member names for both directions; after changing one, objects
// written earlier no longer name a case.
constexpr EnumName<Kind> caseNames[] = {
    {Kind::corvask, u"corvask"}, {Kind::iTerm2, u"iTerm2"}, {Kind::terminalApp, u"terminalApp"},
    {Kind::ghostty, u"ghostty"}, {Kind::kitty, u"kitty"},   {Kind::alacritty, u"alacritty"},
    {Kind::wezTerm, u"wezTerm"}, {Kind::warp, u"warp"},     {Kind::file, u"file"},
};

TerminalSettingsError unreadable(const QString& message) {
    return TerminalSettingsError::unreadable(message);
}

TerminalStyle required(std::optional<TerminalStyle> style, const char* missing) {
    if (!style) throw unreadable(QString::fromUtf8(missing));
    return std::move(*style);
}

// Only the first config file that exists is tried. A missing executable or a failed run ends the
// search with no style instead of moving on to the next file, and wezTermStyle then reads the
// configuration statically.
std::optional<TerminalStyle> evaluatedWezTerm(double timeLimit) {
    for (const QString& config : WezTerm::configFiles()) {
        if (!QFileInfo::exists(config)) continue;
        const auto executable = WezTerm::findExecutable();
        if (!executable) return std::nullopt;
        try {
            return WezTerm::evaluate(config, *executable, timeLimit);
        } catch (const std::exception&) {
            return std::nullopt; // the static reading stands in
        }
    }
    return std::nullopt;
}

TerminalStyle wezTermStyle(double timeLimit) {
    if (auto evaluated = evaluatedWezTerm(timeLimit)) return std::move(*evaluated);
    const auto reading = WezTerm::readConfig(WezTerm::configFiles(),
                                             schemeFiles(WezTerm::schemesFolder(), {QStringLiteral("toml")}));
    if (!reading) throw unreadable(QStringLiteral("no WezTerm config was found"));
    // A missing scheme is an error only when the config gave no colours at all. With even one
    // colour of its own the style is used, and the defaults fill the other slots later.
    if (reading->missingScheme && reading->style.colors.isEmpty())
        throw unreadable(
            QStringLiteral("WezTerm's color scheme \"%1\" is built in, not a file corvask can read; "
                           "choose a color scheme file instead")
                .arg(*reading->missingScheme));
    return reading->style;
}

TerminalStyle warpStyle() {
    const auto reading = Warp::readSettings(Warp::settingsFile());
    if (!reading) throw unreadable(QStringLiteral("no Warp settings were found"));
    // Only the light or shared colours are looked at. If the light theme was found and the dark
    // one was not, the style is returned with an empty dark map, which resolvedColors fills from
    // the dark defaults.
    if (reading->missingTheme && reading->style.colors.isEmpty())
        throw unreadable(
            QStringLiteral("corvask has no colors for Warp's theme \"%1\"; choose a theme file instead")
                .arg(*reading->missingTheme));
    return reading->style;
}

// The last suffix alone decides the format, in any letter case: "Nord.TOML" is read as a WezTerm
// scheme, and yaml or yml as a Warp theme. The contents are not probed, and other suffixes throw
// before the file is read. A suffix added here belongs in schemeExtensions too.
TerminalStyle fileStyle(const QString& path) {
    const QFileInfo info(path);
    const QString extension = info.suffix().toLower();
    if (extension == QLatin1String("itermcolors")) {
        const QByteArray bytes = TerminalStyleSource::readData(path);
        return ITerm2::colorScheme(bytes);
    }
    if (extension == QLatin1String("toml")) return WezTerm::schemeStyle(TerminalStyleSource::readText(path));
    if (extension == QLatin1String("yaml") || extension == QLatin1String("yml"))
        return Warp::themeStyle(TerminalStyleSource::readText(path));
    throw unreadable(info.fileName() + QStringLiteral(" is not a color scheme corvask reads"));
}

} // namespace

QJsonObject TerminalStyleSource::toJson() const {
    QJsonObject payload;
    // An absent profile is left out, not written as null; fromJson takes both to mean the default
    // profile.
    if (profile) payload.insert(QStringLiteral("profile"), *profile);
    if (kind == Kind::file) payload.insert(QStringLiteral("path"), path);
    return {{EnumNames::name(caseNames, kind), payload}};
}

TerminalStyleSource TerminalStyleSource::fromJson(const QJsonObject& object) {
    std::optional<std::pair<Kind, QJsonValue>> found;
    int recognised = 0;
    for (const auto& [caseKind, name] : caseNames) {
        const auto member = object.constFind(name);
        if (member == object.constEnd()) continue;
        // Keeps counting after a match, so that two known members are refused below; found holds a
        // value whenever the count is 1.
        ++recognised;
        found = {caseKind, *member};
    }
    if (recognised != 1) throw PlainError(QStringLiteral("Invalid number of keys found, expected one."));
    if (!found->second.isObject())
        throw PlainError(QStringLiteral("Expected an object for the style source."));
    const QJsonObject payload = found->second.toObject();

    // Profile and path start empty and are filled only for the kinds that use them, so a stray
    // "path" beside a kitty source is ignored.
    TerminalStyleSource source{found->first, std::nullopt, {}};
    if (source.kind == Kind::iTerm2 || source.kind == Kind::terminalApp) {
        const QJsonValue profile = payload.value(QStringLiteral("profile"));
        if (profile.isString())
            source.profile = profile.toString();
        else if (!profile.isNull() && !profile.isUndefined())
            throw PlainError(QStringLiteral("Expected a profile text."));
    } else if (source.kind == Kind::file) {
        const QJsonValue path = payload.value(QStringLiteral("path"));
        if (!path.isString()) throw PlainError(QStringLiteral("Expected a path text."));
        source.path = path.toString();
    }
    return source;
}

// The profile reaches only the iTerm2 and Terminal.app readers, the path only fileStyle, and the
// time limit only WezTerm.
std::optional<TerminalStyle> TerminalStyleSource::load(const TerminalStyleSource& source,
                                                       double wezTermTimeLimit) {
    switch (source.kind) {
    case Kind::corvask:
        return std::nullopt;
    case Kind::iTerm2: {
        const QByteArray preferences = readData(ITerm2::preferencesURL());
        return ITerm2::style(source.profile, preferences, ITerm2::dynamicProfileData());
    }
    case Kind::terminalApp:
        return TerminalApp::style(source.profile, readData(TerminalApp::preferencesURL()));
    case Kind::ghostty:
        return required(Ghostty::load(Ghostty::configFiles(), Ghostty::themeFolders()),
                        "no Ghostty config was found");
    case Kind::kitty:
        return required(Kitty::style(Kitty::configURL()), "no kitty.conf was found");
    case Kind::alacritty:
        return required(Alacritty::style(Alacritty::configCandidates()), "no alacritty.toml was found");
    case Kind::wezTerm:
        return wezTermStyle(wezTermTimeLimit);
    case Kind::warp:
        return warpStyle();
    case Kind::file:
        return fileStyle(source.path);
    }
    Q_UNREACHABLE();
}

// The order of the checks is the order of the result. Where an application has several candidate
// files, one that exists is enough. The program's own palettes and single scheme files are never
// listed, as they are no installed application's settings.
QList<TerminalStyleSource> TerminalStyleSource::available(const std::function<bool(const QString&)>& exists) {
    const auto any = [&](const QStringList& paths) {
        return std::any_of(paths.begin(), paths.end(), exists);
    };
    QList<TerminalStyleSource> sources;
    if (exists(ITerm2::preferencesURL())) sources.append(iTerm2());
    if (exists(TerminalApp::preferencesURL())) sources.append(terminalApp());
    if (any(Ghostty::configFiles())) sources.append({Kind::ghostty, std::nullopt, {}});
    if (exists(Kitty::configURL())) sources.append({Kind::kitty, std::nullopt, {}});
    if (any(Alacritty::configCandidates())) sources.append({Kind::alacritty, std::nullopt, {}});
    if (any(WezTerm::configFiles())) sources.append({Kind::wezTerm, std::nullopt, {}});
    if (exists(Warp::settingsFile())) sources.append({Kind::warp, std::nullopt, {}});
    return sources;
}

const QSet<QString>& TerminalStyleSource::schemeExtensions() {
    // Has to agree with the suffixes fileStyle accepts: one listed only here would be offered and
    // then refused on loading.
    static const QSet<QString> extensions{QStringLiteral("itermcolors"), QStringLiteral("toml"),
                                          QStringLiteral("yaml"), QStringLiteral("yml")};
    return extensions;
}

QByteArray TerminalStyleSource::readData(const QString& path) {
    // ConfigFiles::sizeLimit is handed on as the bound for the read, and a result without bytes
    // becomes the error below.
    std::optional<QByteArray> bytes = BoundedFile::readWhole(path, ConfigFiles::sizeLimit);
    if (!bytes) throw unreadable(path + QStringLiteral(" could not be read"));
    return *std::move(bytes);
}

QString TerminalStyleSource::readText(const QString& path) {
    const auto text = ConfigFiles::read(path);
    if (!text) throw unreadable(path + QStringLiteral(" could not be read"));
    return *text;
}

size_t qHash(const TerminalStyleSource& source, size_t seed) {
    // Covers the same three fields as the defaulted equality, so equal sources hash alike.
    return qHashMulti(seed, int(source.kind), qHashOptional(source.profile), source.path);
}

} // namespace corvask
