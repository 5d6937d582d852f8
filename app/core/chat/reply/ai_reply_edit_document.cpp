#include "app/core/chat/reply/ai_reply_edit_document.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

#include "app/core/chat/reply/windows_file_uri.h"

namespace app {

namespace {

struct Fence {
  QChar character;
  qsizetype length = 0;
  bool closesWithRest = false;  // the rest of the line is blank
};

std::optional<Fence> fenceOf(const QString& line) {
  static const QRegularExpression fence(QStringLiteral("^ {0,3}(`{3,}|~{3,})([^\\r\\n]*)"));
  const auto match = fence.match(line);
  if (!match.hasMatch()) return std::nullopt;
  return Fence{match.captured(1).at(0), match.capturedLength(1), match.captured(2).trimmed().isEmpty()};
}

bool isListItem(const QString& line) {
  static const QRegularExpression item(QStringLiteral("^ {0,3}(?:[-+*]|\\d+[.)])\\s"));
  return item.match(line).hasMatch();
}

bool startsIndented(const QString& line) { return line.startsWith(QStringLiteral("    ")) || line.startsWith(u'\t'); }

bool isTableStart(const QString& line, const QString& next) {
  if (startsIndented(line) || !line.contains(u'|') || !next.contains(u'|')) return false;
  static const QRegularExpression separatorCell(QStringLiteral("^:?-{3,}:?$"));
  const QStringList cells = AiReplyEditBlock::splitCells(next);
  return !cells.isEmpty() &&
         std::all_of(cells.begin(), cells.end(), [](const QString& cell) { return separatorCell.match(cell.trimmed()).hasMatch(); });
}

bool isBlank(const QString& text) { return text.trimmed().isEmpty(); }

QString slashed(QString path) { return path.replace(u'\\', u'/'); }

bool contains(const std::vector<int>& values, int value) { return std::ranges::find(values, value) != values.end(); }

QString moduleNumber(int index) { return QString::number(index + 1); }

}  // namespace

AiReplyEditDocument::AiReplyEditDocument(const QString& markdown, std::vector<ToolInput> images)
    : blocks_(split(markdown)), images_(std::move(images)) {}

std::vector<AiReplyEditBlock> AiReplyEditDocument::split(const QString& markdown) {
  const QStringList lines = linesWithEndings(markdown);
  std::vector<AiReplyEditBlock> blocks;
  QString current;
  bool inTable = false;
  std::optional<Fence> openFence;
  const auto flush = [&] {
    if (!current.isEmpty()) blocks.push_back(AiReplyEditBlock{current});
    current.clear();
    inTable = false;
  };
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString& line = lines.at(i);
    const std::optional<Fence> fence = fenceOf(line);
    if (openFence) {
      if (fence && fence->character == openFence->character && fence->length >= openFence->length && fence->closesWithRest)
        openFence.reset();
      current += line;
      continue;
    }
    const bool tableStart = i + 1 < lines.size() && isTableStart(line, lines.at(i + 1));
    const bool listContinues = isListItem(line) && std::ranges::any_of(linesWithEndings(current), isListItem);
    const bool quoteContinues =
        line.trimmed().startsWith(u'>') && QStringView(current).trimmed().startsWith(u'>');
    if (tableStart) {
      flush();
    } else if (fence && !isBlank(current)) {
      flush();
    } else if ((current.endsWith(QStringLiteral("\n\n")) || current.endsWith(QStringLiteral("\r\n\r\n"))) && !listContinues &&
               !quoteContinues) {
      flush();
    }
    if (inTable && !isBlank(line) && !line.contains(u'|')) flush();
    inTable = inTable || tableStart;
    if (fence) openFence = fence;
    current += line;
  }
  flush();
  if (blocks.empty()) blocks.push_back(AiReplyEditBlock{});
  return blocks;
}

void AiReplyEditDocument::updateBlock(int block, const QString& text) {
  if (!validBlock(block)) return;
  blocks_[block].markdown = withOriginalEnding(blocks_[block].markdown, text);
  selectedBlocks.insert(block);
}

void AiReplyEditDocument::updateCell(int block, int row, int column, const QString& value) {
  if (validBlock(block)) blocks_[block].updateCell(row, column, value);
}

void AiReplyEditDocument::removeBlock(int block) {
  if (!validBlock(block) || removedBlocks_.contains(block)) return;
  removedBlocks_.insert(block);
  removals_.push_back(Removal{false, block, selectedBlocks.erase(block) > 0});
}

