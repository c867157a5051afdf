/*
 * Writes a ReviewRecord as JSON and reads it back. encode() fills one byte array through a
 * JsonWriter, with a function for each kind of entry and writeMap() and writeList() for the
 * containers. decode() goes through the text once with a JsonReader that all the read functions
 * share, so each of them must take exactly the value it is called for. Objects with fixed members
 * are read through Members, which matches keys and notices missing ones. A bad date, id or name,
 * or a required member that is null or missing, throws PlainError and ends the whole decode.
 */
#include "kit/review/review_record_coding.h"

#include "kit/error.h"
#include "kit/json/internet_date.h"
#include "kit/json/json_reader.h"
#include "kit/json/json_writer.h"
#include "kit/json/uuid_text.h"

#include <algorithm>
#include <cstring>

namespace corvask {

namespace {

// --- writing: members in sorted order ---

void writeDate(JsonWriter& out, const QDateTime& date) {
    out.string(InternetDate::format(date));
}

// A member added here also needs a branch in readNote(), which would otherwise skip it. If it is
// listed there as required too, records written before it existed no longer read.
void writeNote(JsonWriter& out, const ReviewNote& note) {
    out.beginObject();
    out.key("body"), out.string(note.body);
    out.key("createdAt"), writeDate(out, note.createdAt);
    out.key("excerpt"), out.string(note.excerpt);
    out.key("id"), out.string(UuidText::format(note.id));
    out.key("line"), out.integer(note.line);
    out.key("lineText"), out.string(note.lineText);
    out.key("path"), out.string(note.path);
    out.key("side"), out.string(ReviewNote::rawValue(note.side));
    out.key("status"), out.string(ReviewNote::rawValue(note.status));
    out.key("updatedAt"), writeDate(out, note.updatedAt);
    out.key("worktree"), out.string(note.worktree);
    out.endObject();
}

void writeRound(JsonWriter& out, const Round& round) {
    out.beginObject();
    out.key("commit"), out.string(round.commit);
    out.key("date"), writeDate(out, round.date);
    out.key("label"), out.string(round.label);
    out.key("number"), out.integer(round.number);
    out.key("tree"), out.string(round.tree);
    out.endObject();
}

void writeDiscard(JsonWriter& out, const DiscardRecord& record) {
    out.beginObject();
    // The comma operator runs left to right and makes key and value one statement, so both depend
    // on the if. An absent value leaves its key out instead of writing null.
    if (record.blob) out.key("blob"), out.string(*record.blob);
    out.key("date"), writeDate(out, record.date);
    out.key("id"), out.string(UuidText::format(record.id));
    if (record.leftBlob) out.key("leftBlob"), out.string(*record.leftBlob);
    out.key("patch"), out.string(record.patch);
    out.key("path"), out.string(record.path);
    if (record.wholeFile) out.key("wholeFile"), out.boolean(*record.wholeFile);
    out.key("worktree"), out.string(record.worktree);
    out.endObject();
}

// QMap iterates its keys in sorted order, which is the order the file wants.
template <typename Value, typename WriteValue>
void writeMap(JsonWriter& out, const QMap<QString, Value>& map, WriteValue writeValue) {
    out.beginObject();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        out.key(it.key());
        writeValue(it.value());
    }
    out.endObject();
}

// The list's own order is kept, which matters for rounds: the last one in the list is taken for
// the newest.
template <typename Value, typename WriteValue>
void writeList(JsonWriter& out, const QList<Value>& list, WriteValue writeValue) {
    out.beginArray();
    for (const Value& value : list)
        writeValue(value);
    out.endArray();
}

// --- reading ---

// The members of one object being read: says which member the current key is, and which required
// member never came.
class Members {
  public:
    Members(JsonReader& in, std::initializer_list<const char*> names) : in(in), count(int(names.size())) {
        std::copy(names.begin(), names.end(), required);
    }

    // True when the current key is `name`. A required member must not be null.
    bool take(const QString& key, const char* name) {
        // Optional members are asked for here too. Their names are not in the required list, so
        // the loop below finds nothing and a null is left for readOptional() to handle.
        if (key != QLatin1String(name)) return false;
        for (int index = 0; index < count; ++index) {
            if (std::strcmp(required[index], name) == 0) {
                // Each required name has the bit of its place in the list: "label", at index 2 in
                // readRound(), sets the value 4.
                found |= 1u << index;
                if (in.null())
                    throw PlainError(QStringLiteral("member \"%1\" is null").arg(QLatin1String(name)));
            }
        }
        return true;
    }

    // To be called once the object has ended, as only then is it known what never came. The error
    // names the first missing member in the order of the list.
    void check() const {
        for (int index = 0; index < count; ++index) {
            if (!(found & (1u << index)))
                throw PlainError(QStringLiteral("missing member \"%1\"").arg(QLatin1String(required[index])));
        }
    }

