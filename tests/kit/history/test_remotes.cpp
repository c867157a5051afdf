#include "kit/git/repository.h"
#include "kit/history/branch_ref.h"
#include "kit/history/clone.h"
#include "kit/history/remote.h"
#include "support/isolation.h"
#include "support/temp_repo.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace corvask;
using corvask::testing::TempRepo;

namespace {

QStringList refs(const TempRepo& repo, const QString& prefix) {
    return repo.git({QStringLiteral("for-each-ref"), QStringLiteral("--format=%(refname)"), prefix})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The remote the branch tracks; "" when none.
QString upstreamOf(const TempRepo& repo, const QString& branch) {
    return repo
        .git({QStringLiteral("config"), QStringLiteral("--default="), QStringLiteral("--get"),
              QStringLiteral("branch.%1.remote").arg(branch)})
        .trimmed();
}

} // namespace

class RemotesTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void readsRemoteListings_data() {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QList<Remote>>("expected");
        QTest::newRow("fetch only and both, in order of first appearance")
            << QStringLiteral("origin\tgit@h:o/r.git (fetch)\norigin\tgit@h:o/r.git "
                              "(push)\nupstream\thttps://h/u (fetch)\n")
            << QList<Remote>{{QStringLiteral("origin"), QStringLiteral("git@h:o/r.git"),
                              QStringLiteral("git@h:o/r.git")},
                             {QStringLiteral("upstream"), QStringLiteral("https://h/u"),
                              QStringLiteral("https://h/u")}};
        QTest::newRow("push only") << QStringLiteral("p\t/x (push)\n")
                                   << QList<Remote>{
                                          {QStringLiteral("p"), QStringLiteral("/x"), QStringLiteral("/x")}};
        QTest::newRow("different push URL")
            << QStringLiteral("o\t/f (fetch)\no\t/p (push)\n")
            << QList<Remote>{{QStringLiteral("o"), QStringLiteral("/f"), QStringLiteral("/p")}};
        QTest::newRow("any direction but push fetches; later lines win")
            << QStringLiteral("o\t/a (sideways)\no\t/b (fetch)\no\t/c (push)\no\t/d (push)\n")
            << QList<Remote>{{QStringLiteral("o"), QStringLiteral("/b"), QStringLiteral("/d")}};
        QTest::newRow("URL with blanks stays whole")
            << QStringLiteral("o\t/my repos/r (fetch)\n")
            << QList<Remote>{
                   {QStringLiteral("o"), QStringLiteral("/my repos/r"), QStringLiteral("/my repos/r")}};
        QTest::newRow("unreadable lines")
            << QStringLiteral("no tab (fetch)\nname\tnoblank\n\t/x (fetch)\nname\t\n\n") << QList<Remote>();
        QTest::newRow("tab in the URL part")
            << QStringLiteral("o\t/a\tb (fetch)\n")
            << QList<Remote>{{QStringLiteral("o"), QStringLiteral("/a\tb"), QStringLiteral("/a\tb")}};
    }

    void readsRemoteListings() {
        QFETCH(QString, output);
        QFETCH(QList<Remote>, expected);
        QCOMPARE(Remote::parseVerbose(output), expected);
    }

    void masksPasswords() {
        const QList<std::pair<const char*, const char*>> cases{
            {"https://user:token@github.com/o/r.git", "https://user:***@github.com/o/r.git"},
            {"https://user:p@ss@host:8443/r", "https://user:***@host:8443/r"},
            {"https://user:@host/r", "https://user:***@host/r"},
            {"https://user@host:8443/r", "https://user@host:8443/r"},
            {"https://host/a:b@c", "https://host/a:b@c"},
            {"ssh://git@host:22/r", "ssh://git@host:22/r"},
            {"git@github.com:o/r.git", "git@github.com:o/r.git"},
            {"/srv/repos/r", "/srv/repos/r"},
        };
        for (const auto& [url, shown] : cases)
            QCOMPARE(Remote::maskingPassword(QString::fromUtf8(url)), QString::fromUtf8(shown));
        const Remote remote =
            Remote::parseVerbose(QStringLiteral("o\thttps://u:secret@h/r (fetch)\n")).first();
        QCOMPARE(remote.fetchURL, QStringLiteral("https://u:secret@h/r"));
        QCOMPARE(remote.id(), QStringLiteral("o"));
    }

