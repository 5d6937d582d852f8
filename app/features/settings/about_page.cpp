#include "app/features/settings/about_page.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

#include "app/core/account/updates/about_update_flow.h"
#include "app/features/settings/third_party_notices.h"
#include "app/shared/widgets/app_dialog.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/app_request_failure_dialog.h"
#include "app/shared/widgets/legal_document_dialogs.h"
#include "app/shared/widgets/settings_action_button.h"
#include "app/shared/widgets/settings_page_shell.h"
#include "app/shared/widgets/settings_row.h"
#include "app/shared/widgets/settings_section.h"
#include "app/shared/widgets/settings_status_badge.h"
#include "app/shared/widgets/text_block.h"
#include "app/shared/widgets/view_environment.h"

namespace app {

using updates::AboutUpdateFlow;

namespace {

QString readNotice(const ThirdPartyNotice& notice, const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return thirdPartyNoticeText(notice, QStringLiteral("无法读取 ") + path + QStringLiteral("：") + file.errorString());
  return thirdPartyNoticeText(notice, QString::fromUtf8(file.readAll()));
}

// The notice, read off the GUI thread, in a dialog of the app's frame, opened at its top.
QCoro::Task<void> showNotice(QPointer<QWidget> context, ThirdPartyNotice notice, QString path) {
  const QString text = co_await QtConcurrent::run(readNotice, notice, path);
  if (!context) co_return;
  auto* view = new QPlainTextEdit(text);
  view->moveCursor(QTextCursor::Start);
  view->setReadOnly(true);
  view->setFrameShape(QFrame::NoFrame);
  view->setFont(appFont(12));
  view->setMinimumHeight(360);
  view->setObjectName(QStringLiteral("third-party-notice-text"));
  AppDialogParams params;
  params.title = notice.name + (notice.version.isEmpty() ? QString() : QLatin1Char(' ') + notice.version) +
                 QStringLiteral(" · ") + notice.licence;
  params.width = 560;
  params.showCloseButton = true;
  params.showHeaderDivider = true;
  showAppDialog<bool>(context, new AppDialog(params, view));
}

// One row per component: what it does here and its licence, with the text; a file the build did
// not install is named, so a broken install shows.
QWidget* noticesSection(QWidget* page, const QString& folder) {
  QList<QWidget*> rows;
  const QList<ThirdPartyNotice>& notices = thirdPartyNotices();
  for (qsizetype i = 0; i < notices.size(); ++i) {
    const ThirdPartyNotice& notice = notices[i];
    const QString path = folder + QLatin1Char('/') + notice.file;
    const bool present = QFileInfo::exists(path);
    QWidget* view = nullptr;
    if (present) {
      view = new SettingsActionButton({.label = QStringLiteral("查看"), .onPressed = [page, notice, path] {
        showNotice(page, notice, path);
      }});
      view->setAccessibleName(QStringLiteral("查看 ") + notice.name + QStringLiteral(" 的许可"));
    }
    const QString subtitle = notice.use + (notice.version.isEmpty() ? QString() : QStringLiteral(" · ") + notice.version) +
                             QStringLiteral(" · ") + notice.licence +
                             (present ? QString() : QStringLiteral(" · 许可文本缺失：") + path);
    rows << new SettingsRow({.title = notice.name, .subtitle = subtitle, .showDivider = i + 1 < notices.size()}, view);
  }
  return new SettingsSection(rows);
}

QWidget* sectionHeading(const QString& text) {
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(4, 12, 4, 0);
  layout->addWidget(new TextBlock(text, appFont(13, 600), [](const QWidget* w) { return QColor::fromRgba(colorsOf(w).text.secondary); }));
  return box;
}

}  // namespace

AboutPage::AboutPage(std::unique_ptr<AboutUpdateFlow> flow, account::LegalDocumentStore& legal, const QString& noticesFolder,
                     QWidget* parent)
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
  column->addWidget(new SettingsPageShell(QStringLiteral("关于"), {new SettingsSection({productRow, updateRow_}),
                                                                    sectionHeading(QStringLiteral("第三方软件声明")),
                                                                    noticesSection(this, noticesFolder)}));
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
