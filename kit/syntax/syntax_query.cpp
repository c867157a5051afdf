/*
 * Compiles a tree-sitter query and evaluates the text predicates attached to its patterns, which
 * the tree-sitter C library parses but leaves to its caller to apply. Compiling turns each
 * pattern's predicate steps into a list stored under the pattern's index and compiles regular
 * expressions in advance. An evaluation then takes a match, finds that list and tests the text of
 * the captured nodes. It creates regex matchers on first use and keeps them for later matches. ICU
 * matchers refer to their pattern, so the compiled patterns must outlive the evaluation.
 */
#include "kit/syntax/syntax_query.h"

#include "kit/syntax/syntax_budget.h"

#include <QStringList>
#include <algorithm>
#include <optional>
#include <tree_sitter/api.h>
#include <unicode/regex.h>

namespace corvask {

struct SyntaxQuery::Predicate {
    enum class Test { equal, matches, anyOf };
    Test test = Test::equal;
    bool negated = false;
    uint32_t capture = 0;
    std::optional<uint32_t> otherCapture; // "eq?" between two captures
    QStringList values;                   // the text of "eq?", or the list of "any-of?"
    // Index into the query's regexes and also into an evaluation's matchers; it stays -1 unless
    // the test is matches.
    int regex = -1;
};

namespace {

QString stringValue(const TSQuery* query, uint32_t id) {
    uint32_t length = 0;
    const char* value = ts_query_string_value_for_id(query, id, &length);
    return QString::fromUtf8(value, qsizetype(length));
}

// Node positions are bytes of UTF-16 text, two for each unit: bytes 6 to 14 are units 3 to 7. The
// text must be the one the tree was parsed from. A node that reaches past its end is clipped, and
// one that starts there gives an empty view.
QStringView nodeText(TSNode node, QStringView text) {
    const qsizetype start = qsizetype(ts_node_start_byte(node) / 2);
    const qsizetype end = qsizetype(ts_node_end_byte(node) / 2);
    if (start >= text.size()) return {};
    return text.mid(start, std::min(end, text.size()) - start);
}

} // namespace

// Returns null when the query does not parse or when one of its regular expressions does not
// compile.
std::shared_ptr<SyntaxQuery> SyntaxQuery::compile(const TSLanguage* language, const QByteArray& source) {
    SyntaxBudget::countAllocations();
    uint32_t errorOffset = 0;
    TSQueryError error = TSQueryErrorNone;
    TSQuery* compiled =
        ts_query_new(language, source.constData(), uint32_t(source.size()), &errorOffset, &error);
    if (!compiled) return nullptr;
    std::shared_ptr<SyntaxQuery> result(new SyntaxQuery);
    // Handing the query over at once lets the destructor free it on the early return further down.
    result->tsQuery = compiled;
    for (uint32_t i = 0; i < ts_query_capture_count(compiled); ++i) {
        uint32_t length = 0;
        const char* name = ts_query_capture_name_for_id(compiled, i, &length);
        // Names are stored in id order, so a capture id is also the index of its name.
        result->captureNames.push_back(QString::fromUtf8(name, qsizetype(length)));
    }
    for (uint32_t pattern = 0; pattern < ts_query_pattern_count(compiled); ++pattern) {
        uint32_t stepCount = 0;
        const TSQueryPredicateStep* steps = ts_query_predicates_for_pattern(compiled, pattern, &stepCount);
        std::vector<Predicate> predicates;
        // The steps of all predicates of a pattern form one flat list with a Done step behind
        // each. For (#eq? @a "x") they are eq?, a, x, Done: end is 3, argumentCount is 2, and the
        // next predicate starts at 4.
        for (uint32_t first = 0; first < stepCount;) {
            uint32_t end = first;
            while (end < stepCount && steps[end].type != TSQueryPredicateStepTypeDone)
                ++end;
            const TSQueryPredicateStep* arguments = steps + first + 1;
            const uint32_t argumentCount = end - first - (first < end ? 1 : 0);
            const QString name = steps[first].type == TSQueryPredicateStepTypeString
                                     ? stringValue(compiled, steps[first].value_id)
                                     : QString();
            // Has to advance before the checks below, since each of their continue statements
            // would otherwise repeat the same predicate forever.
            first = end + 1;

            Predicate predicate;
            predicate.negated = name.startsWith(u"not-");
            // Dropping the four characters of "not-" leaves the plain test name, so not-eq? and
            // eq? share one branch and differ in the flag alone.
            const QString test = predicate.negated ? name.mid(4) : name;
            if (test == u"eq?")
                predicate.test = Predicate::Test::equal;
            else if (test == u"match?")
                predicate.test = Predicate::Test::matches;
            else if (test == u"any-of?")
                predicate.test = Predicate::Test::anyOf;
            else
                continue; // "is-not?", "set!" and everything else hold
            // A predicate whose first argument is not a capture, or that has nothing to compare it
            // with, is dropped and so does not restrict the pattern.
            if (argumentCount < 2 || arguments[0].type != TSQueryPredicateStepTypeCapture) continue;
            predicate.capture = arguments[0].value_id;
            for (uint32_t i = 1; i < argumentCount; ++i) {
                if (arguments[i].type == TSQueryPredicateStepTypeCapture)
                    predicate.otherCapture = arguments[i].value_id;
                else
                    predicate.values << stringValue(compiled, arguments[i].value_id);
            }
            if (predicate.test == Predicate::Test::matches) {
                if (predicate.values.size() != 1) continue;
                UErrorCode status = U_ZERO_ERROR;
                UParseError parseError;
                const QString& expression = predicate.values.front();
                std::unique_ptr<icu::RegexPattern> regex(icu::RegexPattern::compile(
                    icu::UnicodeString(reinterpret_cast<const UChar*>(expression.utf16()),
                                       int32_t(expression.size())),
                    0, parseError, status));
                if (U_FAILURE(status) || !regex) return nullptr;
                predicate.regex = int(result->regexes.size());
                result->regexes.push_back(std::move(regex));
            }
            predicates.push_back(std::move(predicate));
        }
        // Added even when the list is empty, because holds looks predicates up by the match's
        // pattern index.
        result->predicatesByPattern.push_back(std::move(predicates));
    }
    return result;
}

SyntaxQuery::~SyntaxQuery() {
    ts_query_delete(tsQuery);
}

// Counts captures on either side of a comparison. An unset otherCapture is unequal to any id.
// Predicates that compile dropped are not considered.
bool SyntaxQuery::isTestedByPredicate(int capture) const {
    for (const std::vector<Predicate>& predicates : predicatesByPattern)
        for (const Predicate& predicate : predicates)
            if (predicate.capture == uint32_t(capture) || predicate.otherCapture == uint32_t(capture))
                return true;
    return false;
}

void SyntaxQuery::disablePattern(int pattern) {
    ts_query_disable_pattern(tsQuery, uint32_t(pattern));
}

// tree-sitter then leaves the capture out of its matches. A predicate that tests it would find no
// node and pass, so isTestedByPredicate matters before calling this.
void SyntaxQuery::disableCapture(int capture) {
    const QByteArray name = captureNames[size_t(capture)].toUtf8();
    ts_query_disable_capture(tsQuery, name.constData(), uint32_t(name.size()));
}

// Starts with one empty slot for each regex; found fills a slot when its expression is first
// needed.
SyntaxQuery::Evaluation::Evaluation(const SyntaxQuery& query)
    : query(query), matchers(query.regexes.size()) {}

SyntaxQuery::Evaluation::~Evaluation() = default;

// The predicates of a pattern are joined by "and": the first that fails rejects the match, and a
// pattern without any accepts it.
bool SyntaxQuery::Evaluation::holds(const TSQueryMatch& match, QStringView text) {
    if (match.pattern_index >= query.predicatesByPattern.size()) return true;
    for (const Predicate& predicate : query.predicatesByPattern[match.pattern_index])
        if (!holds(predicate, match, text)) return false;
    return true;
}

// A capture that matched several nodes must pass the test with each of them; one that matched none passes.
bool SyntaxQuery::Evaluation::holds(const Predicate& predicate, const TSQueryMatch& match, QStringView text) {
    const auto firstNodeText = [&](uint32_t capture) -> std::optional<QStringView> {
        for (uint16_t i = 0; i < match.capture_count; ++i)
            if (match.captures[i].index == capture) return nodeText(match.captures[i].node, text);
        return std::nullopt;
    };
    // Between two captures only the first node of each is compared, unlike the loop below. With
    // equal texts, eq? gives true != false and holds, while not-eq? gives true != true and fails.
    if (predicate.otherCapture) {
        const auto left = firstNodeText(predicate.capture);
        const auto right = firstNodeText(*predicate.otherCapture);
        return !left || !right || ((*left == *right) != predicate.negated);
    }
    for (uint16_t i = 0; i < match.capture_count; ++i) {
        if (match.captures[i].index != predicate.capture) continue;
        const QStringView nodeValue = nodeText(match.captures[i].node, text);
        bool passes = false;
        switch (predicate.test) {
        case Predicate::Test::equal:
            passes = predicate.values.size() == 1 && nodeValue == predicate.values.front();
            break;
        case Predicate::Test::anyOf:
            passes = std::any_of(predicate.values.begin(), predicate.values.end(),
                                 [&](const QString& value) { return nodeValue == value; });
            break;
        case Predicate::Test::matches:
            passes = found(predicate.regex, nodeValue);
            break;
        }
        // Negation applies to each node separately: not-any-of? fails as soon as one node's text
        // is in the list.
        if (passes == predicate.negated) return false;
    }
    return true;
}

bool SyntaxQuery::Evaluation::found(int regex, QStringView text) {
    std::unique_ptr<icu::RegexMatcher>& matcher = matchers[size_t(regex)];
    UErrorCode status = U_ZERO_ERROR;
    if (!matcher) {
        matcher.reset(query.regexes[size_t(regex)]->matcher(status));
        if (U_FAILURE(status)) {
            // The slot is emptied again so that the next call makes a new attempt. The false
            // returned here lets a negated predicate pass.
            matcher.reset();
            return false;
        }
    }
    // A read-only alias: the matcher reads the node's text in place, and is reset before its next use.
    static const UChar nothing = 0;
    // An empty view may carry a null pointer, so ICU is given the address of a real character with
    // length 0.
    const UChar* characters = text.isEmpty() ? &nothing : reinterpret_cast<const UChar*>(text.utf16());
    const icu::UnicodeString subject(false, characters, int32_t(text.size()));
    matcher->reset(subject);
    // Searches for the expression anywhere in the text; an expression meant for the whole text
    // needs its own ^ and $.
    const bool result = matcher->find(0, status);
    return U_SUCCESS(status) && result;
}

} // namespace corvask