    void addEditAndRemoveRemotes() {
        TempRepo repo;
        const Repository repository = repo.repository();
        QCOMPARE(repository.remotes(), QList<Remote>());
        QCOMPARE(repository.remoteNames(), QStringList());

        repository.addRemote(QStringLiteral("-foo"), QStringLiteral("/srv/foo"));
        repository.addRemote(QStringLiteral("origin"), QStringLiteral("/srv/with blank"));
        repo.git({QStringLiteral("remote"), QStringLiteral("set-url"), QStringLiteral("--push"),
                  QStringLiteral("origin"), QStringLiteral("/srv/push")});
        QCOMPARE(
            repository.remotes(),
            QList<Remote>({{QStringLiteral("-foo"), QStringLiteral("/srv/foo"), QStringLiteral("/srv/foo")},
                           {QStringLiteral("origin"), QStringLiteral("/srv/with blank"),
                            QStringLiteral("/srv/push")}}));
        QVERIFY_THROWS_EXCEPTION(
            GitError, repository.addRemote(QStringLiteral("origin"), QStringLiteral("/elsewhere")));

        repository.setRemoteURL(QStringLiteral("-foo"), QStringLiteral("/srv/moved"));
        repository.renameRemote(QStringLiteral("-foo"), QStringLiteral("-bar"));
        QCOMPARE(repository.remoteNames(), QStringList({QStringLiteral("-bar"), QStringLiteral("origin")}));
        QCOMPARE(repository.remotes().first(), (Remote{QStringLiteral("-bar"), QStringLiteral("/srv/moved"),
                                                       QStringLiteral("/srv/moved")}));
        QVERIFY_THROWS_EXCEPTION(GitError,
                                 repository.renameRemote(QStringLiteral("-foo"), QStringLiteral("x")));
        QVERIFY_THROWS_EXCEPTION(GitError,
                                 repository.setRemoteURL(QStringLiteral("none"), QStringLiteral("/x")));

        repository.removeRemote(QStringLiteral("-bar"));
        QVERIFY_THROWS_EXCEPTION(GitError, repository.removeRemote(QStringLiteral("-bar")));
        QCOMPARE(repository.remoteNames(), QStringList({QStringLiteral("origin")}));

        QTemporaryDir outside;
        QCOMPARE(Repository(outside.path()).remoteNames(), QStringList());
        QVERIFY_THROWS_EXCEPTION(GitError, Repository(outside.path()).remotes());
    }

    void fetchPrunesWhatTheRemoteDropped() {
        TempRepo repo;
        repo.commit();
        auto remote = repo.addBareRemote(QStringLiteral("-foo"));
        repo.git({QStringLiteral("push"), QStringLiteral("--quiet"), QStringLiteral("--"),
                  QStringLiteral("-foo"), QStringLiteral("main"), QStringLiteral("main:gone")});
        remote->git({QStringLiteral("branch"), QStringLiteral("new"), QStringLiteral("main")});
        remote->git({QStringLiteral("branch"), QStringLiteral("-D"), QStringLiteral("gone")});
        const Repository repository = repo.repository();

        repository.fetch(QStringLiteral("-foo"));
        QCOMPARE(
            refs(repo, QStringLiteral("refs/remotes")),
            QStringList({QStringLiteral("refs/remotes/-foo/main"), QStringLiteral("refs/remotes/-foo/new")}));
        QVERIFY_THROWS_EXCEPTION(GitError, repository.fetch(QStringLiteral("nowhere")));
        QVERIFY_THROWS_EXCEPTION(GitError, repository.fetch(QStringLiteral("--all")));
    }

