/*
 * Decodes one NSColor or NSFont from the bytes of a keyed archive. Such an archive is a property
 * list that keeps its objects in one flat table, where they refer to each other by index. open
 * parses it, finds the root object and checks its class; color and font then fetch the fields they
 * need through member, which follows a reference when it meets one. A mismatch at any of these
 * steps gives absent, and color and font pass that on to their caller.
 */
#include "kit/terminalstyle/keyed_archive.h"

#include "kit/terminalstyle/c_number.h"
#include "kit/terminalstyle/property_list.h"

#include <QList>
#include <algorithm>
#include <cmath>

namespace corvask {

namespace {

// The archive's object table, with its root object.
struct Archive {
    // open fills this table before it looks up the root, and sets the root before it calls rootIs;
    // resolve and member depend on that order.
    QVariantList objects;
    QVariantMap root;

    // A value that is no reference comes back as it is, so callers need not know which fields were
    // stored inline. One step is followed and no more: a table entry that is itself a reference is
    // returned unresolved, so a circular archive can't cause a loop.
    std::optional<QVariant> resolve(const QVariant& value) const {
        if (value.typeId() != qMetaTypeId<PlistUid>()) return value;
        const quint64 index = value.value<PlistUid>().value;
        // Compared as unsigned before narrowing, so a huge index can't turn into a negative
        // qsizetype and pass.
        if (index >= quint64(objects.size())) return std::nullopt;
        return objects[qsizetype(index)];
    }

    // The root's class is `name` or derives from it.
    bool rootIs(const QString& name) const {
        const auto reference = root.constFind(QStringLiteral("$class"));
        if (reference == root.constEnd() || reference->typeId() != qMetaTypeId<PlistUid>()) return false;
        const auto classRecord = resolve(*reference);
        const auto record = classRecord ? PropertyList::dictionary(*classRecord) : std::nullopt;
        if (!record) return false;
        // The first check covers the object's own class, the list of classes below covers its
        // ancestors, so a subclass of the asked class is accepted too.
        if (PropertyList::string(record->value(QStringLiteral("$classname"))) == name) return true;
        const auto chain = PropertyList::array(record->value(QStringLiteral("$classes")));
        return chain && chain->contains(QVariant(name));
    }

