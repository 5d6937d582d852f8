#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "app/core/chat/store/chat_date_time.h"
#include "app/core/chat/store/chat_message.h"
#include "app/core/foundation/values/tool_input.h"

namespace app {

// Whether local image files exist, each path asked once: the message list is rebuilt on every
// streamed update and must not touch the disk again for text it has already seen. Network and
// remote paths (\\host\share, //host/share, smb: and the like) are never probed and count as absent.
class LocalFileChecks {
 public:
  using Probe = std::function<bool(const QString& path)>;
  explicit LocalFileChecks(Probe probe = {});

  bool exists(const QString& path);
  static bool isRemote(const QString& path);
  int probes() const { return probes_; }

 private:
  Probe probe_;
  QHash<QString, bool> known_;
  int probes_ = 0;
};

// The images the chat can show for one message: its attachments when one of them is an image,
// else its attachments followed by the existing local image files and the web images (Markdown
// image links with http or https) that its text names.
std::vector<ToolInput> viewableMessageImages(const ChatMessage& message, LocalFileChecks& files);

// A message time as local hours and minutes, 09:05; none without a time.
std::optional<QString> formatMessageTime(const std::optional<ChatDateTime>& time);

// A token count with K and M suffixes: 999, 1K, 1.2K, 1000.0K, 1.5M.
QString formatTokenCount(std::int64_t count);

// Whether a text looks like Markdown (a heading, list, quote, fence or table line, bold or inline
// code), so that a user message is rendered rather than shown as plain text.
bool hasFormatting(const QString& text);

}  // namespace app
