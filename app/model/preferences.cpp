/*
 * Holds the program's settings in memory and keeps them in step with one file that other instances
 * may write too. Getters answer at once, setters change memory, number the change in m_unwritten
 * and start a drain, which reads and writes the file on the git pool, one step at a time. A read
 * lays the unwritten changes over the file's values and announces what differs; a write merges
 * them into what the file holds by then. The file watcher leads back to a read, and the destructor
 * writes what is still unwritten without the pool.
 */
#include "app/model/preferences.h"

#include "app/model/git_pool.h"
#include "kit/error.h"
#include "kit/ini_text.h"
#include "kit/own_file.h"
#include "kit/own_file_lock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QJsonDocument>
#include <QMutex>
#include <QStandardPaths>

#include <cmath>

namespace corvask {

namespace {

namespace Key {
// These words are the keys in the file and also what announce() looks up. A changed word leaves
// the value saved under the old one behind, and a setting without a row in announce() gives no
// signal when the file changes it.
const QString splitDiff = QStringLiteral("splitDiff");
const QString collapseLines = QStringLiteral("collapseLines");
const QString wrapLines = QStringLiteral("wrapLines");
const QString ignoresWhitespace = QStringLiteral("ignoresWhitespace");
const QString historyShowsBranches = QStringLiteral("historyShowsBranches");
const QString notifyAgents = QStringLiteral("notifyAgents");
const QString openReviewOnFinish = QStringLiteral("openReviewOnFinish");
const QString requestAddendum = QStringLiteral("requestAddendum");
const QString externalEditor = QStringLiteral("externalEditor");
const QString terminalStyleSource = QStringLiteral("terminalStyleSource");
const QString terminalFontSizeDelta = QStringLiteral("terminalFontSizeDelta");
const QString startRestoredShells = QStringLiteral("startRestoredShells");
const QString newBranchPlace = QStringLiteral("newBranchPlace");
const QString newWorktreeStart = QStringLiteral("newWorktreeStart");
const QString cloneParent = QStringLiteral("cloneParent");
const QString settingsTab = QStringLiteral("settingsTab");
const QString paletteRecents = QStringLiteral("paletteRecents");
const QString recentRepositories = QStringLiteral("recentRepositories");
const QString openRepositoryWindows = QStringLiteral("openRepositoryWindows");
const QString switcherHotKey = QStringLiteral("switcherHotKey");
} // namespace Key

// Far beyond any settings; a larger file is not read.
constexpr qint64 settingsLimit = qint64(16) << 20;

// The repository's path as keys name it: cleaned, without a trailing slash.
QString keyPath(const QString& root) {
    // Two spellings of one folder must give one key: "/a/x/../b/" and "/a/b" both give "/a/b".
    // Only the text is cleaned; symbolic links are not resolved.
    QString path = QDir::cleanPath(root);
    // The length test keeps the root "/", which would otherwise become an empty path.
    if (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    return path;
}

QByteArray sourceData(const TerminalStyleSource& source) {
    return QJsonDocument(source.toJson()).toJson(QJsonDocument::Compact);
}

bool isList(const QVariant& value) {
    return value.typeId() == QMetaType::QStringList || value.typeId() == QMetaType::QVariantList;
}

QStringList asList(const QVariant& value) {
    if (isList(value)) return value.toStringList();
    // The file gives a list of one back as a plain string, and an empty list as no value.
    if (value.typeId() == QMetaType::QString && !value.toString().isEmpty()) return {value.toString()};
    // Reached by an empty text, a missing value and values of other kinds, such as a number.
    return {};
}

// A value set here and the same value as the file gives it back are one value.
bool sameValue(const QVariant& one, const QVariant& other) {
    // One list is enough to compare both sides as lists: ["a"] set here equals the plain "a" from
    // the file, and an empty list equals a missing value. Without this, reading such a list back
    // would count as a change.
    if (isList(one) || isList(other)) return asList(one) == asList(other);
    return one == other;
}

// The cleaned root follows the prefix, as in "sessions:/a/b"; for the first two prefixes
// announce() cuts it off again to name the repository in its signal.
const QString sessionsPrefix = QStringLiteral("sessions:");
const QString sessionLayoutPrefix = QStringLiteral("session-layout:");
const QString windowGeometryPrefix = QStringLiteral("window-geometry:");

// What a read of the file found: its values, none when there is no file. Absent when something there
// is no regular file or cannot be read: that says nothing of the settings, and it is set aside.
struct FileValues {
    std::optional<QVariantMap> values;
    std::optional<QString> copy; // where what could not be read was moved
    bool missing = false;        // no file there
};

// Empty when written, else the text that says what failed and what to do.
QString writeValues(const QString& fileName, const QVariantMap& values, std::optional<QString>& copy) {
    // The whole text is made before the file is touched, so a value that cannot be encoded fails
    // here and leaves the file as it is.
    QByteArray text;
    try {
        text = IniText::encode(values);
    } catch (const Error& error) {
        return OwnFile::failureText(fileName, error.errorDescription());
    }
    try {
        copy = OwnFile::write(fileName, text);
    } catch (const Error& error) {
        return error.errorDescription();
    }
    return {};
}

} // namespace

// The file as the pool reads and writes it: one read or write at a time, and never a write older than
// the last, so the last write of a closing program is not undone by one still queued on the pool.
// Another instance of the program may write the file too: each write takes the file's lock, reads it
// again and changes only the keys set here, each joined with the file's value where it has a join.
struct Preferences::Disk {
    QMutex oneAtATime;
    quint64 written = 0; // the number of the last change written
    // Why a file that could not be read could not be moved aside either: it is not written over.
    std::optional<QString> unmoved;

