#include "app/core/chat/reply/ai_content_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "app/core/chat/reply/ai_content_format.h"
#include "common/json.h"

namespace app {
namespace {

constexpr qsizetype kMaxFormatBytes = 16 * 1024 * 1024;

// A format's bytes, or none when absent or larger than any reply the program copies.
std::optional<QByteArray> formatBytes(const QMimeData& data, const QString& mimeType) {
  if (!data.hasFormat(mimeType)) return std::nullopt;
  const QByteArray bytes = data.data(mimeType);
  if (bytes.isEmpty() || bytes.size() > kMaxFormatBytes) return std::nullopt;
  return bytes;
}

// UTF-8 up to the first zero byte, which programs that copy from Windows may leave in.
QString utf8Text(const QByteArray& bytes) {
  const qsizetype zero = bytes.indexOf('\0');
  return QString::fromUtf8(zero < 0 ? bytes : bytes.left(zero));
}

std::optional<QString> privateMarkdown(const QMimeData& data) {
  const std::optional<QByteArray> bytes = formatBytes(data, AiContentClipboard::kMarkdownMimeType);
  if (!bytes) return std::nullopt;
  const std::optional<common::Json> json = common::parseJson(utf8Text(*bytes).toStdString());
  if (!json || !json->is_object()) return std::nullopt;
  const auto version = json->find("version");
  const auto markdown = json->find("markdown");
  if (version == json->end() || !version->is_number() || *version != 1 || markdown == json->end() || !markdown->is_string())
    return std::nullopt;
  return QString::fromStdString(markdown->get<std::string>());
}

}  // namespace

QMimeData* AiContentClipboard::mimeDataFor(const QString& markdown) {
  auto* data = new QMimeData;
  data->setText(markdown);
  // X11 programs read text/html as a document; the fragment markers still let readers of the
  // fragment form find it.
  data->setData(QStringLiteral("text/html"), "<html><body><!--StartFragment-->" +
                                                 AiContentFormat::toHtml(markdown).toUtf8() +
                                                 "<!--EndFragment--></body></html>");
  common::Json json = common::Json::object();
  json["version"] = 1;
  json["markdown"] = markdown.toStdString();
  data->setData(kMarkdownMimeType, QByteArray::fromStdString(json.dump()));
  return data;
}

common::Expected<void> AiContentClipboard::copy(const QString& markdown) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setMimeData(mimeDataFor(markdown));
  // The selection can be refused or taken at once; what is on the clipboard now decides.
  const QMimeData* now = clipboard->mimeData();
  if (!now || !now->hasFormat(kMarkdownMimeType))
    return common::Error{QStringLiteral("copyFailed"), QStringLiteral("复制失败，请重试"), nullptr};
  return {};
}

std::optional<QString> AiContentClipboard::pasteTextOf(const QMimeData& data) {
  if (std::optional<QString> markdown = privateMarkdown(data)) return markdown;
  if (const std::optional<QByteArray> html = formatBytes(data, QStringLiteral("text/html"))) {
    const QString markdown = AiContentFormat::fromHtml(utf8Text(*html));
    if (!markdown.isEmpty()) return markdown;
  }
  if (const std::optional<QByteArray> text = formatBytes(data, QStringLiteral("text/plain;charset=utf-8"))) return utf8Text(*text);
  if (const std::optional<QByteArray> text = formatBytes(data, QStringLiteral("text/plain"))) return utf8Text(*text);
  return std::nullopt;
}

std::optional<QString> AiContentClipboard::read() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data) return std::nullopt;
  return pasteTextOf(*data);
}

}  // namespace app
