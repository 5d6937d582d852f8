#include "app/core/translation/catalog/translation_artifact_metadata.h"

#include <QRegularExpression>
#include <QUrl>

#include "common/js_regex.h"

namespace app {

namespace {

bool matchesWhole(const QString& text, const QRegularExpression& pattern) { return pattern.match(text).hasMatch(); }

}  // namespace

bool isValidCommitRevision(const QString& text) {
  static const QRegularExpression pattern = common::jsRegex(QStringLiteral("^[0-9a-f]{40}$"));
  return matchesWhole(text, pattern);
}

bool isAllowedTranslationArtifactUrl(const QString& text) {
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return false;
  if (url.scheme() == QLatin1String("https")) return true;
  return qEnvironmentVariable("TOLVANE_TRANSLATION_TEST_MODE") == QLatin1String("1") &&
         url.scheme() == QLatin1String("http") &&
         (url.host() == QLatin1String("127.0.0.1") || url.host() == QLatin1String("localhost"));
}

bool TranslationArtifactMetadata::isDownloadable() const {
  static const QRegularExpression sha = common::jsRegex(QStringLiteral("^[0-9a-f]{64}$"));
  return !artifactId.trimmed().isEmpty() && isValidCommitRevision(revision) && matchesWhole(sha256, sha) &&
         bytes > 0 && !license.trimmed().isEmpty() && !inputOutputContract.trimmed().isEmpty() &&
         isAllowedTranslationArtifactUrl(internationalUrl) && isAllowedTranslationArtifactUrl(chinaUrl);
}

}  // namespace app
