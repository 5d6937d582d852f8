#include "app/features/settings/about_page.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/core/account/updates/about_update_flow.h"
#include "app/shared/widgets/app_request_failure_dialog.h"
#include "app/shared/widgets/legal_document_dialogs.h"
#include "app/shared/widgets/settings_action_button.h"
#include "app/shared/widgets/settings_page_shell.h"
#include "app/shared/widgets/settings_row.h"
#include "app/shared/widgets/settings_section.h"
#include "app/shared/widgets/settings_status_badge.h"

namespace app {

using updates::AboutUpdateFlow;

AboutPage::AboutPage(std::unique_ptr<AboutUpdateFlow> flow, account::LegalDocumentStore& legal, QWidget* parent)
    : QWidget(parent), flow_(std::move(flow)), buttons_(new QWidget) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // The badge and the information button side by side at the row's end.
  auto* productEnd = new QWidget;
  auto* productEndLayout = new QHBoxLayout(productEnd);
  productEndLayout->setContentsMargins(0, 0, 0, 0);
  productEndLayout->setSpacing(8);
  productEndLayout->addWidget(new SettingsStatusBadge(QStringLiteral("Linux"), SettingsStatusKind::neutral), 0, Qt::AlignVCenter);
  productEndLayout->addWidget(
      new SettingsActionButton({.label = QStringLiteral("信息"), .onPressed = [this, &legal] { showAppLegalInfo(this, legal); }}));
  auto* productRow = new SettingsRow(
      {.title = QStringLiteral("Tolvane"), .subtitle = QStringLiteral("linux · w1.0.1 · 协议与应用信息"), .showDivider = true}, productEnd);
  new QVBoxLayout(buttons_);
  buttons_->layout()->setContentsMargins(0, 0, 0, 0);
  updateRow_ = new SettingsRow({.title = QStringLiteral("检查更新")}, buttons_);
  column->addWidget(new SettingsPageShell(QStringLiteral("关于"), {new SettingsSection({productRow, updateRow_})}));
  connect(flow_.get(), &AboutUpdateFlow::changed, this, [this] { refresh(); });
  refresh();
}

AboutPage::~AboutPage() = default;

void AboutPage::refresh() {
  updateRow_->setSubtitle(flow_->updateDetails());
  QLayout* layout = buttons_->layout();
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  const AboutUpdateFlow::State state = flow_->state();
  const bool emphasised = (state == AboutUpdateFlow::State::available && flow_->update()) ||
                          state == AboutUpdateFlow::State::readyToInstall;
  layout->addWidget(new SettingsActionButton({.label = flow_->updateLabel(),
                                              .onPressed = [this] { flow_->pressMain(); },
                                              .variant = emphasised ? SettingsActionVariant::update : SettingsActionVariant::secondary,
                                              .enabled = !flow_->busy()}));
  if (state == AboutUpdateFlow::State::readyToInstall)
    layout->addWidget(new SettingsActionButton({.label = QStringLiteral("取消"), .onPressed = [this] { flow_->cancelInstall(); }}));
  if (flow_->showsFailureDetails())
    layout->addWidget(new SettingsActionButton({.label = QStringLiteral("查看详情"), .onPressed = [this] {
      AppRequestFailureOptions options;
      options.title = QStringLiteral("更新失败");
      options.report = flow_->failureReport();
      showAppRequestFailureDialog(this, flow_->message().value_or(QStringLiteral("更新失败")), QString(), options);
    }}));
}

}  // namespace app
