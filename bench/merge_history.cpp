/*
 * Generates a bare repository with many merged and unmerged topic branches and keeps it for later
 * runs. Generator picks the next commit step by step from a seeded random sequence, writes it
 * through ImportStream and, once enough commits are made, adds the refs. The whole stream then
 * goes to git fast-import, after which the remote, the tracking settings and the clean-up of the
 * work branch follow. A marker file written last tells a finished repository from a broken
 * attempt.
 */
#include "bench/merge_history.h"

#include "bench/import_stream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <random>

namespace corvask::bench {

// Names the repository's folder, so equal keys share one repository. The default shape gives
// "merges2-c1000-m5-t30-b10-g10-r30-w". A change to what Generator produces needs a new prefix, or
// repositories made earlier are used on.
QString MergeHistoryShape::key() const {
    // "merges2": the merges take in their topics' files, which a history made before did not.
    return QStringLiteral("merges2-c%1-m%2-t%3-b%4-g%5-r%6%7")
        .arg(commits)
        .arg(mergeEvery)
        .arg(topics)
        .arg(branches)
        .arg(tags)
        .arg(remoteRefs)
        .arg(wideRemotes ? QStringLiteral("-w") : QString());
}

MergeHistoryShape MergeHistoryShape::busyProject(const Context& context) {
    MergeHistoryShape shape;
    shape.commits = context.size(80000, 2000);
    shape.mergeEvery = 5;
    shape.topics = context.size(30, 5);
    shape.branches = context.size(500, 10);
    shape.tags = context.size(500, 10);
    shape.remoteRefs = context.size(3000, 60);
    return shape;
}

namespace {

// Topics are committed through this branch, which is deleted afterwards: they live on as remote refs.
const QByteArray workRef = "refs/heads/work";

// `tip` and the numbers in `files` are fast-import marks, of a commit and of blobs.
struct Topic {
    int number = 0;
    int tip = 0;
    int left = 0;                        // commits still to come
    QList<QPair<QByteArray, int>> files; // the files it changed, each at its last version
};

class Generator {
  public:
    explicit Generator(const MergeHistoryShape& shape) : shape(shape) {}

    // The upstreams of the tracking branches, for the repository's configuration once imported.
    QByteArray trackingConfig;

    // To be called once, as it uses up the generator's state. trackingConfig is filled only at its
    // end, in finish().
    QByteArray stream() {
        main = commit("refs/heads/main", "Initial commit", 0, 0);
        mainCommits << main;
        // For 3,000 remote refs this is 2,000 topics, and over 80,000 commits one is started every
        // 80000 / 2001 = 39 commits.
        const int unmergedTopics = shape.remoteRefs * 2 / 3;
        // Unmerged topics are started evenly over the history.
        const int unmergedEvery = unmergedTopics > 0 ? std::max(1, shape.commits / (unmergedTopics + 1)) : 0;
        while (made < shape.commits) {
            // `made` counts merges too. With a merge every 5 commits, two are owed once 10 commits
            // are made. While no topic is finished the merge stays owed, and is made up for as
            // soon as one is.
            const bool mergeDue = shape.mergeEvery > 0 && merges < made / shape.mergeEvery;
            if (mergeDue && !finished.isEmpty()) {
                const Topic topic = finished.takeFirst();
                main =
                    commit("refs/heads/main", "Merge branch 'topic-" + QByteArray::number(topic.number) + "'",
                           main, topic.tip, topic.files);
                mainCommits << main;
                mergedTips << topic.tip;
                ++merges;
            } else if (unmergedEvery && made % unmergedEvery == 0 && unmerged.size() < unmergedTopics) {
                // If a merge takes the commit at which a topic was due, that start is dropped, so
                // there may be fewer unmerged topics than planned; finish() fills the gap with
                // merged tips.
                unmerged << startUnmerged();
            } else if (dice() % 4 == 0) {
                main = commit("refs/heads/main", "Change on main", main, 0);
                mainCommits << main;
            } else {
                workOnTopic();
            }
        }
        return finish();
    }

  private:
    // Held by reference: the shape must outlive the generator.
    const MergeHistoryShape& shape;
    ImportStream output;
    // The fixed seed makes equal shapes give equal histories, which the cache by key depends on.
    std::mt19937 dice{28};
    int made = 0, merges = 0, main = 0, nextTopic = 0, fileVersion = 0;
    QPair<QByteArray, int> lastChange; // the file of the last commit that was not a merge
    QList<int> mainCommits, mergedTips;
    QList<Topic> open, finished, unmerged;

    // A merge takes in the files its topic changed, as git's merge of the topic would: its diff to the
    // first parent is the topic's work.
    int commit(const QByteArray& ref, const QByteArray& subject, int parent, int mergeParent,
               const QList<QPair<QByteArray, int>>& merged = {}) {
        ++made;
        // A merge writes no blob of its own and leaves `lastChange` alone; it lists the blobs its
        // topic already wrote.
        if (mergeParent) return output.commit(ref, subject, parent, mergeParent, merged);
        // One small file changes in each commit; the log never reads it, but a history has contents.
        const int version = ++fileVersion;
        // Forty paths are used in turn: version 41 writes src/file1.txt again.
        const QByteArray path = "src/file" + QByteArray::number(version % 40) + ".txt";
        const int blob = output.blob("version " + QByteArray::number(version) + "\n");
        lastChange = {path, blob};
        return output.commit(ref, subject + "\n\nDetails of change " + QByteArray::number(version), parent, 0,
                             {{path, blob}});
    }

