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
        if (record[0] == u'R' || record[0] == u'C') ++i;
    }
    return paths;
}

} // namespace corvask