    FileValues read(const QString& fileName) {
        // QMutex is not recursive, so write(), which already holds it, has to call readLocked()
        // instead.
        const QMutexLocker locked(&oneAtATime);
        return readLocked(fileName);
    }

    // The caller holds oneAtATime. A file that was read gives values, one that was set aside gives
    // only the copy's place, and no file gives empty values with missing set. An error gives none
    // of these and leaves its text in unmoved, which stops write() from replacing the file.
    FileValues readLocked(const QString& fileName) {
        try {
            // The limit, 16 << 20, is 16,777,216 bytes.
            const OwnFile::Reading reading = OwnFile::read(fileName, settingsLimit);
            if (reading.bytes) return {IniText::decode(*reading.bytes), std::nullopt};
            if (reading.copy) return {std::nullopt, reading.copy};
            return {QVariantMap(), std::nullopt, true};
        } catch (const Error& error) {
            unmoved = error.errorDescription();
            return {};
        }
    }

    struct Written {
        QString failure; // empty when written
        std::optional<QString> copy;
    };

    // `values` are all this instance holds, `changed` the keys set here since they were last written.
    Written write(const QString& fileName, const QVariantMap& values, const QHash<QString, Join>& changed,
                  quint64 change) {
        const QMutexLocker locked(&oneAtATime);
        // Changes are numbered upwards, so a number at or below written has been overtaken. If the
        // destructor has written change 7, a write of change 5 still queued on the pool ends here
        // and counts as done, since its failure text is empty.
        if (change <= written) return {};
        Written result;
        // An earlier read found a file it could neither use nor move. The move is tried again now;
        // if it fails, unmoved stays set and the next write tries once more. If the file has gone
        // in the meantime, only the mark is cleared.
        if (unmoved) {
            const QFileInfo there(fileName);
            try {
                // exists() follows links and is false for one whose target is gone; isSymLink()
                // catches that case.
                if (there.exists() || there.isSymLink())
                    result.copy = OwnFile::setAside(fileName, QStringLiteral("could not be read"));
                unmoved.reset();
            } catch (const Error& error) {
                return {OwnFile::failureText(fileName, error.errorDescription()), std::nullopt};
            }
        }
        // The lock is taken before the file is read again and held until this method returns;
        // otherwise another instance could write between the read and the write, and its change
        // would be lost. The optional lets a failure to lock be caught here while the lock itself
        // outlives the try block.
        std::optional<OwnFileLock> held;
        try {
            held.emplace(fileName);
        } catch (const Error& error) {
            return {error.errorDescription(), result.copy};
        }
        const FileValues onDisk = readLocked(fileName);
        if (onDisk.copy) result.copy = onDisk.copy;
        // The mark was clear before this read, so a text here comes from it: the file still stands
        // there and must not be replaced.
        if (unmoved) return {OwnFile::failureText(fileName, *unmoved), result.copy};
        // Nothing usable there: what this instance holds makes the new file.
        QVariantMap joined = values;
        // The file's values are the base, so keys not changed here keep what another instance
        // wrote. If the file holds a=1, b=2 and this instance holds a=1, b=1, c=3 with only c
        // changed, the result is a=1, b=2, c=3.
        if (onDisk.values && !onDisk.missing) {
            joined = *onDisk.values;
            for (auto key = changed.cbegin(); key != changed.cend(); ++key) {
                // A changed key that values lacks counts as removed. One with a join gets what the
                // join makes of the file's current value, which is an invalid QVariant if the file
                // has no such key. For the rest the value held here wins.
                if (!values.contains(key.key()))
                    joined.remove(key.key());
                else if (key.value())
                    joined.insert(key.key(), key.value()(joined.value(key.key())));
                else
                    joined.insert(key.key(), values.value(key.key()));
            }
        }
        std::optional<QString> replaced;
        result.failure = writeValues(fileName, joined, replaced);
        if (replaced) result.copy = replaced;
        // Only a successful write moves the number on, so after a failure the destructor can try
        // again with the same number.
        if (result.failure.isEmpty()) written = change;
        return result;
    }
};

Preferences& Preferences::shared() {
    // The application object is the parent and deletes this one, which runs the destructor's last
    // write. The first call has to come after the QCoreApplication is made, or there is no parent
    // and nothing deletes it.
    static Preferences* preferences = new Preferences(standardFileName(), QCoreApplication::instance());
    return *preferences;
}

QString Preferences::standardFileName() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/corvask/corvask.conf");
}

Preferences::Preferences(QString fileName, QObject* parent)
    : QObject(parent), m_fileName(std::move(fileName)), m_disk(std::make_shared<Disk>()) {
    drain();
}

Preferences::~Preferences() {
    if (m_unwritten.isEmpty()) return;
    // The event loop is over or this object is going: nothing is left to wait for the pool. Before
    // the first read is done, memory holds only the changes made here, which go over the file's values.
    // Before the first read is done, memory holds only the changes made here.
    const QVariantMap values =
        m_loaded ? m_values : withUnwritten(m_disk->read(m_fileName).values.value_or(QVariantMap()));
    // m_changes is the highest number given, so older writes still queued on the pool are skipped
    // after this one. If one is running now, the mutex makes this call wait for it.
    const QString failure = m_disk->write(m_fileName, values, unwrittenJoins(), m_changes).failure;
    if (!failure.isEmpty()) qWarning("%s", qPrintable(failure));
}

// --- reading and writing ---

void Preferences::whenLoaded(QObject* context, std::function<void()> then) {
    // After the first read, then runs inside this call. Before that it waits for loaded(), and it
    // never runs if context is destroyed first, as that ends the connection.
    if (m_loaded) {
        then();
        return;
    }
    // The lambda needs the handle to disconnect itself, but connect() returns it only after the
    // lambda is made, so both share one that is filled in afterwards.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(this, &Preferences::loaded, context, [connection, then = std::move(then)] {
        QObject::disconnect(*connection);
        then();
    });
}

