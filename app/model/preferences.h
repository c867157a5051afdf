#pragma once

#include "app/platform/external_editor.h"
#include "kit/terminalstyle/terminal_style_source.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QFileSystemWatcher;

namespace corvask {

// Every stored preference of the program, kept in one INI file under its plain key. Each has a
// typed getter that gives the value or its default, a setter, and a signal, so open windows follow a
// change made anywhere. Setting an equal value stores it but says nothing.
//
// Values live in memory; the file is read and written on the pool, never on the GUI thread. A setter
// changes memory at once, announces, and queues a write: writes are coalesced, done one at a time in
// order, and replace the file atomically as a file of its own (OwnFile), so a FIFO or a link in its
// place neither hangs the program nor is written through. A change of the file on disk is read again
// and announced like a change made here; values set here and not yet written stay as set, and so do
// all values when something that cannot be read takes the file's place. What cannot be read (too
// large, unreadable, no regular file) is set aside before anything is written, never written over,
// and said once through takeSetAside(). A failed write is said by saveFailed() and tried again at the
// next change. Main thread only.
//
// Instances of the program on one home share the file: a write takes the file's lock (OwnFileLock),
// reads the file again and changes in it only the keys set here since their last write, so another
// instance's values stay; a key set with a Join has its value joined with the file's instead.
class Preferences : public QObject {
    Q_OBJECT

  public:
    // The program's own, on standardFileName().
    static Preferences& shared();
    // ~/.config/corvask/corvask.conf (after XDG_CONFIG_HOME): the same file Qt gives QSettings()
    // for the organisation and application "corvask".
    static QString standardFileName();

    // Starts reading the file; until that read is done, every getter gives its default.
    explicit Preferences(QString fileName, QObject* parent = nullptr);
    // Writes what is not written yet, after the write under way: the program's last changes (the
    // windows open at quit) are kept.
    ~Preferences() override;
    const QString& fileName() const { return m_fileName; }

    // The first read of the file is done.
    bool isLoaded() const { return m_loaded; }
    // Calls `then` once the first read is done (at once when it is), unless the context is gone.
    void whenLoaded(QObject* context, std::function<void()> then);
    // Reads the file again, as a change on disk does.
    void reload();
    // No read or write is under way or waiting: the file holds every value set here.
    bool isSettled() const { return !m_draining; }
    // What was set aside and not yet said, each in words for the user that name the copy; the next
    // call gives only what was set aside since.
    QStringList takeSetAside();
    bool hasSetAside() const { return !m_setAside.isEmpty(); }
    static QString unreadableAtStartText(const QString& copy);
    static QString unreadableText(const QString& copy);
    static QString replacedText(const QString& copy);

    // "splitDiff": side-by-side diffs where the diff is wide enough; false.
    bool splitDiff() const;
    void setSplitDiff(bool split);
    // "collapseLines": a file with more changed lines starts collapsed; 1500.
    int collapseLines() const;
    void setCollapseLines(int lines);
    // "wrapLines": long diff lines wrap; true.
    bool wrapLines() const;
    void setWrapLines(bool wrap);
    // "ignoresWhitespace": diffs leave whitespace changes out; false.
    bool ignoresWhitespace() const;
    void setIgnoresWhitespace(bool ignores);
    // "historyShowsBranches": the history pane shows its branches column; true.
    bool historyShowsBranches() const;
    void setHistoryShowsBranches(bool shows);

    // "notifyAgents": desktop notifications for agents; true.
    bool notifyAgents() const;
    void setNotifyAgents(bool notify);
    // "openReviewOnFinish": an agent's finished round opens the review; false.
    bool openReviewOnFinish() const;
    void setOpenReviewOnFinish(bool opens);
    // "requestAddendum": the text sent with every request to an agent; empty.
    QString requestAddendum() const;
    void setRequestAddendum(const QString& text);

    // "externalEditor": the raw name as stored ("system" when absent), and the editor it names
    // (`system` for an unknown name).
    QString externalEditorName() const;
    ExternalEditor externalEditor() const;
    void setExternalEditor(ExternalEditor editor);

    // "terminalStyleSource": where the terminal's colours and font come from; the program's own
    // when absent or damaged (a damaged value stays stored until the next choice).
    TerminalStyleSource terminalStyleSource() const;
    void setTerminalStyleSource(const TerminalStyleSource& source);
    // "terminalFontSizeDelta": the user's change to the terminal font size; 0 when not a number.
    double terminalFontSizeDelta() const;
    void setTerminalFontSizeDelta(double delta);
    // "startRestoredShells": restored shell sessions start with their window; false.
    bool startRestoredShells() const;
    void setStartRestoredShells(bool starts);

