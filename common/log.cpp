#include "common/log.h"

#include <atomic>
#include <memory>

#include <QDebug>

namespace common {

namespace {

// Set once and never freed: lines may be logged from any thread until the process ends.
std::atomic<const RedactionHook*>& hookSlot() {
  static std::atomic<const RedactionHook*> hook{nullptr};
  return hook;
}

}  // namespace

bool installRedactionHook(RedactionHook hook) {
  if (!hook) return false;
  auto installed = std::make_unique<const RedactionHook>(std::move(hook));
  const RedactionHook* none = nullptr;
  if (!hookSlot().compare_exchange_strong(none, installed.get(), std::memory_order_acq_rel)) return false;
  installed.release();
  return true;
}

QString redact(const QString& line) {
  const RedactionHook* hook = hookSlot().load(std::memory_order_acquire);
  return hook ? (*hook)(line) : line;
}

QString formatLogLine(std::string_view area, const QString& message) {
  return redact(QLatin1Char('[') + QString::fromUtf8(area.data(), static_cast<qsizetype>(area.size())) +
                QLatin1String("] ") + message);
}

void debugLog(std::string_view area, const QString& message) {
  qDebug().noquote() << formatLogLine(area, message);
}

}  // namespace common
