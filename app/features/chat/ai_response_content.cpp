#include "app/features/chat/ai_response_content.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <chrono>
#include <ranges>
#include <utility>

#include "app/features/chat/reply_html.h"
#include "app/features/chat/turn_budget.h"
#include "app/shared/widgets/font_warm_up.h"
#include "app/shared/widgets/view_environment.h"
#include "platform/plugins/url_launcher/url_launcher.h"

namespace app {
namespace {

// A run's text laid out as the reply view lays it out, in the body font of `widget`.
void setUpRunDocument(QTextDocument* document, const QWidget& widget) {
  document->setDocumentMargin(0);
  document->setDefaultStyleSheet(QStringLiteral("p{margin-top:0;margin-bottom:8px;line-height:165%;}"));
  QFont body = widget.font();
  body.setPixelSize(14);
  document->setDefaultFont(body);
}

// One run of the reply: a frameless text view as high as its text at the width it is given.
class SegmentView : public QTextBrowser {
 public:
  explicit SegmentView(QWidget* parent) : QTextBrowser(parent) {
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    viewport()->setAutoFillBackground(false);
    connect(document(), &QTextDocument::contentsChanged, this, [this] { heights_.clear(); });
  }
  // The height of the text laid out at `width`, unrounded: runs are stacked at their exact
  // heights, so the cuts between them never add up to a visible gap. Layouts ask for several
  // widths in one pass; each answer needs a full layout of the text, so answers are kept until
  // the text changes.
  qreal textHeight(int width) const {
    const auto known = heights_.constFind(width);
    if (known != heights_.constEnd()) return *known;
    QTextDocument* doc = document();
    const qreal shown = doc->textWidth();
    if (shown != width) doc->setTextWidth(width);
    const qreal height = doc->size().height();
    heights_.insert(width, height);
    // Asked for another width than the one shown: the text stays laid out as it is drawn.
    if (shown > 0 && shown != width) doc->setTextWidth(shown);
    return height;
  }
  // The text's height at `width` without laying it out: exact where it is laid out at that width
  // (or was, for the text it has), else scaled from the width it is laid out at, which a text
  // that wraps again about follows in inverse proportion. A text never laid out is laid out.
  qreal heightAt(int width) const {
    const auto known = heights_.constFind(width);
    if (known != heights_.constEnd()) return *known;
    const qreal laid = document()->textWidth();
    if (laid <= 0 || int(laid) == width) return textHeight(width);
    return document()->size().height() * laid / width;
  }
  bool laidOutAt(int width) const { return document()->textWidth() == width; }
  // Lays the text out at `width` for good: it is shown at that width next.
  qreal layOutAt(int width) {
    if (!laidOutAt(width)) document()->setTextWidth(width);
    return textHeight(width);
  }
  // A text's height leaves out its first block's top margin and its last block's bottom margin;
  // between two blocks of one text the larger of the two lies. Runs keep that space between them.
  qreal spaceAbove() const { return document()->firstBlock().blockFormat().topMargin() * dpiScale(); }
  qreal spaceBelow() const { return document()->lastBlock().blockFormat().bottomMargin() * dpiScale(); }

 protected:
  // As high as its text, a run never scrolls: the text view's first show would place its cursor
  // in view, which lays the cursor's line out again and takes milliseconds for each run shown.
  void showEvent(QShowEvent*) override {}
  // The run is made as high as its text, so a resize that keeps the width its text is laid out
  // for needs no new layout (QTextEdit lays aligned text out again on every resize).
  void resizeEvent(QResizeEvent* event) override {
    if (document()->textWidth() != viewport()->width()) {
      QTextBrowser::resizeEvent(event);
      return;
    }
    QAbstractScrollArea::resizeEvent(event);
    verticalScrollBar()->setRange(0, std::max(0, int(textHeight(width())) - viewport()->height()));
  }

 private:
  // Margins are laid out scaled as the text's fonts are.
  qreal dpiScale() const { return logicalDpiY() / 96.0; }

