#include "app/core/translation/pipelines/small100_tokenizer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <queue>
#include <system_error>

#include <QFile>
#include <QRegularExpression>

#include "common/js_regex.h"
#include "common/expected.h"
#include "common/json.h"

namespace app {

namespace {

using common::Json;

constexpr char32_t kWordMarker = U'\u2581';
constexpr qint64 kRankLimit = qint64{1} << 30;
constexpr int kMaxTerms = 32;
constexpr int kMaxTermCodePoints = 128;
constexpr int kMaxTermSourceIds = 24;
constexpr int kMaxTermReplacementIds = 32;
constexpr int kMaxReplacementIdsInAll = 128;

[[noreturn]] void formatError(const char* message) { throw Small100TokenizerFormatError(message); }

std::string utf8Of(char32_t codePoint) { return QString::fromUcs4(&codePoint, 1).toStdString(); }

// A JSON number truncated to an integer; none for other values and for numbers out of range.
std::optional<qint64> truncatedId(const Json& value) {
  if (value.is_number_integer()) return value.get<qint64>();
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) return std::nullopt;
    return static_cast<qint64>(number);
  }
  if (!value.is_number_float()) return std::nullopt;
  const double number = std::trunc(value.get<double>());
  if (!std::isfinite(number) || number < -9.2e18 || number > 9.2e18) return std::nullopt;
  return static_cast<qint64>(number);
}

QString normalized(QString text) {
  static const std::pair<char16_t, char16_t> kFolds[] = {{u'，', u','}, {u'？', u'?'}, {u'！', u'!'},
                                                         {u'：', u':'}, {u'；', u';'}, {u'（', u'('},
                                                         {u'）', u')'}, {u'％', u'%'}, {u'\u3000', u' '}};
  for (const auto& [from, to] : kFolds) text.replace(QChar(from), QChar(to));
  return text;
}

}  // namespace

Small100TokenLimitExceeded::Small100TokenLimitExceeded(qint64 count)
    : CodedFailure(TextOnly{}, QStringLiteral("SOURCE_TOKEN_LIMIT_EXCEEDED"),
                   "sourceTokenLimitExceeded(" + std::to_string(count) + "/1022)"),
      count_(count) {}

Small100Tokenizer Small100Tokenizer::fromFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw std::system_error(file.exists() ? EACCES : ENOENT, std::generic_category(),
                            "cannot read " + path.toStdString());
  return fromJson(file.readAll().toStdString());
}

int Small100Tokenizer::intern(const std::string& symbol) {
  const auto [it, added] = symbolIndex_.emplace(symbol, static_cast<int>(symbolVocabIds_.size()));
  if (added) {
    symbolVocabIds_.push_back(vocabIdOf(symbol));
    const QString text = QString::fromStdString(symbol);
    const auto ucs4 = text.toUcs4();
    if (ucs4.size() == 1) codePointSymbol_.emplace(ucs4.front(), it->second);
  }
  return it->second;
}

void Small100Tokenizer::addMerge(const std::string& left, const std::string& right, qint64 rank) {
  const int l = intern(left);
  const int r = intern(right);
  const int result = intern(left + right);
  merges_[(std::uint64_t(std::uint32_t(l)) << 32) | std::uint32_t(r)] = {rank, result};
}

qint64 Small100Tokenizer::vocabIdOf(const std::string& piece) const {
  const auto found = vocab_.find(piece);
  return found == vocab_.end() ? -1 : found->second;
}

