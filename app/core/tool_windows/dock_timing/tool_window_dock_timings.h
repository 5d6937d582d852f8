#pragma once

#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/foundation/values/desktop_window_kind.h"
#include "app/core/tool_windows/dock_timing/dock_ocr_timing.h"
#include "app/core/tool_windows/dock_timing/dock_request_timings.h"
#include "app/core/tool_windows/dock_timing/dock_translation_timing.h"
#include "common/clock.h"
#include "common/json.h"

namespace app {

class MessageRegistry;

// The stage times of OCR and translation started from the capture dock, as the main window's
// messages mark them, and the events of the translation timing ledger on the way.
class ToolWindowDockTimings : public DockRequestTimings {
 public:
  // One event of the translation timing ledger (request id, event, fields); not waited for.
  using LedgerRecorder = std::function<void(QString, QString, common::Json)>;
  // The evidence of a painted translation, by request id.
  using RenderedRecorder = std::function<QCoro::Task<void>(QString, common::Json)>;

  explicit ToolWindowDockTimings(const common::Clock& clock) : ocr_(clock), translation_(clock) {}

  void setLedgerRecorder(LedgerRecorder recorder) { ledger_ = std::move(recorder); }
  void setRenderedRecorder(RenderedRecorder recorder) { rendered_ = std::move(recorder); }

  // The rendered and record-written reports, and the marks around recognition and translation
  // (whichever service adds those two names).
  void addMessages(MessageRegistry& registry);

  QString beginOcr() override;
  // `inheritOcrClock` with the id of a dock OCR measurement counts from that OCR's dock click.
  QString beginTranslation(std::optional<QString> requestId, bool inheritOcrClock) override;
  void cancelOcr(const QString& id) override { ocr_.cancel(id); }
  void cancelTranslation(const QString& id) override { translation_.cancel(id); }
  // The marks of a tool window shown, and of its transfer sent, for a dock request.
  void markWindowReady(DesktopWindowKind kind, const common::Json& payload);
  void markScreenshotHandoff(DesktopWindowKind kind, const common::Json& payload);
  // The translation result with the OCR stage values of the same id, when OCR measured it.
  common::Json translationRenderedEvidence(const QString& id, const DockTranslationTimingResult& result) const;

 private:
  void record(const QString& requestId, const QString& event, common::Json fields);
  QCoro::Task<common::Json> timeRecognition(common::Json payload, std::function<QCoro::Task<common::Json>()> recognize);
  QCoro::Task<common::Json> timeTranslation(common::Json payload, std::function<QCoro::Task<common::Json>()> translate);
  common::Json ocrRendered(const common::Json& payload);
  QCoro::Task<common::Json> translationRendered(common::Json payload);

  DockOcrTimingOwner ocr_;
  DockTranslationTimingOwner translation_;
  LedgerRecorder ledger_;
  RenderedRecorder rendered_;
};

}  // namespace app
