#include "app/core/chat/reply/ai_reply_edit_modules.h"

#include <QRegularExpression>

#include <map>
#include <set>

#include "app/core/chat/reply/ai_reply_edit_block.h"
#include "common/json.h"

namespace app {

namespace {

const QString kUnreadable = QStringLiteral("AI 返回的内容无法对应到选中模块");
const QString kWrongShape = QStringLiteral("AI 返回的版本或模块格式不匹配");
const QString kUnexpectedModule = QStringLiteral("AI 返回了重复或未选中的模块");
const QString kIncomplete = QStringLiteral("AI 返回的选中模块不完整");

std::string utf8(const QString& text) { return text.toStdString(); }

QString withoutFence(QString answer) {
  answer = answer.trimmed();
  if (!answer.startsWith(QStringLiteral("```")) || !answer.endsWith(QStringLiteral("```"))) return answer;
  static const QRegularExpression opening(QStringLiteral("^```(?:json)?\\s*\\n"));
  static const QRegularExpression closing(QStringLiteral("\\n```$"));
  answer.remove(opening);
  answer.remove(closing);
  return answer;
}

}  // namespace

AiReplyEditModules::AiReplyEditModules(QString messageId, QString version, std::vector<AiReplyEditUnit> units,
                                       std::vector<AiReplyEditTarget> targets, QString instruction,
                                       std::vector<ToolInput> images, bool hasRemovals)
    : messageId_(std::move(messageId)),
      version_(std::move(version)),
      units_(std::move(units)),
      targets_(std::move(targets)),
      instruction_(std::move(instruction)),
      images_(std::move(images)),
      hasRemovals_(hasRemovals) {}

bool AiReplyEditModules::localOnly() const { return targets_.empty() && hasRemovals_ && instruction_.trimmed().isEmpty(); }

QString AiReplyEditModules::markdown() const {
  QString joined;
  for (const AiReplyEditUnit& unit : units_) joined += unit.markdown;
  return joined;
}

std::vector<ToolInput> AiReplyEditModules::selectedImages() const {
  std::vector<ToolInput> selected;
  for (const AiReplyEditTarget& target : targets_)
    if (target.image) selected.push_back(*target.image);
  return selected;
}

QString AiReplyEditModules::text() const {
  QStringList written;
  for (const AiReplyEditTarget& target : targets_) {
    written.append(QStringLiteral("### ") + target.label + QStringLiteral("\n\n") + target.markdown + QStringLiteral("\n\n") +
                   target.notes.join(u'\n'));
  }
  return QStringLiteral("请修改以下选中的内容。未提供的内容不属于本次修改。\n\n") + instruction_.trimmed() + QStringLiteral("\n\n") +
         written.join(QStringLiteral("\n\n"));
}

QString AiReplyEditModules::protocol() const {
  common::Json modules = common::Json::array();
  common::Json updates = common::Json::array();
  for (const AiReplyEditTarget& target : targets_) {
    common::Json module = common::Json::object();
    module["id"] = utf8(target.id);
    module["label"] = utf8(target.label);
    modules.push_back(module);
    common::Json update = common::Json::object();
    update["id"] = utf8(target.id);
    update["markdown"] = "该模块修改后的 Markdown 正文";
    updates.push_back(update);
  }
  common::Json answer = common::Json::object();
  answer["version"] = utf8(version_);
  answer["updates"] = updates;
  return QStringLiteral("本次是局部回复编辑。只处理用户提供的模块；保留 Markdown 结构，除非用户明确要求改变。模块对应关系：") +
         QString::fromStdString(common::writeJson(modules)) + QStringLiteral("。最终回复必须是单个 JSON 对象，不添加前后说明：") +
         QString::fromStdString(common::writeJson(answer)) +
         QStringLiteral("。必须逐一返回上述每个 id，不得新增或遗漏 id，不返回未提供的全文。图片模块只返回对应图片的说明或有效成品引用。");
}

QString AiReplyEditModules::merge(const QString& answer) const {
  const std::optional<common::Json> read = common::parseJson(utf8(withoutFence(answer)));
  if (!read) throw AiReplyEditFormatError(kUnreadable);
  const common::Json& parsed = *read;
  if (!parsed.is_object() || !parsed.contains("version") || !parsed["version"].is_string() ||
      QString::fromStdString(parsed["version"].get<std::string>()) != version_ || !parsed.contains("updates") ||
      !parsed["updates"].is_array())
    throw AiReplyEditFormatError(kWrongShape);

  std::set<QString> expected;
  for (const AiReplyEditTarget& target : targets_) expected.insert(target.id);
  std::map<QString, QString> recorded;
  for (const common::Json& entry : parsed["updates"]) {
    if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_string() || !entry.contains("markdown") ||
        !entry["markdown"].is_string())
      throw AiReplyEditFormatError(kUnexpectedModule);
    const QString id = QString::fromStdString(entry["id"].get<std::string>());
    if (!expected.contains(id) || recorded.contains(id)) throw AiReplyEditFormatError(kUnexpectedModule);
    recorded[id] = QString::fromStdString(entry["markdown"].get<std::string>());
  }
  if (recorded.size() < targets_.size()) throw AiReplyEditFormatError(kIncomplete);

  QStringList imageTexts;
  for (const AiReplyEditTarget& target : targets_) {
    if (!target.image) continue;
    QString imageMarkdown = recorded[target.id];
    recorded.erase(target.id);
    if (!target.blockIds.isEmpty()) {
      recorded[target.blockIds.first()] = imageMarkdown;
    } else if (!imageMarkdown.trimmed().isEmpty()) {
      imageTexts.append(imageMarkdown);
    }
  }
  QString merged;
  for (const AiReplyEditUnit& unit : units_) {
    const auto found = recorded.find(unit.id);
    merged += found == recorded.end() ? unit.markdown : withOriginalEnding(unit.markdown, found->second);
  }
  if (!imageTexts.isEmpty()) merged += QStringLiteral("\n\n") + imageTexts.join(QStringLiteral("\n\n"));
  return merged;
}

}  // namespace app
