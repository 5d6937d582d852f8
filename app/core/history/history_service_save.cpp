#include "app/core/history/history_service.h"

#include <functional>

#include <QFile>
#include <QFileInfo>

#include "app/core/foundation/values/tool_input_messages.h"
#include "app/core/history/history_asset_store.h"
#include "app/core/history/history_database.h"
#include "app/core/history/history_errors.h"
#include "app/core/history/history_save_message.h"
#include "app/core/foundation/storage/user_file.h"
#include "common/crypto.h"
#include "common/log.h"

namespace app {

namespace {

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

// The picture with the request's marks drawn in; the picture itself when there are none, or when
// they cannot be drawn (then the reason is logged).
std::optional<QByteArray> renderedPicture(const HistoryMarkRenderer& render, const HistorySaveRequest& request,
                                          const std::optional<QByteArray>& picture) {
  if (!render || !picture) return picture;
  try {
    if (std::optional<QByteArray> drawn = render(request, *picture)) return drawn;
  } catch (const std::exception& e) {
    common::debugLog("history", QStringLiteral("the saved picture is stored without its marks: ") +
                                    QString::fromUtf8(e.what()));
  }
  return picture;
}

// A copy takes the request's values where it gave them and the copied record's otherwise.
HistoryRecord copyOf(const HistoryRecord& stored, const HistorySaveDraft& p) {
  HistoryRecord copy = stored;
  HistoryRecord draft = p.draft;
  copy.parentRecordId = stored.id;
  copy.title = draft.title;
  copy.ocrStatus = draft.ocrStatus;
  copy.moduleStateJson = draft.moduleStateJson;
  if (p.names("sourceApp")) copy.sourceApp = draft.sourceApp;
  if (p.names("sourceFileName")) copy.sourceFileName = draft.sourceFileName;
  if (draft.width) copy.width = draft.width;
  if (draft.height) copy.height = draft.height;
  for (const char* key : kHistorySaveTextMembers) {
    if (p.names(key)) historyTextMember(copy, key) = historyTextMember(draft, key);
  }
  if (p.modelIdGiven) copy.effectiveModelId = draft.effectiveModelId;
  if (p.modelVersionGiven) copy.effectiveModelVersion = draft.effectiveModelVersion;
  if (p.fallbackGiven) copy.fallbackUsed = draft.fallbackUsed;
  if (p.names("annotationsJson")) copy.annotationsJson = draft.annotationsJson;
  if (p.names("colorsJson")) copy.colorsJson = draft.colorsJson;
  copy.assets.clear();
  return copy;
}

}  // namespace

void HistoryService::allowInputFile(const QString& path) { inputRule_->allowChosenFile(path); }

QCoro::Task<HistoryRecord> HistoryService::archiveRequest(HistorySaveRequest request) {
  const HistorySaveDraft p = historySaveDraftOf(request);
  co_await ensureReady();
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
      *QThreadPool::globalInstance(), std::bind_front(&renderedPicture, config_.renderMarks, request, bytes));

  HistoryArchiveInput archiveInput{{std::nullopt, p.draft}, bytes, rendered, QStringLiteral("archive")};
  if (!p.context) {
    if (p.operation != HistorySaveOperation::create) {
      throw HistoryArgumentError(QStringLiteral("Create history record cannot use ") + nameOf(p.operation));
    }
    co_return co_await archive(archiveInput);
  }
  const HistoryRecord stored = co_await requireRecord(p.context->recordId);
  if (p.operation == HistorySaveOperation::create) {
    throw HistoryArgumentError(QStringLiteral("History update requires expectedRevision"));
  }
  if (p.operation == HistorySaveOperation::copy) {
    archiveInput.draft.fields = copyOf(stored, p);
    archiveInput.operationKind = QStringLiteral("copy");
    co_return co_await archive(archiveInput);
  }
  HistoryRecord merged = stored;
  HistoryRecord draftCopy = p.draft;
  merged.title = p.draft.title;
  if (p.names("sourceApp")) merged.sourceApp = p.draft.sourceApp;
  if (p.names("sourceFileName")) merged.sourceFileName = p.draft.sourceFileName;
  for (const char* key : kHistorySaveTextMembers) {
    if (p.names(key)) historyTextMember(merged, key) = historyTextMember(draftCopy, key);
  }
  if (p.modelIdGiven) merged.effectiveModelId = p.draft.effectiveModelId;
  if (p.modelVersionGiven) merged.effectiveModelVersion = p.draft.effectiveModelVersion;
  if (p.fallbackGiven) merged.fallbackUsed = p.draft.fallbackUsed;
  if (p.names("annotationsJson")) merged.annotationsJson = p.draft.annotationsJson;
  if (p.names("colorsJson")) merged.colorsJson = p.draft.colorsJson;
  if (p.hasModuleState) merged.moduleStateJson = p.draft.moduleStateJson;
  const std::int64_t expected = *p.expectedRevision;
  merged.contentRevision = expected + 1;
  merged.indexRevision = 0;
  merged.semanticStatus = QStringLiteral("pending");
  merged.updatedAt = database_->nowMillis();

  bool keepOriginal = false;
  const HistoryAsset* storedOriginal = stored.assetWithRole(HistoryAssetRole::original);
  std::optional<QString> ownedPath;
  if (p.draft.kind == HistoryRecordKind::annotation && bytes && storedOriginal) {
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
    if (!p.preserveBeforeReplace) throw;
  }
  if (saved) {
    enqueueForIndex(saved->id);
    co_return *saved;
  }
  HistorySaveRequest asCopy = std::move(request);
  asCopy.operation = HistorySaveOperation::copy;
  co_return co_await archiveRequest(std::move(asCopy));
}

}  // namespace app