  private:
    JsonReader& in;
    // Room for 16 names, which a list given to the constructor must not exceed; the longest, in
    // readNote(), has 11. Only the pointers are kept, which is enough for string literals, as they
    // last as long as the program.
    const char* required[16];
    int count;
    unsigned found = 0;
};

// The error carries the text that failed, so that the bad value can be found in the file.
QDateTime readDate(JsonReader& in) {
    const QString text = in.string();
    const auto date = InternetDate::parse(text);
    if (!date) throw PlainError(QStringLiteral("not a date: %1").arg(text));
    return *date;
}

QUuid readUuid(JsonReader& in) {
    const QString text = in.string();
    const auto uuid = UuidText::parse(text);
    if (!uuid) throw PlainError(QStringLiteral("not a UUID: %1").arg(text));
    return *uuid;
}

// An optional member: null and missing both mean absent.
template <typename Read> auto readOptional(JsonReader& in, Read read) -> std::optional<decltype(read())> {
    // Null has to be tried before read(), which expects a real value.
    if (in.null()) return std::nullopt;
    return read();
}

// fromRawValue gives an optional value for a text. An unknown name throws rather than leaving the
// field's default, which would quietly turn a note of unknown status into an open one. `what` only
// serves the error message.
template <typename FromRawValue> auto readEnum(JsonReader& in, FromRawValue fromRawValue, const char* what) {
    const QString text = in.string();
    const auto value = fromRawValue(text);
    if (!value) throw PlainError(QStringLiteral("not a %1: %2").arg(QLatin1String(what), text));
    return *value;
}

// The key string belongs to the caller, so one string serves a whole list of notes instead of a
// new one for each.
ReviewNote readNote(JsonReader& in, QString& key) {
    ReviewNote note;
    Members members(in, {"body", "createdAt", "excerpt", "id", "line", "lineText", "path", "side", "status",
                         "updatedAt", "worktree"});
    in.beginObject();
    // Members may come in any order. Each branch has to take its value, as skip() does for an
    // unknown key, or the reader would not stand at the next key. What is skipped is not kept, so
    // a later encode() writes the note without it.
    while (in.nextKey(key)) {
        if (members.take(key, "body"))
            in.string(note.body);
        else if (members.take(key, "createdAt"))
            note.createdAt = readDate(in);
        else if (members.take(key, "excerpt"))
            in.string(note.excerpt);
        else if (members.take(key, "id"))
            note.id = readUuid(in);
        else if (members.take(key, "line"))
            note.line = in.integer();
        else if (members.take(key, "lineText"))
            in.string(note.lineText);
        else if (members.take(key, "path"))
            in.string(note.path);
        else if (members.take(key, "side"))
            note.side = readEnum(in, &ReviewNote::sideFromRawValue, "side");
        else if (members.take(key, "status"))
            note.status = readEnum(in, &ReviewNote::statusFromRawValue, "status");
        else if (members.take(key, "updatedAt"))
            note.updatedAt = readDate(in);
        else if (members.take(key, "worktree"))
            in.string(note.worktree);
        else
            in.skip();
    }
    members.check();
    return note;
}

Round readRound(JsonReader& in, QString& key) {
    Round round;
    Members members(in, {"commit", "date", "label", "number", "tree"});
    in.beginObject();
    while (in.nextKey(key)) {
        if (members.take(key, "commit"))
            in.string(round.commit);
        else if (members.take(key, "date"))
            round.date = readDate(in);
        else if (members.take(key, "label"))
            in.string(round.label);
        else if (members.take(key, "number"))
            round.number = in.integer();
        else if (members.take(key, "tree"))
            in.string(round.tree);
        else
            in.skip();
    }
    members.check();
    return round;
}

DiscardRecord readDiscard(JsonReader& in, QString& key) {
    DiscardRecord record;
    // blob, leftBlob and wholeFile are not listed because they may be missing; writeDiscard()
    // leaves them out when they are absent.
    Members members(in, {"date", "id", "patch", "path", "worktree"});
    in.beginObject();
    while (in.nextKey(key)) {
        if (members.take(key, "blob"))
            record.blob = readOptional(in, [&] { return in.string(); });
        else if (members.take(key, "date"))
            record.date = readDate(in);
        else if (members.take(key, "id"))
            record.id = readUuid(in);
        else if (members.take(key, "leftBlob"))
            record.leftBlob = readOptional(in, [&] { return in.string(); });
        else if (members.take(key, "patch"))
            in.string(record.patch);
        else if (members.take(key, "path"))
            in.string(record.path);
        else if (members.take(key, "wholeFile"))
            record.wholeFile = readOptional(in, [&] { return in.boolean(); });
        else if (members.take(key, "worktree"))
            in.string(record.worktree);
        else
            in.skip();
    }
    members.check();
    return record;
}

// Files come sorted, so the end is the right place to insert almost always.
template <typename Value, typename ReadValue>
QMap<QString, Value> readMap(JsonReader& in, ReadValue readValue) {
    QMap<QString, Value> map;
    // Each map needs a key of its own, since it is used again after readValue(). In "viewed" the
    // inner map reads file paths while the outer key still has to hold the worktree.
    QString key;
    in.beginObject();
    while (in.nextKey(key)) {
        const Value value = readValue();
        // The place is only a hint: a key out of order still lands where it sorts, after a search.
        // A key that comes twice keeps its last value.
        map.insert(map.cend(), key, value);
    }
    return map;
}

template <typename Value, typename ReadValue> QList<Value> readList(JsonReader& in, ReadValue readValue) {
    QList<Value> list;
    in.beginArray();
    // Asked before each element, so an empty array gives an empty list.
    while (in.nextElement())
        list.append(readValue());
    return list;
}

} // namespace