// Only leaves a mark if a drain is already running. Several file events during one read therefore
// lead to one more read, not to one each.
void Preferences::reload() {
    m_readWanted = true;
    drain();
}

void Preferences::drain() {
    // One coroutine does all the reading and writing. A caller has to set its mark before this
    // call, because the running loop finds new work only through m_readWanted and m_writeWanted.
    if (m_draining) return;
    m_draining = true;
    draining();
}

QCoro::Task<> Preferences::draining() {
    const QPointer<Preferences> alive(this);
    const QString fileName = m_fileName;
    // The pool calls capture these copies and not this object, so they can finish after it is
    // gone. The shared Disk keeps the mutex and the written number alive for them and for the
    // destructor.
    const std::shared_ptr<Disk> disk = m_disk;
    try {
        // A wanted read goes before a wanted write. Each mark is cleared before its co_await, so a
        // change or a file event that comes during the wait sets it again and gets a round of its
        // own.
        while (true) {
            if (m_readWanted) {
                m_readWanted = false;
                auto reading = onGitPool(this, [fileName, disk] { return disk->read(fileName); });
                FileValues read = co_await reading;
                // Without values the file said nothing of the settings, and memory stays as it is.
                if (read.values) adopt(std::move(*read.values));
                if (read.copy) keepAfterSetAside(*read.copy);
                watch();
                // This follows the first read whatever it found, so callers of whenLoaded() also
                // go on when there is no usable file. The flag is set before the signal, so a slot
                // that calls whenLoaded() is served at once.
                if (!m_loaded) {
                    m_loaded = true;
                    Q_EMIT loaded();
                }
            } else if (m_writeWanted) {
                m_writeWanted = false;
                // The number marks what this write covers, and the pool gets copies of the values
                // and joins as they are now, so setters may go on changing the members during the
                // wait.
                const quint64 written = m_changes;
                auto writing =
                    onGitPool(this, [fileName, disk, values = m_values, changed = unwrittenJoins(), written] {
                        return disk->write(fileName, values, changed, written);
                    });
                const Disk::Written done = co_await writing;
                const QString& failure = done.failure;
                if (done.copy) tellSetAside(replacedText(*done.copy));
                if (failure.isEmpty()) {
                    // With 7 written, a key set again as change 8 during the wait stays unwritten
                    // and keeps its join; its setter has asked for another write.
                    m_unwritten.removeIf([written](const auto& key) { return key.value() <= written; });
                    m_joins.removeIf([this](const auto& key) { return !m_unwritten.contains(key.key()); });
                    watch();
                } else {
                    // The keys stay in m_unwritten, but no new write is asked for here, so a full
                    // disk does not make this loop spin. The next change or the destructor sends
                    // them again.
                    Q_EMIT saveFailed(failure);
                }
            } else {
                break;
            }
        }
    } catch (const PoolCallCancelled&) {
        co_return;
    }
    if (!alive) co_return;
    // Cleared before the signal, so that a slot which sets a value can start a new drain; with the
    // flag still set, drain() would return and the change would wait in memory.
    m_draining = false;
    Q_EMIT settled();
}

