#pragma once

#include "kit/process/environment.h"

#include <QList>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace corvask {

// An editor for "open in editor" (the user's choice is a preference, read anew at every open) and the
// one operation that opens a file at a line in it. Only editors that run on Linux are offered: a
// stored name of another (Xcode, whose "xed" is another program here) reads as no editor at all.
class ExternalEditor {
  public:
    enum Case { system, vscode, cursor, zed, sublime };

    // Told which command failed, and whether it was missing from the login shell's PATH.
    using Fallback = std::function<void(const QString& command, bool notFound)>;

    constexpr ExternalEditor(Case value = system) : m_case(value) {}
    constexpr operator Case() const { return m_case; }

    static QList<ExternalEditor> allCases();
    static std::optional<ExternalEditor> fromRawValue(const QString& rawValue);
    QString rawValue() const;
    QString displayName() const;

    // The command line, command word first; `path` is one argument, never quoted. Empty for `system`.
    QStringList arguments(const QString& path, int line) const;

    // Opens the file (an absolute file URL) at the line (1 when none). `system` opens it with the
    // desktop's default application. Other editors run their command through /usr/bin/env with
    // `environment` (the login shell's, which the caller awaits); when it cannot start or exits
    // non-zero, the file opens with the default application and `onFallback` is told the command word
    // and whether env exited 127. Returns at once, with the started process (null for `system`); the
    // process deletes itself.
    QPointer<QProcess> open(const QUrl& file, std::optional<int> line, const Environment& environment,
                            Fallback onFallback) const;

    // Starts `/usr/bin/env <arguments>` with exactly `environment`, its output thrown away, and
    // arranges the fallback; never waits for the editor and never stops it.
    static QPointer<QProcess> launch(const QStringList& arguments, const Environment& environment,
                                     std::function<void(int status)> onFailure);
    // Launches whose command has not ended yet (or whose end is not yet handled).
    static int runningLaunches();

  private:
    Case m_case;
};

} // namespace corvask
