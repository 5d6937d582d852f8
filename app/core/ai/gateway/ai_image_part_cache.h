#pragma once

#include <QString>

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <tuple>

#include "app/core/ai/gateway/ai_wire_content.h"

namespace app::ai {

// The encoded images of one conversation, so that an agent turn that sends the same screenshots
// round after round reads and encodes each file once. A file that changed (size or modification
// time) is read again. Safe to use from the attachment worker thread.
class AiImagePartCache {
 public:
  using Reader = std::function<AiImagePart(const QString& path)>;

  AiImagePart partFor(const QString& path, const Reader& read);
  // How many times a file was read and encoded.
  std::size_t encodeCount() const;

 private:
  using Key = std::tuple<QString, qint64, qint64>;  // path, size, modification time (ms)

  mutable std::mutex mutex_;
  std::map<Key, AiImagePart> parts_;
  std::size_t encodes_ = 0;
};

}  // namespace app::ai
