/*
 * Drives the clone dialog from two ends: through the shared CloneRequest that a ClonePresenter
 * answers over a welcome window, and through a CloneSheet built directly. A URL and a folder name
 * go in, and the fact line, the Clone button, the stored cloneParent setting and the opener
 * callback show what the sheet made of them. The cases share one FakeChooser, the process-wide
 * request and the stored setting, so a case has to leave the request unset and cannot assume a
 * fresh parent folder. The clones are real ones from a local bare repository, so their results are
 * waited for.
 */
#include "app/model/preferences.h"
#include "app/platform/folder_chooser.h"
#include "app/shell/clone_presenter.h"
#include "app/shell/clone_request.h"
#include "app/views/sheets/clone_sheet.h"
#include "kit/history/clone.h"
#include "operation_fixture.h"
#include "support/preference_waits.h"
#include "support/widgets_test_main.h"

#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>

using namespace corvask;
using namespace corvask::testing;

namespace {

// Stands in for the folder dialog. The coroutine awaits nothing, so it has finished by the time
// the press on Choose returns, and a test can check the sheet right after the click.
class FakeChooser : public FolderChooser {
  public:
    // Stays in place between requests. Left unset, it acts as a chooser closed without a choice.
    std::optional<QString> answer;
    QList<Request> asked;
    QCoro::Task<std::optional<QString>> chooseFolder(Request request) override {
        asked << request;
        co_return std::optional<QString>(answer); // a copy: co_return moves from a member
    }
};

// A bare repository with one commit, addressed by its path.
struct Upstream {
    TempRepo work;
    std::shared_ptr<TempRepo> bare;
    Upstream() {
        work.commitFile(QStringLiteral("a.txt"), "a\n");
        bare = work.addBareRemote();
        // The clone case looks for a.txt in the checked-out result, so the commit has to reach
        // main in the bare repository before anything clones it.
        work.git(
            {QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("origin"), QStringLiteral("main")});
    }
};

} // namespace

// The chooser is a member so that it outlives the sheets and presenters that point to it. Its list
// of requests carries over from case to case, and checksTheDestinationBeforeCloning expects to
// find just its own first request there.
class CloneSheetTest : public QObject {
    Q_OBJECT

    FakeChooser chooserStandIn;

  private Q_SLOTS:
    void theWelcomeWindowShowsItWhileAsked() {
        QWidget welcome;
        welcome.show();
        auto* presenter =
            new ClonePresenter(&welcome, [this]() -> FolderChooser* { return &chooserStandIn; });
        // The spy is attached before the first call, so it sees both. The second call sets the
        // value already held and must add nothing, which leaves the count at 1.
        QSignalSpy changes(&CloneRequest::shared(), &CloneRequest::isShownChanged);
        CloneRequest::shared().setIsShown(true);
        CloneRequest::shared().setIsShown(true);
        QCOMPARE(changes.size(), 1); // only a change is told
        // Once the window it goes over has been drawn.
        QTRY_VERIFY(presenter->shown());
        QVERIFY(presenter->shown()->isVisible());
        QVERIFY(presenter->shown()->findChild<CloneSheet*>());
        QCOMPARE(presenter->shown()->windowTitle(), QStringLiteral("Clone a Repository"));
        // Closing the dialog has to clear the request and the presenter's pointer at once; neither
        // check below waits. A request left set would make the next setIsShown(true) no change at
        // all, and the next case would see no sheet.
        presenter->shown()->reject(); // Escape or Cancel
        QVERIFY(!CloneRequest::shared().isShown());
        QVERIFY(!presenter->shown());
    }

    // Asked for while the welcome window has only just been shown, the sheet opens centred on the
    // place the window manager then gives that window, not on where it stood before it had one.
    void opensCentredOnTheWelcomeWindowOnceItIsPlaced() {
        QWidget welcome;
        welcome.resize(600, 400);
        welcome.show();
        auto* presenter =
            new ClonePresenter(&welcome, [this]() -> FolderChooser* { return &chooserStandIn; });
        // The request comes before the move on purpose. A sheet placed at this moment would be
        // centred on the old position and miss the new one by far more than the tolerance.
        CloneRequest::shared().setIsShown(true);
        // As a window manager does between mapping the window and its first draw.
        welcome.move(180, 330);
        QTRY_VERIFY(presenter->shown() && presenter->shown()->isVisible());
        // Lets move and show events still in the queue arrive before the two frames are read.
        QCoreApplication::processEvents();
        // The check below uses manhattanLength, which adds the sideways and the vertical offset: 5
        // and 3 pixels pass, 5 and 4 do not.
        const QRect sheet = presenter->shown()->frameGeometry();
        const QRect over = welcome.frameGeometry();
        // Within the frames' few pixels, which differ between the two windows.
        QVERIFY2((sheet.center() - over.center()).manhattanLength() <= 8,
                 qPrintable(QStringLiteral("sheet at %1,%2 %3x%4 over %5,%6 %7x%8")
                                .arg(sheet.x())
                                .arg(sheet.y())
                                .arg(sheet.width())
                                .arg(sheet.height())
                                .arg(over.x())
                                .arg(over.y())
                                .arg(over.width())
                                .arg(over.height())));
        // Clears the shared request for the cases that follow.
        presenter->shown()->reject();
        QVERIFY(!CloneRequest::shared().isShown());
    }

