#include "kit/git/git.h"

#include "kit/git/git_request.h"
#include "kit/process/byte_text.h"
#include "kit/process/child_process.h"

namespace corvask {

const QStringList& Git::fixedPrefix() {
    // What the parsers and the patch builder rely on, whatever the user's configuration says:
    // log.showSignature would add lines to parsed log output; diff.suppressBlankEmpty would print
    // blank context lines as empty lines, which the diff parser skips; a colour setting of one
    // command beats color.ui; messages go in and come out as UTF-8; patches keep their
    // a/ and b/ prefixes and three lines of context, which line staging and `git am` need.
    static const QStringList prefix = [] {
        QStringList list{QStringLiteral("git")};
        for (const char* setting :
             {"core.quotepath=false", "color.ui=false", "log.showSignature=false",
              "diff.suppressBlankEmpty=false", "color.diff=false", "color.status=false", "color.branch=false",
              "color.grep=false", "color.showBranch=false", "color.interactive=false", "color.remote=false",
              "color.push=false", "color.transport=false", "color.advice=false",
              "i18n.logOutputEncoding=UTF-8", "i18n.commitEncoding=UTF-8", "diff.noprefix=false",
              "diff.mnemonicPrefix=false", "diff.context=3"})
            list << QStringLiteral("-c") << QString::fromLatin1(setting);
        return list;
    }();
    return prefix;
}

QString Git::run(const QStringList& arguments, const std::optional<QString>& input,
                 const Environment& environment) const {
    std::optional<QByteArray> bytes;
    if (input) bytes = ByteText::encode(*input);
    return ByteText::decode(runData(arguments, bytes, environment));
}

QByteArray Git::runData(const QStringList& arguments, const std::optional<QByteArray>& input,
                        const Environment& environment) const {
    return runSynchronously(arguments, dir, input, environment);
}

void Git::runStreaming(const QStringList& arguments, const std::function<void(QByteArrayView)>& onOutput,
                       const Environment& environment) const {
    runSynchronously(arguments, dir, std::nullopt, environment, onOutput);
}

QByteArray Git::runSynchronously(const QStringList& arguments, const QString& directory,
                                 const std::optional<QByteArray>& input, const Environment& environment,
                                 const std::function<void(QByteArrayView)>& onOutput) {
    ChildProcessRequest request = GitRequest::make(arguments, directory, environment);
    request.input = input;
    request.onOutput = onOutput;
    ChildProcessResult result = ChildProcess::run(request);
    GitRequest::check(arguments, result);
    return std::move(result.standardOutput);
}

} // namespace corvask
