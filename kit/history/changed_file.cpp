#include "kit/history/changed_file.h"

#include <QList>

namespace corvask {

std::optional<ChangedFile> ChangedFile::fromNumstat(QStringView line, CommitOperation operation) {
    // At most two cuts: the path is the rest of the line, tabs included.
    QList<QStringView> fields;
    QStringView rest = line;
    while (fields.size() < 2) {
        const qsizetype tab = rest.indexOf(u'\t');
        if (tab < 0) break;
        if (tab > 0) fields.append(rest.first(tab));
        rest = rest.sliced(tab + 1);
    }
    if (!rest.isEmpty()) fields.append(rest);
    if (fields.size() != 3) return std::nullopt;
    const int first = fields[0].toInt();
    const int second = fields[1].toInt();
    if (operation == CommitOperation::revert) return ChangedFile{fields[2].toString(), second, first};
    return ChangedFile{fields[2].toString(), first, second};
}

} // namespace corvask
