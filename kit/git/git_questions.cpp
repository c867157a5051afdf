/*
 * Runs git for callers that want a plain value and no exception. Each function catches everything
 * around the run, so a caller cannot tell a failure from an empty or negative answer.
 */
#include "kit/git/git_questions.h"

#include "kit/git/git_output.h"

namespace corvask::GitQuestions {

std::optional<QString> answer(const Git& git, const QStringList& arguments) {
    try {
        QString output = GitOutput::trimmingLineBreaks(git.run(arguments));
        // Output of line breaks alone counts as no answer, while spaces still count as one.
        if (output.isEmpty()) return std::nullopt;
        return output;
    } catch (...) {
        return std::nullopt;
    }
}

bool succeeds(const Git& git, const QStringList& arguments) {
    try {
        git.run(arguments);
        return true;
    } catch (...) {
        return false;
    }
}

QStringList lines(const Git& git, const QStringList& arguments) {
    try {
        return GitOutput::lines(git.run(arguments));
    } catch (...) {
        return {};
    }
}

} // namespace corvask::GitQuestions
