#pragma once

#include <QRgb>
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/agent/visual/ai_agent_annotation_messages.h"
#include "app/core/agent/visual/ai_agent_visual_hubs.h"
#include "app/core/agent/visual/ai_agent_visual_ocr.h"
#include "app/core/agent/visual/ai_agent_visual_types.h"
#include "app/core/capture/screen_capture_service.h"
#include "app/core/history/history_query.h"
#include "common/lifetime.h"

namespace app {

// A visual translation an agent asks for; empty optional texts count as not given.
struct AiAgentVisualTranslationRequest {
  QString text;
  std::optional<QString> imagePath;
  QString source;
  QString target;
  std::optional<QString> modelId;
  std::optional<QString> profile;
  QString requestId;
};

// What the agent of a group window's AI chat tab uses of the other tools: screen captures (silent
// and confirmed by the user), global colour picks, visual translation, the annotation editor's
// commands and history search. Each reaches the main window as an enveloped call of this window
// and, where the user acts in another window, waits on its rendezvous hub. The hubs outlive the
// services; a call still open when the services go (their window closed) ends with the
// "WINDOW_CLOSED" ChannelError and touches neither them nor the hubs.
class AiAgentToolServices {
 public:
  using Invoke = AiAgentWindowVisualOcr::Invoke;
  using TopologyReader = ScreenCaptureService::TopologyReader;
  // The full-desktop grab bound to the topology the reader gives; the desktop PNG's path.
  using GrabDesktop = std::function<QCoro::Task<QString>(TopologyReader readTopology)>;

  struct Hubs {
    AiAgentVisualTranslationHub& translation;
    AiAgentVisualCaptureHub& capture;
    AiAgentVisualColorHub& color;
  };

  AiAgentToolServices(Invoke invokeMain, Hubs hubs, GrabDesktop grab)
      : invokeMain_(invokeMain), hubs_(hubs), grab_(std::move(grab)), annotation_(std::move(invokeMain)) {}

  // Silent capture of the whole desktop; the PNG's path.
  QCoro::Task<QString> captureScreen();
  // The desktop as the user's capture started on it.
  QCoro::Task<AiAgentDesktopObservation> startInteractiveCapture();
  // The capture the user confirmed.
  QCoro::Task<AiAgentConfirmedCapture> waitInteractiveCapture();
  // As the capture start, once the main window took the global colour pick.
  QCoro::Task<AiAgentDesktopObservation> startColorPick();
  // {"ok": true} and the picked sample's entries.
  QCoro::Task<AiAgentWindowAnswer> waitColorPick();
  // The translation tab's result.
  QCoro::Task<AiAgentWindowAnswer> translateVisually(AiAgentVisualTranslationRequest request);
  const std::optional<QString>& activeVisualTranslationRequestId() const { return activeTranslationId_; }

  // The annotation editor's commands.
  AiAgentAnnotationMessages& annotationEditor() { return annotation_; }

  // Searches the history and shows the history window with the result.
  QCoro::Task<HistoryQueryResult> queryHistory(HistoryQuery query);
  // Shows the colour records of one colour (alpha ignored) in the history window.
  QCoro::Task<void> presentHistoryColor(QRgb argb);

  // Tells the main window that the user stopped the agent, with the visual OCR and translation
  // this window waits for. Installed as the window's cancel hook.
  QCoro::Task<void> requestTaskCancel(std::optional<QString> ocrRequestId);

 private:
  // The grab's path with its image size.
  QCoro::Task<AiAgentDesktopObservation> startedWithScreen();

  Invoke invokeMain_;
  Hubs hubs_;
  GrabDesktop grab_;
  AiAgentAnnotationMessages annotation_;
  std::optional<QString> activeTranslationId_;
  common::Lifetime lifetime_;  // last: it ends first
};

}  // namespace app
