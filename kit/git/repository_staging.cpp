#include "kit/git/repository.h"

#include "kit/process/byte_text.h"

#include "kit/git/bounded_file.h"
#include "kit/git/diff_parser.h"
#include "kit/git/git_output.h"
#include "kit/git/patch_builder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryFile>

#include <cerrno>
#include <climits>
#include <cstring>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace corvask {

namespace {

using Direction = PatchBuilder::Direction;

// Paths reach git as themselves: "a[1].txt" or "*.txt" must match nothing but that file.
const Environment& literalPathspecs() {
    static const Environment environment{{QStringLiteral("GIT_LITERAL_PATHSPECS"), QStringLiteral("1")}};
    return environment;
}

// A saved symbolic link or executable file is a one-entry tree, so that undoing a discard knows to
// make a link or set the executable bits again.
const QString linkEntryName = QStringLiteral("link");
const QByteArray linkMode = "120000";
const QString executableEntryName = QStringLiteral("file");
const QByteArray executableMode = "100755";

std::optional<QByteArray> linkTarget(const QByteArray& name) {
    QByteArray target(PATH_MAX, Qt::Uninitialized);
    const ssize_t length = ::readlink(name.constData(), target.data(), size_t(target.size()));
    if (length < 0) return std::nullopt;
    target.truncate(length);
    return target;
}

QString systemErrorText(const QString& action, const QString& path) {
    return QStringLiteral("Could not %1 %2: %3")
        .arg(action, path, QString::fromLocal8Bit(std::strerror(errno)));
}

// The permissions a restored file gets: those of the file it replaces (or the usual ones), with the
// executable bits set where it is readable, or taken away.
QFile::Permissions restoredPermissions(const QString& file, bool executable) {
    const QFileInfo existing(file);
    QFile::Permissions permissions =
        existing.isFile() && !existing.isSymLink()
            ? existing.permissions()
            : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    permissions &= ~(QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther);
    if (executable) {
        if (permissions & QFile::ReadOwner) permissions |= QFile::ExeOwner;
        if (permissions & QFile::ReadGroup) permissions |= QFile::ExeGroup;
        if (permissions & QFile::ReadOther) permissions |= QFile::ExeOther;
    }
    return permissions;
}

// Puts the bytes (or a link to them) in the file's place in one step.
void replaceAtomically(const QString& file, const QByteArray& bytes, bool asLink, bool executable = false) {
    const QFileInfo info(file);
    QDir().mkpath(info.absolutePath());
    QTemporaryFile temporary(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                             QStringLiteral(".XXXXXX"));
    if (!temporary.open())
        throw PlainError(QStringLiteral("Could not write ") + file + QStringLiteral(": ") +
                         temporary.errorString());
    const QByteArray temporaryName = ByteText::encode(temporary.fileName());
    if (asLink) {
        temporary.close();
        ::unlink(temporaryName.constData());
        if (::symlink(bytes.constData(), temporaryName.constData()) != 0)
            throw PlainError(systemErrorText(QStringLiteral("write"), file));
    } else {
        temporary.setPermissions(restoredPermissions(file, executable));
        if (temporary.write(bytes) != bytes.size() || !temporary.flush())
            throw PlainError(QStringLiteral("Could not write ") + file + QStringLiteral(": ") +
                             temporary.errorString());
        temporary.close();
    }
    if (::rename(temporaryName.constData(), ByteText::encode(file).constData()) != 0) {
        const QString error = systemErrorText(QStringLiteral("write"), file);
        ::unlink(temporaryName.constData());
        throw PlainError(error);
    }
    temporary.setAutoRemove(false);
}

// Whether the lines of one side of every hunk with a selected line still stand in the text where
// the diff showed them; git apply would take them from equal lines elsewhere once the text moved on.
// A carriage return that git's conversion took away is no difference.
bool standsAsShown(const QByteArray& bytes, const FileDiff& diff, const LineSelection& selection,
                   Direction side) {
    const bool newSide = side == Direction::reverse;
    // Read as git's output is: a byte order mark stays part of the first line, other bytes are kept.
    const QByteArray bom("\xef\xbb\xbf");
    const QString text = bytes.startsWith(bom) ? QChar(0xFEFF) + ByteText::decode(bytes.sliced(bom.size()))
                                               : ByteText::decode(bytes);
    const QList<QStringView> lines = QStringView(text).split(u'\n');
    for (int h = 0; h < diff.hunks.size(); ++h) {
        if (!PatchBuilder::hunkLines(h, diff).intersects(selection)) continue;
        const DiffHunk& hunk = diff.hunks[h];
        qsizetype at = qMax(newSide ? hunk.newStart : hunk.oldStart, 1) - 1;
        for (const DiffLine& line : hunk.lines) {
            if (line.kind == (newSide ? DiffLine::Kind::removed : DiffLine::Kind::added)) continue;
            if (at >= lines.size()) return false;
            const QStringView now = lines[at++];
            if (now != line.text && !(now.endsWith(u'\r') && now.chopped(1) == line.text)) return false;
        }
    }
    return true;
}

const QString changedSinceShown =
    QStringLiteral("The file changed after it was shown. Refresh and select the lines again.");

// A whole-file action on a file whose changes went away since they were shown (a stash, a checkout,
// an agent's own commit) would do nothing; it says so instead.
void requireChanges(const Git& git, const QStringList& paths, bool staged, const QString& action) {
    QStringList arguments{QStringLiteral("diff"), QStringLiteral("--quiet")};
    if (staged) arguments << QStringLiteral("--cached");
    arguments << QStringLiteral("--") << paths;
    try {
        git.run(arguments, std::nullopt, literalPathspecs());
    } catch (const GitError&) {
        // There are changes; any other failure is left to the action's own command.
        return;
    }
    throw PlainError(
        QStringLiteral("Nothing to %1: %2 has no %3 changes now. It changed after it was shown.")
            .arg(action, paths.first(), staged ? QStringLiteral("staged") : QStringLiteral("unstaged")));
}

QStringList applyArguments(bool cached, bool reverse, bool withoutContext = false) {
    QStringList arguments{QStringLiteral("apply"), QStringLiteral("--recount")};
    if (withoutContext) arguments << QStringLiteral("--unidiff-zero");
    arguments << QStringLiteral("--whitespace=nowarn");
    if (cached) arguments << QStringLiteral("--cached");
    if (reverse) arguments << QStringLiteral("-R");
    arguments << QStringLiteral("-");
    return arguments;
}

// The side of the index that a line patch applies to; absent when the index holds no such file,
// which git apply then reports.
std::optional<QByteArray> indexBytes(const Git& git, const QString& path) {
    try {
        return git.runData(
            {QStringLiteral("cat-file"), QStringLiteral("blob"), QStringLiteral(":0:") + path});
    } catch (const GitError&) {
        return std::nullopt;
    }
}

bool isUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    return !decoder.hasError();
}

