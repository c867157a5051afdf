#pragma once

#include "kit/git/file_diff.h"
#include "kit/git/line_ref.h"

#include <QString>
#include <optional>

class QMenu;
class QWidget;

namespace corvask {

class RepositoryState;

// The context menu of one diff line: open the file in the editor at the line, start a note on it,
// blame it (new-side lines only) and copy its text.
namespace LineMenu {

// The line's new number, else its old one.
std::optional<int> lineNumber(const DiffLine& line);
// "Open in Editor at Line n", or "Open in Editor" for a line without numbers.
QString editorTitle(const DiffLine& line);

// A menu that deletes itself when it closes; `diff` is the part the line belongs to and `ref` its
// place in it.
QMenu* make(RepositoryState* model, const QString& path, const FileDiff& diff, const LineRef& ref,
            const DiffLine& line, QWidget* parent);

} // namespace LineMenu

} // namespace corvask