    void pushWithAndWithoutUpstream() {
        TempRepo repo;
        repo.commit();
        auto origin = repo.addBareRemote();
        auto other = repo.addBareRemote(QStringLiteral("-foo"));
        repo.branch(QStringLiteral("feature/a/b"));
        repo.branch(QStringLiteral("+main"));
        const QString head = repo.head();
        const Repository repository = repo.repository();

        repository.push(QStringLiteral("main"), QStringLiteral("origin"), false);
        QCOMPARE(upstreamOf(repo, QStringLiteral("main")), QString());
        repository.push(QStringLiteral("feature/a/b"), QStringLiteral("-foo"), true);
        QCOMPARE(upstreamOf(repo, QStringLiteral("feature/a/b")), QStringLiteral("-foo"));
        // A branch whose name reads as a forced refspec is pushed under its own name.
        repository.push(QStringLiteral("+main"), QStringLiteral("origin"), false);
        QCOMPARE(refs(*origin, QStringLiteral("refs/heads")),
                 QStringList({QStringLiteral("refs/heads/+main"), QStringLiteral("refs/heads/main")}));
        QCOMPARE(refs(*other, QStringLiteral("refs/heads")),
                 QStringList({QStringLiteral("refs/heads/feature/a/b")}));
        QCOMPARE(other->git({QStringLiteral("rev-parse"), QStringLiteral("feature/a/b")}).trimmed(), head);
        QVERIFY_THROWS_EXCEPTION(GitError,
                                 repository.push(QStringLiteral("missing"), QStringLiteral("origin"), false));
        QVERIFY_THROWS_EXCEPTION(GitError,
                                 repository.push(QStringLiteral("main"), QStringLiteral("nowhere"), true));
    }

    void deleteABranchOnItsRemote() {
        TempRepo repo;
        repo.commit();
        auto origin = repo.addBareRemote(QStringLiteral("-foo"));
        repo.git({QStringLiteral("push"), QStringLiteral("--quiet"), QStringLiteral("--"),
                  QStringLiteral("-foo"), QStringLiteral("main"), QStringLiteral("main:feature/a/b")});
        const Repository repository = repo.repository();
        const QString head = repo.head();
        const auto remoteRef = [&](BranchRef::Kind kind, const char* name) {
            return BranchRef{kind, QString::fromUtf8(name), head, {}, std::nullopt, false, 0, 0};
        };

        // Only a remote-tracking branch with a remote part does anything; the rest are no-ops.
        repository.deleteRemoteBranch(remoteRef(BranchRef::Kind::local, "-foo/main"));
        repository.deleteRemoteBranch(remoteRef(BranchRef::Kind::tag, "-foo/main"));
        repository.deleteRemoteBranch(remoteRef(BranchRef::Kind::remote, "lonely"));
        QCOMPARE(refs(*origin, QStringLiteral("refs/heads")).size(), 2);

        repository.deleteRemoteBranch(remoteRef(BranchRef::Kind::remote, "-foo/feature/a/b"));
        QCOMPARE(refs(*origin, QStringLiteral("refs/heads")),
                 QStringList({QStringLiteral("refs/heads/main")}));
        QCOMPARE(refs(repo, QStringLiteral("refs/remotes")),
                 QStringList({QStringLiteral("refs/remotes/-foo/main")}));
        // A branch someone else deleted already is simply gone.
        repository.deleteRemoteBranch(remoteRef(BranchRef::Kind::remote, "-foo/feature/a/b"));
        QVERIFY_THROWS_EXCEPTION(
            GitError, repository.deleteRemoteBranch(remoteRef(BranchRef::Kind::remote, "nowhere/x")));
    }