// Whether the file's index and work tree sides are UTF-8 text, so that a U+FFFD read from its diff
// is the character itself.
bool isUtf8File(const Git& git, const QString& path) {
    if (path.isEmpty()) return false;
    const std::optional<QByteArray> index = indexBytes(git, path);
    const std::optional<QByteArray> file = BoundedFile::read(git.directory() + QLatin1Char('/') + path,
                                                             std::numeric_limits<qint64>::max(), false);
    return (index || file) && (!index || isUtf8(*index)) && (!file || isUtf8(*file));
}

} // namespace

void Repository::applyPatchText(const std::optional<QString>& patch, bool cached, bool reverse,
                                const QString& path) const {
    if (!patch) return;
    // Bytes that are not UTF-8 were read as replacement characters, which the patch would write.
    if (patch->contains(QChar::ReplacementCharacter) && !isUtf8File(git, path))
        throw PlainError(QStringLiteral(
            "These lines are not UTF-8 text and cannot be changed one by one. Use the whole file instead."));
    git.run(applyArguments(cached, reverse), *patch);
}

void Repository::stage(const FileChanges& changes, const std::optional<LineSelection>& lines) const {
    const std::optional<FileDiff>& unstaged = changes.unstaged;
    if (changes.isUntracked) {
        const QString& path = changes.path();
        if (lines && unstaged && *lines != PatchBuilder::allLines(*unstaged)) {
            // The selection indexes the lines as they were shown; git's diff is read afresh below.
            if (untrackedChange(path).unstaged != unstaged) throw PlainError(changedSinceShown);
            git.run({QStringLiteral("add"), QStringLiteral("--intent-to-add"), QStringLiteral("--"), path},
                    std::nullopt, literalPathspecs());
            const QList<FileDiff> diffs = DiffParser::parse(git.run(
                QStringList{QStringLiteral("diff")} + diffOptions() + QStringList{QStringLiteral("--"), path},
                std::nullopt, literalPathspecs()));
            if (diffs.isEmpty()) return;
            applyPatchText(PatchBuilder::patch(diffs.first(), *lines, Direction::forward), true, false, path);
            return;
        }
        git.run({QStringLiteral("add"), QStringLiteral("--"), path}, std::nullopt, literalPathspecs());
        return;
    }
    if (!unstaged) return;
    if (lines) {
        // The lines go from the file into the index: both must still read as the diff showed them.
        const std::optional<QByteArray> index = indexBytes(git, unstaged->oldPath);
        if (index && !standsAsShown(*index, *unstaged, *lines, Direction::forward))
            throw PlainError(changedSinceShown);
        const std::optional<QByteArray> file = BoundedFile::read(
            directory() + QLatin1Char('/') + unstaged->newPath, std::numeric_limits<qint64>::max(), false);
        if (file && !standsAsShown(*file, *unstaged, *lines, Direction::reverse))
            throw PlainError(changedSinceShown);
        applyPatchText(PatchBuilder::patch(*unstaged, *lines, Direction::forward), true, false,
                       unstaged->newPath);
        return;
    }
    QStringList paths{unstaged->newPath};
    if (unstaged->oldPath != unstaged->newPath) paths << unstaged->oldPath;
    requireChanges(git, paths, false, QStringLiteral("stage"));
    git.run(QStringList{QStringLiteral("add"), QStringLiteral("-A"), QStringLiteral("--")} + paths,
            std::nullopt, literalPathspecs());
}