  mutable QHash<int, qreal> heights_;
};

SegmentView* viewOf(QTextBrowser* view) { return static_cast<SegmentView*>(view); }

// The same run, told without reading its text: both hold the one shared text.
bool sharesText(const ReplyRun& drawn, const ReplyRun& run) {
  return drawn.text.constData() == run.text.constData() && drawn.text.size() == run.text.size() &&
         drawn.fence == run.fence && drawn.goesOn == run.goesOn && drawn.paragraphGoesOn == run.paragraphGoesOn;
}

// Highlighting work per event-loop turn: with the layout and paint of what it changed, a frame.
constexpr qint64 kHighlightBudgetNs = 6'000'000;
// Drawing of runs per turn, with their layout, before their paint.
constexpr qint64 kDrawBudgetNs = 5'000'000;
// Between two pieces of the font loading.
constexpr std::chrono::milliseconds kFontPieceGap{16};
// Showing runs that came into the shown part, per turn.
constexpr qint64 kShowBudgetNs = 3'000'000;
// Deleting the views of runs per turn.
constexpr qint64 kDismantleBudgetNs = 4'000'000;
// A complete text this long is read off the window's loop: reading a few megabytes takes
// hundreds of milliseconds.
constexpr qsizetype kReadAsideUnits = 100'000;

// What prepare() takes from a complete text, as read on the thread pool.
struct AsideReading {
  QString prepared;
  ReplyTableMeasure measure;
  std::optional<QList<ReplyRun>> runs;
};

}  // namespace

AiResponseContent::AiResponseContent(QWidget* parent) : QWidget(parent) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  openLink_ = [](const QUrl& url) { platform::UrlLauncher().launch(url); };
  pieceHighlighting_.setSingleShot(true);
  pieceHighlighting_.setInterval(0);
  connect(&pieceHighlighting_, &QTimer::timeout, this, &AiResponseContent::highlightWaitingRuns);
  drawingRest_.setSingleShot(true);
  drawingRest_.setInterval(0);
  connect(&drawingRest_, &QTimer::timeout, this, &AiResponseContent::render);
  layingOut_.setSingleShot(true);
  layingOut_.setInterval(0);
  connect(&layingOut_, &QTimer::timeout, this, &AiResponseContent::layOutRunsAgain);
  showingRest_.setSingleShot(true);
  showingRest_.setInterval(0);
  connect(&showingRest_, &QTimer::timeout, this, &AiResponseContent::showRunsInPart);
}

bool AiResponseContent::loadFontPiece(const QWidget& context, int index) {
  static const QStringList pieces{QStringLiteral("正文 Text\n\n# 标题 Title"),
                                  QStringLiteral("**粗体** *斜体* `代码` [链接](https://example.com)"),
                                  QStringLiteral("| 列 | Column |\n|---|---|\n| 1 | 2 |"),
                                  QStringLiteral("```cpp\nint value = 42; // 注释 \"文字\"\n```\n")};
  if (index < 0 || index >= pieces.size()) return false;
  QTextDocument document;
  setUpRunDocument(&document, context);
  document.setHtml(renderReplyHtml({separateReplyTables(pieces[index])}, {}).html);
  document.setTextWidth(400);
  // Lays the text out and draws its glyphs.
  drawOffScreen(document.size(), context.devicePixelRatioF(), [&document](QPainter& painter) { document.drawContents(&painter); });
  return index + 1 < pieces.size();
}

void AiResponseContent::loadFonts(QWidget* context, int from) {
  // One piece per turn of the event loop: the first use of each font takes a frame or more.
  if (!loadFontPiece(*context, from)) return;
  QTimer::singleShot(kFontPieceGap, context, [context, from] {
    TurnBudget::runAlone(context, [context, from] { loadFonts(context, from + 1); });
  });
}

