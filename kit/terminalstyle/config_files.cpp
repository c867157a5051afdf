/*
 * Locates, reads and splits plain-text configuration files. Text comes from read, or from another
 * reader wrapped by cached; lines cuts it up and keyValue takes one line apart. A path written
 * inside a file goes through resolvePath with that file's folderOf, then standardized; identity
 * goes further and makes links to one file compare equal.
 */
#include "kit/terminalstyle/config_files.h"

#include "kit/git/bounded_file.h"
#include "kit/terminalstyle/blank.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <memory>

namespace corvask {

namespace {

QString appended(const QString& folder, QStringView text) {
    if (text.isEmpty()) return folder;
    QString joined = folder;
    if (!joined.endsWith(QLatin1Char('/'))) joined.append(QLatin1Char('/'));
    return joined.append(text);
}

bool isLineBreak(QChar c) {
    switch (c.unicode()) {
    case u'\n':
    case u'\r':
    case u'\v':
    case u'\f':
    case 0x85:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

} // namespace

QString ConfigFiles::configHome() {
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!xdg.isEmpty()) return xdg;
    return appended(QDir::homePath(), u".config");
}

// Only "~" alone or before a slash means the home folder; "~x/y" is taken relative to `folder`.
// The result may still contain "..", which standardized removes.
QString ConfigFiles::resolvePath(const QString& text, const QString& folder) {
    if (text == QLatin1String("~")) return QDir::homePath();
    if (text.startsWith(QLatin1String("~/"))) return appended(QDir::homePath(), QStringView(text).sliced(2));
    if (text.startsWith(QLatin1Char('/'))) return text;
    return appended(folder, text);
}

std::optional<ConfigFiles::KeyValue> ConfigFiles::keyValue(const QString& line,
                                                           std::optional<QChar> separator) {
    const QStringView trimmed = trimmedBlank(line);
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#'))) return std::nullopt;

    qsizetype split = -1;
    qsizetype restStart = 0;
    if (separator) {
        split = trimmed.indexOf(*separator);
        restStart = split + 1;
    } else {
        for (qsizetype i = 0; i < trimmed.size() && split < 0; ++i)
            if (trimmed[i].isSpace()) split = i;
        // The rest starts at the white space itself and the trimming below removes the run: "size
        // 12" splits at 4 and gives "12".
        restStart = split;
    }
    if (split < 0) return std::nullopt;

    QStringView value = trimmedBlank(trimmed.sliced(restStart));
    // The size test matters for a lone quote, which is its own front and back and would otherwise
    // be sliced to a length of -1.
    if (value.size() >= 2 && value.front() == value.back() &&
        (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')))
        value = value.sliced(1, value.size() - 2);
    return KeyValue{trimmedBlank(trimmed.first(split)).toString(), value.toString()};
}

std::optional<QString> ConfigFiles::read(const QString& path) {
    const std::optional<QByteArray> bytes = BoundedFile::readWhole(path, sizeLimit);
    if (!bytes) return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(*bytes);
    // Checked only once the text is built, because converting to QString is what runs the decoder
    // and sets its error state.
    if (decoder.hasError()) return std::nullopt;
    return text;
}

TextReader ConfigFiles::cached(TextReader reader) {
    // Held by pointer so that copies of the returned function share one memory. Failed reads are
    // remembered too. The key is the path exactly as passed, so two spellings of one file are read
    // separately.
    auto texts = std::make_shared<QHash<QString, std::optional<QString>>>();
    return [reader = std::move(reader), texts](const QString& path) -> std::optional<QString> {
        const auto known = texts->constFind(path);
        if (known != texts->constEnd()) return *known;
        std::optional<QString> text = reader(path);
        texts->insert(path, text);
        return text;
    };
}

QStringList ConfigFiles::lines(const QString& text) {
    QStringList result;
    qsizetype start = 0;
    // Runs one step past the last character so that a final line without a break is added too.
    // CRLF leaves an empty piece between its two characters, which the length test drops.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLineBreak(text[i])) continue;
        if (i > start) result.append(text.sliced(start, i - start));
        start = i + 1;
    }
    return result;
}

QString ConfigFiles::standardized(const QString& path) {
    return QDir::cleanPath(path);
}

QString ConfigFiles::identity(const QString& standardizedPath) {
    // Qt returns an empty string here when the file does not exist.
    const QString canonical = QFileInfo(standardizedPath).canonicalFilePath();
    return canonical.isEmpty() ? standardizedPath : canonical;
}

QString ConfigFiles::folderOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return QStringLiteral(".");
    if (slash == 0) return QStringLiteral("/");
    return path.first(slash);
}

} // namespace corvask
