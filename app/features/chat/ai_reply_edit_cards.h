#pragma once

#include <QFrame>
#include <QImage>
#include <QMap>
#include <QPointer>

#include <optional>

#include "app/core/chat/reply/ai_reply_edit_document.h"

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace app {

class AiInlineReplyEditor;
class TextBlock;

// What the cards of the reply edit dialog read and ask of it. Every action ends in a rebuild of
// the dialog, which refreshes every card.
class AiReplyEditCardHost {
 public:
  virtual ~AiReplyEditCardHost() = default;
  virtual AiReplyEditDocument& document() = 0;
  virtual bool busy() const = 0;
  virtual int editRequest(int block) const = 0;
  virtual std::optional<int> openingImage() const = 0;
  virtual void setBlockTicked(int block, bool ticked) = 0;
  virtual void setImageTicked(int image, bool ticked) = 0;
  virtual void requestEdit(int block) = 0;
  virtual void addNote(const AiReplyEditNotePlace& place) = 0;
  virtual void deleteNote(int number) = 0;
  virtual void removeBlock(int block) = 0;
  virtual void removeImage(int image) = 0;
  virtual void editImage(int image) = 0;
  virtual void blockEdited(int block, const QString& text) = 0;
  virtual void cellEdited(int block, int row, int column, const QString& text) = 0;
};

// The note rows under a card, one per note in the document's order; a row keeps its field (and
// what is typed in it) across refreshes.
class AiReplyEditNoteList : public QWidget {
  Q_OBJECT
 public:
  AiReplyEditNoteList(AiReplyEditCardHost& host, QWidget* parent = nullptr);
  void sync(const std::vector<const AiReplyEditNote*>& notes);
  QWidget* rowOf(int number) const { return rows_.value(number); }
  QLineEdit* fieldOf(int number) const;

 private:
  QWidget* makeRow(const AiReplyEditNote& note);

  AiReplyEditCardHost& host_;
  QVBoxLayout* column_;
  QMap<int, QWidget*> rows_;
};

// The rounded frame of a card: header, body and notes; its border shows whether it is ticked.
class AiReplyEditCard : public QFrame {
  Q_OBJECT
 public:
  AiReplyEditCard(AiReplyEditCardHost& host, QWidget* parent);
  AiReplyEditNoteList* notes() const { return notes_; }
  bool selected() const { return selected_; }

 protected:
  void setSelected(bool selected);
  void paintEvent(QPaintEvent* event) override;
  QWidget* header() const { return header_; }
  QVBoxLayout* bodySlot() const { return body_; }
  AiReplyEditCardHost& host_;

 private:
  QWidget* header_;
  QVBoxLayout* body_;
  AiReplyEditNoteList* notes_;
  bool selected_ = false;
};

// A block: tick, label, "编辑" / "备注" / "移除", and its text edited in place; a pipe table is
// edited cell by cell, 180 wide per column, header shaded and long tables striped.
class AiReplyEditBlockCard : public AiReplyEditCard {
  Q_OBJECT
 public:
  AiReplyEditBlockCard(AiReplyEditCardHost& host, int block, QWidget* parent = nullptr);
  void refresh();
  int block() const { return block_; }
  AiInlineReplyEditor* editor() const { return editor_; }
  AiInlineReplyEditor* cell(int row, int column) const;
  // Row backgrounds of the table, by row (none: transparent).
  std::vector<std::optional<QRgb>> rowBackgrounds() const;

 private:
  void buildBody(bool table);
  void refreshTable();

  int block_;
  QCheckBox* check_;
  TextBlock* label_;
  QToolButton* edit_;
  QToolButton* note_;
  QToolButton* remove_;
  QWidget* bodyWidget_ = nullptr;
  AiInlineReplyEditor* editor_ = nullptr;
  std::optional<bool> builtTable_;
  int rows_ = 0;
  int columns_ = 0;
  std::vector<std::vector<AiInlineReplyEditor*>> cells_;
  std::vector<std::vector<QToolButton*>> cellNotes_;
  std::vector<std::vector<QWidget*>> cellFrames_;
};

// An image: tick, label, a 150 high preview, "编辑" / "备注" / "移除". Files are decoded off the UI
// thread; web images are not fetched for the preview.
class AiReplyEditImageCard : public AiReplyEditCard {
  Q_OBJECT
 public:
  AiReplyEditImageCard(AiReplyEditCardHost& host, int image, QWidget* parent = nullptr);
  void refresh();
  int image() const { return image_; }
  QLabel* preview() const { return preview_; }

 private:
  void loadPreview(const QString& path);
  void showPreview();

  int image_;
  QCheckBox* check_;
  QLabel* preview_;
  QToolButton* edit_;
  QToolButton* note_;
  QToolButton* remove_;
  QString shownPath_;
  QImage decoded_;
};

}  // namespace app