// Members are written in a fixed order and maps by sorted key, so the output does not depend on
// the order in which map entries were added.
QByteArray ReviewRecordCoding::encode(const ReviewRecord& record) {
    QByteArray bytes;
    // A starting capacity of 65,536 bytes, not a limit; it spares a small record the repeated
    // growing of the array.
    bytes.reserve(1 << 16);
    JsonWriter out(bytes);
    out.beginObject();
    out.key("bases"), writeMap(out, record.bases, [&](const QString& base) { out.string(base); });
    out.key("discards"),
        writeList(out, record.discards, [&](const DiscardRecord& d) { writeDiscard(out, d); });
    if (record.lastWorktree) out.key("lastWorktree"), out.string(*record.lastWorktree);
    out.key("notes"), writeList(out, record.notes, [&](const ReviewNote& note) { writeNote(out, note); });
    // Left out when absent, so that it reads back as absent and not as an empty map.
    if (record.readRounds)
        out.key("readRounds"), writeMap(out, *record.readRounds, [&](qint64 number) { out.integer(number); });
    out.key("rounds"), writeMap(out, record.rounds, [&](const QList<Round>& rounds) {
        writeList(out, rounds, [&](const Round& round) { writeRound(out, round); });
    });
    out.key("scopes"),
        writeMap(out, record.scopes, [&](DiffScope scope) { out.string(DiffScopes::rawValue(scope)); });
    out.key("viewed"), writeMap(out, record.viewed, [&](const QMap<QString, QString>& files) {
        writeMap(out, files, [&](const QString& fingerprint) { out.string(fingerprint); });
    });
    out.endObject();
    return bytes;
}

} // namespace corvask

namespace corvask {

ReviewRecord ReviewRecordCoding::decode(const QByteArray& data) {
    ReviewRecord record;
    JsonReader in(data);
    QString key;
    // Holds the keys inside notes, rounds and discards. These are read one after another and never
    // within each other, so they can share it.
    QString scratch;
    // lastWorktree and readRounds are not required, as encode() leaves them out when they are
    // absent. The other six are written even when empty, so a missing one is an error.
    Members members(in, {"bases", "discards", "notes", "rounds", "scopes", "viewed"});
    in.beginObject();
    while (in.nextKey(key)) {
        if (members.take(key, "bases")) {
            record.bases = readMap<QString>(in, [&] { return in.string(); });
        } else if (members.take(key, "discards")) {
            record.discards = readList<DiscardRecord>(in, [&] { return readDiscard(in, scratch); });
        } else if (members.take(key, "lastWorktree")) {
            record.lastWorktree = readOptional(in, [&] { return in.string(); });
        } else if (members.take(key, "notes")) {
            record.notes = readList<ReviewNote>(in, [&] { return readNote(in, scratch); });
        } else if (members.take(key, "readRounds")) {
            // Null is checked before the map is begun, so null and a missing member both leave
            // readRounds absent, while an empty object gives an empty map.
            record.readRounds =
                readOptional(in, [&] { return readMap<qint64>(in, [&] { return in.integer(); }); });
        } else if (members.take(key, "rounds")) {
            record.rounds = readMap<QList<Round>>(
                in, [&] { return readList<Round>(in, [&] { return readRound(in, scratch); }); });
        } else if (members.take(key, "scopes")) {
            const auto scope = [](const QString& raw) { return DiffScopes::fromRawValue(raw); };
            // The last argument completes the error text, which then begins "not a diff scope".
            record.scopes = readMap<DiffScope>(in, [&] { return readEnum(in, scope, "diff scope"); });
        } else if (members.take(key, "viewed")) {
            record.viewed = readMap<QMap<QString, QString>>(
                in, [&] { return readMap<QString>(in, [&] { return in.string(); }); });
        } else {
            in.skip();
        }
    }
    // The record is returned only after these checks, so a caller gets a complete one or an
    // exception, never one read halfway.
    members.check();
    in.finish();
    return record;
}

} // namespace corvask
