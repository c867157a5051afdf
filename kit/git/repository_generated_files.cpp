#include "kit/git/repository.h"

#include "kit/git/bounded_file.h"
#include "kit/process/parallel_loop.h"

#include <future>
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

    // git looks the attributes up while the files' names and heads are read: most files have none
    // set, so the heads are wanted all the same, and reading them is most of the work; the pool
    // spreads it over the cores, each answer written in its own place.
    std::future<QHash<QString, QString>> attributes = std::async(std::launch::async, [this, &paths] {
        try {
            static const QStringList query{QStringLiteral("check-attr"), QStringLiteral("-z"),
                                           QStringLiteral("--stdin"), QStringLiteral("linguist-generated")};
            return checkAttrValues(git.run(query, paths.join(QChar(u'\0')) + QChar(u'\0')));
        } catch (...) {
            // Without the attributes, names and contents still decide.
            return QHash<QString, QString>();
        }
    });
    std::vector<char> looksGenerated(size_t(paths.size()), 0);
    ParallelLoop::run(paths.size(), [&](qsizetype i) {
        const QString& path = paths[i];
        QStringView name = path;
        while (name.endsWith(u'/'))
            name.chop(1);
        name = name.sliced(name.lastIndexOf(u'/') + 1);
        if (lockFileNames().contains(name.toString()) || hasGeneratedHeader(path))
            looksGenerated[size_t(i)] = 1;
    });
    const QHash<QString, QString> values = attributes.get();

    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString value = values.value(paths[i], QStringLiteral("unspecified"));
        // Unset, false or any other value is an explicit no.
        if (value == u"set" || value == u"true" || (value == u"unspecified" && looksGenerated[size_t(i)]))
            generated.insert(paths[i]);
    }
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
