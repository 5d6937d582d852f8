#include "app/features/chat/ai_chat_formatters.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <cmath>

#include "common/js_regex.h"

namespace app {
namespace {

const QRegularExpression& localImagePath() {
  // A drive letter with a slash or backslash, a \\ prefix, or (on this system) a rooted path;
  // then, shortest first, no line break, quote, angle bracket or bar; then an image extension.
  // The start must not continue a word or an address, so "https://host/a.png" holds no path.
  static const QRegularExpression pattern = common::jsRegex(
      QStringLiteral(R"((?<![\w:/\\.+-])(?:[A-Za-z]:[\\/]|\\\\|/)[^\r\n"<>|]*?\.(?:png|jpg|jpeg|webp|bmp))"),
      common::JsRegexFlag::IgnoreCase);
  return pattern;
}

const QRegularExpression& markdownImage() {
  static const QRegularExpression pattern = common::jsRegex(QStringLiteral(R"(!\[[^\]]*\]\((?:<([^>]+)>|([^\s)]+))\))"));
  return pattern;
}

ToolInput messageImage(const QString& assetId, const QString& path) {
  ToolInput image;
  image.assetId = assetId;
  image.kind = ToolInputKind::uploadedImage;
  image.path = path;
  image.revision = 1;
  return image;
}

bool isImage(const ToolInput& input) { return input.kind != ToolInputKind::text; }

}  // namespace

LocalFileChecks::LocalFileChecks(Probe probe)
    : probe_(probe ? std::move(probe) : Probe([](const QString& path) { return QFileInfo(path).isFile(); })) {}

bool LocalFileChecks::isRemote(const QString& path) {
  if (path.startsWith(QLatin1String("\\\\")) || path.startsWith(QLatin1String("//"))) return true;
  if (path.startsWith(QLatin1String("/")) && !path.startsWith(QLatin1String("//"))) return false;
  // Anything with a scheme of two or more letters (smb:, nfs:, file://host) is not a local path;
  // a single letter before the colon is a drive.
  static const QRegularExpression scheme(QStringLiteral(R"(^[A-Za-z][A-Za-z0-9+.-]+:)"));
  return scheme.match(path).hasMatch();
}

bool LocalFileChecks::exists(const QString& path) {
  if (isRemote(path)) return false;
  const auto known = known_.constFind(path);
  if (known != known_.constEnd()) return *known;
  ++probes_;
  const bool present = probe_(path);
  known_.insert(path, present);
  return present;
}

std::vector<ToolInput> viewableMessageImages(const ChatMessage& message, LocalFileChecks& files) {
  if (std::any_of(message.attachments.begin(), message.attachments.end(), isImage)) return message.attachments;
  std::vector<ToolInput> images = message.attachments;
  QStringList kept;
  for (auto it = localImagePath().globalMatch(message.content); it.hasNext();) {
    const QString path = it.next().captured(0);
    if (kept.contains(path) || !files.exists(path)) continue;
    images.push_back(messageImage(QStringLiteral("message-path-%1-%2").arg(message.id).arg(kept.size()), path));
    kept.push_back(path);
  }
  for (auto it = markdownImage().globalMatch(message.content); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    const QString target = match.hasCaptured(1) ? match.captured(1) : match.captured(2);
    const QUrl url(target);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) continue;
    images.push_back(
        messageImage(QStringLiteral("message-url-%1-%2").arg(message.id).arg(match.capturedStart(0)), target));
  }
  return images;
}

std::optional<QString> formatMessageTime(const std::optional<ChatDateTime>& time) {
  if (!time) return std::nullopt;
  return QDateTime::fromMSecsSinceEpoch(time->millisSinceEpoch()).toLocalTime().toString(QStringLiteral("HH:mm"));
}

QString formatTokenCount(std::int64_t count) {
  if (count < 1000) return QString::number(count);
  const bool millions = count >= 1000000;
  const double q = static_cast<double>(count) / (millions ? 1e6 : 1e3);
  const QString suffix = millions ? QStringLiteral("M") : QStringLiteral("K");
  if (q == std::round(q)) return QString::number(static_cast<std::int64_t>(q)) + suffix;
  return QString::number(q, 'f', 1) + suffix;
}

bool hasFormatting(const QString& text) {
  static const QRegularExpression pattern =
      common::jsRegex(QStringLiteral(R"((^|\n)\s*(#{1,6} |[-*] |\d+\. |>|```|\|)|\*\*|`[^`]+`)"), common::JsRegexFlag::Multiline);
  return pattern.match(text).hasMatch();
}

}  // namespace app