// The file that held these values has been moved away. Each value in memory is numbered as a new
// change, so the next write carries them all, even if another instance has made a new file by
// then.
void Preferences::keepAfterSetAside(const QString& copy) {
    // What was read before goes into a new file; a first read leaves the defaults.
    for (auto value = m_values.cbegin(); value != m_values.cend(); ++value)
        m_unwritten.insert(value.key(), ++m_changes);
    // Memory can hold values even at the first read, from setters called before it ended; those
    // are written too.
    if (!m_values.isEmpty()) m_writeWanted = true;
    // draining() sets m_loaded only after this call, so the first read still gets the text about
    // the start.
    tellSetAside(m_loaded ? unreadableText(copy) : unreadableAtStartText(copy));
}

void Preferences::tellSetAside(const QString& message) {
    // Messages pile up until takeSetAside() fetches them, so one told before anything listens is
    // not lost.
    m_setAside.append(message);
    Q_EMIT setAsideChanged();
}

QStringList Preferences::takeSetAside() {
    // The list is emptied as it is returned, so each message is handed out once.
    return std::exchange(m_setAside, {});
}

QString Preferences::unreadableAtStartText(const QString& copy) {
    return QStringLiteral("Your settings could not be read, so corvask set them aside as %1. Settings start "
                          "from their defaults; that file keeps the old ones.")
        .arg(copy);
}

QString Preferences::unreadableText(const QString& copy) {
    return QStringLiteral("Your settings file was replaced by one corvask cannot read, so it set that aside "
                          "as %1 and keeps the settings it had.")
        .arg(copy);
}

