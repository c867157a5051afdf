#include "app/model/changes_state.h"
#include "app/model/preferences.h"
#include "app/model/review_state.h"
#include "app/platform/external_editor.h"
#include "app/platform/workspace.h"
#include "kit/git/diff_hunk.h"
#include "kit/git/file_diff.h"
#include "kit/process/shell_environment.h"
#include "model_fixture.h"
#include "support/changes_state_writer.h"
#include "support/isolation.h"
#include "support/worktree_state_writer.h"

#include <QDir>
#include <QFile>

using namespace corvask;
using namespace corvask::testing;

// The login shell's environment is captured once per process, so this test has a process of its
// own: its login shell holds the capture until the test lets it go.
class EditorEnvironmentTest : public QObject {
    Q_OBJECT

    RecordingWatchers watchers;
    QTemporaryDir tools;

    QString gate() const { return tools.filePath(QStringLiteral("gate")); }
    QString recorded() const { return tools.filePath(QStringLiteral("recorded")); }

  private Q_SLOTS:
    void initTestCase() {
        const QString bin = tools.filePath(QStringLiteral("bin"));
        // The editor notes its arguments and the variable only the login shell sets.
        writeScript(bin, QStringLiteral("zed"),
                    "#!/bin/sh\nprintf '%s\\n' \"$@\" \"$CORVASK_LOGIN_MARK\" > '" + recorded().toUtf8() +
                        "'\n");
        writeScript(bin, QStringLiteral("login-shell"),
                    "#!/bin/sh\nwhile [ ! -e '" + gate().toUtf8() +
                        "' ]; do sleep 0.01; done\nprintf '__CORVASK_ENV__'\nPATH='" + bin.toUtf8() +
                        ":/usr/bin:/bin' CORVASK_LOGIN_MARK=login /usr/bin/env -0\n");
        qputenv("SHELL", (bin + QStringLiteral("/login-shell")).toUtf8());
        ShellEnvironment::useFixed(std::nullopt);
        Workspace::useOpener([](const QUrl&) {});
        Preferences::shared().setExternalEditor(ExternalEditor::zed);
    }

    // Opening a file while the capture runs returns at once; the editor starts, with the login
    // shell's variables, once the capture is over.
    void theEditorWaitsForTheLoginShellAndTheWindowDoesNot() {
        QTemporaryDir folder;
        auto model = makeModel(folder.path(), watchers);
        DiffHunk hunk;
        hunk.newStart = 7;
        hunk.lines.append(DiffLine{QStringLiteral("text"), 7, 7, DiffLine::Kind::added, false});
        FileDiff diff;
        diff.oldPath = diff.newPath = QStringLiteral("a.txt");
        diff.hunks = {hunk};
        ChangesStateWriter::setChanges(ChangesState::of(*model),
                                       {FileChanges(QStringLiteral("a.txt"), std::nullopt, diff)});
        ReviewState::of(*model).setFocusedFile(QStringLiteral("a.txt"));

        model->openFocusedFileInEditor();
        QVERIFY(!ShellEnvironment::isReady());
        QVERIFY(!QFile::exists(recorded()));

        QFile(gate()).open(QIODevice::WriteOnly);
        const auto editorSaw = [this] {
            QFile file(recorded());
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };
        QTRY_VERIFY_WITH_TIMEOUT(editorSaw().endsWith(QLatin1Char('\n')), 20000);
        QCOMPARE(editorSaw(), folder.path() + QStringLiteral("/a.txt:7\nlogin\n"));
        QTRY_COMPARE_WITH_TIMEOUT(ExternalEditor::runningLaunches(), 0, 20000);
    }
};

CORVASK_TEST_MAIN(EditorEnvironmentTest)
#include "test_editor_environment.moc"