void Repository::unstage(const FileChanges& changes, const std::optional<LineSelection>& lines) const {
    const std::optional<FileDiff>& staged = changes.staged;
    if (!staged) return;
    if (lines) {
        const std::optional<QByteArray> index = indexBytes(git, staged->newPath);
        if (index && !standsAsShown(*index, *staged, *lines, Direction::reverse))
            throw PlainError(changedSinceShown);
        applyPatchText(PatchBuilder::patch(*staged, *lines, Direction::reverse), true, true, staged->newPath);
        return;
    }
    QStringList paths{staged->newPath};
    if (staged->oldPath != staged->newPath) paths << staged->oldPath;
    requireChanges(git, paths, true, QStringLiteral("unstage"));
    const QStringList command =
        hasCommits()
            ? QStringList{QStringLiteral("restore"), QStringLiteral("--staged"), QStringLiteral("--")}
            : QStringList{QStringLiteral("rm"), QStringLiteral("--cached"), QStringLiteral("-r"),
                          QStringLiteral("--quiet"), QStringLiteral("--")};
    git.run(command + paths, std::nullopt, literalPathspecs());
}

void Repository::stageEditedHunk(const FileChanges& changes, int hunk, const QStringList& lines) const {
    const QString nothing = QStringLiteral("Nothing to stage: the hunk is unchanged.");
    if (!changes.unstaged) throw PlainError(nothing);
    const FileDiff& shown = *changes.unstaged;
    const std::optional<QString> patch = PatchBuilder::editedHunkPatch(shown, hunk, lines);
    if (!patch) throw PlainError(nothing);

    // The patch replaces the old side as it was shown; git apply would also place it over equal
    // lines elsewhere, so the hunk must still read the same before anything is staged.
    auto oldSide = [](const DiffHunk& h) {
        QList<DiffLine> side;
        for (const DiffLine& line : h.lines)
            if (line.kind != DiffLine::Kind::added)
                side.append(DiffLine{.text = line.text,
                                     .oldNumber = line.oldNumber,
                                     .newNumber = std::nullopt,
                                     .kind = line.kind,
                                     .noNewlineAtEnd = line.noNewlineAtEnd});
        return side;
    };
    const QList<FileDiff> current =
        DiffParser::parse(git.run(QStringList{QStringLiteral("diff")} + diffOptions() +
                                      QStringList{QStringLiteral("--"), shown.newPath},
                                  std::nullopt, literalPathspecs()));
    const FileDiff* now = nullptr;
    for (const FileDiff& diff : current)
        if (diff.newPath == shown.newPath) now = &diff;
    if (!now || hunk >= now->hunks.size() || now->hunks[hunk].oldStart != shown.hunks[hunk].oldStart ||
        oldSide(now->hunks[hunk]) != oldSide(shown.hunks[hunk]))
        throw PlainError(QStringLiteral("The hunk changed after it was edited. Refresh and edit it again."));
    // The edited hunk has no context lines, which git apply would otherwise pin to the end of the
    // file; its start was checked above.
    git.run(applyArguments(true, false, true), *patch);
}

std::optional<QString> Repository::discardLines(const FileChanges& changes,
                                                const std::optional<LineSelection>& lines) const {
    if (changes.isUntracked || !changes.unstaged) return std::nullopt;
    const FileDiff& unstaged = *changes.unstaged;
    const LineSelection selection = lines ? *lines : PatchBuilder::allLines(unstaged);
    std::optional<QString> patch = PatchBuilder::patch(unstaged, selection, Direction::reverse);
    if (!patch) return std::nullopt;
    // A path that is no regular file is left to git apply.
    const std::optional<QByteArray> file = BoundedFile::read(
        directory() + QLatin1Char('/') + unstaged.newPath, std::numeric_limits<qint64>::max(), false);
    if (file && !standsAsShown(*file, unstaged, selection, Direction::reverse))
        throw PlainError(changedSinceShown);
    applyPatchText(patch, false, true, unstaged.newPath);
    return patch;
}

