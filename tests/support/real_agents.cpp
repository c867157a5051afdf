/*
 * Builds the path of an agent's native program from the processor's architecture and checks it
 * before handing it out.
 */
#include "support/real_agents.h"

#include <QFileInfo>
#include <QSysInfo>
#include <QtTest>

namespace corvask::testing {

namespace {

QString installed(const QString& relative) {
    const QString path = QStringLiteral(CORVASK_TEST_AGENTS "/") + relative;
    // Also false for a path that does not exist, so one test covers both a missing file and one
    // that cannot be run.
    if (!QFileInfo(path).isExecutable())
        qFatal("%s is missing: scripts/install-deps --agents installs it", qPrintable(path));
    return path;
}

// Any other architecture falls through to the x64 packages.
bool onArm() {
    return QSysInfo::currentCpuArchitecture() == QLatin1String("arm64");
}

} // namespace

QString realClaude() {
    return installed(onArm() ? QStringLiteral("@anthropic-ai/claude-code-linux-arm64/claude")
                             : QStringLiteral("@anthropic-ai/claude-code-linux-x64/claude"));
}

QString realCodex() {
    return installed(
        onArm() ? QStringLiteral("@openai/codex-linux-arm64/vendor/aarch64-unknown-linux-musl/bin/codex")
                : QStringLiteral("@openai/codex-linux-x64/vendor/x86_64-unknown-linux-musl/bin/codex"));
}

} // namespace corvask::testing
