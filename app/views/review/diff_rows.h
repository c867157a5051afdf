#pragma once

#include "app/model/diff_section.h"
#include "app/views/review/conflict_rows.h"
#include "app/views/review/diff_body.h"
#include "app/views/review/split_row.h"
#include "kit/git/file_changes.h"
#include "kit/git/inline_change.h"
#include "kit/review/note_change.h"
#include "kit/review/review_note.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace corvask {

class RepositoryState;
struct SyntaxLanguage;

// The review diff's rows: every changed file of the model as a header and a body, turned into one
// flat list (headers, notices, part labels, hunk headers, line rows, notes and a conflicted file's
// rows). A huge diff is built in steps, each within a budget, and the rows built so far are
// consistent at every step; a change of one note or a move of the draft is followed in the rows
// built, for the lines it touches. It knows nothing of heights, painting or scrolling.
class DiffRows {
  public:
    enum class RowKind : quint8 {
        errorText,           // the model's error while nothing changed
        fileHeader,          // a file's header
        notice,              // a folded body; a click unfolds it
        placeholder,         // a reason the body is not shown (or an image or conflict body to come)
        conflictPlaceholder, // a conflicted diff, with the button that asks the agent to resolve it
        partLabel,           // "Staged" or "Not staged"
        hunkHeader,          // a hunk's ranges, selection count and actions
        line,                // one unified line
        splitLine,           // one side-by-side row
        emptyPart,           // a part without hunks
        emptyState,          // nothing changed
        bottomPadding,       // room under the last file
        imageDiff,           // a binary image's old and new pictures
        notes,               // the notes and the draft under a line; `line` indexes the hunk's lines
        orphanNotes,         // a file's notes that match none of its lines, after its hunks
        conflict,            // a row of a conflicted file's resolution view; `line` indexes its rows
    };

    struct Row {
        RowKind kind = RowKind::bottomPadding;
        qint8 section = -1; // index into the file's sections
        int file = -1;      // index into the model's changes
        int hunk = -1;
        int line = -1; // index into the hunk's lines (unified) or its split rows

        friend bool operator==(const Row&, const Row&) = default;
    };

    struct FileEntry {
        DiffBody body;
        QList<DiffSection> sections;
        QList<QList<QList<SplitRow>>> splitRows; // [section][hunk], only side by side
        std::shared_ptr<const ConflictRows> conflict;
    };

    // A file's notes, and which of them stand under some line.
    struct FileNotes {
        QList<ReviewNote> notes;          // the file's notes in record order
        QHash<qint64, QList<int>> byLine; // (side, number) to indices into notes
        std::vector<bool> anchored;       // shown under some line

        friend bool operator==(const FileNotes&, const FileNotes&) = default;
    };

    // What a follow of notes did to the rows: the notes rows, by noteKey, whose notes or draft may
    // have changed (made, dropped or kept), and whether any row now stands at another index.
    struct Followed {
        QStringList noteKeys;
        bool rowsMoved = false;
    };

    // How the bodies are laid out.
    struct Layout {
        bool split = false;
        bool wrapLines = false;
        int collapseLines = 0;
        QSet<QString> expanded; // folded bodies the user asked to see
    };

    // What one step of a build may take; an unlimited one builds to the end.
    struct StepBudget {
        // A step takes at most so many lines, or so long.
        static constexpr int linesPerStep = 20'000;
        bool limited = false;
        QElapsedTimer clock;
        int lineLimit = linesPerStep;
        int lines = 0;
        int calls = 0;
        // Counts more rows, or work worth as much; true once the step has taken its lines or its time.
        bool spent(int rows = 1);
    };

    static bool isNoteRow(RowKind kind) { return kind == RowKind::notes || kind == RowKind::orphanNotes; }
    static bool isLineRow(RowKind kind) { return kind == RowKind::line || kind == RowKind::splitLine; }
    // Where the draft stands, as a build keeps it; empty without a draft.
    static QString draftAnchorOf(const RepositoryState& model);
    // The side and number a note on the line is kept under; none for a line without a number there.
    static std::optional<qint64> anchorKey(const DiffLine& line);
    // The same for a note or the draft on the side's numbered line.
    static qint64 lineKey(ReviewNote::Side side, qint64 number);

    DiffRows();
    ~DiffRows();

    // Lets go of the rows and begins a build of the model's changes, which stays with these rows
    // until the next start or clear.
    void start(const RepositoryState& model, Layout layout);
    // Lets go of the rows without waiting for them to be destroyed.
    void clear();
    // Builds until the budget is spent or every file is in; true once the rows are complete.
    bool build(StepBudget& budget);
    bool isBuilding() const { return m_build.has_value(); }
    // How far the build in progress got (0 to 1).
    double progress() const;
    // A diff of ordinary size is built at once; a huge one in steps between events.
    bool needsSteps() const;
    // Follows in complete rows the record's change of one note, if any, and the draft's move since the
    // rows were built or last followed: the rows of the hunks that show a line they touch are made
    // again, and every other row stays as built. None when the rows cannot follow; start() then.
    std::optional<Followed> followNotes(const std::optional<NoteChange>& change);

