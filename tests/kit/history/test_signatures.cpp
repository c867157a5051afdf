/*
 * Checks how the signature on a git commit is read back as a status and a signer. Most cases run
 * against temporary repositories: one test signs commits with two freshly made SSH keys, another
 * writes commit objects by hand, and a third asks for commits that do not exist. The hashes these
 * steps yield go to Repository::signature, whose answer is either a CommitSignature or nothing at
 * all. Configuration is read by git at the moment it commits, so the order of config and commit
 * calls decides which key signs what. The last test needs no repository and feeds check letters
 * straight to the parser.
 */
#include "kit/git/repository.h"
#include "kit/history/commit_signature.h"
#include "kit/process/child_process.h"
#include "support/isolation.h"
#include "support/temp_repo.h"

#include <QStandardPaths>

using namespace corvask;
using corvask::testing::TempRepo;
using Status = CommitSignature::Status;

namespace {

// Leaves two files in the folder: the private key at the returned path and the public key beside
// it, with ".pub" added. The name also becomes the key's comment.
QString makeKey(const QString& folder, const QString& name) {
    const QString path = folder + QLatin1Char('/') + name;
    ChildProcessRequest request;
    request.program = QStandardPaths::findExecutable(QStringLiteral("ssh-keygen"));
    request.arguments = {QStringLiteral("-q"),
                         QStringLiteral("-t"),
                         QStringLiteral("ed25519"),
                         QStringLiteral("-N"),
                         QString(),
                         QStringLiteral("-C"),
                         name,
                         QStringLiteral("-f"),
                         path};
    // The helper returns a plain path and cannot report a test failure, so a missing or failing
    // ssh-keygen ends the whole program.
    if (ChildProcess::run(request).exitStatus != 0) qFatal("ssh-keygen failed");
    return path;
}

// A commit object written by hand, with the given header lines before the message.
QString writeCommit(const TempRepo& repo, const QString& extraHeaders) {
    // Borrows the tree of HEAD, so the repository needs at least one commit before this is called.
    const QString tree = repo.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD^{tree}")}).trimmed();
    const QString object = QStringLiteral("tree %1\nauthor A <a@example.com> 1700000000 +0000\n"
                                          "committer A <a@example.com> 1700000000 +0000\n%2\nhand made\n")
                               .arg(tree, extraHeaders);
    // -w stores the object in the repository, so it can be looked up by the returned hash although
    // no branch points at it.
    return repo
        .git({QStringLiteral("hash-object"), QStringLiteral("-t"), QStringLiteral("commit"),
              QStringLiteral("-w"), QStringLiteral("--stdin")},
             object)
        .trimmed();
}

} // namespace

class SignaturesTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void sshSignaturesInEveryState() {
        QTemporaryDir keys;
        // Only this key gets into the allowed signers file below; the stranger's key signs just as
        // well but is listed nowhere.
        const QString trusted = makeKey(keys.path(), QStringLiteral("trusted"));
        const QString stranger = makeKey(keys.path(), QStringLiteral("stranger"));
        QFile publicKey(trusted + QStringLiteral(".pub"));
        QVERIFY(publicKey.open(QIODevice::ReadOnly));
        const QString allowedSigners = keys.path() + QStringLiteral("/allowed_signers");
        QFile allowed(allowedSigners);
        QVERIFY(allowed.open(QIODevice::WriteOnly));
        // A line of this file is a principal followed by a public key. The principal is the text
        // that comes back as the signer of the good commit.
        allowed.write("test@example.com " + publicKey.readAll());
        // Closing flushes the line to disk; git reads the file in a process of its own.
        allowed.close();

        TempRepo repo;
        auto config = [&](const char* key, const QString& value) {
            repo.git({QStringLiteral("config"), QString::fromUtf8(key), value});
        };
        config("gpg.format", QStringLiteral("ssh"));
        config("gpg.ssh.allowedSignersFile", allowedSigners);
        config("user.signingKey", trusted);
        config("commit.gpgSign", QStringLiteral("true"));
        const QString good = repo.commit(QStringLiteral("signed"));
        // From here on commits carry the stranger's signature; the one already made keeps the
        // trusted one.
        config("user.signingKey", stranger);
        const QString unknownKey = repo.commit(QStringLiteral("signed by a stranger"));
        config("commit.gpgSign", QStringLiteral("false"));
        const QString unsignedCommit = repo.commit(QStringLiteral("not signed"));