Small100Tokenizer Small100Tokenizer::fromJson(const std::string& text) {
  const auto document = common::parseJsonOrError(text);
  if (!document) throw Small100TokenizerFormatError(document.error().message.toStdString());
  try {
    if (!document->is_object() || !document->contains("model") || !(*document)["model"].is_object())
      formatError("tokenizer model is missing");
    const Json& model = (*document)["model"];
    const auto vocab = model.find("vocab");
    const auto merges = model.find("merges");
    if (vocab == model.end() || !vocab->is_object() || merges == model.end() || !merges->is_array())
      formatError("tokenizer vocab or merges is missing");

    Small100Tokenizer tokenizer;
    for (const auto& [piece, idValue] : vocab->items()) {
      if (!idValue.is_number()) formatError("tokenizer vocab entry is invalid");
      const auto id = truncatedId(idValue);
      if (!id || *id < 0) formatError("tokenizer vocab id is invalid");
      tokenizer.vocab_[piece] = *id;
      tokenizer.reverse_[*id] = piece;
    }
    qint64 rank = 0;
    for (const Json& entry : *merges) {
      if (entry.is_string()) {
        // The key is "left right"; a string without a space names no pair of symbols.
        const auto key = entry.get<std::string>();
        const auto space = key.find(' ');
        if (space != std::string::npos) tokenizer.addMerge(key.substr(0, space), key.substr(space + 1), rank);
      } else if (entry.is_array() && entry.size() == 2 && entry[0].is_string() && entry[1].is_string()) {
        tokenizer.addMerge(entry[0].get<std::string>(), entry[1].get<std::string>(), rank);
      } else {
        formatError("tokenizer merge is invalid");
      }
      ++rank;
    }
    if (const auto added = document->find("added_tokens"); added != document->end()) {
      if (!added->is_array()) formatError("tokenizer added_tokens is invalid");
      for (const Json& token : *added) {
        if (!token.is_object() || !token.contains("id") || !token["id"].is_number() || !token.contains("content") ||
            !token["content"].is_string())
          formatError("tokenizer added token is invalid");
        const auto id = truncatedId(token["id"]);
        if (!id) formatError("tokenizer added token is invalid");
        tokenizer.reverse_[*id] = token["content"].get<std::string>();
        if (const auto special = token.find("special"); special != token.end() && *special == true)
          tokenizer.specialIds_.insert(*id);
      }
    }
    const auto unknown = tokenizer.vocab_.find("<unk>");
    if (unknown == tokenizer.vocab_.end()) formatError("tokenizer <unk> is missing");
    tokenizer.unknownId_ = unknown->second;
    return tokenizer;
  } catch (const Small100TokenizerFormatError&) {
    throw;
  } catch (const std::exception& error) {
    throw Small100TokenizerFormatError(std::string("invalid SMaLL-100 tokenizer: ") + error.what());
  }
}

// Byte-pair merging with a heap of candidate pairs ordered by rank, then by position, so that the
// lowest-ranked, leftmost pair merges first as in the plain quadratic loop, in O(n log n).
void Small100Tokenizer::mergeWord(const std::u32string& word, std::vector<qint64>& pieceIds) const {
  const int n = static_cast<int>(word.size());
  std::vector<int> symbol(n), next(n), prev(n);
  std::vector<bool> alive(n, true);
  for (int i = 0; i < n; ++i) {
    const auto found = codePointSymbol_.find(word[i]);
    symbol[i] = found == codePointSymbol_.end() ? -1 : found->second;
    next[i] = i + 1 < n ? i + 1 : -1;
    prev[i] = i - 1;
  }
  struct Candidate {
    qint64 rank;
    int left;
    int leftSymbol;
    int rightSymbol;
    bool operator>(const Candidate& other) const {
      return rank != other.rank ? rank > other.rank : left > other.left;
    }
  };
  std::priority_queue<Candidate, std::vector<Candidate>, std::greater<>> heap;
  const auto offer = [&](int left) {
    if (left < 0 || next[left] < 0) return;
    const int l = symbol[left], r = symbol[next[left]];
    if (l < 0 || r < 0) return;
    const auto found = merges_.find((std::uint64_t(std::uint32_t(l)) << 32) | std::uint32_t(r));
    if (found != merges_.end() && found->second.rank < kRankLimit) heap.push({found->second.rank, left, l, r});
  };
  for (int i = 0; i + 1 < n; ++i) offer(i);
  while (!heap.empty()) {
    const Candidate top = heap.top();
    heap.pop();
    const int right = next[top.left];
    if (!alive[top.left] || right < 0 || symbol[top.left] != top.leftSymbol || symbol[right] != top.rightSymbol)
      continue;  // stale: one side merged since this pair was offered
    symbol[top.left] = merges_.at((std::uint64_t(std::uint32_t(top.leftSymbol)) << 32) | std::uint32_t(top.rightSymbol))
                           .result;
    alive[right] = false;
    next[top.left] = next[right];
    if (next[right] >= 0) prev[next[right]] = top.left;
    offer(prev[top.left]);
    offer(top.left);
  }
  for (int i = 0; i >= 0 && i < n; i = next[i]) {
    pieceIds.push_back(symbol[i] >= 0 ? symbolVocabIds_[symbol[i]] : vocabIdOf(utf8Of(word[i])));
  }
}