    // Remote names may hold "/": "my/fork/feature" is the branch feature of my/fork, never the branch
    // fork/feature of a remote "my".
    void deleteOnARemoteWhoseNameHoldsASlash() {
        TempRepo repo;
        repo.commit();
        auto my = repo.addBareRemote(QStringLiteral("my"));
        auto fork = repo.addBareRemote(QStringLiteral("my/fork"));
        repo.git({QStringLiteral("push"), QStringLiteral("--quiet"), QStringLiteral("my"),
                  QStringLiteral("main:fork/feature")});
        repo.git({QStringLiteral("push"), QStringLiteral("--quiet"), QStringLiteral("my/fork"),
                  QStringLiteral("main:feature")});
        repo.repository().deleteRemoteBranch(BranchRef{BranchRef::Kind::remote,
                                                       QStringLiteral("my/fork/feature"),
                                                       repo.head(),
                                                       {},
                                                       std::nullopt,
                                                       false,
                                                       0,
                                                       0});
        QCOMPARE(refs(*fork, QStringLiteral("refs/heads")), QStringList());
        QCOMPARE(refs(*my, QStringLiteral("refs/heads")),
                 QStringList({QStringLiteral("refs/heads/fork/feature")}));
    }

    void proposesFolderNames() {
        const QList<std::pair<const char*, std::optional<const char*>>> cases{
            {"https://github.com/owner/project.git", "project"},
            {"https://github.com/owner/project.git//", "project"},
            {"https://github.com/owner/project/", "project"},
            {"git@github.com:owner/project.git", "project"},
            {"git@host:project", "project"},
            {"https://host/", "host"},
            {"project.git.git", "project.git"},
            {"PROJECT.GIT", "PROJECT.GIT"},
            {"owner/.git", "owner"},
            {" \t https://h/o/p.git \n", "p"},
            {"/srv/repos/p", "p"},
            {"   ", std::nullopt},
            {"///", std::nullopt},
            {".git", std::nullopt},
            {"", std::nullopt},
            {"https://h/o/..", std::nullopt},
            {"https://h/o/.", std::nullopt},
        };
        for (const auto& [url, name] : cases) {
            const std::optional<QString> expected =
                name ? std::optional(QString::fromUtf8(*name)) : std::nullopt;
            QCOMPARE(Clone::folderName(QString::fromUtf8(url)), expected);
        }
    }

    void clonesIntoANewFolder() {
        TempRepo source;
        const QString head = source.commitFile(QStringLiteral("a"), "1\n");
        QTemporaryDir parent;
        const QString destination = parent.path() + QStringLiteral("/nested/deeper/copy");

        const Repository clone = Clone::clone(source.path(), destination);
        QCOMPARE(clone.directory(), destination);
        QVERIFY(!clone.ignoresWhitespace);
        QCOMPARE(clone.git.run({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}).trimmed(), head);
        QCOMPARE(clone.remotes(), QList<Remote>({{QStringLiteral("origin"), source.path(), source.path()}}));
        QVERIFY(QFileInfo::exists(destination + QStringLiteral("/a")));
    }

    void failedClonesLeaveTheParentFolder() {
        QTemporaryDir parent;
        const QString missing = parent.path() + QStringLiteral("/no-such-repository");
        QVERIFY_THROWS_EXCEPTION(GitError,
                                 Clone::clone(missing, parent.path() + QStringLiteral("/made/copy")));
        QVERIFY(QFileInfo(parent.path() + QStringLiteral("/made")).isDir());
        QVERIFY(!QFileInfo::exists(parent.path() + QStringLiteral("/made/copy")));
        // A URL that looks like an option is a URL.
        QVERIFY_THROWS_EXCEPTION(
            GitError, Clone::clone(QStringLiteral("--help"), parent.path() + QStringLiteral("/x")));

        // A file where a parent folder should be: git never runs.
        QFile file(parent.path() + QStringLiteral("/file"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY_THROWS_EXCEPTION(PlainError,
                                 Clone::clone(missing, parent.path() + QStringLiteral("/file/sub/copy")));
        QVERIFY(!QFileInfo::exists(parent.path() + QStringLiteral("/file/sub")));
    }
};

CORVASK_TEST_MAIN(RemotesTest)
#include "test_remotes.moc"
