#include "app/core/agent/tools/ai_agent_workspace_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <stdexcept>

namespace app {

QString AiAgentWorkspacePaths::defaultRoot() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(QStringLiteral("Tolvane"));
}

QString AiAgentWorkspacePaths::normalize(const QString& path, const QString& base) {
  const QString trimmed = path.trimmed();
  if (trimmed.isEmpty()) throw std::invalid_argument("路径不能为空");
  QString absolute = QDir::isAbsolutePath(trimmed) ? trimmed : QDir(base).absolutePath() + QLatin1Char('/') + trimmed;
  while (absolute.size() > 1 && (absolute.endsWith(QLatin1Char('/')) || absolute.endsWith(QLatin1Char('\\')))) {
    absolute.chop(1);
  }
  return absolute;
}

QString AiAgentWorkspacePaths::canonical(const QString& absolutePath) {
  // Component by component, so "link/.." goes to the link target's parent as the kernel does.
  QString current = QStringLiteral("/");
  bool missing = false;  // below a missing folder nothing can be a link
  for (const QString& part : absolutePath.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    if (part == QLatin1String(".")) continue;
    if (part == QLatin1String("..")) {
      current = QFileInfo(current).path();
      continue;
    }
    const QString next = current == QLatin1String("/") ? current + part : current + QLatin1Char('/') + part;
    if (missing) {
      current = next;
      continue;
    }
    const QFileInfo info(next);
    if (info.exists()) {
      current = info.canonicalFilePath();
    } else if (info.isSymLink()) {
      return {};
    } else {
      missing = true;
      current = next;
    }
  }
  return current;
}

bool AiAgentWorkspacePaths::contains(const QString& absolutePath) const {
  const QString path = canonical(absolutePath);
  if (path.isEmpty()) return false;
  for (const QString& root : roots_) {
    const QString base = canonical(normalize(root));
    if (base.isEmpty()) continue;
    if (path == base || path.startsWith(base == QLatin1String("/") ? base : base + QLatin1Char('/'))) return true;
  }
  return false;
}

}  // namespace app
