#include "app/features/ai_chat/ai_response_content.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextDocument>

#include "app/features/ai_chat/reply_html.h"
#include "app/shared/widgets/view_environment.h"
#include "platform/plugins/url_launcher/url_launcher.h"

namespace app {

AiResponseContent::AiResponseContent(QWidget* parent) : QTextBrowser(parent) {
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setOpenLinks(false);
  setOpenExternalLinks(false);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  viewport()->setAutoFillBackground(false);
  setStyleSheet(QStringLiteral("QTextBrowser{background:transparent;}"));
  document()->setDocumentMargin(0);
  openLink_ = [](const QUrl& url) { platform::UrlLauncher().launch(url); };
  connect(this, &QTextBrowser::anchorClicked, this, &AiResponseContent::onAnchor);
  setSelectable(true);
}

void AiResponseContent::setContent(const QString& content, bool streaming) {
  if (prepared_once_ && content == content_ && streaming == streaming_) return;
  content_ = content;
  streaming_ = streaming;
  prepare();
  render();
}

void AiResponseContent::setBodyColor(std::optional<QRgb> color) {
  if (color == bodyColor_) return;
  bodyColor_ = color;
  if (prepared_once_) render();
}

void AiResponseContent::setSelectable(bool selectable) {
  setTextInteractionFlags(selectable ? Qt::TextBrowserInteraction
                                     : Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
}

ReplyTableLayout AiResponseContent::tableLayout() const {
  return replyTableLayout(measure_, width() > 0 ? std::optional<double>(width()) : std::nullopt);
}

void AiResponseContent::prepare() {
  ++preparations_;
  prepared_once_ = true;
  prepared_ = separateReplyTables(content_);
  // Tables are measured once the message is complete; a streamed reply keeps the last values.
  if (!streaming_) measure_ = measureReplyTables(prepared_);
  copiedBlock_ = -1;
}

void AiResponseContent::render() {
  const AppColorsScheme& colors = colorsOf(this);
  ReplyHtmlStyle style;
  style.text = bodyColor_.value_or(colors.text.primary);
  style.secondaryText = colors.text.body;
  style.link = colors.brand.primary;
  style.stripe = colors.bg.card;
  style.grid = colors.border.hairline;
  style.headerBackground = colors.bg.elevated;
  style.code = {style.text, colors.brand.accentSecondary, colors.brand.successText, colors.text.hint, colors.brand.warning};
  renderedLayout_ = tableLayout();
  style.tables = renderedLayout_;
  style.streaming = streaming_;
  style.copiedBlock = copiedBlock_;
  ReplyHtml html = renderReplyHtml(prepared_, style);
  codeBlocks_ = std::move(html.codeBlocks);
  document()->setDefaultStyleSheet(QStringLiteral("p{margin-top:0;margin-bottom:8px;line-height:165%;}"));
  QFont body = font();
  body.setPixelSize(14);
  document()->setDefaultFont(body);
  setHtml(html.html);
  updateGeometry();
}

void AiResponseContent::onAnchor(const QUrl& url) {
  if (url.scheme() == QLatin1String(kCopyCodeScheme)) {
    bool ok = false;
    const int index = url.path().toInt(&ok);
    if (!ok || index < 0 || index >= codeBlocks_.size()) return;
    QGuiApplication::clipboard()->setText(codeBlocks_[index]);
    copiedBlock_ = index;
    render();
    return;
  }
  if (const std::optional<QUrl> target = browsableReplyLink(url.toString()); target && openLink_) openLink_(*target);
}

int AiResponseContent::heightForWidth(int width) const {
  QTextDocument* doc = document();
  if (doc->textWidth() != width) doc->setTextWidth(width);
  return int(std::ceil(doc->size().height()));
}

QSize AiResponseContent::sizeHint() const {
  const int width = this->width() > 0 ? this->width() : 560;
  return {width, heightForWidth(width)};
}

void AiResponseContent::resizeEvent(QResizeEvent* event) {
  QTextBrowser::resizeEvent(event);
  if (prepared_once_ && tableLayout() != renderedLayout_) render();
  document()->setTextWidth(viewport()->width());
}

bool AiResponseContent::event(QEvent* event) {
  if (event->type() == ViewEnvironment::changedEventType() && prepared_once_) render();
  return QTextBrowser::event(event);
}

}  // namespace app