void AiReplyEditDocument::removeImageModule(int image) {
  if (!validImage(image) || removedImages_.contains(image)) return;
  removedImages_.insert(image);
  removals_.push_back(Removal{true, image, selectedImages.erase(image) > 0});
}

void AiReplyEditDocument::undoRemoval() {
  if (removals_.empty()) return;
  const Removal last = removals_.back();
  removals_.pop_back();
  (last.image ? removedImages_ : removedBlocks_).erase(last.index);
  if (last.selected) (last.image ? selectedImages : selectedBlocks).insert(last.index);
}

std::optional<int> AiReplyEditDocument::imageIndexOf(const QString& assetId) const {
  for (std::size_t i = 0; i < images_.size(); ++i)
    if (images_[i].assetId == assetId) return static_cast<int>(i);
  return std::nullopt;
}

AiReplyEditNote AiReplyEditDocument::addNote(const AiReplyEditNotePlace& place) {
  const int number = nextNoteNumber_.value_or(notes_.empty() ? 1 : notes_.back().number + 1);
  AiReplyEditNote note{number, place.block, place.row, place.column, place.imageId, {}};
  notes_.push_back(note);
  nextNoteNumber_ = number + 1;
  if (place.block) selectedBlocks.insert(*place.block);
  if (place.imageId)
    if (const auto image = imageIndexOf(*place.imageId)) selectedImages.insert(*image);
  return note;
}

QString AiReplyEditDocument::noteLocation(const AiReplyEditNote& note) const {
  if (note.imageId) {
    const auto image = imageIndexOf(*note.imageId);
    return image ? QStringLiteral("图片 %1（本轮附件）").arg(*image + 1) : QStringLiteral("已移除图片");
  }
  const int block = note.block.value_or(-1);
  const QString text = validBlock(block) ? blocks_[block].markdown.trimmed() : QString();
  const QString name = QStringLiteral("内容块 ") + moduleNumber(block);
  if (!note.row) return name + QStringLiteral("：") + text;
  if (validBlock(block) && blocks_[block].isTable()) {
    const auto rows = blocks_[block].rows();
    const int row = *note.row;
    const int column = note.column.value_or(-1);
    if (row >= 0 && row < static_cast<int>(rows.size()) && column >= 0 && column < rows[row].size()) {
      const QString where = row == 0 ? QStringLiteral("表头") : QStringLiteral("数据第 %1 行").arg(row);
      return name + QStringLiteral("，") + where + QStringLiteral("，第 %1 列：").arg(column + 1) + rows[row].at(column);
    }
  }
  return name + QStringLiteral("（原表格位置已改变）：") + text;
}

QString AiReplyEditDocument::noteLine(const AiReplyEditNote& note) const {
  return QStringLiteral("〔%1〕").arg(note.number) + noteLocation(note) + QStringLiteral("：") + note.text.trimmed();
}

QStringList AiReplyEditDocument::notesForBlock(int block) const {
  QStringList lines;
  for (const AiReplyEditNote& note : notes_)
    if (!note.imageId && note.block == block && !isBlank(note.text)) lines.append(noteLine(note));
  return lines;
}

QStringList AiReplyEditDocument::notesForImage(const QString& imageId) const {
  QStringList lines;
  for (const AiReplyEditNote& note : notes_)
    if (note.imageId == imageId && !isBlank(note.text)) lines.append(noteLine(note));
  return lines;
}

QString AiReplyEditDocument::replaceImageReference(const QString& text, const QString& path,
                                                   const std::optional<QString>& replacement) {
  if (replacement == path) return text;
  QStringList candidates;
  for (const QString& candidate : {path, slashed(path), fileUriOfWindowsPath(path)})
    if (!candidates.contains(candidate)) candidates.append(candidate);
  QStringList escaped;
  for (const QString& candidate : candidates) escaped.append(QRegularExpression::escape(candidate));
  const QRegularExpression reference(QStringLiteral("(!\\[[^\\]]*\\]\\()(?:(<[^>]*>)|((?:") + escaped.join(u'|') +
                                     QStringLiteral(")(?=[\\s)])|[^\\s)]+))([^)]*\\))"));
  static const QRegularExpression needsBrackets(QStringLiteral("[\\s()]"));
  QString result;
  qsizetype copied = 0;
  auto matches = reference.globalMatch(text);
  while (matches.hasNext()) {
    const auto match = matches.next();
    const bool bracketed = match.capturedLength(2) > 0;
    QString destination = bracketed ? match.captured(2).mid(1, match.capturedLength(2) - 2) : match.captured(3);
    bool refersToImage = destination == path;
    if (!refersToImage) {
      QString local = destination;
      if (QUrl(destination).scheme().compare(QStringLiteral("file"), Qt::CaseInsensitive) == 0) {
        const auto converted = windowsPathOfFileUri(destination);
        local = converted.value_or(QString());
      }
      refersToImage = !local.isEmpty() && slashed(local) == slashed(path);
    }
    if (!refersToImage) continue;
    result += QStringView(text).mid(copied, match.capturedStart(0) - copied);
    if (replacement) {
      const bool angle = bracketed || needsBrackets.match(*replacement).hasMatch();
      result += match.captured(1) + (angle ? u'<' + *replacement + u'>' : *replacement) + match.captured(4);
    }
    copied = match.capturedEnd(0);
  }
  result += QStringView(text).mid(copied);
  return result;
}

