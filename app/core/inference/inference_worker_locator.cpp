#include "app/core/inference/inference_worker_locator.h"

#include <QDir>
#include <QFileInfo>

#include "common/log.h"

namespace app {

namespace {

bool isExecutableFile(const QString& path) {
  const QFileInfo info(path);
  return info.isFile() && info.isExecutable();
}

}  // namespace

std::optional<QString> findInferenceWorkerProgram(const QString& hostProgramDirectory) {
  const QString configured = qEnvironmentVariable(kInferenceWorkerEnvironmentVariable);
  if (!configured.isEmpty()) {
    // Only an absolute path to an executable file is honoured, so a relative value cannot pick up
    // a program from whatever folder the process happens to run in.
    if (QFileInfo(configured).isAbsolute() && isExecutableFile(configured)) {
      common::debugLog("inference", QStringLiteral("worker from %1: %2").arg(QLatin1String(kInferenceWorkerEnvironmentVariable), configured));
      return configured;
    }
    common::debugLog("inference", QStringLiteral("ignoring %1=%2: not an absolute path to an executable file")
                                      .arg(QLatin1String(kInferenceWorkerEnvironmentVariable), configured));
  }
  const QDir host(hostProgramDirectory);
  for (const QString& candidate : {host.filePath(QStringLiteral("inference_worker/tolvane_inference_worker")),
                                   host.filePath(QStringLiteral("tolvane_inference_worker"))}) {
    if (isExecutableFile(candidate)) {
      common::debugLog("inference", QStringLiteral("worker beside the host: %1").arg(candidate));
      return candidate;
    }
  }
  common::debugLog("inference", QStringLiteral("no inference worker program found"));
  return std::nullopt;
}

}  // namespace app
