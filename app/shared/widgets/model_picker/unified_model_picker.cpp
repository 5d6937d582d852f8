#include "app/shared/widgets/model_picker/unified_model_picker.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>

#include <algorithm>

#include "app/shared/widgets/model_picker/model_picker_card.h"
#include "app/shared/widgets/model_picker/model_picker_rules.h"
#include "app/shared/theme/qt_app_theme.h"
#include "app/shared/widgets/app_dialog.h"
#include "app/shared/widgets/app_feedback.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/app_modal_route.h"
#include "app/shared/widgets/segmented_tabs.h"
#include "app/shared/widgets/view_environment.h"
#include "common/exception_text.h"
#include "common/log.h"

namespace app {

namespace {

constexpr double kDialogWidth = 560;
constexpr int kHeaderAllowance = 64;  // the dialog's title row and paddings
constexpr int kHostMargins = 48;      // the modal route's insets above and below the dialog

}  // namespace

UnifiedModelPicker::UnifiedModelPicker(UnifiedModelPickerParams params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  if (params_.scope == ModelPickerScope::translation) {
    tabs_ = new SegmentedTabs({{{QStringLiteral("recognition"), QStringLiteral("识别"), {}},
                                {QStringLiteral("translation"), QStringLiteral("翻译"), {}}},
                               QStringLiteral("translation"),
                               [this](const QString& value) {
                                 setSection(value == QLatin1String("recognition") ? ModelPickerSection::recognition
                                                                                  : ModelPickerSection::translation);
                               },
                               QMargins(),
                               16},
                              this);
    layout->addWidget(tabs_, 0, Qt::AlignLeft);
  }
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  AppScrollBehavior::apply(scroll);
  scroll->viewport()->setAutoFillBackground(false);
  list_ = new QWidget(scroll);
  list_->setAutoFillBackground(false);
  listLayout_ = new QVBoxLayout(list_);
  listLayout_->setContentsMargins(0, 0, 0, 0);
  listLayout_->setSpacing(8);
  scroll->setWidget(list_);
  list_->setAutoFillBackground(false);  // setWidget turned it on; the dialog's card shows through
  scroll_ = scroll;
  layout->addWidget(scroll, 1);
  const int greatest = params_.scope == ModelPickerScope::ocr ? 460 : 600;
  setMaximumHeight(greatest - kHeaderAllowance);
  rebuild();
}

void UnifiedModelPicker::tintEmptyLine(QLabel* empty) const {
  QPalette palette = empty->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(colorsOf(this).text.secondary));
  empty->setPalette(palette);
}

bool UnifiedModelPicker::event(QEvent* event) {
  // The picker is built before it joins its window, so its colours are settled once shown.
  if (event->type() == ViewEnvironment::changedEventType() || event->type() == QEvent::Show)
    if (auto* empty = list_->findChild<QLabel*>(QStringLiteral("model-picker-empty"))) tintEmptyLine(empty);
  return QWidget::event(event);
}

void UnifiedModelPicker::setCards(std::vector<UnifiedModelCardData> cards,
                                  std::vector<UnifiedModelCardData> recognitionCards) {
  params_.cards = std::move(cards);
  params_.recognitionCards = std::move(recognitionCards);
  rebuild();
}

void UnifiedModelPicker::setSection(ModelPickerSection section) {
  section_ = section;
  if (tabs_)
    tabs_->setSelected(section == ModelPickerSection::recognition ? QStringLiteral("recognition")
                                                                  : QStringLiteral("translation"));
  rebuild();
}

QList<ModelPickerCard*> UnifiedModelPicker::cards() const {
  return list_->findChildren<ModelPickerCard*>(Qt::FindDirectChildrenOnly);
}

ModelPickerCallback UnifiedModelPicker::pick(ModelPickerCallback ModelPickerCallbacks::*which, bool recognition) const {
  if (recognition && params_.recognitionCallbacks.*which) return params_.recognitionCallbacks.*which;
  return params_.callbacks.*which;
}

