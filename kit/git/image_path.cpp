/*
 * Decides by file name alone whether a path is an image, without opening the file.
 */
#include "kit/git/image_path.h"

#include <QSet>

namespace corvask {

bool isImagePath(const QString& path) {
    static const QSet<QString> extensions{
        QStringLiteral("png"),  QStringLiteral("jpg"),  QStringLiteral("jpeg"),
        QStringLiteral("gif"),  QStringLiteral("heic"), QStringLiteral("tif"),
        QStringLiteral("tiff"), QStringLiteral("webp"), QStringLiteral("bmp"),
    };
    // Cutting off the directories first keeps a dot in a folder name from counting: "a.png/readme"
    // has no extension. Without a slash, lastIndexOf gives -1 and the slice starts at 0.
    const QStringView name = QStringView(path).sliced(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0) return false;
    return extensions.contains(name.sliced(dot + 1).toString().toLower());
}

} // namespace corvask
