#pragma once

#include <QRgb>
#include <QTextBrowser>

#include <functional>
#include <optional>

#include "app/core/reply_content/reply_content_preparation.h"

namespace app {

// The Markdown of one chat message drawn as formatted text: headings, lists, quotes, tables laid
// out by their size and the width offered, highlighted code blocks with a copy button, formulas.
// The text is prepared again only when the content or the streaming flag change; tables are
// measured only once the message is complete. Links open in the browser only for http and https
// addresses with a host; images are never fetched.
class AiResponseContent : public QTextBrowser {
  Q_OBJECT

 public:
  using LinkOpener = std::function<void(const QUrl& url)>;

  explicit AiResponseContent(QWidget* parent = nullptr);

  void setContent(const QString& content, bool streaming);
  // None: the theme's primary text colour.
  void setBodyColor(std::optional<QRgb> color);
  void setSelectable(bool selectable);
  // Where allowed links go; the desktop's browser unless replaced (tests).
  void setLinkOpener(LinkOpener opener) { openLink_ = std::move(opener); }

  const QString& content() const { return content_; }
  const QString& preparedContent() const { return prepared_; }
  const ReplyTableMeasure& tableMeasure() const { return measure_; }
  ReplyTableLayout tableLayout() const;
  int preparations() const { return preparations_; }
  const QStringList& codeBlocks() const { return codeBlocks_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {0, 0}; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void prepare();
  void render();
  void onAnchor(const QUrl& url);

  QString content_;
  bool streaming_ = false;
  bool prepared_once_ = false;
  std::optional<QRgb> bodyColor_;
  QString prepared_;
  ReplyTableMeasure measure_;
  ReplyTableLayout renderedLayout_;
  QStringList codeBlocks_;
  int copiedBlock_ = -1;
  int preparations_ = 0;
  LinkOpener openLink_;
};

}  // namespace app
