#pragma once

#include <QFuture>
#include <QString>

#include <chrono>
#include <cstdint>

#include "platform/plugins/secure_storage/secure_storage.h"

namespace platform {

// The calls to the Secret Service. The one implementation lives in a module of its own
// (libsecret and GIO are loaded with it, on first use, not with every program start).
class SecretLane {
 public:
  enum class Operation { read, write, remove };

  virtual ~SecretLane() = default;
  // `value` is only used by write and is wiped once handed to libsecret; the call ends with an
  // error at `deadline`.
  virtual QFuture<SecureStorageResult> submit(Operation operation, const QString& key, const QString& value,
                                              std::chrono::steady_clock::time_point deadline) = 0;
};

// The module's one entry: a new lane whose time-outs are reported as `timeoutMs`.
using OpenSecretLane = SecretLane* (*)(std::int64_t timeoutMs);
inline constexpr char kOpenSecretLaneSymbol[] = "tolvane_open_secret_lane";
inline constexpr char kSecretLaneModule[] = "libtolvane_secret_service.so";

}  // namespace platform
