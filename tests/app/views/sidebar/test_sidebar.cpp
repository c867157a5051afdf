#include "sidebar_fixture.h"

#include "app/shell/tokens.h"
#include "app/views/sidebar/commit_box.h"
#include "app/views/sidebar/sidebar_header.h"
#include "support/widgets_test_main.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

using namespace corvask;
using namespace corvask::testing;

class SidebarTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void grabsABusySidebarInLightAndDark() {
        SidebarFixture f;
        f.repo.commitFile(QStringLiteral("README.md"), "# App\n\nIntro\n");
        f.repo.write(QStringLiteral("src/app.js"), "one\ntwo\nthree\n");
        f.repo.write(QStringLiteral("src/lib/components/forms/inputs/validation/rules.ts"), "export {}\n");
        f.repo.write(QStringLiteral("docs/guide.md"), "guide\n");
        f.repo.write(QStringLiteral("old.txt"), "old\n");
        f.repo.write(QStringLiteral("notes/gone.txt"), "gone\n");
        f.repo.commit(QStringLiteral("Base"));
        const auto remote = f.repo.addBareRemote();
        f.repo.git({QStringLiteral("push"), QStringLiteral("--quiet"), QStringLiteral("-u"),
                    QStringLiteral("origin"), QStringLiteral("main")});
        f.repo.commitFile(QStringLiteral("CHANGELOG.md"), "1.0\n", QStringLiteral("Ahead"));
        f.repo.write(QStringLiteral("src/app.js"), "one\n2\nthree\nfour\n");
        f.repo.git({QStringLiteral("add"), QStringLiteral("src/app.js")});
        f.repo.write(QStringLiteral("src/app.js"), "one\n2\nthree\nfour\nfive\n");
        f.repo.write(QStringLiteral("src/lib/components/forms/inputs/validation/rules.ts"),
                     "export const a = 1;\n");
        f.repo.write(QStringLiteral("docs/guide.md"), "guide\nmore\n");
        f.repo.git({QStringLiteral("add"), QStringLiteral("docs/guide.md")});
        f.repo.remove(QStringLiteral("old.txt"));
        f.repo.write(QStringLiteral(".env"), "KEY=1\n");
        f.repo.write(QStringLiteral("README.md"), "# App\n\nIntro, longer\n");
        f.repo.write(QStringLiteral("notes/gone.txt"), "changed\n");
        f.start();

        run(f.model->discard(changedFile(*f.model, QStringLiteral("notes/gone.txt")), std::nullopt));
        f.model->setViewed({changedFile(*f.model, QStringLiteral("README.md"))}, true);
        f.addNote(QStringLiteral("src/app.js"), QStringLiteral("Name this constant"));
        f.addNote(QStringLiteral("src/app.js"), QStringLiteral("Handle the empty case"),
                  ReviewNote::Status::requested);
        f.addNote(QStringLiteral("notes/gone.txt"), QStringLiteral("Outdated remark"));
        f.model->setFocusedFile(QStringLiteral("docs/guide.md"));
        f.model->setCommitMessage(QStringLiteral("Tidy the sidebar"));
        f.sidebar->setShowsOutdated(true);

        QCOMPARE(f.shown(),
                 (QStringList{QStringLiteral("# To review 5"), QStringLiteral("docs/guide.md"),
                              QStringLiteral("src/lib/components/forms/inputs/validation/rules.ts"),
                              QStringLiteral("src/app.js"), QStringLiteral(".env"), QStringLiteral("old.txt"),
                              QStringLiteral("# Viewed 1"), QStringLiteral("README.md"),
                              QStringLiteral("# Open notes 2"), QStringLiteral("note Name this constant"),
                              QStringLiteral("note Handle the empty case"), QStringLiteral("# Outdated 1"),
                              QStringLiteral("note Outdated remark"), QStringLiteral("# Discarded 1"),
                              QStringLiteral("discard notes/gone.txt")}));
        for (const bool dark : {false, true}) {
            Tokens::forceAppearance(f.sidebar.get(), dark);
            grab(*f.sidebar, dark ? QStringLiteral("sidebar-dark") : QStringLiteral("sidebar-light"));
        }
    }
};

CORVASK_WIDGETS_TEST_MAIN(SidebarTest)
#include "test_sidebar.moc"
