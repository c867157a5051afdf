/*
 * Turns an optional font name and a pixel size into a fixed-pitch font. A name is tried as a
 * PostScript name through fontconfig, then as a family name, and the system's fixed family stands
 * in when neither gives a usable font. Results are kept in one cache without a lock, so calls to
 * resolve() must not overlap.
 */
#include "app/terminal/terminal_font.h"

#include "app/ui/fixed_pitch.h"
#include "app/ui/font.h"

#include <QFontInfo>
#include <QHash>

#include <algorithm>

#include <fontconfig/fontconfig.h>

namespace corvask {

namespace {

struct Face {
    QString family;
    QFont::Weight weight = QFont::Normal;
    QFont::Style style = QFont::StyleNormal;
};

// The face fontconfig knows by this PostScript name.
std::optional<Face> faceByPostScriptName(const QString& name) {
    const QByteArray utf8 = name.toUtf8();
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(utf8.constData()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_WEIGHT, FC_SLANT, nullptr);
    // FcFontList returns only fonts that match the pattern, where FcFontMatch would offer the
    // nearest substitute, so an unknown name gives an empty set. The strings read below belong to
    // this set and are copied into the face before it is destroyed.
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    std::optional<Face> face;
    if (fonts && fonts->nfont > 0) {
        const FcPattern* found = fonts->fonts[0];
        FcChar8* family = nullptr;
        if (FcPatternGetString(found, FC_FAMILY, 0, &family) == FcResultMatch) {
            face = Face{QString::fromUtf8(reinterpret_cast<const char*>(family))};
            // Fontconfig has its own weight scale: its bold, 200, becomes 700 for Qt. If no
            // integer weight can be read, the face stays Normal.
            int weight = 0;
            if (FcPatternGetInteger(found, FC_WEIGHT, 0, &weight) == FcResultMatch)
                face->weight = QFont::Weight(std::clamp(FcWeightToOpenType(weight), 100, 900));
            int slant = 0;
            if (FcPatternGetInteger(found, FC_SLANT, 0, &slant) == FcResultMatch)
                face->style = slant == FC_SLANT_ITALIC    ? QFont::StyleItalic
                              : slant == FC_SLANT_OBLIQUE ? QFont::StyleOblique
                                                          : QFont::StyleNormal;
        }
    }
    if (fonts) FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return face;
}

// Qt quietly substitutes a missing family, so only a font that shows the family asked for counts.
bool usable(const QFont& font, const QString& family) {
    const QFontInfo info(font);
    return info.family().compare(family, Qt::CaseInsensitive) == 0 && drawsFixedPitch(font);
}

QFont fontOf(const Face& face, int pixelSize) {
    QFont font(face.family);
    font.setWeight(face.weight);
    font.setStyle(face.style);
    font.setPixelSize(pixelSize);
    return font;
}

QFont systemFixed(int pixelSize) {
    return fontOf(Face{Font::fixedFamily()}, pixelSize);
}

QFont lookUp(const std::optional<QString>& name, int pixelSize) {
    // A missing name, an empty one and one that starts with a dot all skip the search.
    if (!name || name->isEmpty() || name->startsWith(QLatin1Char('.'))) return systemFixed(pixelSize);
    if (const auto face = faceByPostScriptName(*name)) {
        // A face of that exact name that is not fixed-pitch is not used, not even by its family.
        const QFont font = fontOf(*face, pixelSize);
        return usable(font, face->family) ? font : systemFixed(pixelSize);
    }
    const QFont font = fontOf(Face{*name}, pixelSize);
    return usable(font, *name) ? font : systemFixed(pixelSize);
}

} // namespace

qreal TerminalFont::scaleOf(const QFont& font, qreal size) {
    // QFontInfo gives the size really loaded, which may differ from the one requested. A wanted
    // size of 15 over a loaded 12 gives 1.25; a size or loaded value of zero or less gives 1,
    // which also avoids dividing by zero.
    const int loaded = QFontInfo(font).pixelSize();
    return size > 0 && loaded > 0 ? size / loaded : 1;
}

QFont TerminalFont::resolve(const std::optional<QString>& name, int pixelSize) {
    static QHash<std::pair<QString, int>, QFont> cache;
    // A missing name shares its key with an empty one, which is sound because lookUp() treats them
    // alike. Fallbacks are cached too, so a font installed later is not noticed for a name and
    // size already resolved.
    const auto key = std::make_pair(name.value_or(QString()), pixelSize);
    const auto found = cache.constFind(key);
    if (found != cache.constEnd()) return *found;
    const QFont font = lookUp(name, pixelSize);
    cache.insert(key, font);
    return font;
}

} // namespace corvask
