#pragma once

#include <vector>

#include <QString>
#include <QStringList>

#include "app/shared/widgets/model_picker/unified_model_card_data.h"
#include "app/shared/widgets/settings_action_button.h"
#include "app/shared/widgets/settings_status_badge.h"

namespace app {

// The picker's decisions, apart from its widgets.

struct ModelCardState {
  bool installed = false;
  bool uninstalling = false;
  bool downloading = false;
  bool failed = false;
};
ModelCardState modelCardState(const UnifiedModelCardData& card, bool requestRunning);

enum class ModelCardAction { none, select, download, cancel, retry, uninstall };

// What a tap on the title or the subtitle does.
ModelCardAction modelCardTapAction(const UnifiedModelCardData& card, bool requestRunning);

struct ModelCardBadge {
  QString text;
  SettingsStatusKind kind;
  bool wide = false;  // at least 56 px
};
ModelCardBadge modelCardBadge(const UnifiedModelCardData& card, bool requestRunning);

enum class ModelCardButtonIcon { none, remove, download };
struct ModelCardButton {
  QString label;  // empty: the card shows no button
  SettingsActionVariant variant;
  ModelCardAction action;  // none: disabled
  ModelCardButtonIcon icon = ModelCardButtonIcon::none;
};
ModelCardButton modelCardButton(const UnifiedModelCardData& card, bool requestRunning);

// "42% · 约 18 秒" while downloading.
QString modelCardProgressLine(double progress, int remainingSeconds);

// The profile badge's label and what it names ("支持能力" or "支持语言").
QString modelProfileLabel(const UnifiedModelCardData& card);
QString modelProfileSubject(const UnifiedModelCardData& card);

bool isRecognitionView(ModelPickerScope scope, ModelPickerSection section);
// The cards a view lists, filtered and grouped in order.
std::vector<UnifiedModelCardData> visibleModelCards(ModelPickerScope scope, ModelPickerSection section,
                                                    const std::vector<UnifiedModelCardData>& cards,
                                                    const std::vector<UnifiedModelCardData>& recognitionCards);

// "<label>：<value>" lines of the details dialog.
QStringList modelDetailLines(const UnifiedModelCapabilityDetails& details);

// The dialog width for a screen width: wide when the screen leaves room, else 24 px margins.
double modelPickerDialogWidth(double screenWidth, double wide);

}  // namespace app
