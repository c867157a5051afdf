/*
 * Checks how a remote URL is split into owner and repository, how a compare page URL is built from
 * a remote and a branch name, and which paths count as images. Each slot calls the functions under
 * test directly and shares no state with the others, so their order does not matter.
 */
#include "kit/git/github_remote.h"
#include "kit/git/image_path.h"
#include "support/isolation.h"

using namespace corvask;

class GitHubRemoteTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void readsOwnerAndRepository() {
        const auto ownerAndRepo = std::optional(std::pair(QStringLiteral("owner"), QStringLiteral("repo")));
        // One trailing slash and a ".git" suffix are dropped, even together, but a further
        // component such as "/tree" gives no result. The host must match in case too, so
        // GITHUB.COM is refused.
        const QList<std::pair<const char*, std::optional<std::pair<QString, QString>>>> cases{
            {"git@github.com:owner/repo.git", ownerAndRepo},
            {"git@github.com:owner/repo", ownerAndRepo},
            {"https://github.com/owner/repo", ownerAndRepo},
            {"https://github.com/owner/repo.git", ownerAndRepo},
            {"https://github.com/owner/repo/", ownerAndRepo},
            {"https://github.com/owner/repo.git/", ownerAndRepo},
            {"ssh://git@github.com/owner/repo.git", ownerAndRepo},
            {"https://github.com/owner/repo/tree", std::nullopt},
            {"https://github.com/owner", std::nullopt},
            {"https://GITHUB.COM/owner/repo", std::nullopt},
            {"https://gitlab.com/owner/repo", std::nullopt},
            {"/srv/github.com", std::nullopt},
        };
        for (const auto& [url, expected] : cases)
            QCOMPARE(GitHubRemote::parse(QString::fromUtf8(url)), expected);
    }

    void pullRequestPages() {
        // The slash in the branch name stays a path separator. FullyEncoded matters, because the
        // default form of toString would show %20 as a plain space.
        const QString remote = QStringLiteral("git@github.com:owner/repo.git");
        QCOMPARE(GitHubRemote::compareURL(remote, QStringLiteral("feature/login page"))
                     ->toString(QUrl::FullyEncoded),
                 QStringLiteral("https://github.com/owner/repo/compare/feature/login%20page?expand=1"));
        // Characters that would end the path are encoded.
        QCOMPARE(GitHubRemote::compareURL(remote, QStringLiteral("fix#1?x%"))->toString(QUrl::FullyEncoded),
                 QStringLiteral("https://github.com/owner/repo/compare/fix%231%3Fx%25?expand=1"));
        QCOMPARE(GitHubRemote::compareURL(QStringLiteral("https://example.com/owner/repo"),
                                          QStringLiteral("main")),
                 std::nullopt);
    }

    void imagePaths() {
        // Only the text after the last dot of the file name decides, in any case: "archive.png.gz"
        // is no image, and neither is a file inside "dir.png".
        const QList<std::pair<const char*, bool>> cases{
            {"Photo.JPG", true},       {"a/b/shot.png", true}, {"x.tiff", true}, {"x.WebP", true},
            {"icon.svg", false},       {"README", false},      {"png", false},   {"dir.png/file", false},
            {"archive.png.gz", false}, {".bmp", true},         {"", false},
        };
        for (const auto& [path, image] : cases)
            QCOMPARE(isImagePath(QString::fromUtf8(path)), image);
    }
};

CORVASK_TEST_MAIN(GitHubRemoteTest)
#include "test_github_remote.moc"
