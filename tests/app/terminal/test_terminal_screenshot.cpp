// Runs itself again under Xvfb (when there is one) to take a real screenshot of a terminal view running
// bash with a coloured prompt and `ls --color`. The picture is kept next to the test executable for
// people to look at; the test checks only that it shows more than a blank page.
#include "app/terminal/terminal_view.h"
#include "support/isolation.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QScreen>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <unistd.h>

using namespace corvask;

// The one slot needs a picture of a real screen, so it depends on the platform that main chooses
// before the application object exists.
class TerminalScreenshotTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void screenshotOfBashWithColours() {
        // The offscreen platform that main falls back to has no X screen to grab from, so there
        // the slot skips instead of failing.
        if (QGuiApplication::platformName() != QLatin1String("xcb")) QSKIP("needs Xvfb (xvfb-run) to run");
        QTemporaryDir folder;
        for (const char* name : {"src", "docs", "build"})
            QDir(folder.path()).mkdir(QString::fromUtf8(name));
        // The files stay empty, since only their names and kinds matter: `ls` colours folders,
        // scripts that can be run and links differently.
        for (const char* name : {"README.md", "main.cpp", "notes.txt"}) {
            QFile file(folder.filePath(QString::fromUtf8(name)));
            file.open(QIODevice::WriteOnly);
        }
        testing::writeScript(folder.path(), QStringLiteral("run.sh"), "#!/bin/sh\n");
        QFile::link(folder.filePath(QStringLiteral("main.cpp")), folder.filePath(QStringLiteral("link.cpp")));

        TerminalEmulator terminal;
        TerminalView view(&terminal);
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPixelSize(15);
        view.setTerminalFont(font);
        view.resize(760, 420);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.activateWindow();
        view.setFocus();

        PtyLaunch launch;
        launch.program = QStringLiteral("/bin/bash");
        // The leading dash makes bash a login shell, which would read the profile files, hence
        // `--noprofile` next to `--norc`. `-i` makes it show its prompt.
        launch.argv0 = QStringLiteral("-bash");
        launch.arguments = {QStringLiteral("--norc"), QStringLiteral("--noprofile"), QStringLiteral("-i")};
        // The `\[` and `\]` in PS1 tell bash that the colour sequences between them take up no
        // columns.
        launch.environment = {
            QStringLiteral("PATH=/usr/bin:/bin"), QStringLiteral("TERM=xterm-256color"),
            QStringLiteral("COLORTERM=truecolor"), QStringLiteral("HOME=") + testing::home(),
            QStringLiteral("PS1=\\[\\e[1;32m\\]user@corvask\\[\\e[0m\\]:\\[\\e[1;34m\\]\\w\\[\\e[0m\\]$ ")};
        launch.directory = folder.path();
        terminal.start(launch);
        // The typed command is echoed with `DONE$((6*7))` in it and only its output reads
        // `DONE42`, so the wait below can't end on the echo.
        terminal.write(
            "ls --color=always -l --time-style=+ | tail -n +2; printf '\\e[41m red \\e[42m green "
            "\\e[44m blue \\e[0m \\e[38;2;255;160;0mtrue colour\\e[0m \\xe2\\x94\\x8c\\xe2\\x94\\x80\\xe2"
            "\\x94\\x90 wide: \\xe4\\xb8\\xad\\xe6\\x96\\x87\\n'; echo DONE$((6*7))\r");
        QTRY_VERIFY_WITH_TIMEOUT(
            terminal.text({0, 0}, {terminal.lineCount() - 1, 200}).contains(QStringLiteral("DONE42")), 60000);
        // The text is in the terminal before the view has painted it, so the frame gets time to
        // reach the screen.
        QTest::qWait(200);

        // This reads the pixels off the X screen instead of asking the widget to paint again.
        const QImage shot = view.screen()->grabWindow(view.winId()).toImage();
        const QString artefacts = QCoreApplication::applicationDirPath() + QStringLiteral("/artefacts");
        QDir().mkpath(artefacts);
        const QString path = artefacts + QStringLiteral("/terminal-screenshot.png");
        QVERIFY(shot.save(path));
        qInfo("screenshot saved as %s", qPrintable(path));

        // Every second pixel of every second row is looked at. The mask drops the alpha byte, so
        // equal colours count once.
        QSet<QRgb> colours;
        for (int y = 0; y < shot.height(); y += 2)
            for (int x = 0; x < shot.width(); x += 2)
                colours.insert(shot.pixel(x, y) & 0xffffff);
        QVERIFY2(colours.size() > 20, "the screenshot shows coloured text");
    }
};

int main(int argc, char** argv) {
    // Under ctest the test starts headless: go again inside a private X server when one can be made.
    if (qEnvironmentVariableIsEmpty("CORVASK_UNDER_XVFB")) {
        const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
        if (!xvfbRun.isEmpty() && !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
            // Marks the second run, which would otherwise start a third and so on without end.
            qputenv("CORVASK_UNDER_XVFB", "1");
            qputenv("QT_QPA_PLATFORM", "xcb");
            // `-a` lets xvfb-run pick a free display number, so that runs side by side don't
            // clash.
            std::vector<QByteArray> arguments = {xvfbRun.toLocal8Bit(), "-a", "-s", "-screen 0 1024x768x24"};
            for (int i = 0; i < argc; ++i)
                arguments.emplace_back(argv[i]);
            // The pointers lead into the byte arrays, so they are taken once `arguments` has
            // stopped growing.
            std::vector<char*> pointers;
            for (QByteArray& argument : arguments)
                pointers.push_back(argument.data());
            pointers.push_back(nullptr);
            // execv comes back only when it fails; the run then goes on headless below and the
            // slot skips.
            execv(pointers[0], pointers.data());
        }
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    corvask::testing::isolate();
    TerminalScreenshotTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_terminal_screenshot.moc"
