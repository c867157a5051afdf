/*
 * Checks how a repository is recognised as using Git LFS and how a pull replaces pointer files
 * with their contents. Detection needs only the text of the top .gitattributes, while the pull
 * runs the real extension against a bare remote and a clone.
 */
#include "kit/git/repository.h"
#include "support/isolation.h"
#include "support/temp_repo.h"

#include <QDir>
#include <sys/stat.h>

using namespace corvask;
using corvask::testing::TempRepo;

class LfsTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void detectionReadsOnlyTheTopAttributesFile() {
        struct Case {
            std::optional<QByteArray> attributes;
            bool expected;
        };
        // The text is searched, not interpreted: a commented-out rule still counts, letter case
        // matters, and a file that is not valid UTF-8 counts as not using LFS.
        const Case cases[] = {
            {QByteArray("*.psd filter=lfs diff=lfs merge=lfs -text\n"), true},
            {QByteArray("# *.psd filter=lfs\n*.txt text\n"), true},
            {QByteArray("*.psd FILTER=LFS\n"), false},
            {QByteArray("*.txt text eol=lf\n"), false},
            {QByteArray("\xff *.bin filter=lfs\n"), false},
            {std::nullopt, false},
        };
        for (const Case& c : cases) {
            TempRepo repo;
            if (c.attributes) repo.write(QStringLiteral(".gitattributes"), *c.attributes);
            QCOMPARE(repo.repository().usesLFS(), c.expected);
        }

        TempRepo nested;
        // git itself honours attributes in both of these places, but detection does not look
        // there.
        nested.write(QStringLiteral("assets/.gitattributes"), "*.bin filter=lfs\n");
        nested.write(QStringLiteral(".git/info/attributes"), "*.bin filter=lfs\n");
        QVERIFY(!nested.repository().usesLFS());

        // A FIFO in its place must not block the read.
        TempRepo fifo;
        QCOMPARE(mkfifo(qPrintable(fifo.file(QStringLiteral(".gitattributes"))), 0600), 0);
        QVERIFY(!fifo.repository().usesLFS());
    }

    void pullFetchesTheFilesOfAClone() {
        TempRepo origin;
        QVERIFY(origin.repository().lfsInstalled());
        origin.git({QStringLiteral("lfs"), QStringLiteral("install"), QStringLiteral("--local")});
        origin.git({QStringLiteral("lfs"), QStringLiteral("track"), QStringLiteral("*.bin")});
        // The length is given because the data holds a NUL, at which a plain literal would end: 5
        // + 1 + 4 bytes are 10.
        origin.commitFile(QStringLiteral("data.bin"), QByteArray("large\0data", 10));
        auto remote = origin.addBareRemote();
        origin.git({QStringLiteral("push"), QStringLiteral("--quiet"), QStringLiteral("origin"),
                    QStringLiteral("main")});

        TempRepo clone(TempRepo::Options{false, false, {}});
        // GIT_LFS_SKIP_SMUDGE makes the checkout leave pointer files, so the pull later has
        // something to fetch.
        Git(clone.path())
            .run({QStringLiteral("clone"), QStringLiteral("--quiet"), remote->path(), QStringLiteral(".")},
                 std::nullopt, {{QStringLiteral("GIT_LFS_SKIP_SMUDGE"), QStringLiteral("1")}});
        clone.git({QStringLiteral("lfs"), QStringLiteral("install"), QStringLiteral("--local")});
        const Repository repository = clone.repository();
        QVERIFY(repository.usesLFS());
        QVERIFY(clone.read(QStringLiteral("data.bin")).startsWith("version https://git-lfs"));

        auto setURL = [&](const QString& url) {
            clone.git({QStringLiteral("remote"), QStringLiteral("set-url"), QStringLiteral("origin"), url});
        };
        // Nothing exists at this path, so the objects cannot be fetched and the pull must throw.
        setURL(clone.file(QStringLiteral("gone")));
        QVERIFY_THROWS_EXCEPTION(GitError, repository.lfsPull());
        setURL(remote->path());
        repository.lfsPull();
        QCOMPARE(clone.read(QStringLiteral("data.bin")), QByteArray("large\0data", 10));
    }
};

CORVASK_TEST_MAIN(LfsTest)
#include "test_lfs.moc"
