/*
 * Checks how submodules are listed and updated. One test gives single lines of git's submodule
 * status to the parser; the others run on real repositories, where a superproject holds the same
 * library twice and a fresh clone of it starts with both submodules empty. The submodules are
 * followed through their states, from current to moved and, in the clone, from uninitialized to
 * current. Listing and updating treat failure differently: a listing that fails gives an empty
 * list, an update that fails throws.
 */
#include "kit/git/repository.h"
#include "kit/history/submodule.h"
#include "support/isolation.h"
#include "support/temp_repo.h"

using namespace corvask;
using corvask::testing::TempRepo;
using State = Submodule::State;

namespace {

// Git's status line puts a description in parentheses after the path, so a path with blanks and
// parentheses of its own is the hard case for the parser.
const QString spaced = QStringLiteral("lib with space");
const QString parenthesised = QStringLiteral("vendor/x (old)");

// A repository with two submodules of one library, at paths that hold blanks and parentheses.
struct Superproject {
    // Its folder is the URL of both submodules, so it has to live as long as something is cloned
    // or updated from the superproject.
    TempRepo library;
    TempRepo top;
    QString libraryHead;

    Superproject() {
        // Two commits, so that a test can check out HEAD~1 in a submodule. libraryHead is the
        // second one, which the superproject records.
        library.commitFile(QStringLiteral("lib.txt"), "one\n");
        libraryHead = library.commitFile(QStringLiteral("lib.txt"), "two\n");
        for (const QString& path : {spaced, parenthesised})
            top.git({QStringLiteral("submodule"), QStringLiteral("add"), QStringLiteral("--quiet"),
                     QStringLiteral("--"), library.path(), path});
        // A clone sees the submodules only once .gitmodules and the recorded commits are
        // committed.
        top.commit(QStringLiteral("add submodules"));
    }
};

} // namespace

class SubmodulesTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void statusLines() {
        const QString id = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
        // The first character is the state: blank for current, "-" for uninitialized, "+" for
        // moved, "U" for conflicted. Then come the full hash, a blank and the path. In "+… a (b
        // c)" the parentheses stay in the path, since a description holds no blank; after "-" they
        // stay because such a line has no description. A line without a path or without a full
        // hash gives no value.
        const QList<std::pair<QString, std::optional<Submodule>>> cases{
            {QLatin1Char(' ') + id + QStringLiteral(" lib (v1.0-2-g0123456)"),
             Submodule{QStringLiteral("lib"), id, State::current}},
            {QLatin1Char('-') + id + QStringLiteral(" vendor/x"),
             Submodule{QStringLiteral("vendor/x"), id, State::uninitialized}},
            {QLatin1Char('+') + id + QStringLiteral(" tools (heads/main)"),
             Submodule{QStringLiteral("tools"), id, State::moved}},
            {QLatin1Char('U') + id + QStringLiteral(" merged"),
             Submodule{QStringLiteral("merged"), id, State::conflicted}},
            // Blanks and parentheses belong to the path; only a final description is dropped.
            {QLatin1Char(' ') + id + QStringLiteral(" my lib (old) (heads/main)"),
             Submodule{QStringLiteral("my lib (old)"), id, State::current}},
            {QLatin1Char('-') + id + QStringLiteral(" my lib (old)"),
             Submodule{QStringLiteral("my lib (old)"), id, State::uninitialized}},
            {QLatin1Char('+') + id + QStringLiteral(" a (b c)"),
             Submodule{QStringLiteral("a (b c)"), id, State::moved}},
            {QLatin1Char(' ') + id, std::nullopt},
            {QLatin1Char(' ') + id + QLatin1Char(' '), std::nullopt},
            {QStringLiteral("- lib"), std::nullopt},
            {QStringLiteral("-"), std::nullopt},
        };
        for (const auto& [line, expected] : cases)
            QCOMPARE(Submodule::parseStatusLine(line), expected);
    }

    // A caller cannot tell "no submodules" from "git failed" by the list: both are empty, and
    // neither throws.
    void noSubmodulesAndFailuresGiveNone() {
        TempRepo repo;
        repo.commit();
        QCOMPARE(repo.repository().submodules(), QList<Submodule>());
        TempRepo notARepository(TempRepo::Options{false, false, {}});
        QCOMPARE(notARepository.repository().submodules(), QList<Submodule>());
    }

    void initializedMovedUninitializedAndUpdated() {
        Superproject project;
        const Repository top = project.top.repository();
        QCOMPARE(top.submodules(), QList<Submodule>({{spaced, project.libraryHead, State::current},
                                                     {parenthesised, project.libraryHead, State::current}}));

        // Runs git inside the submodule, which is a repository of its own.
        const Git inSubmodule(project.top.file(spaced));
        const QString older =
            inSubmodule.run({QStringLiteral("rev-parse"), QStringLiteral("HEAD~1")}).trimmed();
        inSubmodule.run({QStringLiteral("checkout"), QStringLiteral("--quiet"), older});
        // A moved submodule reports the commit that is checked out, not the one the superproject
        // records. Its neighbour is unaffected.
        QCOMPARE(top.submodules(), QList<Submodule>({{spaced, older, State::moved},
                                                     {parenthesised, project.libraryHead, State::current}}));

        TempRepo clone(TempRepo::Options{false, false, {}});
        // Cloning into "." needs an empty folder. A plain clone records the submodules but does
        // not fetch them.
        clone.git(
            {QStringLiteral("clone"), QStringLiteral("--quiet"), project.top.path(), QStringLiteral(".")});
        const Repository cloned = clone.repository();
        QCOMPARE(cloned.submodules(),
                 QList<Submodule>({{spaced, project.libraryHead, State::uninitialized},
                                   {parenthesised, project.libraryHead, State::uninitialized}}));
        // Brings both to libraryHead and not to the older commit: the checkout in the first
        // superproject was never committed there.
        cloned.updateSubmodules();
        QCOMPARE(cloned.submodules(),
                 QList<Submodule>({{spaced, project.libraryHead, State::current},
                                   {parenthesised, project.libraryHead, State::current}}));
        // The files have really arrived, beyond what the status line says.
        QCOMPARE(clone.read(parenthesised + QStringLiteral("/lib.txt")), QByteArray("two\n"));
    }

    void updateFailureThrows() {
        Superproject project;
        TempRepo clone(TempRepo::Options{false, false, {}});
        clone.git(
            {QStringLiteral("clone"), QStringLiteral("--quiet"), project.top.path(), QStringLiteral(".")});
        // Must come before the first update, which copies the URL from .gitmodules into the
        // repository's configuration. A submodule added without a name is named after its path,
        // hence the key built from it.
        clone.git({QStringLiteral("config"), QStringLiteral("--file"), QStringLiteral(".gitmodules"),
                   QStringLiteral("submodule.%1.url").arg(spaced), clone.file(QStringLiteral("gone"))});
        QVERIFY_THROWS_EXCEPTION(GitError, clone.repository().updateSubmodules());
    }
};

CORVASK_TEST_MAIN(SubmodulesTest)
#include "test_submodules.moc"
