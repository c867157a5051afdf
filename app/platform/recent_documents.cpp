/*
 * Keeps one folder's entry in the desktop's XBEL list of recent files up to date. note() holds a
 * lock while it loads the list, or starts an empty one, finds the bookmark by its address, stamps
 * it, has noteApplication() count the use, and writes the whole document back. QDom elements are
 * handles into the shared document, so the helpers change it in place.
 */
#include "app/platform/recent_documents.h"

#include "kit/git/bounded_file.h"

#include <QDateTime>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <mutex>

namespace corvask::RecentDocuments {

namespace {

const QString applicationName = QStringLiteral("corvask");
// Far beyond any list of recent files.
constexpr qint64 listLimit = qint64(64) << 20;
const QString bookmarkNamespace = QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks");
const QString mimeNamespace = QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");

QString now() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// Returns the first child element with this tag, appending an empty one when there is none. The
// handle refers to the node in the tree, so what the caller sets on it ends up in the saved file.
QDomElement child(QDomElement parent, const QString& tag) {
    QDomElement found = parent.firstChildElement(tag);
    if (found.isNull()) found = parent.appendChild(parent.ownerDocument().createElement(tag)).toElement();
    return found;
}

// The namespaces are set as plain attributes because the elements are created by prefixed name;
// without them the bookmark: and mime: prefixes would be undeclared in the written file.
QDomDocument emptyList() {
    QDomDocument document;
    document.appendChild(document.createProcessingInstruction(
        QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement root = document.createElement(QStringLiteral("xbel"));
    root.setAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    root.setAttribute(QStringLiteral("xmlns:bookmark"), bookmarkNamespace);
    root.setAttribute(QStringLiteral("xmlns:mime"), mimeNamespace);
    document.appendChild(root);
    return document;
}

// Our application entry inside a bookmark, made or updated.
void noteApplication(QDomElement bookmark, const QString& time) {
    QDomElement metadata = child(child(bookmark, QStringLiteral("info")), QStringLiteral("metadata"));
    if (!metadata.hasAttribute(QStringLiteral("owner")))
        metadata.setAttribute(QStringLiteral("owner"), QStringLiteral("http://freedesktop.org"));
    // Only a missing type is filled in. An existing one stays, whoever wrote it.
    if (metadata.firstChildElement(QStringLiteral("mime:mime-type")).isNull()) {
        QDomElement type = metadata.ownerDocument().createElement(QStringLiteral("mime:mime-type"));
        type.setAttribute(QStringLiteral("type"), QStringLiteral("inode/directory"));
        metadata.insertBefore(type, metadata.firstChild());
    }
    QDomElement applications = child(metadata, QStringLiteral("bookmark:applications"));
    QDomElement ours;
    for (QDomElement each = applications.firstChildElement(QStringLiteral("bookmark:application"));
         !each.isNull(); each = each.nextSiblingElement(QStringLiteral("bookmark:application")))
        if (each.attribute(QStringLiteral("name")) == applicationName) ours = each;
    // The name and the command are written once; on later uses only the time and the count change.
    if (ours.isNull()) {
        ours =
            applications
                .appendChild(metadata.ownerDocument().createElement(QStringLiteral("bookmark:application")))
                .toElement();
        ours.setAttribute(QStringLiteral("name"), applicationName);
        ours.setAttribute(QStringLiteral("exec"), QStringLiteral("'corvask %u'"));
    }
    ours.setAttribute(QStringLiteral("modified"), time);
    // A missing or unreadable count converts to 0, so a new entry starts at 1 and a count of "4"
    // becomes "5".
    ours.setAttribute(QStringLiteral("count"), ours.attribute(QStringLiteral("count")).toInt() + 1);
}

} // namespace

QString path() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/recently-used.xbel");
}

void note(const QUrl& folder) {
    // Notes may run on several pool threads at once; each reads and rewrites the whole file.
    static std::mutex oneAtATime;
    const std::lock_guard lock(oneAtATime);
    const QString file = path();
    QDomDocument document;
    // exists() follows links and is false for a dangling one. Testing for the link too keeps such
    // a file from being taken for a missing list and started afresh.
    if (const QFileInfo existing(file); existing.exists() || existing.isSymLink()) {
        // The desktop's list, shared with every program: one we cannot read (a FIFO, a huge or broken
        // file) is left as it is, and never waited for.
        const std::optional<QByteArray> bytes = BoundedFile::readWhole(file, listLimit);
        // Namespace processing is off, so tag names keep their prefix and lookups such as
        // "bookmark:applications" match.
        if (!bytes || !document.setContent(*bytes, false)) return;
        if (document.documentElement().tagName() != QLatin1String("xbel")) return;
    } else {
        document = emptyList();
    }

    const QString href = folder.adjusted(QUrl::StripTrailingSlash).toString(QUrl::FullyEncoded);
    const QString time = now();
    QDomElement root = document.documentElement();
    QDomElement bookmark;
    for (QDomElement each = root.firstChildElement(QStringLiteral("bookmark")); !each.isNull();
         each = each.nextSiblingElement(QStringLiteral("bookmark")))
        if (each.attribute(QStringLiteral("href")) == href) bookmark = each;
    // "added" is set for a new entry only, while the two times below move with each use.
    if (bookmark.isNull()) {
        bookmark = root.appendChild(document.createElement(QStringLiteral("bookmark"))).toElement();
        bookmark.setAttribute(QStringLiteral("href"), href);
        bookmark.setAttribute(QStringLiteral("added"), time);
    }
    bookmark.setAttribute(QStringLiteral("modified"), time);
    bookmark.setAttribute(QStringLiteral("visited"), time);
    noteApplication(bookmark, time);

    QDir().mkpath(QFileInfo(file).absolutePath());
    // QSaveFile writes to a temporary file and commit() renames it into place, so a failed write
    // leaves the old list whole and readers don't meet half a file.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) return;
    out.write(document.toByteArray(2));
    out.commit();
}

} // namespace corvask::RecentDocuments