QString Preferences::replacedText(const QString& copy) {
    return QStringLiteral("Your settings file was not a plain file, so corvask set it aside as %1 and saved "
                          "your settings in a new file.")
        .arg(copy);
}

// Changes not yet in the file win over what a read found; otherwise a read that began before a
// setter was called would undo it. If wrapLines=false is unwritten and the file says true, the
// result is false. Joins are not applied here but when the file is written.
QVariantMap Preferences::withUnwritten(QVariantMap fileValues) const {
    for (auto kept = m_unwritten.cbegin(); kept != m_unwritten.cend(); ++kept) {
        if (m_values.contains(kept.key()))
            fileValues.insert(kept.key(), m_values.value(kept.key()));
        else
            fileValues.remove(kept.key());
    }
    return fileValues;
}

void Preferences::adopt(QVariantMap fileValues) {
    fileValues = withUnwritten(std::move(fileValues));
    // The comparison goes both ways: the first loop finds keys that are new or have another value,
    // the second those the file no longer has.
    QStringList changed;
    for (auto value = fileValues.cbegin(); value != fileValues.cend(); ++value)
        if (!sameValue(m_values.value(value.key()), value.value())) changed.append(value.key());
    for (auto value = m_values.cbegin(); value != m_values.cend(); ++value)
        if (!fileValues.contains(value.key())) changed.append(value.key());
    // All values are in place before the first signal, so a slot that reads a second setting gets
    // its new value too. The keys are collected first because a slot may itself set values and so
    // change m_values.
    m_values = std::move(fileValues);
    for (const QString& key : std::as_const(changed))
        announce(key);
}

void Preferences::announce(const QString& key) {
    static const QHash<QString, void (Preferences::*)()> changeSignals = {
        {Key::splitDiff, &Preferences::splitDiffChanged},
        {Key::collapseLines, &Preferences::collapseLinesChanged},
        {Key::wrapLines, &Preferences::wrapLinesChanged},
        {Key::ignoresWhitespace, &Preferences::ignoresWhitespaceChanged},
        {Key::historyShowsBranches, &Preferences::historyShowsBranchesChanged},
        {Key::notifyAgents, &Preferences::notifyAgentsChanged},
        {Key::openReviewOnFinish, &Preferences::openReviewOnFinishChanged},
        {Key::requestAddendum, &Preferences::requestAddendumChanged},
        {Key::externalEditor, &Preferences::externalEditorChanged},
        {Key::terminalStyleSource, &Preferences::terminalStyleSourceChanged},
        {Key::terminalFontSizeDelta, &Preferences::terminalFontSizeDeltaChanged},
        {Key::startRestoredShells, &Preferences::startRestoredShellsChanged},
        {Key::newBranchPlace, &Preferences::newBranchPlaceChanged},
        {Key::newWorktreeStart, &Preferences::newWorktreeStartChanged},
        {Key::cloneParent, &Preferences::cloneParentChanged},
        {Key::settingsTab, &Preferences::settingsTabChanged},
        {Key::paletteRecents, &Preferences::paletteRecentsChanged},
        {Key::recentRepositories, &Preferences::recentRepositoriesChanged},
        {Key::openRepositoryWindows, &Preferences::openRepositoryWindowsChanged},
        {Key::switcherHotKey, &Preferences::switcherHotKeyChanged},
    };
    // The stored value decides, not the getter's answer: if splitDiff was missing and the file now
    // says "false", the signal comes although splitDiff() gives false both times. Window
    // geometries and unknown keys match no branch and pass without a signal.
    if (const auto changed = changeSignals.constFind(key); changed != changeSignals.cend())
        Q_EMIT(this->*changed.value())();
    else if (key.startsWith(sessionsPrefix))
        Q_EMIT savedSessionsChanged(key.mid(sessionsPrefix.size()));
    else if (key.startsWith(sessionLayoutPrefix))
        Q_EMIT sessionLayoutChanged(key.mid(sessionLayoutPrefix.size()));
}

