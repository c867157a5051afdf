/*
 * Checks creating, naming, pushing, listing and deleting tags. The tests act through Repository
 * and then look at the outcome with plain git commands, both in the local repository and in a bare
 * remote beside it. Two rules run through them: a blank message makes a lightweight tag and any
 * other an annotated one, and a name that looks like an option is never taken as one. Deleting on
 * a remote goes before deleting locally, so a refusal leaves both sides as they were.
 */
#include "kit/git/repository.h"
#include "support/isolation.h"
#include "support/temp_repo.h"

using namespace corvask;
using corvask::testing::TempRepo;

namespace {

// Tells the two sorts of tag apart: the name of a lightweight tag leads straight to a "commit",
// that of an annotated one to a "tag" object.
QString objectType(const TempRepo& repo, const QString& ref) {
    return repo.git({QStringLiteral("cat-file"), QStringLiteral("-t"), ref}).trimmed();
}

// Git lists tags sorted by name, so the results can be compared with ordered lists. Skipping empty
// parts makes "no tags" an empty list and not one empty name.
QStringList tags(const TempRepo& repo) {
    return repo.git({QStringLiteral("tag"), QStringLiteral("--list")})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class TagsTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void blankMessageMakesALightweightTag() {
        TempRepo repo;
        const QString first = repo.commit(QStringLiteral("first"));
        repo.commit(QStringLiteral("second"));
        // The target is the older commit, so the check below also shows that the tag does not
        // simply land on HEAD. The message is nothing but white space.
        repo.repository().createTag(QStringLiteral("light"), first, QStringLiteral(" \n\t\n "));
        QCOMPARE(objectType(repo, QStringLiteral("refs/tags/light")), QStringLiteral("commit"));
        QCOMPARE(repo.git({QStringLiteral("rev-parse"), QStringLiteral("light")}).trimmed(), first);
    }

    void messageIsStoredTrimmedAndWhole() {
        TempRepo repo;
        const QString head = repo.commit();
        // Lines that start with "#" are the point here: git's default cleanup of a tag message
        // drops them as comments. Only the white space at both ends may go, and the blank line
        // within has to stay.
        repo.repository().createTag(QStringLiteral("v1.0"), QStringLiteral("HEAD"),
                                    QStringLiteral("\n\n  #42 fixed\n\n# not a comment\n \n"));
        QCOMPARE(objectType(repo, QStringLiteral("refs/tags/v1.0")), QStringLiteral("tag"));
        const QString object =
            repo.git({QStringLiteral("cat-file"), QStringLiteral("tag"), QStringLiteral("v1.0")});
        // The first blank line ends the headers of the object, and 2 skips its two newlines. The
        // message has a blank line of its own, so the search must stop at the first.
        QCOMPARE(object.mid(object.indexOf(QLatin1String("\n\n")) + 2),
                 QStringLiteral("#42 fixed\n\n# not a comment"));
        // ^{commit} follows the tag object to its commit; the bare name would give the hash of the
        // tag object.
        QCOMPARE(repo.git({QStringLiteral("rev-parse"), QStringLiteral("v1.0^{commit}")}).trimmed(), head);
    }

    // The refusal holds with and without a message. To git itself "-d" is the option that deletes
    // tags.
    void namesThatLookLikeOptionsAreRefused() {
        TempRepo repo;
        repo.commit();
        const Repository repository = repo.repository();
        QVERIFY(!repository.isValidTagName(QStringLiteral("-x")));
        QVERIFY_THROWS_EXCEPTION(GitError,
                                 repository.createTag(QStringLiteral("-x"), QStringLiteral("HEAD"), {}));
        QVERIFY_THROWS_EXCEPTION(GitError, repository.createTag(QStringLiteral("-d"), QStringLiteral("HEAD"),
                                                                QStringLiteral("m")));
        // A target that looks like an option is a commit name git does not know.
        QVERIFY_THROWS_EXCEPTION(GitError,
                                 repository.createTag(QStringLiteral("t"), QStringLiteral("--help"), {}));
        // None of the refused calls left a tag behind.
        QCOMPARE(tags(repo), QStringList());
    }

    void validNames() {
        TempRepo repo;
        const Repository repository = repo.repository();
        // These follow git's rules for ref names: among others no blank or control character, no
        // "..", no "?", no "@{", no ".lock" or slash at the end. A slash in the middle is allowed.
        // The repository has no commit, so checking a name does not need one.
        const QList<std::pair<const char*, bool>> cases{
            {"v1.0", true},       {"release/2026-03", true}, {"", false},      {"has blank", false},
            {"a..b", false},      {"x.lock", false},         {"-x", false},    {"end/", false},
            {"tab\tname", false}, {"what?", false},          {"@{up}", false},
        };
        for (const auto& [name, valid] : cases)
            QCOMPARE(repository.isValidTagName(QString::fromUtf8(name)), valid);
        // Any failure counts as invalid, a failure to run git too.
        QVERIFY(!Repository(repo.file(QStringLiteral("missing"))).isValidTagName(QStringLiteral("v1")));
    }

    // One tag of each sort is pushed and a third stays local, so each list shows which side a call
    // has reached.
    void pushListAndDeleteOnABareRemote() {
        TempRepo repo;
        repo.commit();
        auto remote = repo.addBareRemote();
        const Repository repository = repo.repository();
        repository.createTag(QStringLiteral("release-1"), QStringLiteral("HEAD"), {});
        repository.createTag(QStringLiteral("release-2"), QStringLiteral("HEAD"),
                             QStringLiteral("annotated"));
        repository.createTag(QStringLiteral("local-only"), QStringLiteral("HEAD"), {});
        repository.pushTag(QStringLiteral("release-1"), QStringLiteral("origin"));
        repository.pushTag(QStringLiteral("release-2"), QStringLiteral("origin"));
        QCOMPARE(tags(*remote), QStringList({QStringLiteral("release-1"), QStringLiteral("release-2")}));
        // The annotated tag's peeled line is not a tag of its own.
        QCOMPARE(repository.remoteTagNames(QStringLiteral("origin")),
                 QSet<QString>({QStringLiteral("release-1"), QStringLiteral("release-2")}));

        // With a remote given, the tag goes from both sides.
        repository.deleteTag(QStringLiteral("release-1"), QStringLiteral("origin"));
        QCOMPARE(tags(*remote), QStringList({QStringLiteral("release-2")}));
        QCOMPARE(tags(repo), QStringList({QStringLiteral("local-only"), QStringLiteral("release-2")}));

        // Without a remote only the local tag goes, and release-2 is still listed by the remote
        // afterwards.
        repository.deleteTag(QStringLiteral("release-2"), std::nullopt);
        QCOMPARE(tags(repo), QStringList({QStringLiteral("local-only")}));
        QCOMPARE(repository.remoteTagNames(QStringLiteral("origin")),
                 QSet<QString>({QStringLiteral("release-2")}));
    }

    void refusedRemoteDeletionKeepsTheLocalTag() {
        TempRepo repo;
        repo.commit();
        auto remote = repo.addBareRemote();
        const Repository repository = repo.repository();
        repository.createTag(QStringLiteral("v1"), QStringLiteral("HEAD"), {});
        repository.pushTag(QStringLiteral("v1"), QStringLiteral("origin"));
        // Git runs this hook before it changes any ref, and a non-zero exit refuses the whole
        // push. It is installed after v1 has been pushed, since it would have stopped that push
        // too.
        testing::writeScript(remote->file(QStringLiteral("hooks")), QStringLiteral("pre-receive"),
                             "#!/bin/sh\necho 'tags stay' >&2\nexit 1\n");
        QVERIFY_THROWS_EXCEPTION(GitError,
                                 repository.deleteTag(QStringLiteral("v1"), QStringLiteral("origin")));
        // The local tag survives only because the remote is asked first. In the other order the
        // failure would leave the tag on the remote alone.
        QCOMPARE(tags(repo), QStringList({QStringLiteral("v1")}));
        QCOMPARE(tags(*remote), QStringList({QStringLiteral("v1")}));
    }

    // An unreachable remote must not look like one without tags, so the listing throws instead of
    // giving an empty set.
    void remoteFailuresThrow() {
        TempRepo repo;
        repo.commit();
        const Repository repository = repo.repository();
        repository.createTag(QStringLiteral("v1"), QStringLiteral("HEAD"), {});
        QVERIFY_THROWS_EXCEPTION(GitError, repository.remoteTagNames(QStringLiteral("nowhere")));
        QVERIFY_THROWS_EXCEPTION(GitError,
                                 repository.pushTag(QStringLiteral("v1"), QStringLiteral("nowhere")));
        // A remote name that looks like an option stays a name.
        QVERIFY_THROWS_EXCEPTION(GitError, repository.pushTag(QStringLiteral("v1"), QStringLiteral("--all")));
        QVERIFY_THROWS_EXCEPTION(GitError, repository.remoteTagNames(QStringLiteral("--help")));
        // Deleting a tag that does not exist is an error as well, even with no remote involved.
        QVERIFY_THROWS_EXCEPTION(GitError, repository.deleteTag(QStringLiteral("missing"), std::nullopt));
    }
};

CORVASK_TEST_MAIN(TagsTest)
#include "test_tags.moc"
