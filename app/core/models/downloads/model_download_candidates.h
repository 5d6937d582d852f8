#pragma once

#include <map>
#include <optional>
#include <vector>

#include <QString>

#include "app/core/models/registry/local_model_manifest.h"

namespace app {

struct DownloadCandidate {
  QString key;  // "cn", "intl" or a mirror's key
  QString url;
  bool operator==(const DownloadCandidate&) const = default;
};

// The sources to try for one artifact, in order, for the source key "auto" (or none), "intl",
// "cn" or another mirror key. `alternates` maps an expected digest to an international address.
// Throws ModelDownloadFailure "sourceUnavailable" when the chosen key names no address.
std::vector<DownloadCandidate> resolveCandidates(const ModelArtifact& artifact, const std::optional<QString>& source,
                                                 const std::map<QString, QString>& alternates);

}  // namespace app
