#include "app/core/ai/gateway/ai_text_attachment.h"

#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrent>
#include <qcoro/qcorofuture.h>

#include <variant>

#include "common/utf16.h"

namespace app::ai {
namespace {

AiTextAttachmentFailure failure(const char* code) {
  const QString name = QString::fromLatin1(code);
  if (name == QLatin1String("unsupportedFormat"))
    return {name, QStringLiteral("目前仅支持文本和代码文件，暂不支持 PDF、Office、音频和视频文件")};
  if (name == QLatin1String("tooLarge")) return {name, QStringLiteral("文件超过 4 MiB，请选择较小的文本文件")};
  if (name == QLatin1String("empty")) return {name, QStringLiteral("文件内容为空，请选择有内容的文本文件")};
  if (name == QLatin1String("binary")) return {name, QStringLiteral("文件包含二进制内容，无法作为文本附件读取")};
  if (name == QLatin1String("encoding")) return {name, QStringLiteral("文件不是有效的 UTF-8 文本，请转换编码后重试")};
  return {QStringLiteral("readFailed"), QStringLiteral("文件读取失败，请检查文件是否存在及访问权限")};
}

bool looksBinary(const QString& text) {
  if (text.startsWith(QLatin1String("%PDF-")) || text.startsWith(QStringLiteral("PK\x03\x04"))) return true;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u < 32 && u != 9 && u != 10 && u != 13) return true;
  }
  return false;
}

}  // namespace

const QStringList& AiTextAttachment::extensions() {
  static const QStringList list{
      "txt", "md",  "markdown", "log", "csv", "tsv", "json", "jsonl", "yaml", "yml", "xml", "html", "htm",
      "css", "js",  "mjs",      "cjs", "jsx", "ts",  "tsx",  "kt",    "py",   "java", "c",  "h",    "cpp",
      "hpp", "cs",  "go",       "rs",  "sh",  "ps1", "sql",  "ini",   "toml", "conf", "config"};
  return list;
}

QString AiTextAttachment::readBlockNow(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot < 0 || !extensions().contains(name.mid(dot + 1).toLower())) throw failure("unsupportedFormat");
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw failure("readFailed");
  if (file.size() > kMaxBytes) throw failure("tooLarge");
  const QByteArray bytes = file.read(kMaxBytes + 1);
  if (file.error() != QFileDevice::NoError) throw failure("readFailed");
  if (bytes.size() > kMaxBytes) throw failure("tooLarge");
  const std::optional<QString> decoded = common::decodeUtf8Strict(bytes);
  if (!decoded) throw failure("encoding");
  QString text = decoded->trimmed();
  if (text.isEmpty()) throw failure("empty");
  if (looksBinary(text)) throw failure("binary");
  if (text.size() > kMaxUnits)
    text = common::cutUtf16(text, kMaxUnits) + QStringLiteral("\n\n[文件内容过长，已截取前 60000 字符]");
  return QStringLiteral("[文件：") + name + QStringLiteral("]\n") + text;
}

QCoro::Task<QString> AiTextAttachment::readBlock(QString path) {
  using Outcome = std::variant<QString, AiTextAttachmentFailure>;
  // A statement of its own: GCC 12 destroys lambda temporaries of a co_await expression twice.
  QFuture<Outcome> future = QtConcurrent::run([path]() -> Outcome {
    try {
      return readBlockNow(path);
    } catch (const AiTextAttachmentFailure& failure) {
      return failure;
    }
  });
  Outcome outcome = co_await future;
  if (auto* error = std::get_if<AiTextAttachmentFailure>(&outcome)) throw *error;
  co_return std::get<QString>(std::move(outcome));
}

}  // namespace app::ai
