#include "app/features/settings/models/engine_model_settings_page.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <qcoro/qcorofuture.h>

#include "app/core/settings/models/model_settings_controller.h"
#include "app/core/settings/models/models_root_texts.h"
#include "app/core/translation/catalog/translation_model_catalog.h"
#include "app/features/settings/models/translation_capabilities_dialog.h"
#include "app/features/settings/models/translation_profile_badge.h"
#include "app/features/settings/page_tasks.h"
#include "app/features/settings/settings_icons.h"
#include "app/shared/widgets/app_confirm_dialog.h"
#include "app/shared/widgets/app_feedback.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/empty_state_view.h"
#include "app/shared/widgets/segmented_tabs.h"
#include "app/shared/widgets/settings_action_button.h"
#include "app/shared/widgets/settings_page_shell.h"
#include "app/shared/widgets/settings_row.h"
#include "app/shared/widgets/settings_section.h"
#include "app/shared/widgets/text_block.h"
#include "app/shared/widgets/view_environment.h"

namespace app {
namespace {

const std::vector<std::pair<ModelDownloadSource, QString>>& sourceTabsOrder() {
  static const std::vector<std::pair<ModelDownloadSource, QString>> order{
      {ModelDownloadSource::automatic, QStringLiteral("auto")},
      {ModelDownloadSource::international, QStringLiteral("international")},
      {ModelDownloadSource::domestic, QStringLiteral("domestic")}};
  return order;
}

TextBlock* sectionTitle(const QString& text) {
  return new TextBlock(text, appFont(13, 600), [](const QWidget* w) { return QColor::fromRgba(colorsOf(w).text.secondary); });
}

}  // namespace

EngineModelSettingsPage::EngineModelSettingsPage(ModelSettingsController& controller, FolderPicker pickFolder, QWidget* parent)
    : QWidget(parent), controller_(controller), pickFolder_(std::move(pickFolder)) {
  body_ = new QWidget;
  bodyLayout_ = new QVBoxLayout(body_);
  bodyLayout_->setContentsMargins(0, 0, 0, 0);
  bodyLayout_->setSpacing(12);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  shell_ = new SettingsPageShell(QStringLiteral("本地模型"), {body_});
  layout->addWidget(shell_);
  connect(&controller_, &ModelSettingsController::stateChanged, this, [this] { scheduleRebuild(); });
  rebuild();
  // The rows, the source and the root fill in once the first refresh has read them.
  [](QCoro::Task<void> refresh) -> QCoro::Task<void> { co_await std::move(refresh); }(controller_.initialRefresh());
}

void EngineModelSettingsPage::scheduleRebuild() {
  // Once per turn of the loop, and never under the button whose press changed the state.
  if (rebuildPending_) return;
  rebuildPending_ = true;
  QTimer::singleShot(0, this, [this] {
    rebuildPending_ = false;
    rebuild();
  });
}

void EngineModelSettingsPage::rebuild() {
  const ModelSettingsState& state = controller_.state();
  // Rows change on every progress step and the page stays where the reader scrolled it. Hiding the
  // focused button (the one just pressed) would pass the focus on, and the scroll area would jump to
  // the next focusable widget near the page's top. The range shrinks while the old rows are gone and
  // grows back once the new ones are laid out: the offset is put back then.
  if (QWidget* focused = QApplication::focusWidget(); focused && body_->isAncestorOf(focused)) focused->clearFocus();
  QScrollBar* scroll = shell_->scrollArea()->verticalScrollBar();
  disconnect(keepScroll_);
  keepScroll_ = connect(scroll, &QScrollBar::rangeChanged, this, [this, scroll, offset = scroll->value()](int, int maximum) {
    if (maximum < offset) return;
    disconnect(keepScroll_);
    scroll->setValue(offset);
  });
  while (QLayoutItem* item = bodyLayout_->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
  rows_.clear();
  rootButtons_.clear();
  emptyGroups_ = 0;

  QStringList notes;
  if (state.installStateCacheUnreadable) notes << QStringLiteral("模型安装状态缓存无法读取，原内容已另存，已按模型文件重新检查。");
  if (state.refreshFailure) notes << QStringLiteral("模型状态刷新失败：") + *state.refreshFailure;
  status_ = new TextBlock(notes.join(QLatin1Char('\n')), appFont(13),
                          [](const QWidget* w) { return QColor::fromRgba(colorsOf(w).brand.dangerText); });
  status_->setWrap(true);
  status_->setVisible(!notes.isEmpty());
  bodyLayout_->addWidget(status_);

  bodyLayout_->addWidget(downloadSection(state));
  const ModelItem ocrEngine = ModelSettingsState::ocrEngine();
  const ModelItem searchEngine = ModelSettingsState::searchEngine();
  bodyLayout_->addWidget(groupSection(QStringLiteral("OCR 识别"), ModelGroup::ocr, &ocrEngine, state.ocrModels));
  bodyLayout_->addWidget(groupSection(QStringLiteral("翻译"), ModelGroup::translation, nullptr, state.translationModels));
  bodyLayout_->addWidget(groupSection(QStringLiteral("搜索引擎"), ModelGroup::search, &searchEngine, state.searchModels));
}

QWidget* EngineModelSettingsPage::downloadSection(const ModelSettingsState& state) {
  SegmentedTabsParams tabs;
  for (const auto& [source, name] : sourceTabsOrder()) {
    tabs.items.push_back({name, modelDownloadSourceLabel(source), {}});
    if (source == state.downloadSource) tabs.selected = name;
  }
  tabs.onChanged = [this](const QString& value) {
    for (const auto& [source, name] : sourceTabsOrder())
      if (name == value) controller_.setDownloadSource(source);
  };
  sourceTabs_ = new SegmentedTabs(std::move(tabs));
  auto* sourceRow = new SettingsRow({QStringLiteral("下载源"), QString(), SettingsIcons::globe(), AppIconMotion::none, true}, sourceTabs_);
  // The paths may be long: the subtitle wraps under the title, the buttons sit below it.
  rootRow_ = new SettingsRow({QStringLiteral("模型与引擎保存位置"), QString(), SettingsIcons::folder()}, nullptr);
  rootSubtitle_ = new TextBlock(modelsRootSubtitle(state), appFont(12),
                                [](const QWidget* w) { return QColor::fromRgba(colorsOf(w).text.secondary); });
  rootSubtitle_->setWrap(true);
  auto* rootBox = new QWidget;
  auto* rootLayout = new QVBoxLayout(rootBox);
  rootLayout->setContentsMargins(0, 0, 0, 12);
  rootLayout->setSpacing(0);
  rootLayout->addWidget(rootRow_);
  auto* subtitleLine = new QHBoxLayout;
  subtitleLine->setContentsMargins(48, 0, 0, 0);  // under the title, past the icon tile
  subtitleLine->addWidget(rootSubtitle_);
  rootLayout->addLayout(subtitleLine);
  rootLayout->addSpacing(8);
  rootLayout->addWidget(rootButtonsFor(state), 0, Qt::AlignRight);
  return new SettingsSection({sourceRow, rootBox});
}

QWidget* EngineModelSettingsPage::rootButtonsFor(const ModelSettingsState& state) {
  using S = ModelRootMigrationStatus;
  const S status = state.modelsRootMigrationStatus;
  auto* box = new QWidget;
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  auto add = [&](const char* label, SettingsActionVariant variant, std::function<void()> onPressed) {
    auto* button = new SettingsActionButton({.label = QString::fromUtf8(label), .onPressed = std::move(onPressed), .variant = variant});
    rootButtons_ << button;
    layout->addWidget(button);
  };
  if (status == S::failed || status == S::cleanupPending)
    add("重试", SettingsActionVariant::update, [this] { runRootAction(controller_.retryModelsRootMigration()); });
  if (status == S::pending && state.pendingModelsRootPath && !state.pendingModelsRootPath->isEmpty())
    add("取消", SettingsActionVariant::secondary, [this] { runRootAction(controller_.cancelModelsRootMigration()); });
  add("更改", SettingsActionVariant::secondary,
      modelsRootChangeLocked(status) ? std::function<void()>() : std::function<void()>([this] { changeModelsRoot(); }));
  return box;
}

QCoro::Task<void> EngineModelSettingsPage::runRootAction(QCoro::Task<void> action) {
  co_await runReportingFailure(this, std::move(action));
}

QWidget* EngineModelSettingsPage::groupSection(const QString& title, ModelGroup group, const ModelItem* engine,
                                               const std::vector<ModelItem>& items) {
  auto* section = new QWidget;
  auto* layout = new QVBoxLayout(section);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  layout->addWidget(sectionTitle(title));
  if (!engine && items.empty()) return section;  // the translation group shows its title alone
  auto* card = new SettingsSection;
  if (engine) card->addChild(new ModelListRow(*engine, nullptr, {}));
  for (const ModelItem& item : items) {
    TranslationProfileBadge* badge = nullptr;
    if (group == ModelGroup::translation) {
      if (const auto spec = TranslationModelCatalog::specForModelId(item.id)) {
        badge = new TranslationProfileBadge(spec->profile(), [this, shown = *spec] {
          showTranslationCapabilitiesDialog(this, shown);
        });
      }
    }
    auto* row = new ModelListRow(item, badge, actionsFor(group, item));
    rows_ << row;
    card->addChild(row);
  }
  if (items.empty()) {
    ++emptyGroups_;
    card->addChild(new EmptyStateView(72));
  }
  layout->addWidget(card);
  return section;
}

ModelRowActions EngineModelSettingsPage::actionsFor(ModelGroup group, const ModelItem& item) {
  const QString id = item.id;
  ModelRowActions actions;
  actions.download = [this, group, id] { controller_.install(group, id); };
  actions.retry = actions.download;
  actions.cancel = [this, id] { controller_.cancel(id); };
  // A translation model that is not there cannot be removed.
  if (group != ModelGroup::translation || item.effectiveInstalled())
    actions.uninstall = [this, group, item] { confirmUninstall(group, item); };
  return actions;
}

QCoro::Task<void> EngineModelSettingsPage::confirmUninstall(ModelGroup group, ModelItem item) {
  QPointer<EngineModelSettingsPage> self(this);
  const QString confirmLabel = QStringLiteral("卸载");
  const QString message = QStringLiteral("确定卸载“%1”吗？卸载后需要重新下载才能使用。").arg(item.name);
  const QString title = QStringLiteral("卸载模型");
  const AppConfirmOptions options{.destructive = true};
  QFuture<bool> answer = showAppConfirmDialog(this, confirmLabel, message, title, options);
  const bool confirmed = co_await answer;
  if (!confirmed || !self) co_return;
  try {
    QCoro::Task<void> removing = controller_.uninstall(group, item.id);
    co_await std::move(removing);
  } catch (...) {
    // The row shows what became of the model; only the refusals of a stale row end here.
    logSettingFailure(QStringLiteral("uninstall of ") + item.id, std::current_exception());
  }
}

QCoro::Task<void> EngineModelSettingsPage::changeModelsRoot() {
  QPointer<EngineModelSettingsPage> self(this);
  if (!pickFolder_) co_return;
  const std::optional<QString> folder = co_await pickFolder_();
  if (!folder || !self || !isVisible()) co_return;
  std::exception_ptr failure;
  try {
    QCoro::Task<bool> recording = controller_.setModelsRootPath(*folder);
    co_await std::move(recording);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self || !isVisible()) co_return;
  if (failure) AppFeedback::of(this).show(modelsRootChangeFailureNotice(failure), {.tone = AppFeedbackTone::error});
  else AppFeedback::of(this).show(kModelsRootChangedNotice, {.tone = AppFeedbackTone::success});
}

ModelListRow* EngineModelSettingsPage::row(const QString& id) const {
  for (ModelListRow* entry : rows_)
    if (entry->modelId() == id) return entry;
  return nullptr;
}

QList<ModelListRow*> EngineModelSettingsPage::rows() const { return rows_; }

QString EngineModelSettingsPage::rootSubtitle() const { return rootSubtitle_ ? rootSubtitle_->text() : QString(); }

QString EngineModelSettingsPage::statusText() const { return status_ && !status_->isHidden() ? status_->text() : QString(); }

}  // namespace app
