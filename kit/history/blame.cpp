/*
 * Turns blamed lines into ranked shares per author. Each line's hash is looked up in the commits
 * held beside the lines, and the result is sorted into an author kind that serves as the counting
 * key. Parsing is left to BlameRecords, of whose result only the lines are kept here.
 */
#include "kit/history/blame.h"

#include "kit/history/blame_records.h"

#include <QHashFunctions>

#include <algorithm>

namespace corvask {

namespace {

void sortByLines(QList<AuthorShare>& shares) {
    std::stable_sort(shares.begin(), shares.end(),
                     [](const AuthorShare& a, const AuthorShare& b) { return a.lines > b.lines; });
}

} // namespace

QList<BlameLine> BlameLine::parsePorcelain(QStringView output) {
    return BlameRecords::fromPorcelain(output).lines;
}

size_t qHash(const BlameLine& line, size_t seed) {
    return qHashMulti(seed, line.hash.value_or(QString()), line.hash.has_value(), line.text);
}

// Mixes in only the fields that equality compares for that kind, so equal authors hash alike.
size_t qHash(const LineAuthor& author, size_t seed) {
    switch (author.kind) {
    case LineAuthor::Kind::agent:
        return qHashMulti(seed, int(author.kind), int(author.agent));
    case LineAuthor::Kind::person:
        return qHashMulti(seed, int(author.kind), author.name);
    default:
        return qHashMulti(seed, int(author.kind));
    }
}

QList<AuthorShare> Blame::authorShares(const std::optional<QString>& userEmail, int personLimit) const {
    QHash<LineAuthor, int> counts;
    QList<LineAuthor> seen; // first-seen order keeps equal counts in a fixed order
    for (const BlameLine& line : lines) {
        // A hash without an entry in the commits keeps this value.
        LineAuthor author = LineAuthor::of(LineAuthor::Kind::others);
        if (!line.hash) {
            author = LineAuthor::of(LineAuthor::Kind::uncommitted);
        } else if (auto commit = commits.constFind(*line.hash); commit != commits.cend()) {
            // The agent is tested before the e-mail, so your own commit with an agent as co-author
            // counts for the agent.
            if (auto agent = commit->agent())
                author = LineAuthor::ofAgent(*agent);
            else if (userEmail && userEmail->compare(commit->authorEmail, Qt::CaseInsensitive) == 0)
                author = LineAuthor::of(LineAuthor::Kind::you);
            else
                author = LineAuthor::ofPerson(commit->author);
        }
        if (!counts.contains(author)) seen.append(author);
        counts[author] += 1;
    }

    QList<AuthorShare> people;
    QList<AuthorShare> shares;
    // Gives 0 when no line fell to others, without adding a key.
    int others = counts.value(LineAuthor::of(LineAuthor::Kind::others));
    for (const LineAuthor& author : seen) {
        if (author.kind == LineAuthor::Kind::person)
            people.append({author, counts[author]});
        else if (author.kind != LineAuthor::Kind::others)
            shares.append({author, counts[author]});
    }
    sortByLines(people);
    // Drops from the small end: people with 5, 3 and 2 lines and a limit of 2 leave 5 and 3, and
    // others gains 2. A negative limit acts as 0.
    while (people.size() > std::max(0, personLimit))
        others += people.takeLast().lines;
    shares += people;
    if (others >= 1) shares.append({LineAuthor::of(LineAuthor::Kind::others), others});
    // Others was appended last and the sort is stable, so it follows any share of equal size.
    sortByLines(shares);
    return shares;
}

} // namespace corvask
