#pragma once

#include <QRgb>
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/history/history_query.h"
#include "app/core/agent/visual/ai_agent_visual_hubs.h"
#include "app/core/agent/visual/ai_agent_visual_ocr.h"
#include "common/json.h"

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
// and, where the user acts in another window, waits on its rendezvous hub.
class AiAgentToolServices {
 public:
  using Invoke = AiAgentWindowVisualOcr::Invoke;
  using TopologyReader = std::function<QCoro::Task<std::optional<common::Json>>()>;
  // The full-desktop grab bound to the topology the reader gives; the desktop PNG's path.
  using GrabDesktop = std::function<QCoro::Task<QString>(TopologyReader readTopology)>;

  struct Hubs {
    AiAgentVisualTranslationHub& translation;
    AiAgentVisualCaptureHub& capture;
    AiAgentVisualColorHub& color;
  };

  AiAgentToolServices(Invoke invokeMain, Hubs hubs, GrabDesktop grab)
      : invokeMain_(std::move(invokeMain)), hubs_(hubs), grab_(std::move(grab)) {}

  // Silent capture of the whole desktop; the PNG's path.
  QCoro::Task<QString> captureScreen();
  // {"ok", "started", "path", "format"} and the desktop's size, once the user's capture started.
  QCoro::Task<common::Json> startInteractiveCapture();
  // The capture the user confirmed: {"ok", "path", "width", "height", "sourceLabel"}.
  QCoro::Task<common::Json> waitInteractiveCapture();
  // As the capture start, once the main window took the global colour pick.
  QCoro::Task<common::Json> startColorPick();
  // {"ok": true} and the picked sample's entries.
  QCoro::Task<common::Json> waitColorPick();

  QCoro::Task<common::Json> translateVisually(AiAgentVisualTranslationRequest request);
  const std::optional<QString>& activeVisualTranslationRequestId() const { return activeTranslationId_; }

  // The annotation editor's commands; a reply that is not a map reads as {"ok": false, "code": "badResponse"}.
  QCoro::Task<common::Json> openInAnnotationEditor(QString imagePath);
  QCoro::Task<common::Json> inspectAnnotation();
  QCoro::Task<common::Json> openAnnotationHistory(QString recordId);
  QCoro::Task<common::Json> addAnnotationMark(common::Json arguments);
  QCoro::Task<common::Json> setAnnotationSequence(common::Json arguments);
  QCoro::Task<common::Json> updateAnnotationText(common::Json arguments);
  QCoro::Task<common::Json> saveAnnotationHistory(QString imagePath);
  QCoro::Task<common::Json> selectAnnotationTool(QString tool);
  QCoro::Task<common::Json> setAnnotationColor(QString color);
  QCoro::Task<common::Json> exportAnnotation(std::optional<QString> outputPath, bool overwrite);

  // Searches the history and shows the history window with the result.
  QCoro::Task<HistoryQueryResult> queryHistory(HistoryQuery query);
  // Shows the colour records of one colour (alpha ignored) in the history window.
  QCoro::Task<void> presentHistoryColor(QRgb argb);

  // Tells the main window that the user stopped the agent, with the visual OCR and translation
  // this window waits for. Installed as the window's cancel hook.
  QCoro::Task<void> requestTaskCancel(std::optional<QString> ocrRequestId);

 private:
  QCoro::Task<common::Json> send(DesktopWindowKind kind, MessageName method, common::Json payload);
  QCoro::Task<common::Json> annotationCall(MessageName method, common::Json payload);
  // The grab's path with its image size, as a start's reply.
  QCoro::Task<common::Json> startedWithScreen();

  Invoke invokeMain_;
  Hubs hubs_;
  GrabDesktop grab_;
  std::optional<QString> activeTranslationId_;
};

}  // namespace app
