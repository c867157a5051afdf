#include "app/model/preferences.h"

#include "kit/error.h"
#include "kit/git/bounded_file.h"
#include "kit/ini_text.h"
#include "kit/own_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QStandardPaths>

#include <cmath>
#include <sys/stat.h>

namespace corvask {

namespace {

namespace Key {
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
    QString path = QDir::cleanPath(root);
    if (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    return path;
}

QByteArray sourceData(const TerminalStyleSource& source) {
    return QJsonDocument(source.toJson()).toJson(QJsonDocument::Compact);
}

} // namespace

Preferences& Preferences::shared() {
    static Preferences* preferences = new Preferences(standardFileName(), QCoreApplication::instance());
    return *preferences;
}

QString Preferences::standardFileName() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/corvask/corvask.conf");
}

Preferences::Preferences(QString fileName, QObject* parent)
    : QObject(parent), m_fileName(std::move(fileName)) {}

// --- reading and writing ---

const QVariantMap& Preferences::values() const {
    // A link is followed for reading (settings kept with the user's dotfiles); writes replace it.
    struct stat status {};
    QList<qint64> identity;
    if (::stat(QFile::encodeName(m_fileName).constData(), &status) == 0 && S_ISREG(status.st_mode))
        identity = {qint64(status.st_dev),          qint64(status.st_ino),
                    qint64(status.st_size),         qint64(status.st_mtim.tv_sec),
                    qint64(status.st_mtim.tv_nsec), qint64(status.st_ctim.tv_sec),
                    qint64(status.st_ctim.tv_nsec)};
    if (identity == m_parsedIdentity) return m_values;
    m_parsedIdentity = identity;
    m_values.clear();
    if (identity.isEmpty()) return m_values;
    // Opened without waiting for a writer, should a FIFO have taken the file's place meanwhile.
    const std::optional<QByteArray> bytes = BoundedFile::readWhole(m_fileName, settingsLimit);
    if (bytes) m_values = IniText::decode(*bytes);
    return m_values;
}

QVariant Preferences::read(const QString& key) const {
    return values().value(key);
}

bool Preferences::readBool(const QString& key, bool fallback) const {
    const QVariant value = read(key);
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    // The file keeps booleans as words; anything else is no answer.
    const QString word = value.toString();
    if (word.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    if (word.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    return fallback;
}

QString Preferences::readString(const QString& key, const QString& fallback) const {
    const QVariant value = read(key);
    return value.isValid() ? value.toString() : fallback;
}

QStringList Preferences::readList(const QString& key) const {
    const QVariant value = read(key);
    if (value.typeId() == QMetaType::QStringList || value.typeId() == QMetaType::QVariantList)
        return value.toStringList();
    // The file gives a list of one back as a plain string.
    if (value.typeId() == QMetaType::QString && !value.toString().isEmpty()) return {value.toString()};
    return {};
}

void Preferences::write(const QString& key, const QVariant& value) {
    QVariantMap changed = values();
    changed.insert(key, value);
    QByteArray text;
    try {
        text = IniText::encode(changed);
    } catch (const Error& error) {
        Q_EMIT saveFailed(OwnFile::failureText(m_fileName, error.errorDescription()));
        return;
    }
    try {
        OwnFile::write(m_fileName, text);
    } catch (const Error& error) {
        Q_EMIT saveFailed(error.errorDescription());
    }
}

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
    return ExternalEditor::fromRawValue(externalEditorName()).value_or(ExternalEditor::system);
}

void Preferences::setExternalEditor(ExternalEditor editor) {
    const QString name = editor.rawValue();
    store(Key::externalEditor, name, name != externalEditorName(), &Preferences::externalEditorChanged);
}

// --- the terminal ---

TerminalStyleSource Preferences::terminalStyleSource() const {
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
    if (value.typeId() != QMetaType::QByteArray) return std::nullopt;
    return value.toByteArray();
}

void Preferences::setSwitcherHotKey(const QByteArray& data) {
    store(Key::switcherHotKey, data, std::optional<QByteArray>(data) != switcherHotKey(),
          &Preferences::switcherHotKeyChanged);
}

// --- per repository ---

QString Preferences::sessionsKey(const QString& root) {
    return QStringLiteral("sessions:") + keyPath(root);
}

QString Preferences::sessionLayoutKey(const QString& root) {
    return QStringLiteral("session-layout:") + keyPath(root);
}

QByteArray Preferences::savedSessions(const QString& root) const {
    return read(sessionsKey(root)).toByteArray();
}

void Preferences::setSavedSessions(const QString& root, const QByteArray& data) {
    const bool differs = data != savedSessions(root);
    write(sessionsKey(root), data);
    if (differs) Q_EMIT savedSessionsChanged(root);
}

QByteArray Preferences::sessionLayout(const QString& root) const {
    return read(sessionLayoutKey(root)).toByteArray();
}

void Preferences::setSessionLayout(const QString& root, const QByteArray& data) {
    const bool differs = data != sessionLayout(root);
    write(sessionLayoutKey(root), data);
    if (differs) Q_EMIT sessionLayoutChanged(root);
}

} // namespace corvask
