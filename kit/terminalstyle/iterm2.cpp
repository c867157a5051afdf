/*
 * Turns iTerm2's property lists and JSON files into lists of profiles and into TerminalStyle
 * values. Raw bytes are decoded to variant dictionaries first; allProfiles then joins the
 * preference file's profiles with the dynamic ones, and both profiles and style work on that
 * joined list, so a Guid that was listed can be looked up again. colorStyle serves profiles and
 * colour presets alike, because it reads the same keys from either. A top level of the preferences
 * or of a preset that can't be decoded throws, while a damaged entry further down is left out.
 */
#include "kit/terminalstyle/iterm2.h"

#include "kit/git/bounded_file.h"
#include "kit/terminalstyle/c_number.h"
#include "kit/terminalstyle/config_files.h"
#include "kit/terminalstyle/property_list.h"
#include "kit/terminalstyle/scheme_files.h"
#include "kit/terminalstyle/terminal_settings_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <utility>

namespace corvask {

namespace {

const QString guidKey = QStringLiteral("Guid");
const QString nameKey = QStringLiteral("Name");

// Built once, on first use. The names run from "Ansi 0 Color" to "Ansi 15 Color", then the four
// named colours; colorMap appends its suffix to them, so they must match the file's keys letter
// for letter.
const QList<std::pair<TerminalColorSlot, QString>>& colorKeys() {
    static const QList<std::pair<TerminalColorSlot, QString>> keys = [] {
        QList<std::pair<TerminalColorSlot, QString>> built;
        for (int index = 0; index < 16; ++index)
            built.append({TerminalColorSlot::ansi(index), QStringLiteral("Ansi %1 Color").arg(index)});
        built.append({TerminalColorSlot::background(), QStringLiteral("Background Color")});
        built.append({TerminalColorSlot::foreground(), QStringLiteral("Foreground Color")});
        built.append({TerminalColorSlot::cursor(), QStringLiteral("Cursor Color")});
        built.append({TerminalColorSlot::selection(), QStringLiteral("Selection Color")});
        return built;
    }();
    return keys;
}

TerminalSettingsError notAPropertyList() {
    return TerminalSettingsError::unreadable(QStringLiteral("not an iTerm2 property list"));
}

// Bytes that don't parse and a top level that is no dictionary end in the same exception, so
// callers use the result unchecked.
QVariantMap topDictionary(const QByteArray& bytes) {
    const auto parsed = PropertyList::parse(bytes);
    const auto dictionary = parsed ? PropertyList::dictionary(*parsed) : std::nullopt;
    if (!dictionary) throw notAPropertyList();
    return *dictionary;
}

std::optional<QString> stringOf(const QVariantMap& dictionary, const QString& key) {
    return PropertyList::string(dictionary.value(key));
}

// An array whose every item is a dictionary; absent otherwise.
std::optional<QList<QVariantMap>> dictionaries(const QVariant& value) {
    const auto list = PropertyList::array(value);
    if (!list) return std::nullopt;
    QList<QVariantMap> result;
    for (const QVariant& item : *list) {
        auto dictionary = PropertyList::dictionary(item);
        // One item of another kind discards the whole list, not just that item; both callers turn
        // the absent result into an empty list.
        if (!dictionary) return std::nullopt;
        result.append(std::move(*dictionary));
    }
    return result;
}

// The format is found by trying: bytes that fail as JSON go to the property list parser, and the
// file's extension plays no part. Content without a dictionary at the top gives an empty list
// instead of throwing, so one bad dynamic file doesn't hide the other profiles.
QList<QVariantMap> dynamicProfiles(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(bytes, &error);
    std::optional<QVariant> top;
    if (error.error == QJsonParseError::NoError)
        top = json.toVariant();
    else
        top = PropertyList::parse(bytes);
    const auto dictionary = top ? PropertyList::dictionary(*top) : std::nullopt;
    if (!dictionary) return {};
    return dictionaries(dictionary->value(QStringLiteral("Profiles"))).value_or(QList<QVariantMap>());
}

// The result points into `profiles`, so that list must outlive it unchanged. A profile without the
// key doesn't match, and of several matches the earliest wins.
const QVariantMap* firstWith(const QList<QVariantMap>& profiles, const QString& key, const QString& value) {
    for (const QVariantMap& profile : profiles)
        if (stringOf(profile, key) == value) return &profile;
    return nullptr;
}

// Picks what a dynamic profile inherits from: the parent it gives by name, else the one it gives
// by Guid, else the default profile, else the first bookmark. A parent that is given but not found
// yields null at once, without falling back to the default, and the profile then stands on its own
// keys.
const QVariantMap* parentProfile(const QVariantMap& profile, const QList<QVariantMap>& candidates,
                                 const std::optional<QString>& defaultId,
                                 const QList<QVariantMap>& bookmarks) {
    if (const auto name = stringOf(profile, QStringLiteral("Dynamic Profile Parent Name")))
        return firstWith(candidates, nameKey, *name);
    if (const auto guid = stringOf(profile, QStringLiteral("Dynamic Profile Parent GUID")))
        return firstWith(candidates, guidKey, *guid);
    if (defaultId)
        if (const QVariantMap* found = firstWith(candidates, guidKey, *defaultId)) return found;
    return bookmarks.isEmpty() ? nullptr : &bookmarks.front();
}

std::optional<QString> defaultGuid(const QVariantMap& preferences) {
    return stringOf(preferences, QStringLiteral("Default Bookmark Guid"));
}

std::optional<RGB> color(const QVariant& value) {
    const auto dictionary = PropertyList::dictionary(value);
    if (!dictionary) return std::nullopt;
    const auto red = PropertyList::number(dictionary->value(QStringLiteral("Red Component")));
    const auto green = PropertyList::number(dictionary->value(QStringLiteral("Green Component")));
    const auto blue = PropertyList::number(dictionary->value(QStringLiteral("Blue Component")));
    // A missing component makes the colour absent; it is not taken as 0.
    if (!red || !green || !blue) return std::nullopt;
    return RGB::fromFractions(*red, *green, *blue);
}

// With the suffix " (Dark)", ANSI slot 0 is looked up as "Ansi 0 Color (Dark)". A slot whose key
// is missing or whose colour can't be decoded stays out of the map, which keeps "not set" apart
// from black.
TerminalColorMap colorMap(const QVariantMap& dictionary, const QString& suffix) {
    TerminalColorMap colors;
    for (const auto& [slot, key] : colorKeys()) {
        const auto found = dictionary.constFind(key + suffix);
        if (found == dictionary.constEnd()) continue;
        if (const auto rgb = color(*found)) colors.insert(slot, *rgb);
    }
    return colors;
}

} // namespace

QString ITerm2::preferencesURL() {
    return QDir::homePath() + QStringLiteral("/Library/Preferences/com.googlecode.iterm2.plist");
}

QString ITerm2::dynamicProfilesFolder() {
    return QDir::homePath() + QStringLiteral("/Library/Application Support/iTerm2/DynamicProfiles");
}

QByteArrayList ITerm2::dynamicProfileData() {
    QByteArrayList data;
    for (const QString& path :
         schemeFiles(dynamicProfilesFolder(), {QStringLiteral("json"), QStringLiteral("plist")})) {
        // A file for which readWhole gives nothing is skipped, so positions in the result don't
        // correspond to positions in the folder.
        if (std::optional<QByteArray> bytes = BoundedFile::readWhole(path, ConfigFiles::sizeLimit))
            data.append(*std::move(bytes));
    }
    return data;
}

QList<QVariantMap> ITerm2::allProfiles(const QVariantMap& preferences,
                                       const QByteArrayList& dynamicProfileFiles) {
    const QList<QVariantMap> bookmarks =
        dictionaries(preferences.value(QStringLiteral("New Bookmarks"))).value_or(QList<QVariantMap>());
    QList<QVariantMap> dynamic;
    for (const QByteArray& bytes : dynamicProfileFiles)
        dynamic.append(dynamicProfiles(bytes));
    // Holds the dynamic profiles as read, before merging, so a parent that is itself dynamic
    // passes on its own keys and not those of its parent. The list has to live through the loop,
    // since parentProfile returns pointers into it.
    const QList<QVariantMap> candidates = bookmarks + dynamic;
    const std::optional<QString> defaultId = defaultGuid(preferences);

    // Bookmarks come first: firstWith then prefers a preference file's profile to a dynamic one
    // with the same Guid, and the fallback in style lands on the first bookmark if there is one.
    QList<QVariantMap> result = bookmarks;
    for (const QVariantMap& profile : dynamic) {
        const QVariantMap* parent = parentProfile(profile, candidates, defaultId, bookmarks);
        // A parent with Name "Base" and a Normal Font, merged with a dynamic profile that sets
        // just Name "Work", gives "Work" with the font of "Base".
        QVariantMap merged = parent ? *parent : QVariantMap();
        merged.insert(profile); // the dynamic profile's own keys win
        result.append(std::move(merged));
    }
    return result;
}

QList<TerminalProfile> ITerm2::profiles(const QByteArray& preferences,
                                        const QByteArrayList& dynamicProfileFiles) {
    const QVariantMap top = topDictionary(preferences);
    const std::optional<QString> defaultId = defaultGuid(top);
    QList<TerminalProfile> list;
    for (const QVariantMap& profile : allProfiles(top, dynamicProfileFiles)) {
        const auto guid = stringOf(profile, guidKey);
        // style finds profiles by Guid, so one without a Guid could not be asked for.
        if (!guid) continue;
        // guid is set at this point, so when the preferences name no default the comparison is
        // false for each profile.
        list.append({*guid, stringOf(profile, nameKey).value_or(*guid), defaultId == guid});
    }
    return list;
}

TerminalStyle ITerm2::style(const std::optional<QString>& profile, const QByteArray& preferences,
                            const QByteArrayList& dynamicProfileFiles) {
    const QVariantMap top = topDictionary(preferences);
    const QList<QVariantMap> all = allProfiles(top, dynamicProfileFiles);
    const std::optional<QString> wanted = profile ? profile : defaultGuid(top);
    // Must come before the fallback below, which takes front() of this list.
    if (all.isEmpty())
        throw TerminalSettingsError::profileNotFound(profile.value_or(QStringLiteral("default")));

    const QVariantMap* chosen = wanted ? firstWith(all, guidKey, *wanted) : nullptr;
    if (!chosen) {
        // A Guid the caller asked for must exist; a default Guid that is missing or matches
        // nothing falls back to the first profile instead.
        if (profile) throw TerminalSettingsError::profileNotFound(*profile);
        chosen = &all.front();
    }
    TerminalStyle result = colorStyle(*chosen);
    if (const auto normalFont = stringOf(*chosen, QStringLiteral("Normal Font")))
        std::tie(result.fontFamily, result.fontSize) = font(*normalFont);
    return result;
}

TerminalStyle ITerm2::colorScheme(const QByteArray& bytes) {
    return colorStyle(topDictionary(bytes));
}

TerminalStyle ITerm2::colorStyle(const QVariantMap& dictionary) {
    TerminalStyle style;
    const QVariant separate = dictionary.value(QStringLiteral("Use Separate Colors for Light and Dark Mode"));
    // A real boolean is required: a number or text in its place is not converted, and the
    // unsuffixed keys are used. With separate colours the unsuffixed keys are not consulted, so a
    // slot without its " (Light)" key stays unset.
    if (separate.typeId() == QMetaType::Bool && separate.toBool()) {
        style.colors = colorMap(dictionary, QStringLiteral(" (Light)"));
        style.darkColors = colorMap(dictionary, QStringLiteral(" (Dark)"));
    } else {
        style.colors = colorMap(dictionary, QString());
    }
    return style;
}

std::pair<std::optional<QString>, std::optional<double>> ITerm2::font(const QString& normalFont) {
    // Limits what counts as a size to plain decimal notation, so a last word such as "Inf" or
    // "0x10" stays part of the family name.
    static const QRegularExpression decimal(
        QStringLiteral("^[+-]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?$"));
    // "Fira Code 12.5" gives the family "Fira Code" and the size 12.5. "Fira Code" has the tail
    // "Code", which is no number, so the whole text becomes the family and the size is absent.
    const qsizetype space = normalFont.lastIndexOf(QLatin1Char(' '));
    if (space >= 0) {
        const QString tail = normalFont.sliced(space + 1);
        if (decimal.match(tail).hasMatch())
            if (const auto size = CNumber::parseFinite(tail)) return {normalFont.first(space), size};
    }
    if (normalFont.isEmpty()) return {std::nullopt, std::nullopt};
    return {normalFont, std::nullopt};
}

} // namespace corvask