void UnifiedModelPicker::rebuild() {
  while (QLayoutItem* item = listLayout_->takeAt(0)) {
    // A card may be rebuilt from its own click handler, so it goes later, detached at once.
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->setParent(nullptr);
      widget->deleteLater();
    }
    delete item;
  }
  const bool recognition = isRecognitionView(params_.scope, section_);
  const auto visible = visibleModelCards(params_.scope, section_, params_.cards, params_.recognitionCards);
  if (visible.empty()) {
    auto* empty = new QLabel(QStringLiteral("暂无可用模型"), list_);
    empty->setObjectName(QStringLiteral("model-picker-empty"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setFont(appFont(13));
    empty->setMinimumHeight(96);
    tintEmptyLine(empty);
    listLayout_->addWidget(empty);
  }
  for (const auto& card : visible) {
    const QString id = card.cardId;
    const auto request = [this, id, recognition](ModelPickerCallback ModelPickerCallbacks::*which, const char* text) {
      return [this, id, which, recognition, failure = QString::fromUtf8(text)] {
        runRequest(id, pick(which, recognition), failure);  // runs on by itself; guarded inside
      };
    };
    ModelPickerCardActions actions{
        [this, id, recognition] { select(id, pick(&ModelPickerCallbacks::onSelect, recognition)); },
        request(&ModelPickerCallbacks::onDownload, "下载请求失败，请重试。"),
        request(&ModelPickerCallbacks::onCancel, "取消请求失败，请重试。"),
        request(&ModelPickerCallbacks::onRetry, "重试请求失败，请重试。"),
        request(&ModelPickerCallbacks::onUninstall, "卸载请求失败，请重试。"),
        [this, id, recognition] {
          if (auto details = pick(&ModelPickerCallbacks::onDetails, recognition)) details(id);
        }};
    auto* widget = new ModelPickerCard(card, std::move(actions), running_.contains(id), list_);
    widget->setObjectName(scopeName(params_.scope) + QStringLiteral("-model-card-") + id);
    listLayout_->addWidget(widget);
  }
  listLayout_->addStretch(1);
  fitList();
}

void UnifiedModelPicker::limitHeight(int height) {
  setMaximumHeight(std::clamp(height, 0, maximumHeight()));
  fitList();
}

void UnifiedModelPicker::fitList() {
  // As tall as the cards need, up to the dialog's greatest height; the list scrolls beyond it.
  const int tabsHeight = tabs_ ? tabs_->sizeHint().height() + 12 : 0;
  scroll_->setMinimumHeight(std::min(listLayout_->sizeHint().height(), maximumHeight() - tabsHeight));
}

void UnifiedModelPicker::select(const QString& cardId, ModelPickerCallback callback) {
  AppModalRoute::closeWith(this);
  if (!callback) return;
  [](QString id, ModelPickerCallback call) -> QCoro::Task<void> {
    std::exception_ptr error;
    try {
      co_await call(id);
    } catch (...) {
      error = std::current_exception();
    }
    if (error) common::debugLog("model-picker", QStringLiteral("selection failed: ") + common::exceptionText(error));
  }(cardId, std::move(callback));
}

QCoro::Task<void> UnifiedModelPicker::runRequest(QString cardId, ModelPickerCallback callback, QString failureText) {
  if (running_.contains(cardId) || !callback) co_return;
  running_.insert(cardId);
  rebuild();
  QPointer<UnifiedModelPicker> self(this);
  std::exception_ptr error;
  try {
    co_await callback(cardId);
  } catch (...) {
    error = std::current_exception();
  }
  if (!self) co_return;
  if (error) {
    common::debugLog("model-picker", QStringLiteral("action failed: ") + common::exceptionText(error));
    AppFeedback::of(this).show(failureText,
                               {.placement = AppFeedbackPlacement::toolWindow, .tone = AppFeedbackTone::error});
  }
  running_.erase(cardId);
  rebuild();
}

AppDialog* UnifiedModelPicker::inDialog(UnifiedModelPicker* picker, double screenWidth) {
  AppDialogParams params;
  params.title = QStringLiteral("模型选择");
  params.width = modelPickerDialogWidth(screenWidth, kDialogWidth);
  params.showCloseButton = true;
  return new AppDialog(params, picker);
}

UnifiedModelPicker* showUnifiedModelPicker(QWidget* context, UnifiedModelPickerParams params) {
  auto* picker = new UnifiedModelPicker(std::move(params));
  // The "screen" of the width rule is the window the dialog covers: a tool window is often far
  // narrower than its display, and a dialog sized for the display would be cut off.
  const double hostWidth = context ? context->window()->width() : kDialogWidth + 48;
  AppDialog* dialog = UnifiedModelPicker::inDialog(picker, hostWidth);
  // A short tool window gets a shorter dialog whose list scrolls, not one cut off at the bottom.
  if (context) {
    // The title row and paddings: what the dialog adds to the picker as its layout sizes it.
    const int shown = std::clamp(picker->sizeHint().height(), picker->minimumSizeHint().height(), picker->maximumHeight());
    const int frame = dialog->sizeHint().height() - shown;
    picker->limitHeight(context->window()->height() - kHostMargins - frame);
  }
  showAppDialog<bool>(context, dialog);
  return picker;
}

}  // namespace app
