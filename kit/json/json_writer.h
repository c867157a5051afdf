#pragma once

#include <QByteArray>
#include <QStringView>
#include <QtGlobal>

namespace corvask {

// Appends compact JSON (no white space between tokens) to a byte buffer. Strings are written as UTF-8
// with "/" escaped as "\/"; the caller writes object members in the order it wants them.
class JsonWriter {
  public:
    explicit JsonWriter(QByteArray& out) : out(out) {}

    void beginObject() {
        separate();
        out += '{';
        first = true;
    }
    void endObject() {
        out += '}';
        first = false;
    }
    void beginArray() {
        separate();
        out += '[';
        first = true;
    }
    void endArray() {
        out += ']';
        first = false;
    }

    // A member name; the next value written is its value.
    void key(QStringView name);
    void key(const char* latin1Name);

    void string(QStringView text);
    void integer(qint64 value);
    void boolean(bool value);

  private:
    void separate() {
        if (!first && !afterKey) out += ',';
        first = false;
        afterKey = false;
    }
    void appendEscaped(QStringView text);

    QByteArray& out;
    bool first = true;
    bool afterKey = false;
};

} // namespace corvask
