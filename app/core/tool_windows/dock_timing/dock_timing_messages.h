#pragma once

#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/tool_windows/dock_timing/tool_window_dock_timings.h"
#include "common/json.h"

namespace app {

class MessageRegistry;

// "ocr.resultRendered": the OCR window painted the result of a dock request (only an explicit
// false counts as a failed paint).
struct DockOcrRenderedReport {
  std::optional<QString> requestId;
  std::optional<bool> success;
  std::optional<QString> attemptId;
};
// Its reply: the measurement, or {"accepted": false, "reason"} ("missing_request_id", "unknown_request").
struct DockOcrRenderedReply {
  std::optional<DockOcrTimingResult> result;
  QString refusal;
};
// "ocr.diagnosticRecordWritten": the OCR window wrote the diagnostic record of this request.
struct DockOcrRecordWritten {
  std::optional<QString> requestId;
};
// "translation.diagnosticRecordWritten": the id is the "parentRequestId" when it is given (one that
// is no text reads as empty, so nothing is marked), else the "requestId".
struct DockTranslationRecordWritten {
  std::optional<QString> parentRequestId;
  std::optional<QString> requestId;
};

// "translation.resultRendered": the translation window painted the result of a request. The id is
// the "parentRequestId" when it is given (one that is no text reads as empty, so nothing is
// marked), else the "requestId"; only an explicit false counts as a failed paint. `evidence` is the
// window's own timing, which the main window does not read.
struct DockTranslationRenderedReport {
  std::optional<QString> requestId;
  std::optional<QString> parentRequestId;
  std::optional<common::Json> evidence;
  std::optional<bool> success;
  std::optional<QString> attemptId;
};
// Its reply: the measurement as the ledger records it (the OCR stage values of the same id over
// it), or {"accepted": false, "reason"} ("missing_request_id", "unknown_request").
struct DockTranslationRenderedReply {
  common::Json evidence;  // null for a refusal
  QString refusal;
};

DockOcrRenderedReport decodeDockOcrRenderedReport(const common::Json& payload);
common::Json encodeDockOcrRenderedReport(const DockOcrRenderedReport& report);
// A map without "accepted": false reads as a measurement (a time missing or no number reads as none,
// the two totals as 0); anything else as no measurement, without a reason.
DockOcrRenderedReply decodeDockOcrRenderedReply(const common::Json& reply);
common::Json encodeDockOcrRenderedReply(const DockOcrRenderedReply& reply);
DockOcrRecordWritten decodeDockOcrRecordWritten(const common::Json& payload);
common::Json encodeDockOcrRecordWritten(const DockOcrRecordWritten& report);
DockTranslationRenderedReport decodeDockTranslationRenderedReport(const common::Json& payload);
common::Json encodeDockTranslationRenderedReport(const DockTranslationRenderedReport& report);
// A map without "accepted": false reads as a measurement; anything else as no measurement.
DockTranslationRenderedReply decodeDockTranslationRenderedReply(const common::Json& reply);
common::Json encodeDockTranslationRenderedReply(const DockTranslationRenderedReply& reply);
DockTranslationRecordWritten decodeDockTranslationRecordWritten(const common::Json& payload);
common::Json encodeDockTranslationRecordWritten(const DockTranslationRecordWritten& report);

// Keys in their fixed order; a missing time is null.
common::Json toJson(const DockOcrTimingResult& result);
// The same; the OCR stage keys always are null.
common::Json toJson(const DockTranslationTimingResult& result);
// A measurement's snapshot: its result, or {} when there is none.
common::Json toJson(const std::optional<DockOcrTimingResult>& snapshot);

// The dock requests of a transfer payload: "dockRequestId" for OCR, "translationRequestId" (else
// "parentRequestId") for translation.
DockTransferIds dockTransferIdsOf(const common::Json& payload);

// The main window's messages that mark the dock timings, and the events of the translation
// timing ledger on the way. Lives no longer than the timings it marks.
class DockTimingMessages {
 public:
  // One event of the translation timing ledger (request id, event, fields); not waited for.
  using LedgerRecorder = std::function<void(QString, QString, common::Json)>;
  // The evidence of a painted translation, by request id.
  using RenderedRecorder = std::function<QCoro::Task<void>(QString, common::Json)>;

  explicit DockTimingMessages(ToolWindowDockTimings& timings);

  void setLedgerRecorder(LedgerRecorder recorder) { ledger_ = std::move(recorder); }
  void setRenderedRecorder(RenderedRecorder recorder) { rendered_ = std::move(recorder); }

  // The rendered and record-written reports, and the marks around recognition and translation
  // (whichever service adds those two names).
  void addMessages(MessageRegistry& registry);

 private:
  void record(const QString& requestId, const QString& event, common::Json fields);
  // The step's reply; when the step fails, `event` is recorded for `ledgerId` (when there is one) as
  // a failure of unknown stage and the failure passes on.
  QCoro::Task<common::Json> recordingFailure(std::function<QCoro::Task<common::Json>()> step,
                                             std::optional<QString> ledgerId, QString event, QString attemptId);
  // The translation result with the OCR stage values of the same id, when OCR measured it.
  common::Json translationRenderedEvidence(const QString& id, const DockTranslationTimingResult& result) const;
  QCoro::Task<common::Json> timeRecognition(common::Json payload, std::function<QCoro::Task<common::Json>()> recognize);
  QCoro::Task<common::Json> timeTranslation(common::Json payload, std::function<QCoro::Task<common::Json>()> translate);
  DockOcrRenderedReply ocrRendered(const DockOcrRenderedReport& report);
  QCoro::Task<DockTranslationRenderedReply> translationRendered(DockTranslationRenderedReport report);

  ToolWindowDockTimings& timings_;
  LedgerRecorder ledger_;
  RenderedRecorder rendered_;
};

}  // namespace app
