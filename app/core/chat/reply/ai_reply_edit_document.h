#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "app/core/chat/reply/ai_reply_edit_block.h"
#include "app/core/chat/reply/ai_reply_edit_modules.h"
#include "app/core/foundation/values/tool_input.h"

namespace app {

// A numbered note on a block, a table cell (row 0 is the header) or an image.
struct AiReplyEditNote {
  int number = 0;
  std::optional<int> block;
  std::optional<int> row;
  std::optional<int> column;
  std::optional<QString> imageId;
  QString text;
};

struct AiReplyEditNotePlace {
  std::optional<int> block;
  std::optional<int> row;
  std::optional<int> column;
  std::optional<QString> imageId;
};

// The reply cut into blocks, with the user's selection, removals (undoable), notes and
// instruction; builds the edit request. Blocks and images keep their positions for life, so an
// index stays the identity of what it names. Out-of-range indices are ignored.
class AiReplyEditDocument {
 public:
  AiReplyEditDocument(const QString& markdown, std::vector<ToolInput> images);

  const std::vector<AiReplyEditBlock>& blocks() const { return blocks_; }
  const std::vector<ToolInput>& images() const { return images_; }
  std::vector<AiReplyEditNote>& notes() { return notes_; }
  const std::vector<AiReplyEditNote>& notes() const { return notes_; }
  QString instruction;
  std::set<int> selectedBlocks;
  std::set<int> selectedImages;
  const std::set<int>& removedBlocks() const { return removedBlocks_; }
  const std::set<int>& removedImages() const { return removedImages_; }

  void updateBlock(int block, const QString& text);
  void updateCell(int block, int row, int column, const QString& value);
  void removeBlock(int block);
  void removeImageModule(int image);
  void undoRemoval();
  bool canUndoRemoval() const { return !removals_.empty(); }

  AiReplyEditNote addNote(const AiReplyEditNotePlace& place);
  QString noteLocation(const AiReplyEditNote& note) const;
  QStringList notesForBlock(int block) const;
  QStringList notesForImage(const QString& imageId) const;

  std::vector<int> imageBlocks(int image) const;
  bool isImageBlock(int block) const;
  void replaceImage(int image, const ToolInput& input);

  std::shared_ptr<AiReplyEditModules> buildRequest(const QString& messageId, const QString& version) const;

  // Rewrites (or, without a replacement, removes) the Markdown image references to `path`.
  static QString replaceImageReference(const QString& text, const QString& path,
                                       const std::optional<QString>& replacement);
  static std::vector<AiReplyEditBlock> split(const QString& markdown);

 private:
  struct Removal {
    bool image = false;
    int index = 0;
    bool selected = false;
  };

  bool validBlock(int block) const { return block >= 0 && block < static_cast<int>(blocks_.size()); }
  bool validImage(int image) const { return image >= 0 && image < static_cast<int>(images_.size()); }
  std::optional<int> imageIndexOf(const QString& assetId) const;
  QString withoutRemovedImages(const QString& text) const;
  QString noteLine(const AiReplyEditNote& note) const;

  std::vector<AiReplyEditBlock> blocks_;
  std::vector<ToolInput> images_;
  std::vector<AiReplyEditNote> notes_;
  std::optional<int> nextNoteNumber_;
  std::set<int> removedBlocks_;
  std::set<int> removedImages_;
  std::vector<Removal> removals_;
};

}  // namespace app
