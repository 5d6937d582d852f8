#pragma once

#include <QString>

#include <chrono>

#include <qcoro/qcorotask.h>

#include "app/core/chat/reply/public_web_address.h"
#include "app/core/foundation/values/tool_input.h"
#include "common/coded_failure.h"

namespace app {

// Why a reply image could not be made local; the message is for the user.
class AiReplyImageError : public common::CodedFailure {
 public:
  explicit AiReplyImageError(const QString& message)
      : CodedFailure(message.toStdString(), QStringLiteral("AI_REPLY_IMAGE_FAILED"), message, nullptr) {}
};

struct AiReplyImageActionsOptions {
  WebAddressRules addressRules;
  std::chrono::milliseconds connectTimeout{15'000};
  std::chrono::milliseconds receiveTimeout{30'000};
  // The private temporary folder when empty.
  QString folder;
};

// Gives a reply image as a local file: a local path as it is, a web image downloaded (only to
// public http/https hosts, redirects checked hop by hop), size-bounded, decoded and written as a
// new private PNG. Call it only on the user's explicit action.
class AiReplyImageActions {
 public:
  static constexpr qint64 kMaxDownloadBytes = 31'457'280;
  static constexpr int kMaxRedirects = 5;

  explicit AiReplyImageActions(AiReplyImageActionsOptions options = {});

  // Throws AiReplyImageError.
  QCoro::Task<ToolInput> prepare(ToolInput input) const;

 private:
  QCoro::Task<QByteArray> download(QUrl url) const;

  AiReplyImageActionsOptions options_;
};

}  // namespace app
