#pragma once

#include <functional>
#include <set>
#include <vector>

#include <QWidget>
#include <qcoro/qcorotask.h>

#include "app/shared/widgets/model_picker/unified_model_card_data.h"

class QLabel;
class QVBoxLayout;

namespace app {

class AppDialog;
class ModelPickerCard;
class SegmentedTabs;

// A host's answer to one card action; it may finish later and may throw.
using ModelPickerCallback = std::function<QCoro::Task<void>(QString cardId)>;

struct ModelPickerCallbacks {
  ModelPickerCallback onSelect, onDownload, onCancel, onRetry, onUninstall, onDetails;
};

struct UnifiedModelPickerParams {
  ModelPickerScope scope = ModelPickerScope::ocr;
  std::vector<UnifiedModelCardData> cards;
  std::vector<UnifiedModelCardData> recognitionCards;  // translation scope only
  ModelPickerCallbacks callbacks;
  // Recognition variants; an empty one falls back to the callback above.
  ModelPickerCallbacks recognitionCallbacks;
};

// The model picker's content: the tabs of the translation scope, then the cards of the current
// view. A card stays inert while a request for it runs; a failed request shows in the feedback line.
class UnifiedModelPicker : public QWidget {
  Q_OBJECT
 public:
  explicit UnifiedModelPicker(UnifiedModelPickerParams params, QWidget* parent = nullptr);

  // The host's new card list; the running requests stay.
  void setCards(std::vector<UnifiedModelCardData> cards, std::vector<UnifiedModelCardData> recognitionCards = {});
  void setSection(ModelPickerSection section);
  ModelPickerSection section() const { return section_; }
  bool isRunning(const QString& cardId) const { return running_.contains(cardId); }
  QList<ModelPickerCard*> cards() const;
  SegmentedTabs* tabs() const { return tabs_; }
  // Lowers the greatest height (never raises it); the list scrolls within what is left.
  void limitHeight(int height);

  // The dialog frame: title "模型选择", close button, width for the screen, scope's greatest height.
  static AppDialog* inDialog(UnifiedModelPicker* picker, double screenWidth);

 protected:
  bool event(QEvent* event) override;

 private:
  void rebuild();
  void fitList();
  void tintEmptyLine(QLabel* empty) const;
  ModelPickerCallback pick(ModelPickerCallback ModelPickerCallbacks::*which, bool recognition) const;
  void select(const QString& cardId, ModelPickerCallback callback);
  QCoro::Task<void> runRequest(QString cardId, ModelPickerCallback callback, QString failureText);

  UnifiedModelPickerParams params_;
  ModelPickerSection section_ = ModelPickerSection::translation;
  std::set<QString> running_;
  SegmentedTabs* tabs_ = nullptr;
  QWidget* scroll_ = nullptr;
  QWidget* list_ = nullptr;
  QVBoxLayout* listLayout_ = nullptr;
};

// Opens the picker over the window of context.
UnifiedModelPicker* showUnifiedModelPicker(QWidget* context, UnifiedModelPickerParams params);

}  // namespace app
