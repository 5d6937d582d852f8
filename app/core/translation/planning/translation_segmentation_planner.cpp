#include "app/core/translation/planning/translation_segmentation_planner.h"

#include <algorithm>
#include <list>

#include "app/core/translation/planning/translation_segment_boundaries.h"
#include "app/core/translation/planning/translation_segmentation_policy.h"
#include "app/core/translation/planning/translation_source_tokens.h"

namespace app {

namespace {

struct SourceSpan {
  qsizetype start = 0;
  qsizetype end = 0;
};

// True when offset falls between the two halves of a surrogate pair.
bool splitsPair(const QString& text, qsizetype offset) {
  return offset > 0 && offset < text.size() && QChar::isHighSurrogate(text[offset - 1].unicode()) &&
         QChar::isLowSurrogate(text[offset].unicode());
}

// Cuts one text into spans under one policy.
class SpanCutter {
 public:
  SpanCutter(const QString& text, const TranslationSegmentationPolicy& policy)
      : text_(text), tokens_(text), cuts_(TranslationSegmentCuts::find(text)), policy_(policy) {}

  std::vector<SourceSpan> cut() const {
    std::vector<SourceSpan> spans;
    const qsizetype n = text_.size();
    qsizetype s = 0;
    while (s < n) {
      if (tokens_.estimate(s, n) <= policy_.softMaxTokens) {
        spans.push_back({s, n});
        break;
      }
      qsizetype e = chooseEnd(s);
      if (e <= s) e = tokenLimitedEnd(s, policy_.hardMaxTokens);
      if (e <= s) e = std::min(forward(s + 1), n);
      spans.push_back({s, e});
      s = e;
    }
    return spans;
  }

  // Joins each span under the minimum with its previous, else its next neighbour, while the join
  // fits the hard limit. After a join only the joined span's neighbourhood can change, so the scan
  // resumes just before it instead of at the first span: the same result as restarting, in linear time.
  std::vector<SourceSpan> mergeShort(const std::vector<SourceSpan>& input) const {
    std::list<SourceSpan> spans(input.begin(), input.end());
    const auto fits = [this](qsizetype start, qsizetype end) {
      return tokens_.estimate(start, end) <= policy_.hardMaxTokens;
    };
    auto it = spans.begin();
    while (it != spans.end()) {
      if (tokens_.estimate(it->start, it->end) >= policy_.minTokens) {
        ++it;
        continue;
      }
      auto joined = spans.end();
      if (it != spans.begin() && fits(std::prev(it)->start, it->end)) {
        joined = std::prev(it);
        joined->end = it->end;
        spans.erase(it);
      } else if (std::next(it) != spans.end() && fits(it->start, std::next(it)->end)) {
        joined = it;
        joined->end = std::next(it)->end;
        spans.erase(std::next(it));
      }
      if (joined == spans.end()) {
        ++it;
        continue;
      }
      it = joined == spans.begin() ? joined : std::prev(joined);
    }
    return {spans.begin(), spans.end()};
  }

  const SourceTokenIndex& tokens() const { return tokens_; }

 private:
  qsizetype forward(qsizetype offset) const { return splitsPair(text_, offset) ? offset + 1 : offset; }

  // The largest end whose span fits limit tokens, preferring to end after white space that is not
  // inside quotes, brackets, a link or a placeholder: a space inside a quote would otherwise pull
  // the end back before every boundary and the segment would end inside the quote.
  qsizetype tokenLimitedEnd(qsizetype s, qint64 limit) const {
    const qsizetype n = text_.size();
    if (s >= n || tokens_.estimate(s, n) <= limit) return n;
    qsizetype last = s;
    for (qsizetype e = forward(s + 1); e <= n && tokens_.estimate(s, e) <= limit; e = forward(std::min(e + 24, n))) {
      last = e;
      if (e == n) break;
    }
    for (int step = 0; step < 24 && last < n; ++step) {
      const qsizetype next = forward(last + 1);
      if (tokens_.estimate(s, next) > limit) break;
      last = next;
    }
    for (qsizetype j = last - 1; j >= std::max(s + 1, last - 32); --j) {
      if (text_[j].isSpace() && !cuts_.guarded[std::size_t(j + 1)] && tokens_.estimate(s, j + 1) <= limit) return j + 1;
    }
    return std::max(last, forward(s + 1));
  }

  // The cut of one strength in s ... limit whose span is closest to the target and within the hard
  // limit; the later on a tie.
  std::optional<qsizetype> pickCut(const std::vector<qsizetype>& cuts, qsizetype s, qsizetype limit,
                                   bool applyMinimum) const {
    std::optional<qsizetype> best;
    qint64 bestDistance = 0;
    const auto first = std::upper_bound(cuts.begin(), cuts.end(), s);
    const auto last = std::upper_bound(first, cuts.end(), limit);
    for (auto it = first; it != last; ++it) {
      const qint64 spanTokens = tokens_.estimate(s, *it);
      if (applyMinimum && spanTokens < policy_.minTokens) continue;
      // The estimate is not monotone in mixed text (a CJK-heavy prefix counts more than the longer
      // span), so a cut before the hard end can still be over the hard limit.
      if (spanTokens > policy_.hardMaxTokens) continue;
      const qint64 distance = std::abs(spanTokens - policy_.targetTokens);
      if (!best || distance <= bestDistance) {
        best = *it;
        bestDistance = distance;
      }
    }
    return best;
  }