Repository::DiscardedFile Repository::discardFile(const FileChanges& changes) const {
    const QString& path = changes.path();
    requireChanges(git, {path}, false, QStringLiteral("discard"));
    const QByteArray name = ByteText::encode(directory() + QLatin1Char('/') + path);
    DiscardedFile result;
    struct stat status {};
    if (::lstat(name.constData(), &status) == 0) {
        if (S_ISLNK(status.st_mode)) {
            const std::optional<QByteArray> target = linkTarget(name);
            if (!target) throw PlainError(systemErrorText(QStringLiteral("read"), path));
            const QString link = GitOutput::trimmingLineBreaks(ByteText::decode(git.runData(
                {QStringLiteral("hash-object"), QStringLiteral("-w"), QStringLiteral("--stdin")}, *target)));
            result.blob = GitOutput::trimmingLineBreaks(git.run(
                {QStringLiteral("mktree")}, QString::fromLatin1(linkMode) + QStringLiteral(" blob ") + link +
                                                QLatin1Char('\t') + linkEntryName + QLatin1Char('\n')));
        } else {
            result.blob = GitOutput::trimmingLineBreaks(
                git.run({QStringLiteral("hash-object"), QStringLiteral("-w"), QStringLiteral("--no-filters"),
                         QStringLiteral("--"), path}));
            // Git keeps only the owner's executable bit, and so does the saved content.
            if (S_ISREG(status.st_mode) && (status.st_mode & S_IXUSR))
                result.blob = GitOutput::trimmingLineBreaks(
                    git.run({QStringLiteral("mktree")},
                            QString::fromLatin1(executableMode) + QStringLiteral(" blob ") + *result.blob +
                                QLatin1Char('\t') + executableEntryName + QLatin1Char('\n')));
        }
    }
    git.run({QStringLiteral("checkout"), QStringLiteral("--"), path}, std::nullopt, literalPathspecs());
    result.leftBlob = blobID(path);
    return result;
}

QString Repository::blobID(const QString& path) const {
    const QByteArray name = ByteText::encode(directory() + QLatin1Char('/') + path);
    struct stat status {};
    if (::lstat(name.constData(), &status) != 0) return {};
    if (S_ISLNK(status.st_mode)) {
        const std::optional<QByteArray> target = linkTarget(name);
        if (!target) throw PlainError(systemErrorText(QStringLiteral("read"), path));
        return GitOutput::trimmingLineBreaks(QString::fromUtf8(
            git.runData({QStringLiteral("hash-object"), QStringLiteral("--stdin")}, *target)));
    }
    return GitOutput::trimmingLineBreaks(
        git.run({QStringLiteral("hash-object"), QStringLiteral("--no-filters"), QStringLiteral("--"), path}));
}

void Repository::restoreFile(const QString& path, const std::optional<QString>& blob,
                             const std::optional<QString>& expected) const {
    if (expected && blobID(path) != *expected) throw ChangedSinceDiscard();
    const QString file = directory() + QLatin1Char('/') + path;
    if (!blob) {
        if (::unlink(ByteText::encode(file).constData()) != 0 && errno != ENOENT)
            throw PlainError(systemErrorText(QStringLiteral("remove"), path));
        return;
    }
    const QString type =
        GitOutput::trimmingLineBreaks(git.run({QStringLiteral("cat-file"), QStringLiteral("-t"), *blob}));
    if (type != u"tree") {
        replaceAtomically(file, git.runData({QStringLiteral("cat-file"), QStringLiteral("blob"), *blob}),
                          false);
        return;
    }
    // "120000 blob <id>\tlink" or "100755 blob <id>\tfile"
    const QByteArray entry = git.runData({QStringLiteral("ls-tree"), QStringLiteral("-z"), *blob});
    const QList<QByteArray> fields = entry.left(entry.indexOf('\t')).split(' ');
    if (fields.size() != 3 || (fields[0] != linkMode && fields[0] != executableMode))
        throw PlainError(QStringLiteral("The saved content of ") + path + QStringLiteral(" cannot be read."));
    const bool isLink = fields[0] == linkMode;
    replaceAtomically(
        file,
        git.runData({QStringLiteral("cat-file"), QStringLiteral("blob"), QString::fromLatin1(fields[2])}),
        isLink, !isLink);
}

void Repository::stageEverything() const {
    git.run({QStringLiteral("add"), QStringLiteral("-A")});
}

void Repository::unstageEverything() const {
    if (hasCommits())
        git.run({QStringLiteral("reset"), QStringLiteral("-q")});
    else
        git.run({QStringLiteral("rm"), QStringLiteral("-r"), QStringLiteral("--cached"),
                 QStringLiteral("--quiet"), QStringLiteral(".")});
}

void Repository::restoreLines(const QString& patch) const {
    applyPatchText(patch, false, false);
}

} // namespace corvask
