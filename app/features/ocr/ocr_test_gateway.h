#pragma once
// A scripted main window for the OCR window's tests.

#include "app/core/inference/completion.h"
#include "app/features/ocr/ocr_gateway.h"
#include "common/testing/settle.h"

namespace app::testing {

using common::Json;
using common::testing::settle;

// Model status entries as the main window lists them.
inline std::vector<OcrModelStatusEntry> modelEntries(const std::vector<Json>& list) {
  return decodeOcrModelsReply(Json{{"models", list}}).entries;
}

// The main window as a script: every recognition waits until the test answers it.
class ScriptedGateway : public OcrGatewayApi {
 public:
  struct Call {
    QString imagePath;
    std::optional<QString> pipelineId;
    QString requestId;
    Completion<Json> reply;
  };

  QCoro::Task<OcrRecognizeReply> recognize(QString imagePath, std::optional<QString> pipelineId, QString requestId) override {
    calls.push_back({imagePath, pipelineId, requestId, {}});
    const Completion<Json> reply = calls.back().reply;
    const Json answered = co_await reply.result();
    co_return decodeOcrRecognizeReply(answered);
  }
  QCoro::Task<std::vector<OcrModelStatusEntry>> pipelines() override { co_return modelEntries(pipelineList); }
  QCoro::Task<std::vector<OcrModelStatusEntry>> models() override { co_return modelEntries(modelList); }
  QCoro::Task<void> downloadModel(QString) override { co_return; }
  QCoro::Task<void> cancelModelDownload(QString) override { co_return; }
  QCoro::Task<void> retryModelDownload(QString) override { co_return; }
  QCoro::Task<void> uninstallModel(QString) override { co_return; }
  QCoro::Task<void> selectModel(QString) override { co_return; }

  // A well-formed success reply for call `index`.
  void answer(std::size_t index, const QString& text, Json extra = Json::object()) {
    Json reply = {{"ok", true},
                  {"requestId", calls[index].requestId.toStdString()},
                  {"pipelineId", calls[index].pipelineId.value_or(QString()).toStdString()},
                  {"modelVersion", "1.0.0"},
                  {"elapsedMs", 42},
                  {"text", text.toStdString()},
                  {"lines", Json::array({Json{{"text", text.toStdString()}}})}};
    reply.update(extra);
    calls[index].reply.complete(reply);
    settle();
  }

  std::vector<Call> calls;
  std::vector<Json> modelList;
  std::vector<Json> pipelineList;
};

}  // namespace app::testing