    // "newBranchPlace": the raw place the last new branch went to; empty when none.
    QString newBranchPlace() const;
    void setNewBranchPlace(const QString& place);
    // "newWorktreeStart": the raw session kind a new worktree starts; "claude".
    QString newWorktreeStart() const;
    void setNewWorktreeStart(const QString& kind);
    // "cloneParent": the folder clones go into; the home folder.
    QString cloneParent() const;
    void setCloneParent(const QString& folder);
    // "settingsTab": the identifier of the settings tab shown last; "general".
    QString settingsTab() const;
    void setSettingsTab(const QString& identifier);
    // "paletteRecents": titles of the palette's recent commands, newest first.
    QStringList paletteRecents() const;
    void setPaletteRecents(const QStringList& titles);
    // "recentRepositories": folders opened, newest first.
    QStringList recentRepositories() const;
    void setRecentRepositories(const QStringList& paths);
    // "openRepositoryWindows": the roots of the windows open when the program last quit.
    QStringList openRepositoryWindows() const;
    void setOpenRepositoryWindows(const QStringList& roots);
    // "switcherHotKey": the stored hot key's data (empty when the user removed it); none when
    // nothing, or something other than data, is stored.
    std::optional<QByteArray> switcherHotKey() const;
    void setSwitcherHotKey(const QByteArray& data);

    // "sessions:" and "session-layout:" followed by the repository's cleaned path: its saved
    // sessions and their tabs' layout; empty when none.
    static QString sessionsKey(const QString& root);
    static QString sessionLayoutKey(const QString& root);
    QByteArray savedSessions(const QString& root) const;
    // What a write makes of a value set here, given the value the file holds when it is written (none
    // when it holds none); run on the pool, under the file's lock.
    using Join = std::function<QVariant(const QVariant& onDisk)>;
    void setSavedSessions(const QString& root, const QByteArray& data, Join join = {});
    QByteArray sessionLayout(const QString& root) const;
    void setSessionLayout(const QString& root, const QByteArray& data, Join join = {});

    // "window-geometry:" followed by the repository's cleaned path: where its window was on screen, as
    // QWidget::saveGeometry gives it; empty when none. Read only as a window opens, so no change is
    // announced.
    static QString windowGeometryKey(const QString& root);
    QByteArray windowGeometry(const QString& root) const;
    void setWindowGeometry(const QString& root, const QByteArray& data);

  Q_SIGNALS:
    void loaded();
    // Every read and write asked for is done.
    void settled();
    // A change could not be written; the text names the file and what to do. The next change tries
    // again with every value.
    void saveFailed(const QString& message);
    // Something was set aside; takeSetAside() says what.
    void setAsideChanged();
    void splitDiffChanged();
    void collapseLinesChanged();
    void wrapLinesChanged();
    void ignoresWhitespaceChanged();
    void historyShowsBranchesChanged();
    void notifyAgentsChanged();
    void openReviewOnFinishChanged();
    void requestAddendumChanged();
    void externalEditorChanged();
    void terminalStyleSourceChanged();
    void terminalFontSizeDeltaChanged();
    void startRestoredShellsChanged();
    void newBranchPlaceChanged();
    void newWorktreeStartChanged();
    void cloneParentChanged();
    void settingsTabChanged();
    void paletteRecentsChanged();
    void recentRepositoriesChanged();
    void openRepositoryWindowsChanged();
    void switcherHotKeyChanged();
    void savedSessionsChanged(const QString& root);
    void sessionLayoutChanged(const QString& root);

  private:
    struct Disk;

    QVariant read(const QString& key) const { return m_values.value(key); }
    bool readBool(const QString& key, bool fallback) const;
    QString readString(const QString& key, const QString& fallback) const;
    QStringList readList(const QString& key) const;
    // Sets the value in memory and queues its write, joined with the file's value when there is a join.
    void write(const QString& key, const QVariant& value, Join join = {});
    // The keys set here and not yet written, each with its join.
    QHash<QString, Join> unwrittenJoins() const;
    // Writes the value, then tells the listeners when it differed from the one before.
    void store(const QString& key, const QVariant& value, bool differs, void (Preferences::*changed)());
    // Runs the wanted reads and writes on the pool, one at a time, until none is left.
    void drain();
    QCoro::Task<> draining();
    // The file's values, with those set here and not yet written in their place.
    QVariantMap withUnwritten(QVariantMap fileValues) const;
    // Takes the file's values, but keeps those set here and not yet written; announces what changed.
    void adopt(QVariantMap fileValues);
    void announce(const QString& key);
    void watch();
    // The file was set aside: values read before are written anew, and the user is told.
    void keepAfterSetAside(const QString& copy);
    void tellSetAside(const QString& message);

    QString m_fileName;
    std::shared_ptr<Disk> m_disk;
    QVariantMap m_values;
    // Keys set here since their last successful write, with the number of the change that set them.
    QHash<QString, quint64> m_unwritten;
    QHash<QString, Join> m_joins; // of unwritten keys that have one
    quint64 m_changes = 0;
    bool m_loaded = false;
    bool m_readWanted = true;
    bool m_writeWanted = false;
    bool m_draining = false;
    QPointer<QFileSystemWatcher> m_watcher;
    QStringList m_setAside;
};

} // namespace corvask
