#pragma once

#include <QHash>
#include <QRgb>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "app/core/chat/reply/reply_content_preparation.h"
#include "app/features/chat/reply_html.h"
#include "app/features/chat/reply_runs.h"

class QTextBrowser;

namespace app {

// The Markdown of one chat message drawn as formatted text: headings, lists, quotes, tables laid
// out by their size and the width offered, highlighted code blocks with a copy button, formulas.
// The text is prepared again only when the content or the streaming flag change; tables are
// measured only once the message is complete. The text is drawn in runs of top-level blocks, so
// a growing reply parses only the runs after its settled ones and draws only its last run again;
// a code block growing at its end is drawn in runs of its lines that look like one block. Once the
// reply is complete, such a block is highlighted a few runs per event-loop turn, each going on
// from where the run before ends, so that no frame lays the whole block out again. Runs are drawn
// for a few milliseconds per turn: under a flood the view trails the text, and a huge reply (a
// long paragraph in pieces too) appears over several turns. A long complete text is read (its
// tables set apart and measured, its runs cut) off the window's loop: until then the runs drawn
// before stay as they are.
// Links open in the browser only for http and https addresses with a host; images are never
// fetched.
class AiResponseContent : public QWidget {
  Q_OBJECT

 public:
  using LinkOpener = std::function<void(const QUrl& url)>;

  explicit AiResponseContent(QWidget* parent = nullptr);

  // Lays a sample reply out off screen, a piece (text and a heading, emphasis and code, a table, a
  // code block) at a time from piece `from` on, the next ones each in a turn of the event loop of
  // its own that no reply draws in, so that the fonts replies are drawn with (code, headers, tables,
  // their fallbacks for Chinese) are loaded before one streams: loading them takes about a frame.
  // Replies in `context`'s font; stops when it goes.
  static void loadFonts(QWidget* context, int from = 0);
  // Lays out and draws piece `index` of that sample in `context`'s font; whether a piece follows.
  static bool loadFontPiece(const QWidget& context, int index);

  void setContent(const QString& content, bool streaming);
  // The content and the body colour (none: the theme's primary text colour) at once, as a reply
  // ends: its runs are drawn once, not once for each.
  void setContent(const QString& content, bool streaming, std::optional<QRgb> bodyColor);
  // Deletes the views of its runs a few milliseconds' worth per turn of the event loop, then calls
  // `done`; nothing is drawn meanwhile. A huge reply's hundreds of views, deleted at once, would
  // hold the window's loop up.
  void dismantle(std::function<void()> done);
  // Only the runs that reach into the part from `top` to `bottom` (of this view) are shown; the
  // others are hidden, so that painting a long reply touches only the runs in view. All runs
  // are shown until the first call.
  void setShownPart(int top, int bottom);
  // None: the theme's primary text colour.
  void setBodyColor(std::optional<QRgb> color);
  // What the text lies on, opaque; none: the theme's page colour. Tables are drawn on it.
  void setSurfaceColor(std::optional<QRgb> color);
  void setSelectable(bool selectable);
  // Where allowed links go; the desktop's browser unless replaced (tests).
  void setLinkOpener(LinkOpener opener) { openLink_ = std::move(opener); }
  // A tap on a link of the rendered text (a copy button is a link too).
  void openAnchor(const QUrl& url);

