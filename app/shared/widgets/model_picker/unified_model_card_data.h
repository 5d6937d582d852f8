#pragma once

#include <optional>

#include <QString>
#include <QStringList>

namespace app {

enum class ModelPickerScope { ocr, translation };
enum class UnifiedModelCategory { ocr, regular, professional, cloud };
enum class UnifiedModelActionState { notInstalled, downloading, installed, failed, uninstalling };
enum class ModelPickerSection { recognition, translation };

QString scopeName(ModelPickerScope scope);

// What the details dialog of one card lists.
struct UnifiedModelCapabilityDetails {
  QString name;
  QString vendor;
  QString region;
  QStringList capabilities;
  QStringList scenarios;
  QString dataUpload;
  QString billing;
  QStringList cloudModels;
  QString actionLabel;  // the hosts' "配置"; not shown by the picker
};

// One model as the hosting window describes it to the picker.
struct UnifiedModelCardData {
  QString cardId;
  QString title;
  QString subtitle;
  UnifiedModelCategory category = UnifiedModelCategory::regular;
  UnifiedModelActionState actionState = UnifiedModelActionState::notInstalled;
  std::optional<bool> installed;  // none: derived from actionState
  std::optional<QString> selectionKey;
  bool selected = false;
  std::optional<QString> groupLabel;  // none: derived from the category
  bool cloud = false;
  bool cloudAvailable = false;
  std::optional<UnifiedModelCapabilityDetails> details;
  bool selectableWhenNotInstalled = false;
  // A local model whose files have recorded digests; otherwise no download or retry is offered.
  bool installable = true;
  std::optional<QString> errorMessage;
  double progress = 0;
  int remainingSeconds = 0;

  struct LiveState {
    UnifiedModelActionState actionState;
    std::optional<bool> installed;
    std::optional<QString> errorMessage;
    bool clearError = false;
    double progress = 0;
    int remainingSeconds = 0;
  };
  // Merges live download state: action state, progress and time replaced, the rest kept.
  UnifiedModelCardData copyWith(LiveState live) const {
    UnifiedModelCardData next = *this;
    next.actionState = live.actionState;
    next.progress = live.progress;
    next.remainingSeconds = live.remainingSeconds;
    if (live.installed) next.installed = live.installed;
    if (live.clearError) next.errorMessage.reset();
    else if (live.errorMessage) next.errorMessage = live.errorMessage;
    return next;
  }
};

}  // namespace app
