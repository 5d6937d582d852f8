#pragma once

#include <QObject>

#include <functional>
#include <memory>

#include "app/features/ocr/ocr_state.h"

namespace app {

class AiAgentVisualOcrHub;
class OcrController;

// Answers the agent's visual OCR request of this window once the OCR window has finished it, or as
// replaced when its input or request gave way to another.
class OcrAgentResultBridge : public QObject {
  Q_OBJECT
 public:
  // Runs a callback once the current step of the event loop has finished.
  using Later = std::function<void(std::function<void()>)>;

  OcrAgentResultBridge(OcrController& controller, AiAgentVisualOcrHub& hub, Later later = {}, QObject* parent = nullptr);
  ~OcrAgentResultBridge() override;

 private:
  void onChange(const OcrState& previous, const OcrState& next);

  OcrController& controller_;
  AiAgentVisualOcrHub& hub_;
  Later later_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace app