    void workOnTopic() {
        // A new topic opens while there are too few, and otherwise about one time in eight, so the
        // number of open topics can rise above shape.topics.
        if (open.size() < shape.topics || dice() % 8 == 0) {
            Topic topic{nextTopic++, main, 1 + int(dice() % 5), {}};
            open << topic;
        }
        Topic& topic = open[qsizetype(dice() % open.size())];
        // All topics share one ref. The parent mark, not the ref's position, decides which topic
        // the commit continues.
        topic.tip = commit(workRef, "Work on topic " + QByteArray::number(topic.number), topic.tip, 0);
        // An older version of the same path goes first, so a merge lists each path once, with its
        // newest blob.
        topic.files.removeIf([this](const auto& file) { return file.first == lastChange.first; });
        topic.files.append(lastChange);
        if (--topic.left > 0) return;
        finished << topic;
        // `topic` refers into `open` and may be moved over during the removal, so the number is
        // compared with the copy in `finished`.
        open.removeIf([&](const Topic& t) { return t.number == finished.last().number; });
    }

    // A topic of one to three commits that no one merges, forked from a commit of main that lies, when
    // wide, mostly far back.
    Topic startUnmerged() {
        const double share = double(dice()) / double(std::mt19937::max());
        // A fraction of the way from the oldest main commit to the newest. Squaring pulls it
        // towards the oldest: a share of 0.5 gives 0.25, so 2,500 out of 10,000. When not wide, it
        // stays within the newest hundredth.
        const double back = shape.wideRemotes ? share * share : 1.0 - share * 0.01;
        int tip = mainCommits[qsizetype(back * double(mainCommits.size() - 1))];
        const int number = nextTopic++;
        // Stops early when the wanted number of commits is reached.
        for (int left = 1 + int(dice() % 3); left > 0 && made < shape.commits; --left)
            tip = commit(workRef, "Unmerged work on topic " + QByteArray::number(number), tip, 0);
        return Topic{number, tip, 0, {}};
    }

    QByteArray finish() {
        QList<QPair<QByteArray, int>> remotes;
        for (const Topic& topic : std::as_const(unmerged))
            remotes.append({"topic-" + QByteArray::number(topic.number), topic.tip});
        // Merged tips, newest first, fill up what the unmerged topics leave free. With too few
        // merges there are fewer remote refs than asked for.
        for (qsizetype index = mergedTips.size() - 1; index >= 0 && remotes.size() < shape.remoteRefs;
             --index)
            remotes.append({"merged-" + QByteArray::number(index), mergedTips[index]});
        for (const auto& [name, mark] : std::as_const(remotes))
            output.reset("refs/remotes/origin/" + name, mark);
        output.reset("refs/remotes/origin/main", main);

        for (int branch = 0; branch < shape.branches && !remotes.isEmpty(); ++branch) {
            // The stride scatters the branches over the remote refs: of 3,000, branch 1 takes
            // number 1919 and branch 2 number 838. The loop condition keeps an empty list from
            // dividing by zero.
            const auto& [name, mark] = remotes[(branch * 7919) % remotes.size()];
            output.reset("refs/heads/branch-" + QByteArray::number(branch), mark);
            if (branch % 2 == 0) continue;
            // `merge` names the branch as the remote knows it, refs/heads/..., and the fetch rule
            // written by git remote add maps that to refs/remotes/origin/....
            trackingConfig += "[branch \"branch-" + QByteArray::number(branch) +
                              "\"]\n\tremote = origin\n\tmerge = refs/heads/" + name + "\n";
        }
        for (int tag = 0; tag < shape.tags; ++tag) {
            const QByteArray name = "v" + QByteArray::number(tag);
            // Widened before multiplying, since from tag 20,506 on the product no longer fits an
            // int.
            const int mark = mainCommits[(qsizetype(tag) * 104729) % mainCommits.size()];
            if (tag % 2 == 0)
                output.reset("refs/tags/" + name, mark);
            else
                output.tag(name, mark, "Release " + name + "\n");
        }
        return output.text;
    }
};

} // namespace

QString generatedMergeHistory(const Context& context, const MergeHistoryShape& shape) {
    const QString path = context.repositoriesFolder + QLatin1Char('/') + shape.key();
    if (QFileInfo::exists(path + QStringLiteral(".complete"))) return path;
    // Without the marker, whatever is there comes from an attempt that did not finish, so it is
    // built again from nothing.
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    runQuietly(path, {QStringLiteral("git"), QStringLiteral("init"), QStringLiteral("--quiet"),
                      QStringLiteral("--bare"), QStringLiteral("--initial-branch=main")});
    Generator generator(shape);
    runQuietly(path, {QStringLiteral("git"), QStringLiteral("fast-import"), QStringLiteral("--quiet")},
               generator.stream());
    runQuietly(path, {QStringLiteral("git"), QStringLiteral("remote"), QStringLiteral("add"),
                      QStringLiteral("origin"), QStringLiteral("/nonexistent/origin")});
    // Appended after git has written its own settings, and after stream() has filled the text.
    QFile config(path + QStringLiteral("/config"));
    if (!config.open(QIODevice::Append)) qFatal("cannot write %s", qPrintable(config.fileName()));
    config.write(generator.trackingConfig);
    config.close();
    runQuietly(path, {QStringLiteral("git"), QStringLiteral("update-ref"), QStringLiteral("-d"),
                      QString::fromLatin1(workRef)});
    // Only its existence counts. It must stay the last step, or a half-made repository would be
    // reused.
    QFile(path + QStringLiteral(".complete")).open(QIODevice::WriteOnly);
    return path;
}

} // namespace corvask::bench
