#include "common/log.h"

#include <mutex>

#include <QDebug>

namespace common {

namespace {

std::mutex& hookMutex() {
  static std::mutex mutex;
  return mutex;
}

RedactionHook& hookSlot() {
  static RedactionHook hook;
  return hook;
}

}  // namespace

void setRedactionHook(RedactionHook hook) {
  std::lock_guard lock(hookMutex());
  hookSlot() = std::move(hook);
}

QString redact(const QString& line) {
  RedactionHook hook;
  {
    std::lock_guard lock(hookMutex());
    hook = hookSlot();
  }
  return hook ? hook(line) : line;
}

QString formatLogLine(std::string_view area, const QString& message) {
  return redact(QLatin1Char('[') + QString::fromUtf8(area.data(), static_cast<qsizetype>(area.size())) +
                QLatin1String("] ") + message);
}

void debugLog(std::string_view area, const QString& message) {
  qDebug().noquote() << formatLogLine(area, message);
}

}  // namespace common