std::vector<qint64> Small100Tokenizer::encode(const QString& text, qint64 maxLength) const {
  static const QRegularExpression spaces = common::jsRegex(QStringLiteral("\\s+"));
  std::vector<qint64> ids;
  std::vector<qint64> pieces;
  bool inUnknownRun = false;
  for (const QString& word : normalized(text).split(spaces, Qt::SkipEmptyParts)) {
    pieces.clear();
    mergeWord(kWordMarker + word.toStdU32String(), pieces);
    for (const qint64 id : pieces) {
      if (id >= 0) {
        ids.push_back(id);
        inUnknownRun = false;
      } else if (!inUnknownRun) {
        ids.push_back(unknownId_);
        inUnknownRun = true;
      }
    }
  }
  if (maxLength >= 0 && static_cast<qint64>(ids.size()) > maxLength)
    throw Small100TokenLimitExceeded(static_cast<qint64>(ids.size()));
  return ids;
}

QString Small100Tokenizer::decode(const std::vector<qint64>& ids) const {
  std::string text;
  for (const qint64 id : ids) {
    if (specialIds_.count(id)) continue;
    const auto found = reverse_.find(id);
    if (found == reverse_.end() || found->second == "<unk>" || found->second == "<pad>") continue;
    text += found->second;
  }
  return QString::fromStdString(text).replace(QChar(kWordMarker), QChar(u' ')).trimmed();
}

QString Small100Tokenizer::applyBoundedTranslationTerms(const QString& source, const QString& context) const {
  if (context.trimmed().isEmpty() || source.isEmpty()) return source;
  struct Term {
    QString from;
    QString to;
  };
  std::vector<Term> terms;
  int replacementIds = 0;
  for (const QString& rawLine : context.split(QChar(u'\n'))) {
    const QString line = rawLine.trimmed();
    if (!line.startsWith(QStringLiteral("术语对照：")) && !line.startsWith(QStringLiteral("专名对照："))) continue;
    const QString list = line.mid(line.indexOf(QChar(u'：')) + 1);
    for (const QString& rawEntry : list.split(QChar(u';'))) {
      if (static_cast<int>(terms.size()) >= kMaxTerms) break;
      const QString entry = rawEntry.trimmed();
      const int equals = entry.indexOf(QChar(u'='));
      if (equals < 1 || equals == entry.size() - 1) continue;
      const QString left = entry.left(equals).trimmed();
      const QString right = entry.mid(equals + 1).trimmed();
      if (left.isEmpty() || right.isEmpty()) continue;
      if (left.toUcs4().size() > kMaxTermCodePoints || right.toUcs4().size() > kMaxTermCodePoints) continue;
      Term term;
      if (source.contains(left)) {
        term = {left, right};
      } else if (source.contains(right)) {
        term = {right, left};
      } else {
        continue;
      }
      if (term.from == term.to ||
          std::any_of(terms.begin(), terms.end(), [&](const Term& taken) { return taken.from == term.from; }))
        continue;
      const auto sourceIds = encode(term.from).size();
      const auto targetIds = static_cast<int>(encode(term.to).size());
      if (sourceIds > kMaxTermSourceIds || targetIds > kMaxTermReplacementIds ||
          replacementIds + targetIds > kMaxReplacementIdsInAll)
        continue;
      terms.push_back(term);
      replacementIds += targetIds;
    }
  }
  if (terms.empty()) return source;
  std::stable_sort(terms.begin(), terms.end(),
                   [](const Term& a, const Term& b) { return a.from.size() > b.from.size(); });
  QStringList alternatives;
  for (const Term& term : terms) alternatives << QRegularExpression::escape(term.from);
  const QRegularExpression pattern(alternatives.join(QChar(u'|')));
  QString result;
  qsizetype at = 0;
  auto matches = pattern.globalMatch(source);
  while (matches.hasNext()) {
    const auto match = matches.next();
    result += source.mid(at, match.capturedStart() - at);
    const QString found = match.captured();
    result += std::find_if(terms.begin(), terms.end(), [&](const Term& term) { return term.from == found; })->to;
    at = match.capturedEnd();
  }
  result += source.mid(at);
  return result;
}

}  // namespace app
