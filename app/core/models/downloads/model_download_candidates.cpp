#include "app/core/models/downloads/model_download_candidates.h"

#include "app/core/models/downloads/model_download_failure.h"

namespace app {

std::vector<DownloadCandidate> resolveCandidates(const ModelArtifact& artifact, const std::optional<QString>& source,
                                                 const std::map<QString, QString>& alternates) {
  const bool automatic = !source || *source == QLatin1String("auto");
  const QString cn = QStringLiteral("cn");
  const QString intl = QStringLiteral("intl");
  if (const auto alternate = alternates.find(artifact.sha256.toLower()); alternate != alternates.end()) {
    const auto mirror = artifact.mirrors.find(cn);
    const QString domestic = mirror != artifact.mirrors.end() ? mirror->second : artifact.url;
    if (automatic) return {{cn, domestic}, {intl, alternate->second}};
    if (*source == intl) return {{intl, alternate->second}};
    if (*source == cn) return {{cn, domestic}};
  }
  if (!automatic) {
    if (*source == intl) return {{intl, artifact.url}};
    const auto mirror = artifact.mirrors.find(*source);
    if (mirror == artifact.mirrors.end())
      throw ModelDownloadFailure(QStringLiteral("sourceUnavailable"), QStringLiteral("当前模型没有所选下载源。"));
    return {{*source, mirror->second}};
  }
  std::vector<DownloadCandidate> candidates;
  for (const auto& [key, url] : artifact.mirrors)
    if (url != artifact.url) candidates.push_back({key, url});
  candidates.push_back({intl, artifact.url});
  return candidates;
}

}  // namespace app
