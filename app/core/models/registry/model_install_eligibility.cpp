#include "app/core/models/registry/model_install_eligibility.h"

#include <QRegularExpression>

namespace app {

std::optional<QString> fileWithoutRecordedDigest(const LocalModelManifest& manifest) {
  static const QRegularExpression sha256(QStringLiteral("^[0-9a-fA-F]{64}$"));
  for (const ModelArtifact& artifact : manifest.artifacts)
    if (!sha256.match(artifact.sha256).hasMatch()) return artifact.relativePath;
  return std::nullopt;
}

QString notInstallableReason(const LocalModelManifest& manifest) {
  return QStringLiteral("此版本尚未记录模型文件 %1 的 SHA-256 摘要，无法校验下载内容，已拒绝安装 %2。")
      .arg(fileWithoutRecordedDigest(manifest).value_or(QString()), manifest.id);
}

}  // namespace app
