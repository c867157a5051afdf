#include "support/stub_agents.h"

#include "support/isolation.h"

#include <QFile>
#include <QJsonDocument>

namespace corvask::testing {

QString installStubAgents(const QString& folder) {
    QFile source(QStringLiteral(CORVASK_TEST_DATA "/stub_agent.py"));
    if (!source.open(QIODevice::ReadOnly)) qFatal("no stub agent script");
    const QByteArray body = source.readAll();
    writeScript(folder, QStringLiteral("claude"), body);
    writeScript(folder, QStringLiteral("codex"), body);
    return folder;
}

QList<QJsonObject> stubLog(const QString& directory, const QString& session) {
    QList<QJsonObject> entries;
    QFile file(directory + QLatin1Char('/') + session + QStringLiteral(".log"));
    if (!file.open(QIODevice::ReadOnly)) return entries;
    // Splitting after a final newline leaves an empty last piece, which is skipped: "{}\n" gives
    // one entry, not two.
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.isEmpty()) entries << QJsonDocument::fromJson(line).object();
    return entries;
}

void stubCommand(const QString& directory, const QString& session, const QByteArray& command) {
    QFile file(directory + QLatin1Char('/') + session + QStringLiteral(".commands"));
    // Append mode creates the file when it is absent and keeps the commands already there.
    file.open(QIODevice::WriteOnly | QIODevice::Append);
    file.write(command + '\n');
}

} // namespace corvask::testing
