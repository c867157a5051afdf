#pragma once

#include "app/model/file_summaries.h"
#include "kit/git/file_changes.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

namespace corvask {

class RepositoryState;

// What the repository's model says of the shown worktree's changes: the snapshot the last load read,
// and whether a load runs. Only the model writes it. A setter tells observers only when the value
// changes. Main thread only.
class ChangesState : public QObject {
    Q_OBJECT

  public:
    // The repository's, from the state a view holds.
    static ChangesState& of(const RepositoryState& state);

    const QList<FileChanges>& changes() const { return m_changes; }
    const QSet<QString>& generatedFiles() const { return m_generatedFiles; }
    // The fingerprints and line counts of the changes, worked out beside their read. Not observed.
    const FileSummaries& summaries() const { return m_summaries; }
    // Whether the changes were read for the worktree, scope and round view shown now.
    bool changesAreCurrent() const { return m_changesAreCurrent; }
    // A load runs: from its start until its whole read is published, the names it may show first
    // included.
    bool isLoading() const { return m_isLoading; }
    // The first load has ended, its lines read (or failed): names shown before the lines do not
    // count, so whatever waits for it meets the changes whole.
    bool hasLoaded() const { return m_hasLoaded; }

    // Changed files still in conflict, by their conflict record or a conflicted diff.
    qsizetype conflictCount() const;
    bool hasStagedChanges() const;

  Q_SIGNALS:
    void changesChanged();
    void generatedFilesChanged();
    void changesAreCurrentChanged();
    void isLoadingChanged();
    void hasLoadedChanged();

  private:
    friend class RepositoryModel;
    // Tests set what a load would read.
    friend struct ChangesStateWriter;

    explicit ChangesState(QObject* parent);

    void setChanges(const QList<FileChanges>& changes);
    void setGeneratedFiles(const QSet<QString>& paths);
    void setSummaries(FileSummaries summaries) { m_summaries = std::move(summaries); }
    void setChangesAreCurrent(bool current);
    void setIsLoading(bool loading);
    void setHasLoaded(bool loaded);
    // For a load that tells its observers once all it changed holds: assign without telling, and say
    // whether the value changed.
    bool assignChangesQuietly(QList<FileChanges> changes);
    bool assignGeneratedFilesQuietly(QSet<QString> paths);
    bool assignChangesAreCurrentQuietly(bool current);

    QList<FileChanges> m_changes;
    QSet<QString> m_generatedFiles;
    FileSummaries m_summaries;
    bool m_changesAreCurrent = false;
    bool m_isLoading = false;
    bool m_hasLoaded = false;
};

} // namespace corvask