    // Absent both when the root lacks the key and when its reference points outside the table.
    std::optional<QVariant> member(const QString& key) const {
        const auto found = root.constFind(key);
        if (found == root.constEnd()) return std::nullopt;
        return resolve(*found);
    }
};

std::optional<Archive> open(const QByteArray& bytes, const QString& className) {
    const auto parsed = PropertyList::parse(bytes);
    const auto top = parsed ? PropertyList::dictionary(*parsed) : std::nullopt;
    if (!top) return std::nullopt;
    Archive archive;
    const auto objects = PropertyList::array(top->value(QStringLiteral("$objects")));
    const auto roots = PropertyList::dictionary(top->value(QStringLiteral("$top")));
    if (!objects || !roots) return std::nullopt;
    archive.objects = *objects;
    const auto rootReference = roots->constFind(QStringLiteral("root"));
    // The root has to be a reference into the table; a dictionary stored inline here is refused.
    if (rootReference == roots->constEnd() || rootReference->typeId() != qMetaTypeId<PlistUid>())
        return std::nullopt;
    const auto root = archive.resolve(*rootReference);
    const auto rootObject = root ? PropertyList::dictionary(*root) : std::nullopt;
    if (!rootObject) return std::nullopt;
    archive.root = *rootObject;
    if (!archive.rootIs(className)) return std::nullopt;
    return archive;
}

// "0.1 0.2 0.3 1" as stored in NSRGB, NSWhite and NSCMYK (often with a final NUL).
std::optional<QList<double>> components(const Archive& archive, const QString& key, qsizetype count) {
    const auto value = archive.member(key);
    if (!value || value->typeId() != QMetaType::QByteArray) return std::nullopt;
    QByteArray data = value->toByteArray();
    // "0.1 0.2 0.3 1" with a final NUL is cut at the NUL and split into four words. Without the
    // cut the NUL would stick to the last word; simplified() keeps double spaces from producing
    // empty ones.
    if (const qsizetype end = data.indexOf('\0'); end >= 0) data.truncate(end);
    const QList<QByteArray> words = data.simplified().split(' ');
    // Surplus words are allowed: with a count of 3, the fourth word of the example is ignored. A
    // word that is needed but is no finite number makes the whole result absent.
    if (words.size() < count) return std::nullopt;
    QList<double> numbers;
    for (qsizetype i = 0; i < count; ++i) {
        const auto number = CNumber::parseFinite(QString::fromLatin1(words[i]));
        if (!number) return std::nullopt;
        numbers.append(*number);
    }
    return numbers;
}

// sRGB's transfer curve, from linear light.
double encodedSRGB(double linear) {
    // The matrix in calibratedRGB can leave the range slightly at either end, so its results are
    // clamped before encoding.
    linear = std::clamp(linear, 0.0, 1.0);
    return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

// The calibrated spaces are the system's generic ones: gamma 1.8, and for RGB primaries a little
// apart from sRGB's. Device colours are taken as sRGB, the display every such profile was made on.
std::optional<RGB> calibratedRGB(double red, double green, double blue) {
    // Gamma is undone first because the matrix applies to linear light; the clamp keeps pow from
    // giving NaN for a negative base. Pure red (1, 0, 0) gives 1.025252, 0.019394 and -0.001770 in
    // linear light, which encode to 1, about 0.149 and 0.
    const double r = std::pow(std::clamp(red, 0.0, 1.0), 1.8);
    const double g = std::pow(std::clamp(green, 0.0, 1.0), 1.8);
    const double b = std::pow(std::clamp(blue, 0.0, 1.0), 1.8);
    return RGB::fromFractions(encodedSRGB(1.025252 * r - 0.026548 * g + 0.001295 * b),
                              encodedSRGB(0.019394 * r + 0.948028 * g + 0.032578 * b),
                              encodedSRGB(-0.001770 * r - 0.001442 * g + 1.003212 * b));
}

// Needs no matrix: each row of factors in calibratedRGB sums to 1 within rounding, so greys stay
// grey there as well. White 0.5 is about 0.287 in linear light and about 0.572 once encoded.
std::optional<RGB> calibratedWhite(double white) {
    const double level = encodedSRGB(std::pow(std::clamp(white, 0.0, 1.0), 1.8));
    return RGB::fromFractions(level, level, level);
}

} // namespace

std::optional<RGB> KeyedArchive::color(const QByteArray& bytes) {
    const auto archive = open(bytes, QStringLiteral("NSColor"));
    if (!archive) return std::nullopt;
    const auto space = archive->member(QStringLiteral("NSColorSpace"));
    const auto spaceNumber = space ? PropertyList::number(*space) : std::nullopt;
    if (!spaceNumber) return std::nullopt;
    // The space number decides which key holds the components, how many of them are required and
    // whether they are converted.
    switch (int(*spaceNumber)) {
    case 1: // calibrated RGB
        if (const auto rgb = components(*archive, QStringLiteral("NSRGB"), 3))
            return calibratedRGB((*rgb)[0], (*rgb)[1], (*rgb)[2]);
        return std::nullopt;
    case 2: // device RGB
        if (const auto rgb = components(*archive, QStringLiteral("NSRGB"), 3))
            return RGB::fromFractions((*rgb)[0], (*rgb)[1], (*rgb)[2]);
        return std::nullopt;
    case 3: // calibrated white
        if (const auto white = components(*archive, QStringLiteral("NSWhite"), 1))
            return calibratedWhite((*white)[0]);
        return std::nullopt;
    case 4: // device white
        if (const auto white = components(*archive, QStringLiteral("NSWhite"), 1))
            return RGB::fromFractions((*white)[0], (*white)[0], (*white)[0]);
        return std::nullopt;
    case 5: // device CMYK
        if (const auto cmyk = components(*archive, QStringLiteral("NSCMYK"), 4)) {
            // Black scales down what each ink leaves: cyan 0.5 with black 0.2 gives red 0.5 * 0.8
            // = 0.4.
            const double k = 1 - (*cmyk)[3];
            return RGB::fromFractions((1 - (*cmyk)[0]) * k, (1 - (*cmyk)[1]) * k, (1 - (*cmyk)[2]) * k);
        }
        return std::nullopt;
    default: // named and pattern colours have no components of their own
        return std::nullopt;
    }
}

// A font needs both its name and a finite size; when either is missing the result is absent, not
// half filled.
std::optional<KeyedArchive::Font> KeyedArchive::font(const QByteArray& bytes) {
    const auto archive = open(bytes, QStringLiteral("NSFont"));
    if (!archive) return std::nullopt;
    const auto nameValue = archive->member(QStringLiteral("NSName"));
    if (!nameValue) return std::nullopt;
    std::optional<QString> name = PropertyList::string(*nameValue);
    if (!name) {
        // A mutable string is archived as an object of its own.
        const auto object = PropertyList::dictionary(*nameValue);
        if (object) name = PropertyList::string(object->value(QStringLiteral("NS.string")));
    }
    const auto size = archive->member(QStringLiteral("NSSize"));
    const auto points = size ? PropertyList::number(*size) : std::nullopt;
    if (!name || !points || !std::isfinite(*points)) return std::nullopt;
    return Font{*name, *points};
}

} // namespace corvask