std::vector<int> AiReplyEditDocument::imageBlocks(int image) const {
  std::vector<int> found;
  if (!validImage(image)) return found;
  static const QRegularExpression single(QStringLiteral("^!\\[[^\\]]*\\]\\([^\\r\\n]+\\)\\s*$"));
  for (std::size_t i = 0; i < blocks_.size(); ++i) {
    const QString& text = blocks_[i].markdown;
    if (single.match(text.trimmed()).hasMatch() && replaceImageReference(text, images_[image].path, std::nullopt) != text)
      found.push_back(static_cast<int>(i));
  }
  return found;
}

bool AiReplyEditDocument::isImageBlock(int block) const {
  if (!validBlock(block) || !QStringView(blocks_[block].markdown).trimmed().startsWith(QStringLiteral("!["))) return false;
  for (std::size_t image = 0; image < images_.size(); ++image)
    if (contains(imageBlocks(static_cast<int>(image)), block)) return true;
  return false;
}

void AiReplyEditDocument::replaceImage(int image, const ToolInput& input) {
  if (!validImage(image)) return;
  const ToolInput old = images_[image];
  images_[image] = input;
  for (AiReplyEditBlock& block : blocks_) block.markdown = replaceImageReference(block.markdown, old.path, input.path);
  for (AiReplyEditNote& note : notes_)
    if (note.imageId == old.assetId) note = AiReplyEditNote{note.number, {}, {}, {}, input.assetId, note.text};
}

QString AiReplyEditDocument::withoutRemovedImages(const QString& text) const {
  QString cleaned = text;
  for (const int image : removedImages_) cleaned = replaceImageReference(cleaned, images_[image].path, std::nullopt);
  return cleaned;
}

std::shared_ptr<AiReplyEditModules> AiReplyEditDocument::buildRequest(const QString& messageId, const QString& version) const {
  std::set<int> hidden;
  for (const int image : removedImages_)
    for (const int block : imageBlocks(image)) hidden.insert(block);
  std::vector<int> kept;
  for (int i = 0; i < static_cast<int>(blocks_.size()); ++i)
    if (!removedBlocks_.contains(i) && !hidden.contains(i)) kept.push_back(i);

  std::vector<AiReplyEditUnit> units;
  std::vector<AiReplyEditTarget> targets;
  for (const int block : kept) units.push_back({QStringLiteral("content-") + moduleNumber(block), withoutRemovedImages(blocks_[block].markdown)});
  for (std::size_t k = 0; k < kept.size(); ++k) {
    const int block = kept[k];
    if (!selectedBlocks.contains(block) || isImageBlock(block)) continue;
    targets.push_back({units[k].id, QStringLiteral("内容 ") + moduleNumber(block), units[k].markdown, notesForBlock(block), std::nullopt, {}});
  }
  std::vector<ToolInput> keptImages;
  for (int image = 0; image < static_cast<int>(images_.size()); ++image) {
    if (removedImages_.contains(image)) continue;
    keptImages.push_back(images_[image]);
    if (!selectedImages.contains(image)) continue;
    QStringList blockIds;
    for (const int block : imageBlocks(image))
      if (contains(kept, block)) blockIds.append(QStringLiteral("content-") + moduleNumber(block));
    targets.push_back({QStringLiteral("image-") + moduleNumber(image), QStringLiteral("图片 ") + moduleNumber(image),
                       QStringLiteral("![图片 ") + moduleNumber(image) + QStringLiteral("](<") + images_[image].path + QStringLiteral(">)"),
                       notesForImage(images_[image].assetId), images_[image], blockIds});
  }
  return std::make_shared<AiReplyEditModules>(messageId, version, std::move(units), std::move(targets), instruction,
                                              std::move(keptImages), !removedBlocks_.empty() || !removedImages_.empty());
}

}  // namespace app
