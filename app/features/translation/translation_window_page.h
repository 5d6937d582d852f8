#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/history/history_save_message.h"
#include "app/shared/widgets/after_frame.h"
#include "app/features/ocr/ocr_model_cards.h"
#include "app/features/ocr/professional_ocr_readiness.h"
#include "app/features/translation/translation_history_saver.h"
#include "app/features/translation/translation_state.h"
#include "app/shared/picture_input/picture_input.h"
#include "app/shared/widgets/model_picker/unified_model_card_data.h"
#include "app/shared/widgets/model_picker/unified_model_picker.h"
#include "app/shared/widgets/tool_window/tool_window_host.h"
#include "common/clock.h"
#include "app/features/translation/translation_gateway_types.h"

namespace app {

class AiAgentVisualTranslationHub;
class OcrController;
class TranslationController;
class TranslationResultPane;

// What the tab remembers while the group window builds its page again (a tab switch, a moved
// group): the history switch and saves, and the keys that make saves and reports happen once.
struct TranslationPageMemory {
  TranslationPageMemory(MainWindowMessageSender send, const common::Clock& clock) : saver(std::move(send), clock) {}
  TranslationHistorySaver saver;
  bool historyEnabled = false;
  std::optional<QString> seenStateHistory;
  std::optional<QString> lastHistorySaveKey;
  std::optional<QString> lastRenderedReportKey;
  std::optional<QString> lastRecommendationKey;
  std::set<QString> temporaryInputs;  // crops and picked copies written and not removed yet
};

// A translation page outside a tool-group window: its window's launch arguments and what the
// window's own host needs.
struct TranslationStandaloneWindow {
  DesktopWindowLaunchArgs launch;
  ToolWindowHostDependencies host;
};

struct TranslationWindowPageDependencies {
  TranslationController* controller = nullptr;
  // The window's OCR controller, shared with its OCR tab: the picker's "识别" cards. None: that tab
  // shows no cards.
  OcrController* ocr = nullptr;
  // Enveloped calls to the main window: history saves and the agent's result.
  MainWindowMessageSender send;
  // The image the user picks for "选择图片"; none when cancelled.
  std::function<QCoro::Task<std::optional<QString>>()> pickImage;
  // Whether the professional cloud OCR service is configured; none: it is not.
  std::function<QCoro::Task<ProfessionalOcrReadiness>()> professionalOcrReadiness;
  // Where this window's agent waits for translation results; a failed hand-off fails its wait.
  AiAgentVisualTranslationHub* visualTranslation = nullptr;
  // Runs a callback after the next frame; by default on the next turn of the event loop.
  AfterFrame afterFrame;
  const common::Clock* clock = &common::systemClock();
  std::chrono::milliseconds longTextPromptDelay{20000};
  std::chrono::milliseconds pickerQueryLimit{800};
  // The tab's memory; none: the page keeps its own.
  std::shared_ptr<TranslationPageMemory> memory;
  // Set outside a tool-group window: the page wraps itself in a host of its own and takes the
  // transfer its launch payload carries.
  std::optional<TranslationStandaloneWindow> standalone;
};

// The translation tab: the input image on the left (46 parts), the source text over its
// translation on the right (54 parts). It keeps view state only: zoom and crop, the history switch
// and the keys that make notices, reports and saves happen once.
class TranslationWindowPage : public QWidget {
  Q_OBJECT
 public:
  // Below this height inside the frame's margin the page is compact.
  static constexpr int kCompactHeight = 230;
  static constexpr int kMargin = 12;

  TranslationWindowPage(TranslationWindowPageDependencies dependencies, QWidget* parent = nullptr);
  ~TranslationWindowPage() override;

  PictureInput& pictureInput() { return picture_; }
  PicturePane* imagePane() const { return picture_.pane(); }
  TranslationResultPane* resultPane() const { return resultPane_; }
  UnifiedModelPicker* openPicker() const { return picker_; }
  // The page's own window host when it is built outside a tool-group window; none inside one.
  ToolWindowHost* standaloneHost() const { return standaloneHost_.get(); }
  const std::vector<UnifiedModelCardData>& ocrModelCards() const { return ocrCards_; }
  const std::vector<TranslationCloudProviderRow>& cloudModelRows() const { return cloudRows_; }
  std::vector<UnifiedModelCardData> translationModelCards() const;
  bool compact() const { return height() - 2 * kMargin < kCompactHeight; }
  bool historyEnabled() const { return m_->historyEnabled; }
  const std::optional<HistoryToolContext>& historyContext() const { return m_->saver.context(); }

  // The page's actions (also what its controls and the action bar call); the picture's are its
  // picture input's, which also takes a file dropped on the page or a picture pasted into it.
  QCoro::Task<void> requestCapture();
  void clearRecords();
  void copy();
  QCoro::Task<void> sendToAi();
  QCoro::Task<void> toggleHistory();
  QCoro::Task<void> openModelPicker();
  QCoro::Task<void> refreshOcrModelPicker();
  QCoro::Task<void> refreshCloudModelPicker();
  QCoro::Task<void> selectTranslationCard(QString cardId);
  QCoro::Task<void> selectOcrCard(QString cardId);
  QCoro::Task<void> inspectTranslationCard(QString cardId);

 signals:
  // After each build: the panes show the controller's current state.
  void built();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void onStateChanged(const TranslationState& previous, const TranslationState& next);
  PictureInputLinks pictureLinks();
  void build();
  void later(std::function<void()> run);
  void start(QCoro::Task<void> task, const char* what);
  void publishActions();
  void showPickerCards();
  void reportModelServiceUnavailable();
  void startStandalone(TranslationStandaloneWindow standalone);

  // History.
  void adoptStateHistory(const TranslationState& state);
  QString historySaveKey(const TranslationState& state) const;
  QCoro::Task<void> saveHistory();
  void releaseTemporaryInputs();

  // Prompts, notices and reports that follow a build.
  void scheduleLongTextPrompt(const TranslationState& state);
  QCoro::Task<void> offerRegularModelForLongText();
  void scheduleProgressiveRecommendation(const TranslationState& state);
  void scheduleTranslationRendered(const TranslationState& state);
  QCoro::Task<void> sendAgentTranslationResult(QString agentRequestId);

  // Picker actions.
  QCoro::Task<void> downloadTranslationModel(QString modelId);

  TranslationWindowPageDependencies d_;
  TranslationController& controller_;
  std::shared_ptr<TranslationPageMemory> m_;
  PictureInput picture_;
  TranslationResultPane* resultPane_;
  QPointer<UnifiedModelPicker> picker_;
  std::vector<UnifiedModelCardData> ocrCards_;
  std::vector<TranslationCloudProviderRow> cloudRows_;
  OcrCloudOffer cloudOcr_;
  QTimer longTextPromptTimer_;
  std::optional<QString> longTextPromptKey_;
  bool longTextPromptOpen_ = false;
  std::unique_ptr<ToolWindowHost> standaloneHost_;
  // What the standalone host hears from the main window besides transfers.
  MessageRegistry standaloneMessages_{MessageRegistry::replyWith(common::Json())};
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace app
