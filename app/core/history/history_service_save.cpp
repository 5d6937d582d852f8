#include "app/core/history/history_service.h"

#include <functional>

#include <QFile>
#include <QFileInfo>

#include "app/core/foundation/values/tool_input_messages.h"
#include "app/core/history/history_asset_store.h"
#include "app/core/history/history_database.h"
#include "app/core/history/history_errors.h"
#include "app/core/foundation/storage/user_file.h"
#include "common/crypto.h"
#include "common/json_fields.h"
#include "common/log.h"

namespace app {

using common::jsonText;
using common::jsonTruncated;

namespace {

using common::Json;

constexpr const char* kTextKeys[] = {"ocrText",        "correctedOcrText",         "sourceText",
                                     "correctedSourceText", "translatedText", "correctedTranslationText",
                                     "sourceLanguage", "targetLanguage"};

std::optional<QString>* textField(HistoryRecord& r, std::string_view key) {
  if (key == "ocrText") return &r.ocrText;
  if (key == "correctedOcrText") return &r.correctedOcrText;
  if (key == "sourceText") return &r.sourceText;
  if (key == "correctedSourceText") return &r.correctedSourceText;
  if (key == "translatedText") return &r.translatedText;
  if (key == "correctedTranslationText") return &r.correctedTranslationText;
  if (key == "sourceLanguage") return &r.sourceLanguage;
  return &r.targetLanguage;
}

struct ParsedPayload {
  HistoryRecordKind kind;
  QString operation;
  std::optional<HistoryToolContext> context;
  std::optional<std::int64_t> expectedRevision;
  HistoryRecord draft;
  bool hasModuleState = false;
  bool modelIdGiven = false, modelVersionGiven = false, fallbackGiven = false;
  std::optional<QString> inputPath;
};

ParsedPayload parsePayload(const Json& payload) {
  if (!payload.is_object()) throw HistoryArgumentError(QStringLiteral("History save payload is not a map"));
  ParsedPayload p;
  const auto kindIt = payload.find("kind");
  const QString kindName = kindIt != payload.end() && kindIt->is_string()
                               ? QString::fromStdString(kindIt->get<std::string>())
                               : QString::fromStdString(kindIt == payload.end() ? std::string() : kindIt->dump());
  const auto kind = recordKindNamed(kindName);
  if (!kind) throw HistoryArgumentError(QStringLiteral("Invalid history kind: ") + kindName);
  p.kind = *kind;
  const auto history = payload.find("history");
  if (history != payload.end()) p.context = historyToolContextFromJson(*history);
  const auto operation = jsonText(payload, "operation");
  if (operation) {
    p.operation = *operation;
  } else if (common::isTrue(payload, "saveAsCopy")) {
    p.operation = QStringLiteral("copy");
  } else {
    p.operation = p.context ? QStringLiteral("update") : QStringLiteral("create");
  }
  if (p.operation != QLatin1String("create") && p.operation != QLatin1String("update") &&
      p.operation != QLatin1String("copy")) {
    throw HistoryArgumentError(QStringLiteral("Invalid history operation: ") + p.operation);
  }
  p.expectedRevision = jsonTruncated(payload, "expectedRevision");
  if (!p.expectedRevision && p.context) p.expectedRevision = p.context->recordRevision;

  Json moduleState = Json::object();
  const auto ms = payload.find("moduleState");
  p.hasModuleState = ms != payload.end();
  if (p.hasModuleState && ms->is_object()) moduleState = *ms;

  HistoryRecord& d = p.draft;
  d.kind = p.kind;
  d.title = jsonText(payload, "title").value_or(QStringLiteral("未命名历史记录"));
  d.sourceApp = jsonText(payload, "sourceApp");
  d.sourceFileName = jsonText(payload, "sourceFileName");
  d.ocrStatus = jsonText(payload, "ocrStatus").value_or(QStringLiteral("none"));
  for (const char* key : kTextKeys) *textField(d, key) = jsonText(payload, key);
  d.annotationsJson = jsonText(payload, "annotationsJson");
  d.colorsJson = jsonText(payload, "colorsJson");
  d.moduleStateJson = QString::fromStdString(common::writeJson(moduleState));
  const auto textFrom = [&](const char* key, bool* given) -> std::optional<QString> {
    const auto it = payload.find(key);
    if (it != payload.end() && it->is_string()) {
      *given = true;
      return QString::fromStdString(it->get<std::string>());
    }
    const auto inner = moduleState.find(key);
    if (inner != moduleState.end() && inner->is_string()) {
      *given = true;
      return QString::fromStdString(inner->get<std::string>());
    }
    return std::nullopt;
  };
  d.effectiveModelId = textFrom("effectiveModelId", &p.modelIdGiven);
  d.effectiveModelVersion = textFrom("effectiveModelVersion", &p.modelVersionGiven);
  if (payload.contains("fallbackUsed")) {
    p.fallbackGiven = true;
    d.fallbackUsed = common::isTrue(payload, "fallbackUsed");
  } else if (moduleState.contains("fallbackUsed") || moduleState.contains("usedFallbackModel")) {
    p.fallbackGiven = true;
    d.fallbackUsed = common::isTrue(moduleState, "fallbackUsed") || common::isTrue(moduleState, "usedFallbackModel");
  }
  const auto input = payload.find("input");
  if (input != payload.end() && input->is_object()) {
    if (auto path = jsonText(*input, "path"); path && !path->isEmpty()) p.inputPath = path;
    d.width = jsonTruncated(*input, "width");
    d.height = jsonTruncated(*input, "height");
  }
  return p;
}

struct InputRead {
  std::optional<QByteArray> bytes;
  QString refusal;  // set when the file exists but cannot be the record's picture
};

// A missing input means a save without a picture; anything else that is there must be an image.
InputRead readInput(const std::optional<QString>& path) {
  if (!path || !QFileInfo::exists(*path)) return {};
  UserImage image = readUserImage(*path);
  if (image.image.isNull()) return {std::nullopt, image.error};
  return {std::move(image.bytes), QString()};
}

// The picture with the payload's marks drawn in; the picture itself when there are none, or when
// they cannot be drawn (then the reason is logged).
std::optional<QByteArray> renderedPicture(const HistoryMarkRenderer& render, const Json& payload,
                                          const std::optional<QByteArray>& picture) {
  if (!render || !picture) return picture;
  try {
    if (std::optional<QByteArray> drawn = render(payload, *picture)) return drawn;
  } catch (const std::exception& e) {
    common::debugLog("history", QStringLiteral("the saved picture is stored without its marks: ") +
                                    QString::fromUtf8(e.what()));
  }
  return picture;
}

// A copy takes the payload's values where it gave them and the copied record's otherwise.
HistoryRecord copyOf(const HistoryRecord& stored, const ParsedPayload& p, const Json& payload) {
  HistoryRecord copy = stored;
  HistoryRecord draft = p.draft;
  copy.parentRecordId = stored.id;
  copy.title = draft.title;
  copy.ocrStatus = draft.ocrStatus;
  copy.moduleStateJson = draft.moduleStateJson;
  if (common::givenMemberOf(payload, "sourceApp")) copy.sourceApp = draft.sourceApp;
  if (common::givenMemberOf(payload, "sourceFileName")) copy.sourceFileName = draft.sourceFileName;
  if (draft.width) copy.width = draft.width;
  if (draft.height) copy.height = draft.height;
  for (const char* key : kTextKeys) {
    if (common::givenMemberOf(payload, key)) *textField(copy, key) = *textField(draft, key);
  }
  if (p.modelIdGiven) copy.effectiveModelId = draft.effectiveModelId;
  if (p.modelVersionGiven) copy.effectiveModelVersion = draft.effectiveModelVersion;
  if (p.fallbackGiven) copy.fallbackUsed = draft.fallbackUsed;
  if (common::givenMemberOf(payload, "annotationsJson")) copy.annotationsJson = draft.annotationsJson;
  if (common::givenMemberOf(payload, "colorsJson")) copy.colorsJson = draft.colorsJson;
  copy.assets.clear();
  return copy;
}

}  // namespace

void HistoryService::allowInputFile(const QString& path) { inputRule_->allowChosenFile(path); }

QCoro::Task<HistoryRecord> HistoryService::archivePayload(const Json& payloadRef) {
  Json payload = payloadRef;
  co_await ensureReady();
  const ParsedPayload p = parsePayload(payload);
  // The vetted file is read by its resolved path, so a link swapped in after the check is not followed.
  std::optional<QString> readable;
  if (p.inputPath) {
    try {
      readable = inputRule_->vet(*p.inputPath, assetStore_->knownRoots());
    } catch (const InputFileRefused& refused) {
      throw HistoryArgumentError(QStringLiteral("History ") + QString::fromUtf8(refused.what()));
    }
  }
  const InputRead input = co_await offThread(pool_, std::bind_front(&readInput, readable));
  if (!input.refusal.isEmpty()) throw HistoryArgumentError(QStringLiteral("History input refused: ") + input.refusal);
  const std::optional<QByteArray>& bytes = input.bytes;
  // Drawn beside the history's own worker, so reads and writes queued there are not held up.
  const std::optional<QByteArray> rendered = co_await offThread(
      *QThreadPool::globalInstance(), std::bind_front(&renderedPicture, config_.renderMarks, payload, bytes));

  HistoryArchiveInput archiveInput{{std::nullopt, p.draft}, bytes, rendered, QStringLiteral("archive")};
  if (!p.context) {
    if (p.operation != QLatin1String("create")) {
      throw HistoryArgumentError(QStringLiteral("Create history record cannot use ") + p.operation);
    }
    co_return co_await archive(archiveInput);
  }
  const HistoryRecord stored = co_await requireRecord(p.context->recordId);
  if (p.operation == QLatin1String("create")) {
    throw HistoryArgumentError(QStringLiteral("History update requires expectedRevision"));
  }
  if (p.operation == QLatin1String("copy")) {
    archiveInput.draft.fields = copyOf(stored, p, payload);
    archiveInput.operationKind = QStringLiteral("copy");
    co_return co_await archive(archiveInput);
  }
  const auto given = [&](const char* key) { return payload.contains(key) && !payload.at(key).is_null(); };

  HistoryRecord merged = stored;
  HistoryRecord draftCopy = p.draft;
  merged.title = p.draft.title;
  if (given("sourceApp")) merged.sourceApp = p.draft.sourceApp;
  if (given("sourceFileName")) merged.sourceFileName = p.draft.sourceFileName;
  for (const char* key : kTextKeys) {
    if (given(key)) *textField(merged, key) = *textField(draftCopy, key);
  }
  if (p.modelIdGiven) merged.effectiveModelId = p.draft.effectiveModelId;
  if (p.modelVersionGiven) merged.effectiveModelVersion = p.draft.effectiveModelVersion;
  if (p.fallbackGiven) merged.fallbackUsed = p.draft.fallbackUsed;
  if (given("annotationsJson")) merged.annotationsJson = p.draft.annotationsJson;
  if (given("colorsJson")) merged.colorsJson = p.draft.colorsJson;
  if (p.hasModuleState) merged.moduleStateJson = p.draft.moduleStateJson;
  const std::int64_t expected = *p.expectedRevision;
  merged.contentRevision = expected + 1;
  merged.indexRevision = 0;
  merged.semanticStatus = QStringLiteral("pending");
  merged.updatedAt = database_->nowMillis();

  bool keepOriginal = false;
  const HistoryAsset* storedOriginal = stored.assetWithRole(HistoryAssetRole::original);
  std::optional<QString> ownedPath;
  if (p.kind == HistoryRecordKind::annotation && bytes && storedOriginal) {
    ownedPath = co_await offThread(
        pool_, std::bind_front(&HistoryAssetStore::resolveExistingOwned, assetStore_.get(), *storedOriginal));
    keepOriginal = storedOriginal->sha256 == common::sha256Hex(*bytes) && ownedPath && p.inputPath &&
                   QFileInfo(*ownedPath).absoluteFilePath() == QFileInfo(*p.inputPath).absoluteFilePath();
  }
  // The stored original stays when it is the picture saved; the rendered file and thumbnail are
  // replaced whenever the marks drawn in have changed.
  const HistoryAsset* storedRendered = stored.assetWithRole(HistoryAssetRole::rendered);
  const bool renderedKept =
      keepOriginal && storedRendered && rendered && storedRendered->sha256 == common::sha256Hex(*rendered);
  const std::optional<QByteArray> newOriginal = keepOriginal ? std::nullopt : bytes;
  const std::optional<QByteArray> newRendered = renderedKept ? std::nullopt : rendered;
  std::optional<HistoryRecord> saved;
  try {
    saved = co_await write(
        std::bind_front(&HistoryService::saveRecordUpdateBlocking, this, merged, expected, newOriginal, newRendered));
  } catch (const HistoryRevisionConflict&) {
    if (!common::isTrue(payload, "preserveBeforeReplace")) throw;
  }
  if (saved) {
    enqueueForIndex(saved->id);
    co_return *saved;
  }
  Json asCopy = payload;
  asCopy["operation"] = "copy";
  asCopy["saveAsCopy"] = true;
  co_return co_await archivePayload(asCopy);
}

}  // namespace app
