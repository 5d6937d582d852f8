#include "app/core/ocr/local/ocr_model_metadata.h"

#include <algorithm>

namespace app {

qint64 OcrModelMetadata::artifactBytes() const {
  qint64 total = 0;
  for (const auto& artifact : manifest_.artifacts) total += artifact.size;
  return total;
}

bool OcrModelMetadata::hasCompleteArtifactBytes() const {
  return !manifest_.artifacts.empty() &&
         std::all_of(manifest_.artifacts.begin(), manifest_.artifacts.end(), [](const auto& a) { return a.size > 0; });
}

QString OcrModelMetadata::displaySize() const {
  if (!hasCompleteArtifactBytes()) return QStringLiteral("大小待核验");
  return QStringLiteral("约 ") + QString::number(static_cast<double>(artifactBytes()) / 1'000'000.0, 'f', 1) +
         QStringLiteral(" MB");
}

QString OcrModelMetadata::uiCardMeta() const {
  QString code = QStringLiteral("QV-O00");
  if (manifest_.id == QLatin1String("ocr/ppocrv6-small")) code = QStringLiteral("QV-O01");
  else if (manifest_.id == QLatin1String("ocr/ppocrv5-server")) code = QStringLiteral("QV-O02");
  else if (manifest_.id == QLatin1String("ocr/ppocrv6-medium")) code = QStringLiteral("QV-O03");
  return code + QStringLiteral(" · V1 · ") + displaySize();
}

}  // namespace app
