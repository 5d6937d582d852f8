#include "app/features/settings/ai/cloud_official_links_dialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

#include "app/core/ai/settings/cloud_official_links.h"
#include "app/shared/widgets/app_dialog.h"
#include "app/shared/widgets/app_feedback.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/app_icon.h"
#include "app/shared/widgets/text_block.h"
#include "app/shared/widgets/view_environment.h"

namespace app {
namespace {

QColor rgb(QRgb value) { return QColor::fromRgba(value); }

// A tappable text or glyph.
class Tappable : public QWidget {
 public:
  Tappable(QWidget* content, std::function<void()> onTap) : onTap_(std::move(onTap)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onTap_();
  }

 private:
  std::function<void()> onTap_;
};

}  // namespace

CloudOfficialLinksDialog::CloudOfficialLinksDialog(const CloudProviderPreset& preset,
                                                   std::function<void(const QString&)> message, OfficialUrlOpener open,
                                                   QWidget* parent)
    : QWidget(parent), message_(std::move(message)), opener_(std::move(open)) {
  if (!opener_) {
    opener_ = [](const QUrl& url) { return platform::UrlLauncher().launch(url); };
  }
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  const std::vector<CloudOfficialLink> links = cloudOfficialLinksFor(preset);
  column->addWidget(new TextBlock(links.empty() ? QStringLiteral("当前为自定义模型供应商，没有官方入口。")
                                                : QStringLiteral("以下地址来自内置供应商目录，点击地址后将使用系统浏览器打开。"),
                                  appFont(13), [](const QWidget* w) { return rgb(colorsOf(w).text.secondary); }));
  for (const CloudOfficialLink& link : links) {
    auto* tile = new QWidget;
    tile->setObjectName(QStringLiteral("official-link-") + link.label);
    auto* tileColumn = new QVBoxLayout(tile);
    tileColumn->setContentsMargins(0, 4, 0, 4);
    tileColumn->setSpacing(4);
    tileColumn->addWidget(new TextBlock(link.label, appFont(14, 600), [](const QWidget* w) { return rgb(colorsOf(w).text.primary); }));
    auto* line = new QHBoxLayout;
    auto* address = new TextBlock(link.url, appFont(12), [](const QWidget* w) { return rgb(colorsOf(w).brand.primary); });
    address->setMaxLines(2);
    auto* addressTap = new Tappable(address, [this, url = link.url] { this->open(url); });
    addressTap->setObjectName(QStringLiteral("official-link-address"));
    line->addWidget(addressTap, 1);
    auto* glyph = new AppIconView(AppGlyph::copy, QSize(16, 16), QColor(0x8a, 0x8f, 0x98));
    auto* copyTap = new Tappable(glyph, [this, url = link.url] { copy(url); });
    copyTap->setObjectName(QStringLiteral("official-link-copy"));
    copyTap->setToolTip(QStringLiteral("复制地址"));
    copyTap->setAccessibleName(QStringLiteral("复制地址"));
    line->addWidget(copyTap);
    tileColumn->addLayout(line);
    tiles_ << tile;
    column->addWidget(tile);
  }
}

void CloudOfficialLinksDialog::open(const QString& address) {
  const QUrl url(address, QUrl::StrictMode);
  if (!url.isValid() || !CloudOfficialUrlPolicy::isAllowed(url)) {
    message_(QStringLiteral("官方链接不受信任，已阻止打开"));
    return;
  }
  try {
    if (!opener_(url).ok) message_(QStringLiteral("无法打开官方链接，请检查系统浏览器设置"));
  } catch (const std::exception&) {
    message_(QStringLiteral("打开官方链接失败，请检查系统浏览器设置"));
  }
}

void CloudOfficialLinksDialog::copy(const QString& address) {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(address);
  if (isVisible()) AppFeedback::of(this).show(QStringLiteral("官方地址已复制"), {.tone = AppFeedbackTone::success});
}

QFuture<void> showCloudOfficialLinksDialog(QWidget* context, std::function<void(const QString&)> message,
                                           const CloudProviderPreset& preset, OfficialUrlOpener open) {
  auto* body = new CloudOfficialLinksDialog(preset, std::move(message), std::move(open));
  AppDialogParams params;
  params.title = preset.displayName + QStringLiteral(" · 官方入口");
  params.width = 520;
  auto* close = new AppDialogButton(QStringLiteral("关闭"), [body] { AppModalRoute::closeWith(body); },
                                    AppDialogButtonType::secondary);
  auto* dialog = new AppDialog(params, body, new AppDialogActions({close}));
  return showAppDialog<bool>(context, dialog).then([](std::optional<bool>) {});
}

}  // namespace app
