#include "kit/history/log_stream.h"

#include "kit/history/record_reader.h"

namespace corvask {

LogStream::LogStream() : reader(std::make_unique<RecordReader>()) {}

LogStream::~LogStream() = default;

void LogStream::feed(QByteArrayView bytes) {
    if (!unfinished.isEmpty()) {
        // The fields still missing from the record begun in an earlier piece.
        qsizetype stop = 0;
        while (unfinishedFields < RecordReader::fieldCount) {
            const qsizetype ending = bytes.indexOf(RecordReader::fieldEnd, stop);
            if (ending < 0) break;
            ++unfinishedFields;
            stop = ending + 1;
        }
        if (unfinishedFields < RecordReader::fieldCount) {
            unfinished.append(bytes);
            return;
        }
        unfinished.append(bytes.first(stop));
        reader->readAll(unfinished, commits);
        unfinished.clear();
        bytes = bytes.sliced(stop);
    }
    const QByteArrayView rest = bytes.sliced(reader->readAll(bytes, commits));
    unfinished.append(rest);
    unfinishedFields = int(rest.count(RecordReader::fieldEnd));
}

QList<Commit> LogStream::finish() {
    // Only a whole record is a commit; what is left is at most a line feed or a record cut short.
    unfinished.clear();
    unfinishedFields = 0;
    return std::move(commits);
}

} // namespace corvask
