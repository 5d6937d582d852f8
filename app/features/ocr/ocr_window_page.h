#pragma once

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/history/history_save_message.h"
#include "app/shared/widgets/after_frame.h"
#include "app/shared/widgets/model_picker/unified_model_card_data.h"
#include "app/shared/widgets/model_picker/unified_model_picker.h"
#include "app/shared/picture_input/picture_input.h"
#include "app/features/ocr/ocr_model_cards.h"
#include "app/features/ocr/ocr_state.h"
#include "app/features/ocr/professional_ocr_readiness.h"
#include "common/clock.h"

namespace app {

class OcrController;
class OcrResultPane;

struct OcrWindowPageDependencies {
  OcrController* controller = nullptr;
  // Enveloped calls to the main window: history saves and the dock's rendering report.
  MainWindowMessageSender send;
  // The image the user picks for "选择图片"; none when cancelled.
  std::function<QCoro::Task<std::optional<QString>>()> pickImage;
  // Whether the professional cloud OCR service is configured; none: it is not.
  std::function<QCoro::Task<ProfessionalOcrReadiness>()> professionalOcrReadiness;
  // Runs a callback after the next frame; by default on the next turn of the event loop.
  AfterFrame afterFrame;
  const common::Clock* clock = &common::systemClock();
};

// The OCR tab: the image pane on the left (46 parts), the result pane on the right (54 parts).
// It holds view state only; everything else is the controller's.
class OcrWindowPage : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kCompactHeight = 190;

  OcrWindowPage(OcrWindowPageDependencies dependencies, QWidget* parent = nullptr);
  ~OcrWindowPage() override;

  PictureInput& pictureInput() { return picture_; }
  PicturePane* imagePane() const { return picture_.pane(); }
  OcrResultPane* resultPane() const { return resultPane_; }
  const std::vector<UnifiedModelCardData>& modelCards() const { return modelCards_; }
  UnifiedModelPicker* openPicker() const { return picker_; }
  bool historyEnabled() const { return historyEnabled_; }
  const std::optional<HistoryToolContext>& historyContext() const { return historyContext_; }

  // The page's actions (also what its controls call); the picture's are its picture input's.
  void clear();
  QCoro::Task<void> recognize();
  void copy();
  QCoro::Task<void> translate();
  QCoro::Task<void> chat();
  QCoro::Task<void> toggleHistory();
  QCoro::Task<void> openModelPicker();
  QCoro::Task<void> refreshModelPicker();
  QCoro::Task<void> chooseCard(QString cardId);

 signals:
  // After each build: the panes show the controller's current state.
  void built();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void onStateChanged(const OcrState& previous, const OcrState& next);
  PictureInputLinks pictureLinks();
  void build();
  void later(std::function<void()> run);
  void publishActions();
  void syncModelCards(bool defer);
  void publishCards(const std::vector<OcrModelStatusEntry>& entries);
  QCoro::Task<void> refreshCloudCards(std::vector<OcrModelStatusEntry> entries);
  // The record (else the session), the input's revision and the text: one save per key.
  QString historySaveKey(const OcrState& state) const;
  QCoro::Task<void> saveHistory();
  void reportDockRendering(const OcrState& state);
  QCoro::Task<void> sendDockReport(QString requestId, bool success);
  bool compact() const { return height() < kCompactHeight; }
  void start(QCoro::Task<void> task, const char* what);

  OcrWindowPageDependencies d_;
  OcrController& controller_;
  PictureInput picture_;
  OcrResultPane* resultPane_;
  QPointer<UnifiedModelPicker> picker_;
  std::vector<UnifiedModelCardData> modelCards_;
  std::vector<OcrModelStatusEntry> modelEntries_;
  OcrCloudOffer cloudOffer_;
  bool cardSyncScheduled_ = false;
  bool historyEnabled_ = false;
  std::optional<HistoryToolContext> historyContext_;
  std::optional<QString> seenHistoryId_;
  bool seenHistory_ = false;
  std::optional<QString> lastHistorySaveKey_;
  std::optional<QString> lastDiagnosticRequestId_;
  std::optional<OcrStatus> lastStatus_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace app