    // The folder is the last piece of the URL, after a closing slash is passed over and a
    // lower-case .git is cut off. So tool.git/ gives tool, while tool.GIT stays whole. A piece of
    // one or two dots would name an existing directory and gives no name.
    void folderFollowsTheUrl_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("folder");
        QTest::newRow("owner/tool.git") << "https://example.com/owner/tool.git"
                                        << "tool";
        QTest::newRow("trailing slash") << "https://example.com/owner/tool.git/"
                                        << "tool";
        QTest::newRow("host:owner") << "git@example.com:owner/tool.git"
                                    << "tool";
        QTest::newRow("upper-case ending") << "https://example.com/owner/tool.GIT"
                                           << "tool.GIT";
        QTest::newRow("a dot") << "."
                               << "";
        QTest::newRow("two dots") << "https://example.com/x/.."
                                  << "";
    }
    void folderFollowsTheUrl() {
        QFETCH(QString, url);
        QFETCH(QString, folder);
        CloneSheet sheet({}, &chooserStandIn);
        // Typed key by key, so the folder has to come out right after a run of half-finished URLs
        // and not just after one assignment.
        QTest::keyClicks(sheet.urlField(), url);
        QCOMPARE(sheet.folderField()->text(), folder);
        if (folder.isEmpty()) QCOMPARE(sheet.fact().text, QStringLiteral("Choose a folder name."));
    }

    // Expects the parent folder to start as the home folder, so it has to run before the case that
    // stores another cloneParent. Qt Test runs the slots in the order they are declared.
    void checksTheDestinationBeforeCloning() {
        const QString home = QDir::homePath();
        FakeChooser* chooser = &chooserStandIn;
        Presented presented;
        auto* sheet = presented.show(new CloneSheet(presented.dismiss(), chooser), CloneSheet::width);
        QCOMPARE(sheet->intoField()->text(), QStringLiteral("~"));
        // Only spaces: no problem shown, and Clone stays off.
        QTest::keyClicks(sheet->urlField(), QStringLiteral("   "));
        QVERIFY(!sheet->cloneButton()->isEnabled());
        QCOMPARE(sheet->fact().warning, false);

        sheet->urlField()->setText(QStringLiteral("https://example.com/owner/tool.git"));
        QCOMPARE(sheet->fact().text, QStringLiteral("Clones into ~/tool and opens it."));
        QVERIFY(sheet->cloneButton()->isEnabled());
        presented.grab(QStringLiteral("clone-sheet"));

        // An empty problem means that the folder is accepted and Clone is enabled.
        struct Case {
            QString folder;
            QString problem;
        };
        // A folder whose one entry starts with a dot still counts as not empty, while the truly
        // empty one beside it may be cloned into.
        QDir(home).mkpath(QStringLiteral("hidden/.only"));
        QDir(home).mkpath(QStringLiteral("empty"));
        for (const Case& c :
             {Case{QStringLiteral("a/b"), QStringLiteral("Choose a folder name.")},
              Case{QStringLiteral(" \t"), QStringLiteral("Choose a folder name.")},
              Case{QStringLiteral(".."), QStringLiteral("Choose a folder name.")},
              Case{QStringLiteral("hidden"), QStringLiteral("~/hidden already exists and is not empty.")},
              Case{QStringLiteral(" empty "), QString()}}) {
            sheet->folderField()->setText(c.folder);
            // QLineEdit sends textEdited for a user's edits but not for setText, so the signal is
            // sent by hand to make the change count as typed.
            Q_EMIT sheet->folderField()->textEdited(c.folder);
            QCOMPARE(sheet->problem().value_or(QString()), c.problem);
            QCOMPARE(sheet->cloneButton()->isEnabled(), c.problem.isEmpty());
        }
        // Edited by hand, the folder no longer follows the URL, also once emptied.
        sheet->folderField()->clear();
        Q_EMIT sheet->folderField()->textEdited(QString());
        // Were the folder still following the URL, it would now read "other".
        sheet->urlField()->setText(QStringLiteral("https://example.com/owner/other.git"));
        QCOMPARE(sheet->folderField()->text(), QString());

        // A new parent folder shows and is kept for next time.
        chooser->answer = home + QStringLiteral("/projects");
        // The chosen path is shown with ~ for the home folder but stored in full, as the two
        // checks on it below tell apart.
        sheet->chooseButton()->click();
        QCOMPARE(chooser->asked.size(), 1);
        QCOMPARE(chooser->asked.first().acceptLabel, QStringLiteral("Choose"));
        QCOMPARE(sheet->intoField()->text(), QStringLiteral("~/projects"));
        QCOMPARE(testing::storedSetting(QStringLiteral("cloneParent")).toString(),
                 home + QStringLiteral("/projects"));
        chooser->answer.reset();
        sheet->chooseButton()->click();
        QCOMPARE(sheet->parentPath(), home + QStringLiteral("/projects"));
        // A second sheet, built after the choice, takes its parent folder from the stored setting.
        QCOMPARE(CloneSheet({}, chooser).parentPath(), home + QStringLiteral("/projects"));
    }

    void clonesAndOpensTheWindowEvenAfterCancel() {
        Upstream upstream;
        QTemporaryDir parent;
        // Stored before the sheets are built, since a sheet starts from the setting it finds. Both
        // clones then land in the temporary folder and not in the home folder.
        QVERIFY(testing::writeSetting(QStringLiteral("cloneParent"), parent.path()));
        QStringList opened;
        // Holds a reference to the local list, so a clone must not finish after this case has
        // returned. The last wait for two entries sees to that.
        auto opener = [&opened](const QString& root) { opened << root; };

        // A failure stays shown until the next press.
        Presented failing;
        auto* sheet =
            failing.show(new CloneSheet(failing.dismiss(), &chooserStandIn, opener), CloneSheet::width);
        // Nothing exists at this path, so the clone fails without any network.
        sheet->urlField()->setText(parent.path() + QStringLiteral("/missing.git"));
        sheet->cloneButton()->click();
        QVERIFY(sheet->cloning());
        QVERIFY(!sheet->cloneButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->cloning(), 60000);
        QVERIFY(sheet->failure());
        QCOMPARE(sheet->fact().text, *sheet->failure());
        QVERIFY(sheet->fact().warning);
        failing.grab(QStringLiteral("clone-sheet-failure"));
        // A failed clone leaves the dialog up and opens no window.
        QCOMPARE(failing.dismissed, 0);
        QVERIFY(opened.isEmpty());

        sheet->urlField()->setText(upstream.bare->path());
        QVERIFY(sheet->failure()); // editing does not clear it
        sheet->cloneButton()->click();
        // The old failure goes as soon as Clone is pressed again, before the new outcome is known.
        QVERIFY(!sheet->failure());
        QTRY_COMPARE_WITH_TIMEOUT(failing.dismissed, 1, 60000);
        // The bare repository has a temporary name, so the expected folder is worked out from its
        // path.
        const QString folder = Clone::folderName(upstream.bare->path()).value_or(QString());
        QCOMPARE(opened, QStringList{parent.path() + QLatin1Char('/') + folder});
        QVERIFY(QFile::exists(opened.first() + QStringLiteral("/a.txt")));

        // Cancel while cloning: the sheet goes, the window still opens.
        Presented cancelled;
        auto* second = new CloneSheet(cancelled.dismiss(), &chooserStandIn, opener);
        cancelled.show(second, CloneSheet::width);
        second->urlField()->setText(upstream.bare->path());
        // The first clone already fills the folder named after the repository, so the second needs
        // a name of its own under the same parent.
        second->folderField()->setText(QStringLiteral("again"));
        Q_EMIT second->folderField()->textEdited(QStringLiteral("again"));
        second->clone();
        second->buttons()->cancel()->click();
        QCOMPARE(cancelled.dismissed, 1);
        // The sheet is destroyed while its clone may still be running. The opener must be called
        // all the same, so the end of the clone cannot depend on the sheet being there.
        delete second;
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 2, 60000);
        QCOMPARE(opened.last(), parent.path() + QStringLiteral("/again"));
    }
};

CORVASK_WIDGETS_TEST_MAIN(CloneSheetTest)
#include "test_clone_sheet.moc"
