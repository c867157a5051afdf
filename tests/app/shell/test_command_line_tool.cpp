/*
 * Exercises installing and removing a symbolic link to the executable, both through the tool
 * itself and through its settings row. Each test gets its own folder with a script, a link folder
 * and a link path inside it. A fake pkexec, placed first in PATH, records its arguments and exits
 * with a status the test chose, but changes nothing on disk. Permission cases make the link folder
 * read-only so that the direct route fails and the fake is called.
 */
#include "app/model/git_pool.h"
#include "app/shell/command_line_tool.h"
#include "app/shell/command_line_tool_row.h"
#include "app/ui/caption_label.h"
#include "app/ui/tokens.h"
#include "support/artefacts.h"
#include "support/pool_gate.h"
#include "support/widgets_test_main.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace corvask;
using namespace corvask::testing;

// Lets the enum be stored in a QVariant, which is how Qt Test carries the values of a data table.
Q_DECLARE_METATYPE(CommandLineTool::Status::Kind)

namespace {

// Root writes into read-only folders; for the permission cases it gives up the capabilities that
// let it (on this thread, where the file operations run) and takes them back afterwards.
bool setFileOverride(bool on) {
    // Any other user is held back by the folder's mode alone, so there is nothing to drop and the
    // call counts as a success.
    if (geteuid() != 0) return true;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    // Version 3 splits each capability set into two 32-bit words, hence two elements; a header pid
    // of 0 means the calling thread.
    __user_cap_data_struct data[2]{};
    // The current sets are read first, so the later write changes just the three bits below and
    // keeps the rest.
    if (syscall(SYS_capget, &header, data) != 0) return false;
    for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        // Index and bit come from the capability number: CAP_FOWNER is 3, so it lies in element 0
        // as 1 << 3 = 8.
        const quint32 bit = 1u << (capability % 32);
        // Only the effective set changes. The permitted set keeps the capabilities, and that is
        // what allows the thread to raise them again in cleanup().
        if (on)
            data[capability / 32].effective |= bit;
        else
            data[capability / 32].effective &= ~bit;
    }
    return syscall(SYS_capset, &header, data) == 0;
}

} // namespace

class CommandLineToolTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> root;
    QString script;  // this copy's executable
    QString linkDir; // stands for ~/.local/bin or /usr/local/bin
    QString link;

    QString recorded() const { return root->filePath(QStringLiteral("pkexec-calls")); }

    // Each call of the fake pkexec: its arguments, as it received them.
    QList<QStringList> pkexecCalls() const {
        // A record that does not exist means pkexec was never run, which reads as an empty list
        // rather than a failure.
        QFile file(recorded());
        if (!file.open(QIODevice::ReadOnly)) return {};
        QList<QStringList> calls;
        for (const QByteArray& call : file.readAll().split('\n')) {
            if (call.isEmpty()) continue;
            QStringList arguments;
            for (const QByteArray& argument : call.split('\0'))
                arguments << QString::fromUtf8(argument);
            // Every argument ends in a NUL, so the split leaves an empty piece at the end: "-f",
            // NUL, "--", NUL gives "-f", "--" and "". Dropping that piece restores the two
            // arguments, and an argument that is itself empty still survives.
            arguments.removeLast();
            calls << arguments;
        }
        return calls;
    }

    // The first line holds the exit status and the rest is what the fake prints to stderr: 127
    // with a message is written as "127", a line break and the message. Opening for writing
    // truncates the file, so each call replaces the previous answer.
    void pkexecExits(int status, const QByteArray& errorText = {}) {
        QFile file(root->filePath(QStringLiteral("pkexec-status")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::number(status) + '\n' + errorText);
    }

    // Built from the fields on each call, so a test that reassigns link gets a tool for the new
    // path the next time.
    CommandLineTool tool() const { return CommandLineTool(script, link); }

    void makeReadOnly(const QString& folder) {
        // Owner read and execute without write: entries can be listed and followed, but none can
        // be created or removed, which blocks making or deleting the link.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        QVERIFY(setFileOverride(false));
        // Capabilities are each thread's own: the pool's threads go, so new ones start without.
        gitPool().waitForDone();
    }

  private Q_SLOTS:
    void initTestCase() {
        const QString bin = home() + QStringLiteral("/fake-bin");
        // Records its arguments NUL-separated, one call a line, and exits as pkexec-status says.
        writeScript(bin, QStringLiteral("pkexec"),
                    "#!/bin/sh\n"
                    "dir=$(dirname \"$PKEXEC_RECORD\")\n"
                    "for a in \"$@\"; do printf '%s\\0' \"$a\"; done >> \"$PKEXEC_RECORD\"\n"
                    "printf '\\n' >> \"$PKEXEC_RECORD\"\n"
                    "status=$(head -n1 \"$dir/pkexec-status\")\n"
                    "tail -n +2 \"$dir/pkexec-status\" >&2\n"
                    "exit \"$status\"\n");
        // Put in front of the existing PATH, so a lookup by name finds the fake before a real
        // pkexec while the other programs stay reachable.
        qputenv("PATH", (bin + QLatin1Char(':') + qEnvironmentVariable("PATH")).toUtf8());
    }

    void init() {
        root = std::make_unique<QTemporaryDir>(home() + QStringLiteral("/tool-XXXXXX"));
        QVERIFY(root->isValid());
        // The space, apostrophe and double quotes in the path are deliberate test input: a command
        // put together without proper quoting would break on them.
        script = writeScript(root->filePath(QStringLiteral("it's a \"copy\"/bin")), QStringLiteral("corvask"),
                             "#!/bin/sh\n");
        linkDir = root->filePath(QStringLiteral("link folder"));
        QVERIFY(QDir().mkpath(linkDir));
        link = linkDir + QStringLiteral("/corvask");
        // The folder is new for each test, so the record's path is exported again; the fake also
        // looks for its status file beside it.
        qputenv("PKEXEC_RECORD", recorded().toUtf8());
        pkexecExits(0);
    }

    void cleanup() {
        // The order matters. The capabilities return to this thread first, then the pool's
        // threads, which may have started without them, are let go, and write permission is
        // restored before the temporary folder is removed with its contents.
        QVERIFY(setFileOverride(true));
        gitPool().waitForDone();
        QFile::setPermissions(linkDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        root.reset();
    }

    void linkGoesWhereTheLoginShellLooks_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("listed") << "/usr/bin:/home/me/.local/bin"
                                << "/home/me/.local/bin/corvask";
        // A trailing slash still counts as a match, and the result carries no doubled slash.
        QTest::newRow("listed with a slash") << "/home/me/.local/bin/:/bin"
                                             << "/home/me/.local/bin/corvask";
        QTest::newRow("not listed") << "/usr/bin:/bin"
                                    << "/usr/local/bin/corvask";
        // Another user's folder must not match just because it ends in .local/bin; the home passed
        // in is /home/me, so the system-wide path is chosen.
        QTest::newRow("another home") << "/home/you/.local/bin"
                                      << "/usr/local/bin/corvask";
    }

    void linkGoesWhereTheLoginShellLooks() {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(CommandLineTool::linkFor(path, QStringLiteral("/home/me")), expected);
    }

    void statusReadsWhatIsAtTheLink_data() {
        // A small notation for what to put at the link: empty for nothing, "link:" and a target,
        // "file" or "folder". SCRIPT stands for this copy's path and ROOT for the test's folder,
        // since neither is known when the table is built.
        QTest::addColumn<QString>("make");
        QTest::addColumn<CommandLineTool::Status::Kind>("kind");
        QTest::addColumn<QString>("elsewhere");
        QTest::newRow("nothing") << "" << CommandLineTool::Status::notInstalled << "";
        QTest::newRow("absolute link here") << "link:SCRIPT" << CommandLineTool::Status::installed << "";
        // Relative targets count from the folder holding the link, so "../" climbs from "link
        // folder" to the root and, with "./" removed, arrives at the script itself.
        QTest::newRow("relative link here")
            << "link:../it's a \"copy\"/./bin/corvask" << CommandLineTool::Status::installed << "";
        // Neither "other" nor "older" is ever created, so the path has to be tidied as text:
        // "other/../older" becomes "older" under the root.
        QTest::newRow("link to another copy")
            << "link:../other/../older/corvask" << CommandLineTool::Status::linkedElsewhere
            << "ROOT/older/corvask";
        QTest::newRow("absolute link elsewhere")
            << "link:/opt/corvask/bin/corvask" << CommandLineTool::Status::linkedElsewhere
            << "/opt/corvask/bin/corvask";
        QTest::newRow("file") << "file" << CommandLineTool::Status::occupied << "";
        QTest::newRow("folder") << "folder" << CommandLineTool::Status::occupied << "";
    }

    void statusReadsWhatIsAtTheLink() {
        QFETCH(QString, make);
        QFETCH(CommandLineTool::Status::Kind, kind);
        QFETCH(QString, elsewhere);
        // mid(5) cuts off the five characters of "link:", and what remains is the link's target.
        if (make.startsWith(QLatin1String("link:")))
            QVERIFY(QFile::link(make.mid(5).replace(QLatin1String("SCRIPT"), script), link));
        else if (make == QLatin1String("file"))
            writeScript(linkDir, QStringLiteral("corvask"), "#!/bin/sh\n");
        else if (make == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(link));
        const CommandLineTool::Status status = tool().status();
        QCOMPARE(status.kind, kind);
        QCOMPARE(status.path, QString(elsewhere).replace(QLatin1String("ROOT"), root->path()));
    }

    void rowInstallsAndUninstalls() {
        CommandLineToolRow row(tool());
        row.show();
        auto* button = row.findChild<QPushButton*>(QStringLiteral("commandLineToolButton"));
        QCOMPARE(button->text(), QStringLiteral("Install corvask Command…"));
        QCOMPARE(row.caption(),
                 QStringLiteral("Adds corvask to %1, so “corvask .” opens a repository from the "
                                "terminal. The system may ask for your password.")
                     .arg(linkDir));

        button->click();
        // The button being enabled again marks the end of the work, so the results are read only
        // after this wait.
        QTRY_VERIFY(button->isEnabled());
        QCOMPARE(row.status().kind, CommandLineTool::Status::installed);
        QCOMPARE(QFile::symLinkTarget(link), script);
        QCOMPARE(button->text(), QStringLiteral("Uninstall"));
        QCOMPARE(row.caption(), QStringLiteral("Linked at %1. Run “corvask .” in a repository.").arg(link));
        QCOMPARE(row.failure(), std::nullopt);

        button->click();
        QTRY_VERIFY(button->isEnabled());
        QCOMPARE(row.status().kind, CommandLineTool::Status::notInstalled);
        QVERIFY(!QFileInfo::exists(link));
        // exists() follows links and would also be false for a dangling one, so this second check
        // proves that the link itself is gone.
        QVERIFY(!QFileInfo(link).isSymLink());
        QVERIFY(pkexecCalls().isEmpty());
    }

    void installMakesTheFolderAndRepointsAnotherCopy() {
        // Two folder levels are missing here, so installing has to create both before it can place
        // the link.
        link = root->filePath(QStringLiteral("new/deeper/corvask"));
        tool().install();
        QCOMPARE(tool().status().kind, CommandLineTool::Status::installed);

        link = linkDir + QStringLiteral("/corvask");
        QVERIFY(QFile::link(QStringLiteral("/opt/old/corvask"), link));
        CommandLineToolRow row(tool());
        {
            // The link is read on the pool: until then the row shows what it knew.
            PoolGate gate;
            row.show();
            // The link to the old copy is already on disk, so this value shows that the row has
            // not read it yet; the wait below covers the moment it does.
            QCOMPARE(row.status().kind, CommandLineTool::Status::notInstalled);
        }
        QTRY_COMPARE(row.caption(),
                     QStringLiteral("%1 links to /opt/old/corvask. Installing points it at this copy "
                                    "of corvask.")
                         .arg(link));
        auto* button = row.findChild<QPushButton*>(QStringLiteral("commandLineToolButton"));
        QCOMPARE(button->text(), QStringLiteral("Install corvask Command…"));
        for (bool dark : {false, true}) {
            Tokens::forceAppearance(&row, dark);
            QVERIFY(saveGrab(row, dark ? "command-line-tool-dark.png" : "command-line-tool-light.png"));
        }
        button->click();
        QTRY_VERIFY(button->isEnabled());
        QCOMPARE(QFile::symLinkTarget(link), script);
    }

    void foreignFileIsNeverTouched() {
        writeScript(linkDir, QStringLiteral("corvask"), "#!/bin/sh\necho mine\n");
        CommandLineToolRow row(tool());
        row.show();
        QTRY_VERIFY(row.findChild<QPushButton*>(QStringLiteral("commandLineToolButton"))->isHidden());
        QCOMPARE(row.caption(),
                 QStringLiteral("%1 is a file corvask did not install. Remove it to install the command.")
                     .arg(link));

        QVERIFY_THROWS_EXCEPTION(CommandLineTool::Failure, tool().install());
        // The first pass, with an empty target, leaves the foreign file in place; the second swaps
        // it for a link to another copy. Uninstalling must refuse both.
        for (const QString& target : {QString(), QStringLiteral("/opt/old/corvask")}) {
            if (!target.isEmpty()) {
                // Removal succeeds only if the file is still there, so this also proves that the
                // refused uninstall of the first pass left it alone.
                QVERIFY(QFile::remove(link));
                QVERIFY(QFile::link(target, link));
            }
            try {
                tool().uninstall();
                QFAIL("uninstall removed what corvask did not install");
            } catch (const CommandLineTool::Failure& failure) {
                QVERIFY(failure.message.startsWith(link));
            }
        }
        QCOMPARE(QFile::symLinkTarget(link), QStringLiteral("/opt/old/corvask"));
        QVERIFY(pkexecCalls().isEmpty());
    }

    void readOnlyFolderGoesThroughPkexec_data() {
        QTest::addColumn<int>("exitStatus");
        QTest::addColumn<QByteArray>("errorText");
        QTest::addColumn<QString>("failure");
        QTest::newRow("made") << 0 << QByteArray() << "";
        // pkexec exits with 126 when the user dismisses the prompt. That is a choice rather than
        // an error, so no failure is expected even though there is text on stderr.
        QTest::newRow("cancelled") << 126 << QByteArray("Request dismissed") << "";
        // Status 127 does count as a failure; the message shown is the text from stderr without
        // its final line break.
        QTest::newRow("refused") << 127
                                 << QByteArray("Error executing command as another user: Not authorized\n")
                                 << "Error executing command as another user: Not authorized";
        // With nothing on stderr there is no text to pass on, so a general sentence is expected
        // instead.
        QTest::newRow("failed silently") << 1 << QByteArray() << "The system did not make the change.";
    }

    void readOnlyFolderGoesThroughPkexec() {
        QFETCH(int, exitStatus);
        QFETCH(QByteArray, errorText);
        QFETCH(QString, failure);

        CommandLineToolRow row(tool());
        row.show();
        makeReadOnly(linkDir);
        pkexecExits(exitStatus, errorText);
        auto* caption = row.findChild<CaptionLabel*>(QStringLiteral("commandLineToolCaption"));
        auto* button = row.findChild<QPushButton*>(QStringLiteral("commandLineToolButton"));
        button->click();
        QTRY_VERIFY(button->isEnabled());
        // Exactly one call whatever the status, so a refusal is not retried. The arguments arrive
        // separately and unquoted, and "--" keeps a path from being read as an option.
        QCOMPARE(pkexecCalls(), (QList<QStringList>{{"/bin/ln", "-sfn", "--", script, link}}));
        // A missing failure becomes an empty string here, which is how the table marks the rows
        // that expect none.
        QCOMPARE(row.failure().value_or(QString()), failure);
        QCOMPARE(caption->color(), failure.isEmpty() ? Color::inkSecondary : Color::negative);
        if (!failure.isEmpty()) QCOMPARE(caption->text(), failure);

        // A later action that ends without error clears the red text, a dismissed prompt included.
        pkexecExits(126);
        button->click();
        QTRY_VERIFY(button->isEnabled());
        QCOMPARE(row.failure(), std::nullopt);
        QCOMPARE(caption->color(), Color::inkSecondary);
    }

    void missingFolderAndUninstallGoThroughPkexec() {
        // The link must be made before the folder turns read-only, or the test itself could not
        // create it.
        QVERIFY(QFile::link(script, link));
        makeReadOnly(linkDir);
        tool().uninstall();
        QCOMPARE(pkexecCalls(), (QList<QStringList>{{"/bin/rm", "-f", "--", link}}));

        // The prompt "made" the folder without making it: nothing more is asked.
        QFile::remove(recorded());
        const QString missing = linkDir + QStringLiteral("/it's \"new\"");
        // The missing folder lies inside the read-only one, so it cannot be created directly and
        // mkdir has to go through pkexec.
        link = missing + QStringLiteral("/corvask");
        tool().install();
        // The record sits in the test's root, which stays writable, so the fake can still log this
        // call. A single mkdir and no ln shows that installing stopped once the folder was still
        // absent.
        QCOMPARE(pkexecCalls(), (QList<QStringList>{{"/bin/mkdir", "-p", "--", missing}}));
    }
};

CORVASK_WIDGETS_TEST_MAIN(CommandLineToolTest)
#include "test_command_line_tool.moc"
