#pragma once

#include <QByteArrayView>
#include <QString>

namespace corvask {

// A strict pull reader of one JSON document (RFC 8259, UTF-8). Every read checks the syntax of what it
// consumes and throws PlainError on malformed input or on a value of another type than asked for, so a
// document is either read completely or not at all.
class JsonReader {
  public:
    explicit JsonReader(QByteArrayView data);

    // Objects: beginObject(), then while (nextKey(key)) read or skip the member's value.
    void beginObject();
    bool nextKey(QString& key);

    // Arrays: beginArray(), then while (nextElement()) read or skip one element.
    void beginArray();
    bool nextElement();

    QString string();
    void string(QString& into); // reuses the buffer of `into`
    // An integer that fits in 64 bits; a number with a fraction or exponent only when its value is whole.
    qint64 integer();
    bool boolean();
    // Consumes a null and says so; leaves any other value in place.
    bool null();
    // Consumes one value of any type.
    void skip();
    // Checks that nothing but white space follows the document.
    void finish();

    [[noreturn]] void fail(const char* what) const;

  private:
    char peek();
    void expect(char c, const char* what);
    void skipSpace();
    void skipValue(int depth);
    void skipNumber();
    void literal(const char* word);

    const char* begin;
    const char* p;
    const char* end;
    bool firstInContainer = false;
};

} // namespace corvask
