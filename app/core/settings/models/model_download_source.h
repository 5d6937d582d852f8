#pragma once

#include <optional>

#include <QString>

namespace app {

inline constexpr auto kModelDownloadSourceKey = "settings.modelDownloadSource";

enum class ModelDownloadSource { automatic, international, domestic };

// "自动", "国际源", "国内源".
QString modelDownloadSourceLabel(ModelDownloadSource source);
// What "settings.modelDownloadSource" holds and the download manager is given: "auto", "intl", "cn".
QString modelDownloadSourceValue(ModelDownloadSource source);
// The source whose stored value this is; automatic for anything else.
ModelDownloadSource parseModelDownloadSource(const std::optional<QString>& stored);

}  // namespace app
