#pragma once

#include "app/platform/file_chooser.h"

#include <QStringList>

namespace corvask::testing {

// Answers the panels as a test tells it, and notes what they were asked.
class AnsweringChooser : public FileChooser {
  public:
    std::optional<QUrl> answer;
    QStringList asked;

    // Copies: QCoro's co_return moves from a member it is handed, which would empty the next answer.
    QCoro::Task<std::optional<QUrl>> chooseFile(QString prompt, QString message) override {
        asked.append(QString::fromUtf8("open ") + prompt + QString::fromUtf8(": ") + message);
        co_return std::optional<QUrl>(answer);
    }
    QCoro::Task<std::optional<QUrl>> chooseSaveLocation(QString fileName, QString message) override {
        asked.append(QString::fromUtf8("save ") + fileName + QString::fromUtf8(": ") + message);
        co_return std::optional<QUrl>(answer);
    }
};

} // namespace corvask::testing