void Preferences::watch() {
    // The file is replaced as a whole, which ends a watch on it; its folder sees the new one come.
    if (!m_watcher) {
        m_watcher = new QFileSystemWatcher(this);
        connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &Preferences::reload);
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &Preferences::reload);
    }
    // A write in place shows on the file, a file that is made, replaced or removed shows on the
    // folder, so both are watched.
    const QStringList wanted{m_fileName, QFileInfo(m_fileName).path()};
    QStringList missing;
    for (const QString& path : wanted)
        if (!m_watcher->files().contains(path) && !m_watcher->directories().contains(path))
            missing.append(path);
    // Paths that do not exist yet are refused quietly here and tried again after the next write.
    if (!missing.isEmpty()) m_watcher->addPaths(missing);
}

bool Preferences::readBool(const QString& key, bool fallback) const {
    const QVariant value = read(key);
    // A value set in this run is still a bool in memory.
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    // The file keeps booleans as words; anything else is no answer.
    const QString word = value.toString();
    if (word.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    if (word.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    // "1", "yes" and a missing value all end here.
    return fallback;
}

QString Preferences::readString(const QString& key, const QString& fallback) const {
    const QVariant value = read(key);
    // A saved empty text is a valid answer; only a key without a value gives the fallback.
    return value.isValid() ? value.toString() : fallback;
}

QStringList Preferences::readList(const QString& key) const {
    return asList(read(key));
}

// Names each unwritten key, with an empty Join where none was given; Disk::write() takes that as a
// plain value to insert.
QHash<QString, Preferences::Join> Preferences::unwrittenJoins() const {
    QHash<QString, Join> changed;
    for (auto key = m_unwritten.cbegin(); key != m_unwritten.cend(); ++key)
        changed.insert(key.key(), m_joins.value(key.key()));
    return changed;
}

void Preferences::write(const QString& key, const QVariant& value, Join join) {
    // The last call for a key decides: a new join replaces the old one, and a plain value drops
    // it, so that an earlier join cannot alter what was set after it.
    if (join)
        m_joins.insert(key, std::move(join));
    else
        m_joins.remove(key);
    // Memory changes before the drain starts, so the copy taken for the pool already holds the new
    // value. The file follows later.
    m_values.insert(key, value);
    m_unwritten.insert(key, ++m_changes);
    m_writeWanted = true;
    drain();
}

// The setters work out differs in the call's arguments, while the getter still gives the old
// value. The value is written even when nothing differs, so a choice equal to the default is saved
// as well.
void Preferences::store(const QString& key, const QVariant& value, bool differs,
                        void (Preferences::*changed)()) {
    write(key, value);
    if (differs) Q_EMIT(this->*changed)();
}

// --- the review ---

bool Preferences::splitDiff() const {
    return readBool(Key::splitDiff, false);
}

void Preferences::setSplitDiff(bool split) {
    store(Key::splitDiff, split, split != splitDiff(), &Preferences::splitDiffChanged);
}

int Preferences::collapseLines() const {
    bool number = false;
    // The text "800" gives 800; a missing value or a word gives 1500. The range is not checked, so
    // 0 and negative numbers come back as they stand.
    const int lines = read(Key::collapseLines).toInt(&number);
    return number ? lines : 1500;
}

void Preferences::setCollapseLines(int lines) {
    store(Key::collapseLines, lines, lines != collapseLines(), &Preferences::collapseLinesChanged);
}

bool Preferences::wrapLines() const {
    return readBool(Key::wrapLines, true);
}

void Preferences::setWrapLines(bool wrap) {
    store(Key::wrapLines, wrap, wrap != wrapLines(), &Preferences::wrapLinesChanged);
}

bool Preferences::ignoresWhitespace() const {
    return readBool(Key::ignoresWhitespace, false);
}

void Preferences::setIgnoresWhitespace(bool ignores) {
    store(Key::ignoresWhitespace, ignores, ignores != ignoresWhitespace(),
          &Preferences::ignoresWhitespaceChanged);
}

bool Preferences::historyShowsBranches() const {
    return readBool(Key::historyShowsBranches, true);
}

void Preferences::setHistoryShowsBranches(bool shows) {
    store(Key::historyShowsBranches, shows, shows != historyShowsBranches(),
          &Preferences::historyShowsBranchesChanged);
}

// --- agents ---

bool Preferences::notifyAgents() const {
    return readBool(Key::notifyAgents, true);
}

void Preferences::setNotifyAgents(bool notify) {
    store(Key::notifyAgents, notify, notify != notifyAgents(), &Preferences::notifyAgentsChanged);
}

bool Preferences::openReviewOnFinish() const {
    return readBool(Key::openReviewOnFinish, false);
}

void Preferences::setOpenReviewOnFinish(bool opens) {
    store(Key::openReviewOnFinish, opens, opens != openReviewOnFinish(),
          &Preferences::openReviewOnFinishChanged);
}

QString Preferences::requestAddendum() const {
    return readString(Key::requestAddendum, QString());
}

void Preferences::setRequestAddendum(const QString& text) {
    store(Key::requestAddendum, text, text != requestAddendum(), &Preferences::requestAddendumChanged);
}

// --- the editor ---

QString Preferences::externalEditorName() const {
    return readString(Key::externalEditor, ExternalEditor(ExternalEditor::system).rawValue());
}

ExternalEditor Preferences::externalEditor() const {
    // A name that fromRawValue() does not know gives the system editor here, while the name itself
    // stays stored.
    return ExternalEditor::fromRawValue(externalEditorName()).value_or(ExternalEditor::system);
}

void Preferences::setExternalEditor(ExternalEditor editor) {
    const QString name = editor.rawValue();
    // Names are compared, not editors, so choosing the system editor in place of an unknown name
    // still counts as a change.
    store(Key::externalEditor, name, name != externalEditorName(), &Preferences::externalEditorChanged);
}

// --- the terminal ---

TerminalStyleSource Preferences::terminalStyleSource() const {
    // A missing value, broken JSON and JSON that is no object all fail isObject() and give the
    // default source, as does an object for which fromJson() throws an Error.
    const QJsonDocument document = QJsonDocument::fromJson(read(Key::terminalStyleSource).toByteArray());
    if (!document.isObject()) return {};
    try {
        return TerminalStyleSource::fromJson(document.object());
    } catch (const Error&) {
        return {};
    }
}

void Preferences::setTerminalStyleSource(const TerminalStyleSource& source) {
    store(Key::terminalStyleSource, sourceData(source), source != terminalStyleSource(),
          &Preferences::terminalStyleSourceChanged);
}

double Preferences::terminalFontSizeDelta() const {
    bool number = false;
    const double delta = read(Key::terminalFontSizeDelta).toDouble(&number);
    return number && std::isfinite(delta) ? delta : 0;
}

void Preferences::setTerminalFontSizeDelta(double delta) {
    // NaN is unequal to everything, itself included, so storing it would make each later
    // comparison report a change.
    if (!std::isfinite(delta)) delta = 0;
    store(Key::terminalFontSizeDelta, delta, delta != terminalFontSizeDelta(),
          &Preferences::terminalFontSizeDeltaChanged);
}

bool Preferences::startRestoredShells() const {
    return readBool(Key::startRestoredShells, false);
}

void Preferences::setStartRestoredShells(bool starts) {
    store(Key::startRestoredShells, starts, starts != startRestoredShells(),
          &Preferences::startRestoredShellsChanged);
}

// --- sheets, windows and lists ---

QString Preferences::newBranchPlace() const {
    return readString(Key::newBranchPlace, QString());
}

void Preferences::setNewBranchPlace(const QString& place) {
    store(Key::newBranchPlace, place, place != newBranchPlace(), &Preferences::newBranchPlaceChanged);
}

QString Preferences::newWorktreeStart() const {
    return readString(Key::newWorktreeStart, QStringLiteral("claude"));
}

void Preferences::setNewWorktreeStart(const QString& kind) {
    store(Key::newWorktreeStart, kind, kind != newWorktreeStart(), &Preferences::newWorktreeStartChanged);
}

QString Preferences::cloneParent() const {
    // The default is worked out at each call and not stored, so it follows the home folder until a
    // folder is set.
    return readString(Key::cloneParent, QDir::homePath());
}

void Preferences::setCloneParent(const QString& folder) {
    store(Key::cloneParent, folder, folder != cloneParent(), &Preferences::cloneParentChanged);
}

QString Preferences::settingsTab() const {
    return readString(Key::settingsTab, QStringLiteral("general"));
}

void Preferences::setSettingsTab(const QString& identifier) {
    store(Key::settingsTab, identifier, identifier != settingsTab(), &Preferences::settingsTabChanged);
}

QStringList Preferences::paletteRecents() const {
    return readList(Key::paletteRecents);
}

void Preferences::setPaletteRecents(const QStringList& titles) {
    store(Key::paletteRecents, titles, titles != paletteRecents(), &Preferences::paletteRecentsChanged);
}

QStringList Preferences::recentRepositories() const {
    return readList(Key::recentRepositories);
}

void Preferences::setRecentRepositories(const QStringList& paths) {
    // The list is stored as given, duplicates included, and the same paths in another order count
    // as a change.
    store(Key::recentRepositories, paths, paths != recentRepositories(),
          &Preferences::recentRepositoriesChanged);
}

QStringList Preferences::openRepositoryWindows() const {
    return readList(Key::openRepositoryWindows);
}

void Preferences::setOpenRepositoryWindows(const QStringList& roots) {
    store(Key::openRepositoryWindows, roots, roots != openRepositoryWindows(),
          &Preferences::openRepositoryWindowsChanged);
}

std::optional<QByteArray> Preferences::switcherHotKey() const {
    const QVariant value = read(Key::switcherHotKey);
    // A missing value and one of another type both give nullopt, while an empty array that was set
    // is returned as such.
    if (value.typeId() != QMetaType::QByteArray) return std::nullopt;
    return value.toByteArray();
}

void Preferences::setSwitcherHotKey(const QByteArray& data) {
    // An optional with a value never equals nullopt, so setting an empty array where nothing was
    // stored counts as a change.
    store(Key::switcherHotKey, data, std::optional<QByteArray>(data) != switcherHotKey(),
          &Preferences::switcherHotKeyChanged);
}

// --- per repository ---

QString Preferences::sessionsKey(const QString& root) {
    return sessionsPrefix + keyPath(root);
}

QString Preferences::sessionLayoutKey(const QString& root) {
    return sessionLayoutPrefix + keyPath(root);
}

QByteArray Preferences::savedSessions(const QString& root) const {
    // Nothing saved and saved empty data both come back as an empty array.
    return read(sessionsKey(root)).toByteArray();
}

void Preferences::setSavedSessions(const QString& root, const QByteArray& data, Join join) {
    // Compared before write() replaces the old value. With a join, memory holds data as given
    // while the file gets the join's result; a read after that write brings the result back here.
    const bool differs = data != savedSessions(root);
    write(sessionsKey(root), data, std::move(join));
    if (differs) Q_EMIT savedSessionsChanged(root);
}

QByteArray Preferences::sessionLayout(const QString& root) const {
    return read(sessionLayoutKey(root)).toByteArray();
}

void Preferences::setSessionLayout(const QString& root, const QByteArray& data, Join join) {
    // This has to come before write() too, or the new data would be compared with itself.
    const bool differs = data != sessionLayout(root);
    write(sessionLayoutKey(root), data, std::move(join));
    if (differs) Q_EMIT sessionLayoutChanged(root);
}

QString Preferences::windowGeometryKey(const QString& root) {
    return windowGeometryPrefix + keyPath(root);
}

QByteArray Preferences::windowGeometry(const QString& root) const {
    return read(windowGeometryKey(root)).toByteArray();
}

void Preferences::setWindowGeometry(const QString& root, const QByteArray& data) {
    // No signal is emitted here, and announce() has none for this prefix, so a geometry written by
    // another instance shows only when windowGeometry() is next called.
    write(windowGeometryKey(root), data);
}

} // namespace corvask
