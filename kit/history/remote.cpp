#include "kit/history/remote.h"

#include <QHash>

namespace corvask {

QList<Remote> Remote::parseVerbose(QStringView output) {
    QStringList names;
    QHash<QString, QString> fetchURLs, pushURLs;
    for (const QStringView line : output.tokenize(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype tab = line.indexOf(u'\t');
        if (tab <= 0 || tab == line.size() - 1) continue;
        const QString name = line.first(tab).toString();
        const QStringView rest = line.sliced(tab + 1);
        const qsizetype blank = rest.lastIndexOf(u' ');
        if (blank < 0) continue;
        if (!names.contains(name)) names.append(name);
        (rest.endsWith(u"(push)") ? pushURLs : fetchURLs).insert(name, rest.first(blank).toString());
    }
    QList<Remote> remotes;
    for (const QString& name : names) {
        const QString fetch = fetchURLs.value(name, pushURLs.value(name));
        const QString push = pushURLs.value(name, fetchURLs.value(name));
        remotes.append({name, fetch, push});
    }
    return remotes;
}

QString Remote::maskingPassword(const QString& url) {
    const qsizetype scheme = url.indexOf(QLatin1String("://"));
    if (scheme < 0) return url;
    const qsizetype authorityStart = scheme + 3;
    qsizetype authorityEnd = authorityStart;
    while (authorityEnd < url.size() && url[authorityEnd] != u'/' && url[authorityEnd] != u'?' &&
           url[authorityEnd] != u'#')
        ++authorityEnd;
    const qsizetype at = url.lastIndexOf(u'@', authorityEnd - 1);
    if (at < authorityStart) return url;
    const qsizetype colon = url.indexOf(u':', authorityStart);
    if (colon < 0 || colon > at) return url;
    return url.first(colon + 1) + QStringLiteral("***") + url.sliced(at);
}

size_t qHash(const Remote& remote, size_t seed) {
    return qHashMulti(seed, remote.name, remote.fetchURL, remote.pushURL);
}

} // namespace corvask
