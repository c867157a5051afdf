#include "kit/git/repository.h"

#include "kit/git/bounded_file.h"
#include "kit/process/parallel_loop.h"

#include <vector>

namespace corvask {

namespace {
constexpr qint64 headerBytes = 4096;
constexpr int headerLines = 20;
} // namespace

const QSet<QString>& Repository::lockFileNames() {
    static const QSet<QString> names{QStringLiteral("go.sum"),
                                     QStringLiteral("go.work.sum"),
                                     QStringLiteral("Gopkg.lock"),
                                     QStringLiteral("package-lock.json"),
                                     QStringLiteral("npm-shrinkwrap.json"),
                                     QStringLiteral("yarn.lock"),
                                     QStringLiteral("pnpm-lock.yaml"),
                                     QStringLiteral("bun.lock"),
                                     QStringLiteral("Cargo.lock"),
                                     QStringLiteral("composer.lock"),
                                     QStringLiteral("Gemfile.lock"),
                                     QStringLiteral("poetry.lock"),
                                     QStringLiteral("Pipfile.lock"),
                                     QStringLiteral("uv.lock"),
                                     QStringLiteral("Package.resolved"),
                                     QStringLiteral("pubspec.lock"),
                                     QStringLiteral("mix.lock"),
                                     QStringLiteral("flake.lock")};
    return names;
}

QSet<QString> Repository::generatedFiles(const QStringList& paths) const {
    QSet<QString> generated;
    if (paths.isEmpty()) return generated;

    QHash<QString, QString> values;
    try {
        static const QStringList query{QStringLiteral("check-attr"), QStringLiteral("-z"),
                                       QStringLiteral("--stdin"), QStringLiteral("linguist-generated")};
        values = checkAttrValues(git.run(query, paths.join(QChar(u'\0')) + QChar(u'\0')));
    } catch (...) {
        // Without the attributes, names and contents still decide.
    }

    // Reading the heads of the files is most of the work; the pool spreads it over the cores, each
    // answer written in its own place.
    std::vector<char> isGenerated(size_t(paths.size()), 0);
    ParallelLoop::run(paths.size(), [&](qsizetype i) {
        const QString& path = paths[i];
        const QString value = values.value(path, QStringLiteral("unspecified"));
        if (value == u"set" || value == u"true") {
            isGenerated[size_t(i)] = 1;
            return;
        }
        if (value != u"unspecified") return; // unset, false or any other value: an explicit no

        QStringView name = path;
        while (name.endsWith(u'/'))
            name.chop(1);
        name = name.sliced(name.lastIndexOf(u'/') + 1);
        if (lockFileNames().contains(name.toString()) || hasGeneratedHeader(path)) isGenerated[size_t(i)] = 1;
    });
    for (qsizetype i = 0; i < paths.size(); ++i)
        if (isGenerated[size_t(i)]) generated.insert(paths[i]);
    return generated;
}

QHash<QString, QString> Repository::checkAttrValues(QStringView output) {
    QHash<QString, QString> values;
    const QList<QStringView> fields = output.split(u'\0');
    for (qsizetype i = 0; i + 2 < fields.size(); i += 3)
        values.insert(fields[i].toString(), fields[i + 2].toString());
    return values;
}

bool Repository::hasGeneratedHeader(const QString& path) const {
    const std::optional<QByteArray> bytes =
        BoundedFile::read(directory() + QLatin1Char('/') + path, headerBytes, true);
    if (!bytes || bytes->isEmpty()) return false;
    const QString text = QString::fromUtf8(*bytes);
    int seen = 0;
    for (const QStringView line : QStringView(text).tokenize(u'\n', Qt::SkipEmptyParts)) {
        if (line.contains(u"Code generated") && line.contains(u"DO NOT EDIT")) return true;
        if (++seen == headerLines) break;
    }
    return false;
}

} // namespace corvask
