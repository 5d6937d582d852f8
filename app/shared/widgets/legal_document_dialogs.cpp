#include "app/shared/widgets/legal_document_dialogs.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "app/core/account/session/legal_documents.h"
#include "app/shared/widgets/app_dialog.h"
#include "app/shared/widgets/app_feedback.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/app_text_link.h"
#include "app/shared/widgets/app_loading_dots.h"
#include "app/shared/widgets/text_block.h"
#include "app/shared/widgets/view_environment.h"
#include "app/shared/widgets/app_check_box.h"
#include "platform/plugins/url_launcher/url_launcher.h"

namespace app {
namespace {

QString titleOf(const QString& key) {
  for (const auto& [id, title] : account::LegalDocuments::documentTitles())
    if (id == key) return title;
  return key;
}

// Text in the look's own colour: a dialog's labels do not follow a dark look by themselves.
QLabel* text(const QString& value, double size, QRgb color, int weight = 400) {
  auto* label = new QLabel(value);
  label->setWordWrap(true);
  label->setFont(appFont(size, weight));
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(color));
  palette.setColor(QPalette::Text, QColor::fromRgba(color));
  label->setPalette(palette);
  return label;
}

QCoro::Task<void> load(QPointer<LegalDocumentView> view, account::LegalDocumentStore& store, QString key,
                       std::function<void(const account::LegalDocuments&)> loaded, std::function<void()> failed) {
  std::optional<account::LegalDocuments> documents;
  try {
    documents = co_await store.loadOnline(key);
  } catch (const std::exception&) {
    // One text for every failure: the dialog offers the web page instead.
  }
  if (!view) co_return;
  if (documents)
    loaded(*documents);
  else
    failed();
}

}  // namespace

LegalDocumentView::LegalDocumentView(account::LegalDocumentStore& store, QString key, QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  auto* dots = new AppLoadingDots(std::nullopt, 6, 4);
  dots->setFixedHeight(24);
  column->addWidget(dots, 0, Qt::AlignCenter);
  const QUrl page = store.pageUrl(key);
  load(QPointer<LegalDocumentView>(this), store, key,
       [this](const account::LegalDocuments& documents) { showLoaded(documents); }, [this, page] { showFailed(page); });
}

void LegalDocumentView::showLoaded(const account::LegalDocuments& documents) {
  phase_ = Phase::loaded;
  qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
  auto* column = static_cast<QVBoxLayout*>(layout());
  const TextColors& colors = colorsOf(this).text;
  column->addWidget(text(QStringLiteral("更新日期：") + documents.updatedAt, 12, colors.secondary));
  for (const account::LegalSection& section : documents.documents.front().sections) {
    column->addSpacing(24);
    column->addWidget(text(section.title, 16, colors.primary, 600));
    for (const QString& paragraph : section.paragraphs) {
      column->addSpacing(10);
      column->addWidget(text(paragraph, 14, colors.body));
    }
  }
  // The sections keep their own heights; what the dialog has to spare stays below them.
  column->addStretch(1);
}

void LegalDocumentView::showFailed(const QUrl& page) {
  phase_ = Phase::failed;
  qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
  auto* column = static_cast<QVBoxLayout*>(layout());
  column->addWidget(text(QStringLiteral("暂时无法读取在线协议，请检查网络后重试，或联系 ") + AppLegalInfo::supportEmail() +
                             QStringLiteral("。"),
                         14, colorsOf(this).text.body));
  auto* browser = new AppTextLink(QStringLiteral("在浏览器中查看"), [this, page] {
    platform::UrlLauncher launcher;
    if (!launcher.launch(page).ok)
      AppFeedback::of(this).show(QStringLiteral("无法打开在线协议，请稍后重试"),
                                 {.duration = std::chrono::seconds(4), .tone = AppFeedbackTone::error});
  });
  column->addWidget(browser, 0, Qt::AlignLeft);
  column->addStretch(1);
}

void showLegalDocument(QWidget* context, account::LegalDocumentStore& store, const QString& key) {
  auto* view = new LegalDocumentView(store, key);  // starts loading before the dialog opens
  AppDialogParams params;
  params.title = titleOf(key);
  params.width = 680;
  const QWidget* window = context ? context->window() : nullptr;
  params.height = std::max(200, (window ? window->height() : 700) - 48);
  params.showCloseButton = true;
  params.scrollable = true;
  params.showHeaderDivider = true;
  showAppDialog<bool>(context, new AppDialog(params, view));
}

void showAppLegalInfo(QWidget* context, account::LegalDocumentStore& store) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setAlignment(Qt::AlignHCenter);
  auto* name = new QLabel(QStringLiteral("Tolvane"));
  name->setFont(appFont(22, 600));
  column->addWidget(name, 0, Qt::AlignHCenter);
  column->addWidget(new QLabel(AppLegalInfo::versionLine()), 0, Qt::AlignHCenter);
  column->addSpacing(16);
  for (const auto& [key, title] : account::LegalDocuments::documentTitles()) {
    auto* row = new AppTextLink(title + QStringLiteral("  ›"), {});
    row->setObjectName(key);
    row->setOnPressed([row, &store, key = key] { showLegalDocument(row, store, key); });
    column->addWidget(row, 0, Qt::AlignHCenter);
  }
  column->addSpacing(12);
  // Whole lines, centred: a wrapping label squeezed to its aligned width would cut them.
  for (const QString& line : {QStringLiteral("联系邮箱：") + AppLegalInfo::supportEmail(), QStringLiteral("官网：") + AppLegalInfo::website()}) {
    QLabel* contact = text(line, 12, colorsOf(context).text.secondary);
    contact->setWordWrap(false);
    contact->setAlignment(Qt::AlignHCenter);
    column->addWidget(contact, 0, Qt::AlignHCenter);
  }
  AppDialogParams params;
  params.width = 440;
  params.showCloseButton = true;
  params.scrollable = true;
  showAppDialog<bool>(context, new AppDialog(params, body));
}

LegalAgreementCheckbox::LegalAgreementCheckbox(account::LegalDocumentStore& store, std::function<void(bool)> onChanged,
                                               QWidget* parent)
    : QWidget(parent), box_(new AppCheckBox(this)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  box_->setObjectName(QStringLiteral("account-agreement-checkbox"));
  box_->setAccessibleName(QStringLiteral("同意账户协议"));
  connect(box_, &QCheckBox::toggled, this, [onChanged = std::move(onChanged)](bool checked) {
    if (onChanged) onChanged(checked);
  });
  row->addWidget(box_);
  // Coloured at paint time: a palette read here would be the look before the dialog's.
  auto* lead = new TextBlock(QStringLiteral("我已阅读并同意"), appFont(12),
                             [](const QWidget* w) { return QColor::fromRgba(colorsOf(w).text.body); });
  lead->setWrap(false);
  row->addWidget(lead);
  for (const auto& [key, title] : account::LegalDocuments::documentTitles()) {
    auto* link = new AppTextLink(QStringLiteral("《") + title + QStringLiteral("》"),
                                 [this, &store, key = key] { showLegalDocument(this, store, key); });
    link->setObjectName(QStringLiteral("legal-link-") + key);
    row->addWidget(link);
  }
  row->addStretch();
}

void LegalAgreementCheckbox::setValue(bool value) {
  const QSignalBlocker blocker(box_);
  box_->setChecked(value);
}

bool LegalAgreementCheckbox::value() const { return box_->isChecked(); }

void LegalAgreementCheckbox::setEnabledBox(bool enabled) { box_->setEnabled(enabled); }

}  // namespace app