  qsizetype chooseEnd(qsizetype s) const {
    const qsizetype softEnd = tokenLimitedEnd(s, policy_.softMaxTokens);
    const qsizetype hardEnd = tokenLimitedEnd(s, policy_.hardMaxTokens);
    for (const std::vector<qsizetype>& cuts : cuts_.byStrength) {
      if (auto pick = pickCut(cuts, s, softEnd, true)) return *pick;
      if (auto pick = pickCut(cuts, s, hardEnd, false)) return *pick;
    }
    return hardEnd;
  }

  const QString& text_;
  SourceTokenIndex tokens_;
  TranslationSegmentCuts cuts_;
  TranslationSegmentationPolicy policy_;
};

// The OCR blocks ordered by start, with the largest end up to each of them, so that the blocks a
// span overlaps are found by two binary searches instead of a pass over every block.
class OcrParagraphIndex {
 public:
  explicit OcrParagraphIndex(std::vector<TranslationOcrBlock> blocks) : blocks_(std::move(blocks)) {
    std::sort(blocks_.begin(), blocks_.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
    maxEnds_.reserve(blocks_.size());
    qsizetype maxEnd = 0;
    for (const TranslationOcrBlock& block : blocks_) maxEnds_.push_back(maxEnd = std::max(maxEnd, block.end));
  }

  // The paragraph indexes of the blocks overlapping [start, end), sorted, each once.
  std::vector<int> overlapping(qsizetype start, qsizetype end) const {
    const auto first = std::upper_bound(maxEnds_.begin(), maxEnds_.end(), start) - maxEnds_.begin();
    const auto last = std::lower_bound(blocks_.begin(), blocks_.end(), end,
                                       [](const TranslationOcrBlock& block, qsizetype at) { return block.start < at; }) -
                      blocks_.begin();
    std::vector<int> indexes;
    for (auto i = first; i < last; ++i)
      if (start < blocks_[i].end) indexes.push_back(blocks_[i].paragraphIndex);
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    return indexes;
  }

 private:
  std::vector<TranslationOcrBlock> blocks_;
  std::vector<qsizetype> maxEnds_;
};

}  // namespace

TranslationSegmentationPlan TranslationSegmentationPlanner::plan(const TranslationModelSpec& modelSpec,
                                                                 const Params& params) const {
  const TranslationSegmentationPolicy policy = TranslationSegmentationPolicy::forRequest(
      modelSpec, params.backend, params.tokensPerSecond, params.sourceLanguage, params.targetLanguage);
  const QString& text = params.sourceText;
  TranslationSegmentationPlan plan;
  plan.workloadClass = params.workloadClass;
  plan.modelStrategy = params.strategy;
  if (text.isEmpty()) return plan;
  plan.sourceTokenCount = params.sourceTokenCount;

  SpanCutter cutter(text, policy);
  std::vector<SourceSpan> spans;
  if (params.strategy == TranslationModelStrategy::smallDirect && params.sourceTokenCount <= policy.directMaxTokens) {
    spans.push_back({0, text.size()});
  } else {
    spans = cutter.mergeShort(cutter.cut());
  }
  plan.segments.reserve(spans.size());
  const OcrParagraphIndex paragraphs(params.ocrBlocks);
  for (const SourceSpan& span : spans) {
    const int index = static_cast<int>(plan.segments.size());
    plan.segments.push_back({params.requestId + QStringLiteral(":segment-") + QString::number(index),
                             text.mid(span.start, span.end - span.start), index, span.start, span.end,
                             cutter.tokens().estimate(span.start, span.end),
                             paragraphs.overlapping(span.start, span.end)});
  }
  plan.segmentCount = static_cast<int>(plan.segments.size());
  return plan;
}

std::vector<TranslationSegment> splitTranslationSegmentForRetry(const TranslationSegment& segment) {
  const QString& text = segment.text;
  if (text.trimmed().isEmpty()) return {segment};
  static const QString afterMarks = QStringLiteral("。！？；!?;\n，,、：: ");
  const qsizetype length = text.size();
  const qsizetype middle = length / 2;
  const auto qualifies = [&](qsizetype b) { return b > 0 && b < length && afterMarks.contains(text[b - 1]); };
  qsizetype cut = splitsPair(text, middle) ? middle - 1 : middle;
  for (qsizetype d = 0; d <= length; ++d) {
    if (qualifies(middle - d)) {
      cut = middle - d;
      break;
    }
    if (qualifies(middle + d)) {
      cut = middle + d;
      break;
    }
  }
  std::vector<TranslationSegment> parts;
  for (int part = 0; part < 2; ++part) {
    const qsizetype from = part == 0 ? 0 : cut;
    const qsizetype to = part == 0 ? cut : length;
    const QString piece = text.mid(from, to - from);
    parts.push_back({segment.id + QStringLiteral(":retry-") + QString::number(part), piece, part,
                     segment.start + from, segment.start + to, estimateTranslationSourceTokens(piece),
                     segment.ocrParagraphIndexes});
  }
  return parts;
}

}  // namespace app
