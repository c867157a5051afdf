#include "kit/history/reset_preview.h"

#include "kit/git/git_output.h"

namespace corvask {

QStringList ResetPreview::changedPaths(const QString& status) {
    const QStringList records = GitOutput::zeroSeparated(status);
    QStringList paths;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QString& record = records[i];
        if (record.size() < 4) continue;
        paths << record.mid(3);
        // git writes the intent-to-add side of a rename in the second column (" R new\0old\0").
        const auto renamedOrCopied = [](QChar status) { return status == u'R' || status == u'C'; };
        if (renamedOrCopied(record[0]) || renamedOrCopied(record[1])) ++i;
    }
    return paths;
}

} // namespace corvask
