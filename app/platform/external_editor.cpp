/*
 * Maps each editor to its stored name, label and command line, and starts that command for a file.
 * open() passes the system case straight to Workspace; the others go through arguments() to
 * launch(), whose failure callback opens the file through Workspace instead. A started process
 * deletes itself when it ends or fails to start, and a counter shared by all launches follows its
 * lifetime.
 */
#include "app/platform/external_editor.h"

#include "app/platform/workspace.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

namespace corvask {

namespace {

// A plain int without a lock, so launches belong on one thread.
int running = 0;

struct Description {
    ExternalEditor::Case value;
    const char* rawValue;
    const char* displayName;
};

// rawValue() and displayName() index this table by enum value, so the rows must keep the order of
// Case: zed is 3 and has to be the fourth row.
constexpr Description descriptions[] = {
    {ExternalEditor::system, "system", "Default app"},
    {ExternalEditor::vscode, "vscode", "Visual Studio Code"},
    {ExternalEditor::cursor, "cursor", "Cursor"},
    {ExternalEditor::zed, "zed", "Zed"},
    {ExternalEditor::sublime, "sublime", "Sublime Text"},
};

// Runs on a later turn of the main thread, never inside the call that started the process.
void later(std::function<void()> body) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(body), Qt::QueuedConnection);
}

} // namespace

QList<ExternalEditor> ExternalEditor::allCases() {
    QList<ExternalEditor> all;
    for (const Description& each : descriptions)
        all << ExternalEditor(each.value);
    return all;
}

std::optional<ExternalEditor> ExternalEditor::fromRawValue(const QString& rawValue) {
    for (const Description& each : descriptions)
        if (rawValue == QLatin1String(each.rawValue)) return ExternalEditor(each.value);
    return std::nullopt;
}

QString ExternalEditor::rawValue() const {
    return QString::fromLatin1(descriptions[m_case].rawValue);
}

QString ExternalEditor::displayName() const {
    return QString::fromLatin1(descriptions[m_case].displayName);
}

QStringList ExternalEditor::arguments(const QString& path, int line) const {
    const QString number = QString::number(line);
    const QString at = path + QLatin1Char(':') + number;
    switch (m_case) {
    case system:
        return {};
    case vscode:
        return {QStringLiteral("code"), QStringLiteral("--goto"), at};
    case cursor:
        return {QStringLiteral("cursor"), QStringLiteral("--goto"), at};
    case zed:
        return {QStringLiteral("zed"), at};
    case sublime:
        return {QStringLiteral("subl"), at};
    }
    return {};
}

QPointer<QProcess> ExternalEditor::open(const QUrl& file, std::optional<int> line,
                                        const Environment& environment, Fallback onFallback) const {
    if (m_case == system) {
        Workspace::open(file);
        return nullptr;
    }
    const QStringList command = arguments(file.toLocalFile(), line.value_or(1));
    return launch(command, environment, [file, command, onFallback](int status) {
        Workspace::open(file);
        // env exits with 127 when it cannot find the command. Other failures, including the -1
        // from launch(), are reported as not missing.
        if (onFallback) onFallback(command.first(), status == 127);
    });
}

QPointer<QProcess> ExternalEditor::launch(const QStringList& arguments, const Environment& environment,
                                          std::function<void(int status)> onFailure) {
    // Not parented: it lives until the editor command ends, even past its caller.
    auto* process = new QProcess;
    // env looks the command up in the PATH of the environment set below, whereas QProcess itself
    // would search this program's own PATH.
    process->setProgram(QStringLiteral("/usr/bin/env"));
    process->setArguments(arguments);
    QProcessEnvironment childEnvironment;
    for (auto each = environment.begin(); each != environment.end(); ++each)
        childEnvironment.insert(each.key(), each.value());
    process->setProcessEnvironment(childEnvironment);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->setInputChannelMode(QProcess::ForwardedInputChannel);
    ++running;
    QObject::connect(process, &QObject::destroyed, [] { --running; });
    QObject::connect(process, &QProcess::finished, process,
                     [process, onFailure](int exitCode, QProcess::ExitStatus exitStatus) {
                         // A crash has no meaningful exit code, so it becomes -1 and triggers the
                         // fallback like any non-zero exit.
                         const int status = exitStatus == QProcess::NormalExit ? exitCode : -1;
                         if (status != 0) later([onFailure, status] { onFailure(status); });
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, onFailure](QProcess::ProcessError error) {
                         // finished is not emitted for a process that never started, so that case
                         // is handled here. A crash is reported through both signals; returning
                         // early keeps the fallback from running twice.
                         if (error != QProcess::FailedToStart) return;
                         later([onFailure] { onFailure(-1); });
                         process->deleteLater();
                     });
    process->start();
    return process;
}

int ExternalEditor::runningLaunches() {
    return running;
}

} // namespace corvask
