#pragma once

#include <QString>

namespace app {

// One downloadable model file.
struct TranslationArtifactMetadata {
  QString artifactId;
  QString revision;
  QString sha256;
  qint64 bytes = 0;
  QString license;
  QString windowsReleaseEvidence;
  QString inputOutputContract;
  QString internationalUrl;
  QString chinaUrl;

  bool isDownloadable() const;
};

// The whole text is 40 lower-case hexadecimal digits.
bool isValidCommitRevision(const QString& text);
// https with a host; plain http only to the loopback host while TOLVANE_TRANSLATION_TEST_MODE is "1".
bool isAllowedTranslationArtifactUrl(const QString& text);

}  // namespace app
