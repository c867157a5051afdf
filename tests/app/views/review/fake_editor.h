#pragma once

#include "app/model/preferences.h"
#include "app/platform/external_editor.h"
#include "app/platform/workspace.h"
#include "kit/process/environment.h"
#include "kit/process/shell_environment.h"
#include "support/isolation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace corvask::testing {

// The "zed" editor chosen, as a script on the login shell's PATH that records its arguments; the
// desktop's opener does nothing.
class FakeEditor {
  public:
    FakeEditor() {
        const QString bin = tools.filePath(QStringLiteral("bin"));
        QDir().mkpath(bin);
        writeScript(bin, QStringLiteral("zed"),
                    "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + recorded().toUtf8() + "'\n");
        Environment login = ProcessEnvironment::current();
        login.insert(QStringLiteral("PATH"), bin + QStringLiteral(":/usr/bin:/bin"));
        ShellEnvironment::useFixed(login);
        Workspace::useOpener([](const QUrl&) {});
        Preferences::shared().setExternalEditor(ExternalEditor::zed);
    }

    // The editor's processes end with the test, so that none is left behind at the exit.
    ~FakeEditor() {
        if (!QTest::qWaitFor([] { return ExternalEditor::runningLaunches() == 0; }, 20000))
            qWarning("an editor command is still running");
    }
    FakeEditor(const FakeEditor&) = delete;
    FakeEditor& operator=(const FakeEditor&) = delete;

    void forget() const { QFile::remove(recorded()); }

    // What the editor was last started with, one argument a line; empty when it was not.
    QString arguments() const {
        if (!QTest::qWaitFor([this] { return QFileInfo(recorded()).size() > 0; }, 20000)) return {};
        QFile file(recorded());
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).trimmed();
    }

  private:
    QString recorded() const { return tools.filePath(QStringLiteral("argv")); }

    QTemporaryDir tools;
};

} // namespace corvask::testing
