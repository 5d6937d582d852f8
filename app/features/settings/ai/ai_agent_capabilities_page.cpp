#include "app/features/settings/ai/ai_agent_capabilities_page.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "app/core/agent/capabilities/ai_agent_capabilities_controller.h"
#include "app/features/settings/settings_icons.h"
#include "app/shared/widgets/app_feedback.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/app_loading_dots.h"
#include "app/shared/widgets/app_switch.h"
#include "app/shared/widgets/settings_page_shell.h"
#include "app/shared/widgets/settings_row.h"
#include "app/shared/widgets/settings_section.h"
#include "app/shared/widgets/text_block.h"
#include "app/shared/widgets/view_environment.h"
#include "common/exception_text.h"

namespace app {
namespace {

struct GroupCard {
  AiAgentCapabilityGroup group;
  AppIcon icon;
  const char* title;
  const char* description;
};

std::vector<GroupCard> cards() {
  using G = AiAgentCapabilityGroup;
  return {{G::fileOperations, SettingsIcons::folder(), "文件操作", "文件增删改查、文件夹操作"},
          {G::contentProcessing, SettingsIcons::documentScanner(), "内容处理", "OCR、翻译、批注、吸色、批量处理、文档生成、历史查询等"},
          {G::browserAutomation, SettingsIcons::globe(), "浏览器自动化", "打开网页、定位、点击、输入和网页截图"},
          {G::computerOperation, SettingsIcons::desktopWindows(), "电脑操作", "桌面截图、窗口和桌面应用控制"},
          {G::scriptOperation, SettingsIcons::briefcase(), "脚本操作", "通过 /bin/sh 运行脚本和命令行任务"}};
}

}  // namespace

AiAgentCapabilitiesPage::AiAgentCapabilitiesPage(AiAgentCapabilitiesController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  dots_ = new AppLoadingDots();
  auto* dotsRow = new QWidget;
  auto* dotsLayout = new QHBoxLayout(dotsRow);
  dotsLayout->setContentsMargins(0, 0, 0, 4);
  dotsLayout->addStretch(1);
  dotsLayout->addWidget(dots_);
  readFailure_ = new TextBlock(QString(), appFont(13), [](const QWidget* w) { return QColor::fromRgba(colorsOf(w).brand.dangerText); });
  readFailure_->hide();
  QList<QWidget*> rows;
  for (const GroupCard& card : cards()) {
    const AiAgentCapabilityGroup group = card.group;
    auto* toggle = new AppSwitch(false, [this, group](bool value) { setGroupEnabled(group, value); });
    switches_[group] = toggle;
    auto* row = new SettingsRow({QString::fromUtf8(card.title), QString::fromUtf8(card.description), card.icon,
                                 AppIconMotion::pop, false},
                                toggle);
    if (TextBlock* description = row->subtitleText()) description->setWrap(false);  // one line, cut
    rows << row;
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new SettingsPageShell(QStringLiteral("模型能力"), {dotsRow, readFailure_, new SettingsModule(rows)}));
  connect(&controller_, &AiAgentCapabilitiesController::stateChanged, this, &AiAgentCapabilitiesPage::apply);
  controller_.start();
  apply(controller_.state());
}

QString AiAgentCapabilitiesPage::readFailureText() const { return readFailure_->isHidden() ? QString() : readFailure_->text(); }

void AiAgentCapabilitiesPage::apply(const AiAgentCapabilitiesState& state) {
  dots_->setVisible(state.loading || state.saving);
  const bool unreadable = !state.readFailure.isEmpty();
  readFailure_->setText(unreadable ? QStringLiteral("模型能力设置无法读取，原内容已保留，暂不能修改") : QString());
  readFailure_->setVisible(unreadable);
  for (const auto& [group, toggle] : switches_) {
    toggle->setValue(!unreadable && state.isGroupEnabled(group));
    const AiAgentCapabilityGroup g = group;
    toggle->setOnChanged(unreadable || state.loading ? std::function<void(bool)>()
                                                     : [this, g](bool value) { setGroupEnabled(g, value); });
  }
}

QCoro::Task<void> AiAgentCapabilitiesPage::setGroupEnabled(AiAgentCapabilityGroup group, bool value) {
  QPointer<AiAgentCapabilitiesPage> self(this);
  try {
    co_await controller_.setGroupEnabled(group, value);
  } catch (...) {
    const QString text = common::exceptionText(std::current_exception());
    if (self && isVisible())
      AppFeedback::of(this).show(QStringLiteral("模型能力保存失败：") + text, {.tone = AppFeedbackTone::error});
  }
}

}  // namespace app