  const QString& content() const { return content_; }
  const QString& preparedContent() const { return prepared_; }
  const ReplyTableMeasure& tableMeasure() const { return measure_; }
  ReplyTableLayout tableLayout() const;
  int preparations() const { return preparations_; }
  // How many runs were drawn since the content was first set.
  int segmentRenders() const { return segmentRenders_; }
  const QStringList& codeBlocks() const { return codeBlocks_; }
  // The rich text of all runs, as given to the text views.
  QString renderedHtml() const;
  // Whether runs of a block drawn in pieces still wait for their highlighting.
  bool highlightPending() const;
  // Whether runs still wait to be drawn or shown in a later turn of the event loop, or the text
  // to be read off it.
  bool drawingPending() const {
    return drawingRest_.isActive() || readingAside_ || layingOut_.isActive() || showingRest_.isActive();
  }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {0, 0}; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  struct Segment {
    ReplyRun run;
    QString html;
    QStringList codeBlocks;
    QTextBrowser* view = nullptr;
    qreal spaceAbove = 0;  // the margins its text leaves out at its top and bottom
    qreal spaceBelow = 0;
    ReplyHtmlStyle style;   // the look it was drawn with
    bool openFence = false;  // its text ends inside a fence: drawn differently while streaming
    std::optional<CodeHighlightState> codeGoesOnFrom;  // see ReplyHtml
    // The code blocks of the reply up to its end, and the length of the last one there (runs after
    // it may go on with that block).
    qsizetype codeBlocksThrough = 0;
    qsizetype lastCodeBlockLength = 0;
  };
  // Where a run lies in the content, unrounded.
  struct RunSpan {
    qreal top;
    qreal bottom;
  };

  void prepare();
  // Reads a long complete text on the thread pool; render() waits for it.
  void prepareAside();
  // Draws again the runs whose text or look changed.
  void render();
  QTextBrowser* makeSegmentView();
  // Draws `run` into `segment` with `style`; true when its rich text changed.
  bool drawRun(Segment& segment, const ReplyRun& run, const ReplyHtmlStyle& style);
  // Where the highlighting of `run`, drawn as run `index`, begins: none while the run before,
  // whose code block it goes on with, is not highlighted.
  std::optional<CodeHighlightState> codeFrom(int index, const ReplyRun& run) const;
  // Highlights the waiting runs in order for about a frame's worth of time, then yields.
  void highlightWaitingRuns();
  // The runs from `from` on may have new heights: placed again, the list told.
  void placeChangedRuns(int from);
  // Where the runs lie when laid out at `width`; kept for each width asked, as far as the runs
  // keep their texts.
  const std::vector<RunSpan>& spans(int width) const;
  // Places the runs from `from` on under one another, each as high as its text.
  void placeRuns(int from);
  // Shows the runs that reach into the shown part (for a budget per turn), hides the others.
  void showRunsInPart();
  // Lays the runs out at the content's width, the part shown first, a few milliseconds a turn.
  void layOutRunsAgain();

  QString content_;
  bool streaming_ = false;
  bool preparedOnce_ = false;
  bool unprepared_ = false;  // the content changed in a turn whose drawing was spent
  bool readingAside_ = false;  // prepareAside() has not answered yet
  int readings_ = 0;           // tells a stale reading from the latest
  bool selectable_ = true;
  std::optional<QRgb> bodyColor_;
  std::optional<QRgb> surfaceColor_;
  ReplyTablePreparer tablePreparer_;
  QString prepared_;
  ReplyTableMeasure measure_;
  ReplyTableLayout renderedLayout_;
  std::vector<Segment> segments_;
  mutable QHash<int, std::vector<RunSpan>> spans_;
  ReplyRunCutter runCutter_;
  bool streamed_ = false;  // the text arrived streaming: its runs are cut as it grew
  std::optional<QList<ReplyRun>> wholeRuns_;  // the runs of a text that did not, once cut
  QStringList codeBlocks_;
  int copiedBlock_ = -1;
  std::optional<std::pair<int, int>> shownPart_;  // top and bottom; none: all
  // The runs shown in the part; none: not yet told apart from those shown before there was a part.
  std::optional<std::vector<int>> shownRuns_;
  // The look of the last render before its per-run parts, and how many leading runs it went
  // through: a render with the same look goes on from the first of them whose text changed.
  std::optional<ReplyHtmlStyle> lastLook_;
  int drawnRuns_ = 0;
  QTimer pieceHighlighting_;
  QTimer drawingRest_;  // runs not drawn in the last turn's budget
  QTimer layingOut_;    // runs not yet laid out at a new width
  QTimer showingRest_;  // runs in the shown part not shown in the last turn's budget
  bool highlightYields_ = false;  // its next timeout lets one more turn of the event loop pass first
  int preparations_ = 0;
  int segmentRenders_ = 0;
  LinkOpener openLink_;
};

}  // namespace app
