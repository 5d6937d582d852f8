#pragma once

#include <QByteArrayView>
#include <QString>

#include <chrono>

namespace app {

// Writes a new image of the chat into the per-user private temporary folder (`folder` when
// given): `prefix`, the current microseconds and ".png", created exclusively with mode 0600 and
// flushed. Older images of the chat are removed first. Throws on failure, leaving no file.
QString writeReplyImageTempFile(const QString& folder, const QString& prefix, QByteArrayView png);

// Removes the chat's temporary images ("quorvel_reply_*.png", "tolvane_ai_crop_*.png") older
// than `maxAge`, for a program that runs for days; the host removes all of them at its start and
// exit (common::removeCaptureTempFiles).
void removeReplyImageTempFiles(const QString& folder, std::chrono::seconds maxAge);

inline constexpr std::chrono::hours kReplyImageTempFileAge{24};

}  // namespace app