    const std::vector<Row>& rows() const { return m_rows; }
    const Row& row(int index) const { return m_rows[size_t(index)]; }
    size_t size() const { return m_rows.size(); }
    bool empty() const { return m_rows.empty(); }
    const Layout& layout() const { return m_layout; }
    bool split() const { return m_layout.split; }
    // Each file's header row, for the files built so far.
    const std::vector<int>& headerRows() const { return m_headerRows; }
    int headerRow(int file) const { return m_headerRows[size_t(file)]; }
    const std::vector<FileEntry>& files() const { return m_files; }
    const FileEntry& entry(int file) const { return m_files[size_t(file)]; }
    const SyntaxLanguage* language(int file) const { return m_languages[size_t(file)]; }
    // The width of the unwrapped canvas; 0 while every body wraps.
    int canvasWidth() const { return m_canvasWidth; }

    // What a row shows.
    const FileChanges& change(const Row& row) const;
    const DiffSection& section(const Row& row) const;
    const DiffHunk& hunk(const Row& row) const;
    const SplitRow& splitRow(const Row& row) const;
    const DiffLine* sideLine(const Row& row, bool right) const;
    int sideIndex(const Row& row, bool right) const;
    // The line a changed line is compared with for its inline change, if any.
    std::optional<QString> counterpart(const Row& row, bool right) const;
    // Each line's paired line in the row's hunk, or -1.
    const std::vector<int>& partners(const Row& row) const;

    // Notes rows.
    const FileNotes& fileNotes(int file) const { return m_fileNotes[size_t(file)]; }
    const QHash<QString, int>& noteRows() const { return m_noteRows; }
    const QString& draftAnchor() const { return m_draftAnchor; }
    QList<ReviewNote> anchoredNotes(int file, const DiffLine& line) const;
    bool draftAnchored(int file, const DiffLine& line) const;
    QList<ReviewNote> orphans(int file) const;
    QString noteKey(const Row& row) const;

  private:
    // Notes of removed lines held until the added lines that replace them, so a note never stands
    // between a change's two halves.
    struct NoteHold {
        QList<int> lines;
        int removedRunEnd = 0; // the first line after the removed run being built
        bool removedRunReplaced = false;
    };
    // While a follow makes a hunk's rows again: the lines it touches, and those lines of the hunk
    // (indices) that had notes rows, which the untouched ones keep.
    struct Following {
        QSet<qint64> keys;
        QSet<int> hadNotes;
    };

    // Where a build in steps has got to; the rows of files before `file` are complete.
    struct Build {
        int file = 0;
        int section = 0;
        int hunk = 0;
        int line = 0;
        bool partStarted = false;
        bool hunkStarted = false;
        int widest = 0; // display columns of the widest line so far of the file
        qint64 lines = 0;
        qint64 linesBefore = 0; // lines of the files already built
        qint64 linesDone = 0;
        qint64 linesPaired = 0;
        NoteHold hold;
        // The hunk being built: the pairing of its lines while it is read, then its side-by-side rows.
        std::optional<InlineChange::PartnerReader> partnerReader;
        std::optional<SplitRow::Reader> splitReader;
    };

    void appendFileRows(int file);
    // The line rows of the file being built; false when the budget ran out first.
    bool appendLineRows(StepBudget& budget);
    // A line's row and the notes rows that follow it.
    void appendUnifiedLine(int file, int section, int hunk, int line, NoteHold& hold);
    void appendSplitLine(int file, int section, int hunk, int line);
    void appendConflictRows(int file, FileEntry& entry);
    void readNotes();
    void beginFileNotes(int file);
    // Appends a notes row after a line when notes or the draft are anchored at it.
    void appendNoteRow(int file, int section, int hunk, int line, const DiffLine& text);
    // Whether the notes of the line wait for the added lines that replace it.
    static bool holdsNotes(const DiffHunk& hunk, int line, NoteHold& hold);
    void appendSplitNoteRows(int file, int section, int hunk, const SplitRow& split);
    void appendOrphanRow(int file);
    // Following notes (diff_rows_follow.cpp).
    // The file's notes after the change; false when they cannot follow it. Says whether the change
    // took a note out that stood under no line.
    bool followFileNotes(int file, const NoteChange& change, bool& orphansTouched);
    // Places the notes of the file's touched lines, and its notes under no line, anew.
    void placeNotes(int file, const QSet<qint64>& keys, bool orphansTouched, Followed& followed);
    void remakeHunkRows(int file, int section, int hunk, const QSet<qint64>& keys, Followed& followed);
    // Replaces the rows from `from` to `to` with those `make` appends, the rows after them moving
    // along; the end of the new ones.
    int remakeRows(int from, int to, const std::function<void()>& make, Followed& followed);
    // The row after the file's last.
    int fileEnd(int file) const;

    const RepositoryState* m_model = nullptr;
    Layout m_layout;
    std::optional<Build> m_build;
    std::vector<FileEntry> m_files;
    std::vector<Row> m_rows;
    std::vector<int> m_headerRows; // each file's header row
    std::vector<const SyntaxLanguage*> m_languages;
    mutable std::unordered_map<qint64, std::vector<int>> m_pairCache;
    int m_canvasWidth = 0;

    QHash<QString, QList<ReviewNote>> m_notesByPath; // the worktree's notes, read once per build
    std::optional<Following> m_following;
    std::vector<FileNotes> m_fileNotes;
    QHash<QString, int> m_noteRows; // noteKey to row
    QString m_draftAnchor;
};

} // namespace corvask