void AiResponseContent::setContent(const QString& content, bool streaming) {
  if (preparedOnce_ && content == content_ && streaming == streaming_) return;
  const bool wasStreaming = streaming_;
  content_ = content;
  streaming_ = streaming;
  // A streamed update that comes once this turn's drawing is spent is read when its runs are
  // drawn, in a later turn, from the text that is latest then: under a flood most updates are
  // never read at all.
  QElapsedTimer clock;
  clock.start();
  if (preparedOnce_ && streaming && wasStreaming && TurnBudget::spent(kDrawBudgetNs, clock)) {
    unprepared_ = true;
    drawingRest_.start();
    return;
  }
  prepare();
  render();
  preparedOnce_ = true;
}

void AiResponseContent::setContent(const QString& content, bool streaming, std::optional<QRgb> bodyColor) {
  const bool recoloured = bodyColor != bodyColor_;
  bodyColor_ = bodyColor;
  if (preparedOnce_ && content == content_ && streaming == streaming_) {
    if (recoloured) render();
    return;
  }
  setContent(content, streaming);
}

void AiResponseContent::dismantle(std::function<void()> done) {
  hide();
  ++readings_;  // a reading still out draws nothing
  readingAside_ = false;
  pieceHighlighting_.stop();
  layingOut_.stop();
  showingRest_.stop();
  drawingRest_.stop();
  drawingRest_.disconnect(this);
  connect(&drawingRest_, &QTimer::timeout, this, [this, done = std::move(done)] {
    QElapsedTimer clock;
    clock.start();
    while (!segments_.empty() && !TurnBudget::spent(kDismantleBudgetNs, clock)) {
      delete segments_.back().view;
      segments_.pop_back();
    }
    if (!segments_.empty()) drawingRest_.start();
    else if (done) done();
  });
  drawingRest_.start();
}

void AiResponseContent::setBodyColor(std::optional<QRgb> color) {
  if (color == bodyColor_) return;
  bodyColor_ = color;
  if (preparedOnce_) render();
}

void AiResponseContent::setSurfaceColor(std::optional<QRgb> color) {
  if (color == surfaceColor_) return;
  surfaceColor_ = color;
  if (preparedOnce_) render();
}

