#include "kit/history/log_stream.h"

#include "kit/history/record_reader.h"

namespace corvask {

LogStream::LogStream() : reader(std::make_unique<RecordReader>()) {}

LogStream::~LogStream() = default;

void LogStream::feed(QByteArrayView bytes) {
    if (!unfinished.isEmpty()) {
        const qsizetype first = bytes.indexOf(RecordReader::recordSeparator);
        if (first < 0) {
            unfinished.append(bytes);
            return;
        }
        unfinished.append(bytes.first(first + 1));
        reader->readAll(unfinished, commits);
        unfinished.clear();
        bytes = bytes.sliced(first + 1);
    }
    const qsizetype last = bytes.lastIndexOf(RecordReader::recordSeparator);
    if (last >= 0) reader->readAll(bytes.first(last + 1), commits);
    unfinished.append(bytes.sliced(last + 1));
}

QList<Commit> LogStream::finish() {
    reader->readAll(unfinished, commits);
    unfinished.clear();
    return std::move(commits);
}

} // namespace corvask
