#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>
#include <vector>

namespace corvask {

// A lenient reader for the part of TOML that terminal configuration files use. It never fails: what it
// cannot read (dates, arrays of tables, broken strings, nesting beyond 128 levels) is skipped and the rest of
// the text is still read. Tables are flattened: every leaf is stored under its full dotted key.
namespace MiniTOML {

class Value {
  public:
    enum class Kind { string, number, boolean, array };
    using Array = std::vector<Value>;

    static Value fromString(QString text) { return Value(Data(std::in_place_index<0>, std::move(text))); }
    static Value fromNumber(double number) { return Value(Data(std::in_place_index<1>, number)); }
    static Value fromBool(bool flag) { return Value(Data(std::in_place_index<2>, flag)); }
    static Value fromArray(Array elements) {
        return Value(Data(std::in_place_index<3>, std::move(elements)));
    }

    Kind kind() const { return Kind(data.index()); }
    // Each is absent for a value of another kind.
    std::optional<QString> string() const;
    std::optional<double> number() const; // every TOML integer and float
    std::optional<bool> boolean() const;
    const Array* array() const;

    // A string's text, or the string elements of an array in order (nested arrays are not searched).
    QStringList strings() const;

    // Numbers compare numerically, so a NaN is unequal to itself.
    friend bool operator==(const Value&, const Value&) = default;

  private:
    using Data = std::variant<QString, double, bool, Array>;
    explicit Value(Data data) : data(std::move(data)) {}
    Data data;
};

// Dotted key ("colors.primary.background") to value.
using Table = QHash<QString, Value>;

Table parse(const QString& text);

} // namespace MiniTOML

} // namespace corvask