void AiResponseContent::setSelectable(bool selectable) {
  selectable_ = selectable;
  for (Segment& segment : segments_)
    segment.view->setTextInteractionFlags(selectable ? Qt::TextBrowserInteraction
                                                     : Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
}

ReplyTableLayout AiResponseContent::tableLayout() const {
  return replyTableLayout(measure_, width() > 0 ? std::optional<double>(width()) : std::nullopt);
}

void AiResponseContent::prepare() {
  ++preparations_;
  unprepared_ = false;
  ++readings_;  // a reading still out is stale now
  readingAside_ = false;
  // While streaming only the lines after the settled ones are read again.
  if (!streaming_) tablePreparer_.reset();
  if (!streaming_ && content_.size() >= kReadAsideUnits) {
    prepareAside();
    return;
  }
  prepared_ = streaming_ ? tablePreparer_.prepare(content_) : separateReplyTables(content_);
  // Tables are measured once the message is complete; a streamed reply keeps the last values.
  if (!streaming_) measure_ = measureReplyTables(prepared_);
  wholeRuns_.reset();
  copiedBlock_ = -1;
}

void AiResponseContent::prepareAside() {
  readingAside_ = true;
  const int reading = readings_;
  // A text that did not stream is cut into runs there too; a streamed one keeps its cutter's runs.
  const bool cutRuns = !streamed_;
  QtConcurrent::run([content = content_, cutRuns] {
    AsideReading read;
    read.prepared = separateReplyTables(content);
    read.measure = measureReplyTables(read.prepared);
    if (cutRuns) read.runs = replyRuns(read.prepared);
    return read;
  }).then(this, [this, reading](AsideReading read) {
    if (reading != readings_) return;
    readingAside_ = false;
    prepared_ = std::move(read.prepared);
    measure_ = read.measure;
    wholeRuns_ = std::move(read.runs);
    copiedBlock_ = -1;
    render();
  });
}

QTextBrowser* AiResponseContent::makeSegmentView() {
  auto* view = new SegmentView(this);
  // Laid out at the content's width from the start, not at a new widget's default width.
  if (width() > 0) {
    view->resize(width(), view->height());
    view->document()->setTextWidth(width());
  }
  view->setTextInteractionFlags(selectable_ ? Qt::TextBrowserInteraction
                                            : Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  setUpRunDocument(view->document(), *this);
  connect(view, &QTextBrowser::anchorClicked, this, &AiResponseContent::openAnchor);
  // Qt asks the X server where the pointer is for each child shown in a window the pointer is
  // in (for enter and leave events) and waits for the answer, milliseconds under a busy server: a
  // run is shown once it is placed in the part shown, not first shown and then hidden below it.
  if (!shownPart_) view->show();
  return view;
}

void AiResponseContent::render() {
  if (unprepared_) prepare();
  if (readingAside_) return;  // drawn once the reading is back
  const AppColorsScheme& colors = colorsOf(this);
  ReplyHtmlStyle style;
  style.text = bodyColor_.value_or(colors.text.primary);
  style.secondaryText = colors.text.body;
  style.link = colors.brand.primary;
  style.stripe = colors.bg.card;
  style.surface = surfaceColor_.value_or(colors.bg.page);
  // The grid colour is translucent; rich text takes opaque colours, so it is laid on the surface.
  style.grid = compositeOver(colors.border.hairline, style.surface);
  style.headerBackground = colors.bg.elevated;
  style.code = {style.text, colors.brand.accentSecondary, colors.brand.successText, colors.text.hint, colors.brand.warning};
  renderedLayout_ = tableLayout();
  style.tables = renderedLayout_;
  style.streaming = streaming_;
  style.copiedBlock = copiedBlock_;
  // While streaming only the unsettled tail is parsed again, and an open code block at its end
  // is cut between its lines. A streamed text keeps its cuts between blocks when it is complete
  // (they draw as replySegments' cuts do), so only runs that change are drawn again.
  if (streaming_) streamed_ = true;
  if (!streamed_ && !wholeRuns_) wholeRuns_ = replyRuns(prepared_);
  const QList<ReplyRun> runs = streamed_ ? runCutter_.cut(prepared_, streaming_) : *wholeRuns_;
  // The leading runs drawn with this look whose texts are the very ones drawn (settled runs are
  // handed on, not made again) are as they were: a growing reply of thousands of runs goes on
  // from its tail instead of going through them all at every update.
  int kept = 0;
  if (lastLook_ && *lastLook_ == style) {
    const int most = std::min({drawnRuns_, int(runs.size()), int(segments_.size())});
    while (kept < most && sharesText(segments_[kept].run, runs[kept])) ++kept;
  }
  lastLook_ = style;
  codeBlocks_.resize(kept > 0 ? segments_[kept - 1].codeBlocksThrough : 0);
  if (!codeBlocks_.isEmpty()) codeBlocks_.back().truncate(segments_[kept - 1].lastCodeBlockLength);
  int firstChanged = int(segments_.size());
  // The runs are drawn for about a frame's worth of time per turn of the event loop, together
  // with what other replies drew in it, going on in the next turn: neither a flood of text nor a
  // huge reply holds the window's loop, nor a reply that ends in the turn a piece of it arrived.
  QElapsedTimer clock;
  clock.start();
  bool caughtUp = true;
  int i = kept;
  for (; i < runs.size(); ++i) {
    if (i >= int(segments_.size()) && TurnBudget::spent(kDrawBudgetNs, clock)) {
      caughtUp = false;
      break;
    }
    if (i >= int(segments_.size())) segments_.push_back(Segment{{}, {}, {}, makeSegmentView()});
    Segment& segment = segments_[i];
    // A run that begins inside a code block goes on with the last block of the runs above it.
    const bool continues = !runs[i].fence.isEmpty();
    style.firstCodeBlock = int(codeBlocks_.size()) - (continues ? 1 : 0);
    // A piece of a block drawn in pieces keeps its highlighting; one not yet highlighted waits for
    // its turn once the reply is complete.
    const std::optional<CodeHighlightState> from = codeFrom(i, runs[i]);
    const bool highlighted = segment.run == runs[i] && !segment.style.streaming && !segment.style.pieceWaits;
    style.pieceWaits = (continues || runs[i].goesOn) && !streaming_ && !(from && highlighted);
    style.continuedCode = from.value_or(CodeHighlightState{});
    // The streaming flag shows only in a block left open at the end of a run.
    ReplyHtmlStyle look = style;
    look.streaming = segment.style.streaming;
    const bool changed =
        segment.run != runs[i] || !(look == segment.style) || (segment.openFence && segment.style.streaming != streaming_);
    if (changed && TurnBudget::spent(kDrawBudgetNs, clock)) {
      caughtUp = false;
      break;
    }
    if (changed && drawRun(segment, runs[i], style)) {
      firstChanged = std::min(firstChanged, i);
      if (width() > 0) viewOf(segment.view)->layOutAt(width());  // the layout, counted in this turn's work
    }
    if (continues && !segment.codeBlocks.isEmpty()) {
      codeBlocks_.back() += u'\n' + segment.codeBlocks.front();
      codeBlocks_ += segment.codeBlocks.mid(1);
    } else {
      codeBlocks_ += segment.codeBlocks;
    }
    segment.codeBlocksThrough = codeBlocks_.size();
    segment.lastCodeBlockLength = codeBlocks_.isEmpty() ? 0 : codeBlocks_.back().size();
  }
  drawnRuns_ = i;
  while (caughtUp && segments_.size() > std::size_t(runs.size())) {
    delete segments_.back().view;
    segments_.pop_back();
  }
  placeChangedRuns(firstChanged);
  if (!caughtUp) drawingRest_.start();
  if (highlightPending() && !pieceHighlighting_.isActive()) {
    highlightYields_ = true;
    pieceHighlighting_.start();
  }
}

bool AiResponseContent::drawRun(Segment& segment, const ReplyRun& run, const ReplyHtmlStyle& style) {
  ReplyHtml html = renderReplyHtml(run, style);
  segment.run = run;
  segment.style = style;
  segment.openFence = endsInOpenFence(run.markdown());
  segment.codeBlocks = std::move(html.codeBlocks);
  segment.codeGoesOnFrom = html.codeGoesOnFrom;
  if (html.html == segment.html) return false;
  segment.html = std::move(html.html);
  // Into the document itself: the view's setHtml lays out the first line again to show its cursor.
  segment.view->document()->setHtml(segment.html);
  // A paragraph the next run goes on with continues on the next line, without the gap after it.
  if (run.paragraphGoesOn) {
    QTextCursor end(segment.view->document()->lastBlock());
    QTextBlockFormat format = end.blockFormat();
    format.setBottomMargin(0);
    end.setBlockFormat(format);
  }
  segment.spaceAbove = viewOf(segment.view)->spaceAbove();
  segment.spaceBelow = viewOf(segment.view)->spaceBelow();
  ++segmentRenders_;
  return true;
}

std::optional<CodeHighlightState> AiResponseContent::codeFrom(int index, const ReplyRun& run) const {
  if (run.fence.isEmpty() || index == 0) return CodeHighlightState{};
  return segments_[index - 1].codeGoesOnFrom;
}

bool AiResponseContent::highlightPending() const {
  return std::any_of(segments_.begin(), segments_.end(), [](const Segment& segment) { return segment.style.pieceWaits; });
}

void AiResponseContent::highlightWaitingRuns() {
  // The update that made the runs wait (that of a completing reply builds its message view again)
  // is drawn in the turn before the first of them is highlighted.
  if (std::exchange(highlightYields_, false)) {
    pieceHighlighting_.start();
    return;
  }
  QElapsedTimer clock;
  clock.start();
  int firstChanged = int(segments_.size());
  for (int i = 0; i < int(segments_.size()) && !TurnBudget::spent(kHighlightBudgetNs, clock); ++i) {
    Segment& segment = segments_[i];
    if (!segment.style.pieceWaits) continue;
    const std::optional<CodeHighlightState> from = codeFrom(i, segment.run);
    if (!from) break;
    ReplyHtmlStyle style = segment.style;
    style.pieceWaits = false;
    style.continuedCode = *from;
    if (!drawRun(segment, segment.run, style)) continue;
    firstChanged = std::min(firstChanged, i);
    if (width() > 0) viewOf(segment.view)->layOutAt(width());  // the layout, counted in this turn's work
  }
  drawnRuns_ = std::min(drawnRuns_, firstChanged);
  if (firstChanged < int(segments_.size())) placeChangedRuns(firstChanged);
  if (highlightPending()) pieceHighlighting_.start();
}

void AiResponseContent::placeChangedRuns(int from) {
  for (std::vector<RunSpan>& at : spans_) at.resize(std::min<std::size_t>(at.size(), from));
  placeRuns(from);
  updateGeometry();
}

const std::vector<AiResponseContent::RunSpan>& AiResponseContent::spans(int width) const {
  // A window being resized asks for many widths; only the last few are worth keeping.
  if (!spans_.contains(width) && spans_.size() >= 4) spans_.clear();
  std::vector<RunSpan>& at = spans_[width];
  // Each run lies where its text would in one text of all runs.
  for (std::size_t i = at.size(); i < segments_.size(); ++i) {
    const qreal top = i == 0 ? 0 : at[i - 1].bottom + std::max(segments_[i - 1].spaceBelow, segments_[i].spaceAbove);
    at.push_back({top, top + viewOf(segments_[i].view)->heightAt(width)});
  }
  return at;
}

void AiResponseContent::placeRuns(int from) {
  const int w = width();
  if (w <= 0) return;
  // Rounded to the pixel where they lie; the runs above the first changed one keep their places.
  const std::vector<RunSpan>& at = spans(w);
  // A run still laid out at another width keeps it (resized, it would be laid out at once): it
  // stays hidden until its turn comes.
  for (int i = from; i < int(segments_.size()); ++i) {
    QWidget* view = segments_[i].view;
    const int top = qRound(at[i].top);
    if (viewOf(segments_[i].view)->laidOutAt(w)) view->setGeometry(0, top, w, qRound(at[i].bottom) - top);
    else view->move(0, top);
  }
  showRunsInPart();
}

void AiResponseContent::setShownPart(int top, int bottom) {
  if (shownPart_ && *shownPart_ == std::pair(top, bottom)) return;
  shownPart_ = std::pair(top, bottom);
  showRunsInPart();
}

void AiResponseContent::showRunsInPart() {
  if (!shownPart_) return;
  const auto [top, bottom] = *shownPart_;
  const auto inPart = [this, top, bottom](int i) {
    const QRect at = segments_[i].view->geometry();
    return at.bottom() >= top && at.top() <= bottom && viewOf(segments_[i].view)->laidOutAt(width());
  };
  const auto setShown = [this](int i, bool shown) {
    QWidget* view = segments_[i].view;
    if (view->isHidden() == shown) view->setVisible(shown);
  };
  const int count = int(segments_.size());
  std::vector<int> shown;
  if (!shownRuns_) {
    // Runs made before there was a part were shown: each is told once.
    for (int i = 0; i < count; ++i) {
      const bool in = inPart(i);
      setShown(i, in);
      if (in) shown.push_back(i);
    }
    shownRuns_ = std::move(shown);
    return;
  }
  // The runs lie in order, each below the one before: only those from the last that begins at or
  // above the part's top to the first that begins below it can reach into it, and only those
  // and the runs shown before change.
  const auto firstBelow = [this, count](int y) {
    const auto runs = std::views::iota(0, count);
    return int(std::ranges::partition_point(runs, [this, y](int i) { return segments_[i].view->y() <= y; }) - runs.begin());
  };
  const int first = std::max(0, firstBelow(top) - 1);
  const int last = firstBelow(bottom);
  for (int i = first; i < last; ++i)
    if (inPart(i)) shown.push_back(i);
  for (const int i : *shownRuns_)
    if (i < count && !std::binary_search(shown.begin(), shown.end(), i)) setShown(i, false);
  // Showing a run under the pointer waits for the X server's answer to where the pointer is: the
  // runs that come into the part are shown for a few milliseconds a turn, the lowest first (a list
  // that follows its end shows the end), the others in the turns after.
  QElapsedTimer clock;
  clock.start();
  std::vector<int> visible;
  visible.reserve(shown.size());
  bool showedOne = false;
  for (const int i : std::views::reverse(shown)) {
    if (segments_[i].view->isHidden()) {
      if (showedOne && TurnBudget::callSpent(kShowBudgetNs, clock)) {
        showingRest_.start();
        continue;
      }
      setShown(i, true);
      showedOne = true;
    }
    visible.push_back(i);
  }
  std::reverse(visible.begin(), visible.end());
  shownRuns_ = std::move(visible);
}

QString AiResponseContent::renderedHtml() const {
  QString html;
  for (const Segment& segment : segments_) html += segment.html;
  return html;
}

void AiResponseContent::openAnchor(const QUrl& url) {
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

int AiResponseContent::heightForWidth(int width) const { return segments_.empty() ? 0 : qRound(spans(width).back().bottom); }

// At the content's width, for which the runs are laid out already.
QSize AiResponseContent::sizeHint() const {
  const int width = this->width() > 0 ? this->width() : 560;
  return {width, heightForWidth(width)};
}

void AiResponseContent::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (preparedOnce_ && tableLayout() != renderedLayout_) render();
  // Where the runs lie depends on the width alone: a reply that grows is made taller at every
  // update, and placing its hundreds of runs again each time would hold the loop for frames.
  if (event->oldSize().width() != width()) layOutRunsAgain();
}

void AiResponseContent::layOutRunsAgain() {
  const int w = width();
  if (w <= 0 || segments_.empty()) return;
  // The runs in the part shown first (where they lie as estimated), then the others in order,
  // for a few milliseconds per turn: a long reply is laid out at a new width over several turns.
  std::vector<int> order;
  order.reserve(segments_.size());
  if (shownPart_) {
    const std::vector<RunSpan>& at = spans(w);
    for (int i = 0; i < int(segments_.size()); ++i)
      if (at[i].bottom >= shownPart_->first && at[i].top <= shownPart_->second) order.push_back(i);
  }
  for (int i = 0; i < int(segments_.size()); ++i) order.push_back(i);
  QElapsedTimer clock;
  clock.start();
  int first = int(segments_.size());
  bool done = true;
  for (const int i : order) {
    SegmentView* view = viewOf(segments_[i].view);
    if (view->laidOutAt(w)) continue;
    if (TurnBudget::spent(kDrawBudgetNs, clock)) {
      done = false;
      break;
    }
    view->layOutAt(w);
    first = std::min(first, i);
  }
  // Every run moves with a new width, those laid out at it take it.
  for (std::vector<RunSpan>& at : spans_) at.resize(std::min<std::size_t>(at.size(), first));
  placeRuns(0);
  updateGeometry();
  if (!done) layingOut_.start();
}

bool AiResponseContent::event(QEvent* event) {
  if (event->type() == ViewEnvironment::changedEventType() && preparedOnce_) render();
  return QWidget::event(event);
}

}  // namespace app
