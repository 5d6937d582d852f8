#include "app/core/agent/tools/text_file_agent_document_service.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

#include "app/core/agent/tools/ai_agent_tool_failure.h"
#include "common/atomic_file.h"
#include "common/utf16.h"

namespace app {

DocumentWritten TextFileAgentDocumentService::create(const QString& content, const QString& format, bool overwrite,
                                                     const QString& path) const {
  const QString normalized = format.trimmed().toLower();
  static const QStringList kFormats{"markdown", "md", "text", "txt", "html"};
  if (!kFormats.contains(normalized)) {
    throwToolRefusal("unsupportedFormat", QStringLiteral("当前文档工具仅支持 Markdown、TXT 和 HTML"));
  }
  if (QFileInfo::exists(path) && !overwrite) {
    throwToolRefusal("alreadyExists", QStringLiteral("目标文档已存在，请明确指定 overwrite=true"));
  }
  const QString parent = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(parent)) throw std::runtime_error(("无法创建父文件夹：" + parent).toStdString());
  const auto written = common::writeFileAtomically(path, common::encodeUtf8(content));
  if (!written) throw std::runtime_error(written.error().message.toStdString());
  return {path, normalized, QFileInfo(path).size()};
}

}  // namespace app
