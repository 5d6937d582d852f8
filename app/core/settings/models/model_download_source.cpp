#include "app/core/settings/models/model_download_source.h"

namespace app {

QString modelDownloadSourceLabel(ModelDownloadSource source) {
  switch (source) {
    case ModelDownloadSource::automatic: return QStringLiteral("自动");
    case ModelDownloadSource::international: return QStringLiteral("国际源");
    case ModelDownloadSource::domestic: return QStringLiteral("国内源");
  }
  return QStringLiteral("自动");
}

QString modelDownloadSourceValue(ModelDownloadSource source) {
  switch (source) {
    case ModelDownloadSource::automatic: return QStringLiteral("auto");
    case ModelDownloadSource::international: return QStringLiteral("intl");
    case ModelDownloadSource::domestic: return QStringLiteral("cn");
  }
  return QStringLiteral("auto");
}

ModelDownloadSource parseModelDownloadSource(const std::optional<QString>& stored) {
  for (ModelDownloadSource source :
       {ModelDownloadSource::automatic, ModelDownloadSource::international, ModelDownloadSource::domestic})
    if (stored && *stored == modelDownloadSourceValue(source)) return source;
  return ModelDownloadSource::automatic;
}

}  // namespace app