        // The good commit's object with another message: its signature no longer fits.
        QString tampered = repo.git({QStringLiteral("cat-file"), QStringLiteral("commit"), good});
        // Only the message line changes. The signature header is copied as it was, so it still
        // covers the text "signed".
        tampered.replace(QStringLiteral("\nsigned\n"), QStringLiteral("\nchanged\n"));
        const QString bad =
            repo.git({QStringLiteral("hash-object"), QStringLiteral("-t"), QStringLiteral("commit"),
                      QStringLiteral("-w"), QStringLiteral("--stdin")},
                     tampered)
                .trimmed();

        // A user's wish to see signatures in every log must not reach the parsed output.
        config("log.showSignature", QStringLiteral("true"));
        const Repository repository = repo.repository();
        // Only the good signature names a signer. The untrusted and the bad one come back with an
        // empty signer, and a commit without a signature gives no value instead of a status.
        QCOMPARE(repository.signature(good),
                 (CommitSignature{Status::good, QStringLiteral("test@example.com")}));
        QCOMPARE(repository.signature(unknownKey), (CommitSignature{Status::untrusted, QString()}));
        QCOMPARE(repository.signature(bad), (CommitSignature{Status::bad, QString()}));
        QCOMPARE(repository.signature(unsignedCommit), std::nullopt);
    }

    // Tells "signed, but not checked" apart from "not signed": git's letter is the same for both,
    // so the commit's own headers have to decide.
    void signatureGitCannotTakeUpIsUnchecked() {
        TempRepo repo;
        repo.commit();
        // A SHA-1 repository does not check a SHA-256 signature header: git says "N", the object
        // says otherwise.
        const QString foreign =
            writeCommit(repo, QStringLiteral("gpgsig-sha256 -----BEGIN SSH SIGNATURE-----\n"
                                             " AAAA\n -----END SSH SIGNATURE-----"));
        const QString plain = writeCommit(repo, QString());
        const Repository repository = repo.repository();
        QCOMPARE(repository.signature(foreign), (CommitSignature{Status::unchecked, QString()}));
        QCOMPARE(repository.signature(plain), std::nullopt);
    }

    // A commit that cannot be found is an error, not the empty answer that stands for an unsigned
    // commit.
    void unknownCommitThrows() {
        TempRepo repo;
        repo.commit();
        QVERIFY_THROWS_EXCEPTION(GitError, repo.repository().signature(QStringLiteral("0123456789abcdef")));
        // A name that looks like an option is still a commit name.
        QVERIFY_THROWS_EXCEPTION(GitError, repo.repository().signature(QStringLiteral("--all")));
    }

    // The match is exact: one capital letter. "g" and "GG" give nothing, as "N" does, while X and
    // Y both mean expired. The signer is passed through whatever the status is.
    void lettersOfTheCheck() {
        const QString signer = QStringLiteral("Sam");
        const QList<std::pair<const char*, std::optional<Status>>> cases{
            {"G", Status::good},      {"U", Status::untrusted}, {"B", Status::bad},
            {"X", Status::expired},   {"Y", Status::expired},   {"R", Status::revoked},
            {"E", Status::unchecked}, {"N", std::nullopt},      {"", std::nullopt},
            {"g", std::nullopt},      {"GG", std::nullopt}};
        for (const auto& [letter, status] : cases) {
            const std::optional<CommitSignature> result =
                CommitSignature::fromLetter(QString::fromUtf8(letter), signer);
            // A mismatch returns from the test here, so the dereference below happens only when
            // both sides hold a value.
            QCOMPARE(result.has_value(), status.has_value());
            if (status) QCOMPARE(*result, (CommitSignature{*status, signer}));
        }
    }
};

CORVASK_TEST_MAIN(SignaturesTest)
#include "test_signatures.moc"
