#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <memory>
#include <vector>

struct TSLanguage;
struct TSQuery;
struct TSQueryMatch;

#include <unicode/uversion.h>
U_NAMESPACE_BEGIN
class RegexMatcher;
class RegexPattern;
U_NAMESPACE_END

namespace corvask {

// A compiled tree-sitter query with the text predicates of its patterns. tree-sitter only reads the
// predicates; this evaluates "eq?", "not-eq?", "match?", "not-match?", "any-of?" and "not-any-of?" on
// the captured nodes' text and lets every other predicate hold. Immutable once compiled, so one query
// serves every thread; each caller brings its own Evaluation.
class SyntaxQuery {
  public:
    struct Predicate;

    // Null when the source does not compile for the language, or one of its regular expressions does not.
    static std::shared_ptr<SyntaxQuery> compile(const TSLanguage* language, const QByteArray& source);

    SyntaxQuery(const SyntaxQuery&) = delete;
    SyntaxQuery& operator=(const SyntaxQuery&) = delete;
    ~SyntaxQuery();

    const TSQuery* query() const { return tsQuery; }
    int captureCount() const { return int(captureNames.size()); }
    const QString& captureName(int index) const { return captureNames[size_t(index)]; }

    // Captures that are referred to by a predicate, so the predicate keeps working only while they are kept.
    bool isTestedByPredicate(int capture) const;
    // Leaves the pattern out of every later match, or stops reporting the capture.
    void disablePattern(int pattern);
    void disableCapture(int capture);

    // Per-call state: the regular expression matchers, which are not shared between threads.
    class Evaluation {
      public:
        explicit Evaluation(const SyntaxQuery& query);
        ~Evaluation();
        // Whether every predicate of the match's pattern holds on `text`, the UTF-16 text that was parsed.
        bool holds(const TSQueryMatch& match, QStringView text);

      private:
        const SyntaxQuery& query;
        std::vector<std::unique_ptr<icu::RegexMatcher>> matchers;
        bool holds(const Predicate& predicate, const TSQueryMatch& match, QStringView text);
        bool found(int regex, QStringView text);
    };

  private:
    SyntaxQuery() = default;

    TSQuery* tsQuery = nullptr;
    std::vector<QString> captureNames;
    std::vector<std::vector<Predicate>> predicatesByPattern;
    std::vector<std::unique_ptr<icu::RegexPattern>> regexes;
};

} // namespace corvask
