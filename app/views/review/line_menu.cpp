/*
 * Builds the menu for one diff line and wires its actions to the repository. Each action captures
 * what it needs by value, since it runs long after the references passed in may be gone, and those
 * that reach the repository test a weak pointer first and do nothing once the model has gone.
 */
#include "app/views/review/line_menu.h"

#include "app/model/repository_pointer.h"
#include "app/model/review_operations.h"
#include "app/platform/clipboard.h"
#include "app/views/review/file_header.h"

#include <QMenu>
#include <QPointer>

namespace corvask::LineMenu {

std::optional<int> lineNumber(const DiffLine& line) {
    // A line with old number 10 and new number 12 gives 12; one with just the old number gives 10.
    return line.newNumber ? line.newNumber : line.oldNumber;
}

QString editorTitle(const DiffLine& line) {
    const std::optional<int> number = lineNumber(line);
    return number ? QStringLiteral("Open in Editor at Line %1").arg(*number)
                  : QStringLiteral("Open in Editor");
}

QMenu* make(RepositoryState* model, const QString& path, const FileDiff& diff, const LineRef& ref,
            const DiffLine& line, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("lineMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The model may go away while the menu is up, but it must exist here, because fileUrl
    // dereferences it at once.
    const RepositoryPointer weak(model);
    const std::optional<int> number = lineNumber(line);
    const QUrl url = FileHeader::fileUrl(*model, path);
    menu->addAction(editorTitle(line), menu, [weak, url, number] {
        if (weak) ReviewOperations::of(*weak).openInEditor(url, number.value_or(1));
    });
    menu->addAction(QStringLiteral("Add Note"), menu, [weak, diff, ref] {
        if (weak) ReviewOperations::of(*weak).beginNote(diff, ref.hunk, ref.line);
    });
    if (line.newNumber)
        menu->addAction(QStringLiteral("Blame This Line"), menu, [weak, path, number = *line.newNumber] {
            if (weak) ReviewOperations::of(*weak).showFileHistory(path, HistoryFileTab::blame, number);
        });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Copy Line"), menu, [text = line.text] { Clipboard::copy(text); });
    return menu;
}

} // namespace corvask::LineMenu
