#include "app/features/chat/ai_reply_edit_cards.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/core/capture/image_file_job.h"
#include "app/features/chat/ai_inline_reply_editor.h"
#include "app/features/chat/chat_controls.h"
#include "app/shared/widgets/text_block.h"
#include "app/shared/widgets/view_environment.h"

namespace app {
namespace {

constexpr int kColumnWidth = 180;
constexpr int kPreviewHeight = 150;
constexpr int kStripedAbove = 8;

QString numbers(const std::vector<const AiReplyEditNote*>& notes) {
  QString text;
  for (const AiReplyEditNote* note : notes) text += QStringLiteral("〔%1〕").arg(note->number);
  return text;
}

QString colorName(QRgb rgba) { return QColor::fromRgba(rgba).name(QColor::HexArgb); }

QToolButton* textButton(const QString& text, const QString& key, QWidget* parent) {
  QToolButton* button = chatTextButton(text, parent);
  button->setObjectName(key);
  return button;
}

QCheckBox* tickBox(const QString& key, QWidget* parent) {
  auto* box = new QCheckBox(parent);
  box->setObjectName(key);
  box->setCursor(Qt::PointingHandCursor);
  return box;
}

bool isWebAddress(const QString& path) {
  return !QUrl(path).scheme().isEmpty() && path.startsWith(QLatin1String("http"), Qt::CaseInsensitive);
}

}  // namespace

// --- Notes --------------------------------------------------------------------------------------

AiReplyEditNoteList::AiReplyEditNoteList(AiReplyEditCardHost& host, QWidget* parent) : QWidget(parent), host_(host) {
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(4);
}

QLineEdit* AiReplyEditNoteList::fieldOf(int number) const {
  QWidget* row = rows_.value(number);
  return row ? row->findChild<QLineEdit*>(QStringLiteral("reply-note-%1").arg(number)) : nullptr;
}

void AiReplyEditNoteList::sync(const std::vector<const AiReplyEditNote*>& notes) {
  QSet<int> present;
  for (const AiReplyEditNote* note : notes) present.insert(note->number);
  for (auto it = rows_.begin(); it != rows_.end();) {
    if (present.contains(it.key())) {
      ++it;
      continue;
    }
    it.value()->hide();
    it.value()->deleteLater();  // its delete button may be the one being pressed
    it = rows_.erase(it);
  }
  const bool enabled = !host_.busy();
  int position = 0;
  for (const AiReplyEditNote* note : notes) {
    QWidget* row = rows_.value(note->number);
    if (!row) rows_.insert(note->number, row = makeRow(*note));
    if (column_->indexOf(row) != position) {
      column_->removeWidget(row);
      column_->insertWidget(position, row);
    }
    ++position;
    QLineEdit* field = fieldOf(note->number);
    const QString location = host_.document().noteLocation(*note).replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
    field->setPlaceholderText(QStringLiteral("〔%1〕").arg(note->number) + location);
    field->setEnabled(enabled);
    for (QToolButton* button : row->findChildren<QToolButton*>()) button->setEnabled(enabled);
  }
  setVisible(!notes.empty());
}

QWidget* AiReplyEditNoteList::makeRow(const AiReplyEditNote& note) {
  auto* row = new QWidget(this);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(4);
  auto* field = new QLineEdit(note.text, row);
  field->setObjectName(QStringLiteral("reply-note-%1").arg(note.number));
  field->setStyleSheet(replyEditFieldStyle(this, "QLineEdit"));
  const int number = note.number;
  // The text goes into the note at once; the dialog is not rebuilt for it.
  connect(field, &QLineEdit::textEdited, this, [this, number](const QString& text) {
    for (AiReplyEditNote& n : host_.document().notes())
      if (n.number == number) n.text = text;
  });
  QToolButton* remove = chatIconButton(AppGlyph::close, QStringLiteral("删除备注"), row);
  connect(remove, &QToolButton::clicked, this, [this, number] { host_.deleteNote(number); });
  line->addWidget(field, 1);
  line->addWidget(remove);
  return row;
}

// --- Card frame ---------------------------------------------------------------------------------

AiReplyEditCard::AiReplyEditCard(AiReplyEditCardHost& host, QWidget* parent) : QFrame(parent), host_(host) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 8, 12, 10);
  column->setSpacing(6);
  header_ = new QWidget(this);
  auto* headerRow = new QHBoxLayout(header_);
  headerRow->setContentsMargins(0, 0, 0, 0);
  headerRow->setSpacing(4);
  body_ = new QVBoxLayout;
  body_->setContentsMargins(0, 0, 0, 0);
  notes_ = new AiReplyEditNoteList(host, this);
  column->addWidget(header_);
  column->addLayout(body_);
  column->addWidget(notes_);
}

void AiReplyEditCard::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  update();
}

void AiReplyEditCard::paintEvent(QPaintEvent*) {
  const AppColorsScheme& colors = colorsOf(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor border = QColor::fromRgba(selected_ ? colors.brand.primary : colors.border.hairline);
  if (selected_) border.setAlphaF(0.6);
  painter.setPen(QPen(border, 1));
  painter.setBrush(QColor::fromRgba(colors.bg.card));
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

// --- Block card ---------------------------------------------------------------------------------

AiReplyEditBlockCard::AiReplyEditBlockCard(AiReplyEditCardHost& host, int block, QWidget* parent)
    : AiReplyEditCard(host, parent), block_(block) {
  auto* row = static_cast<QHBoxLayout*>(header()->layout());
  check_ = tickBox(QStringLiteral("reply-block-check-%1").arg(block), header());
  connect(check_, &QCheckBox::clicked, this, [this](bool ticked) { host_.setBlockTicked(block_, ticked); });
  label_ = new TextBlock(QString(), font(), [](const QWidget* self) { return QColor::fromRgba(colorsOf(self).text.secondary); },
                         header());
  label_->setWrap(false);  // one line, cut with an ellipsis
  label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  edit_ = textButton(QStringLiteral("编辑"), QStringLiteral("reply-block-edit-%1").arg(block), header());
  connect(edit_, &QToolButton::clicked, this, [this] { host_.requestEdit(block_); });
  note_ = textButton(QStringLiteral("备注"), QStringLiteral("reply-block-note-%1").arg(block), header());
  connect(note_, &QToolButton::clicked, this, [this] { host_.addNote({.block = block_}); });
  remove_ = textButton(QStringLiteral("移除"), QStringLiteral("reply-block-remove-%1").arg(block), header());
  connect(remove_, &QToolButton::clicked, this, [this] { host_.removeBlock(block_); });
  row->addWidget(check_);
  row->addWidget(label_, 1);
  row->addWidget(edit_);
  row->addWidget(note_);
  row->addWidget(remove_);
}

AiInlineReplyEditor* AiReplyEditBlockCard::cell(int row, int column) const {
  if (row < 0 || row >= int(cells_.size()) || column < 0 || column >= int(cells_[row].size())) return nullptr;
  return cells_[row][column];
}

void AiReplyEditBlockCard::buildBody(bool table) {
  if (bodyWidget_) {
    bodyWidget_->hide();
    bodyWidget_->deleteLater();
  }
  bodyWidget_ = nullptr;
  editor_ = nullptr;
  cells_.clear();
  cellNotes_.clear();
  cellFrames_.clear();
  rows_ = columns_ = 0;
  builtTable_ = table;
  if (!table) {
    editor_ = new AiInlineReplyEditor(this);
    editor_->setObjectName(QStringLiteral("reply-block-%1").arg(block_));
    connect(editor_, &AiInlineReplyEditor::changed, this, [this](const QString& text) { host_.blockEdited(block_, text); });
    bodyWidget_ = editor_;
    bodySlot()->addWidget(editor_);
    return;
  }
  const std::vector<QStringList> rows = host_.document().blocks()[block_].rows();
  rows_ = int(rows.size());
  for (const QStringList& cells : rows) columns_ = std::max(columns_, int(cells.size()));
  auto* scroller = new QScrollArea(this);
  scroller->setFrameShape(QFrame::NoFrame);
  scroller->setWidgetResizable(true);
  scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroller->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
  auto* grid = new QWidget;
  grid->setObjectName(QStringLiteral("reply-table-grid"));
  const QString border = colorName(colorsOf(this).border.hairline);
  grid->setStyleSheet(QStringLiteral("#reply-table-grid{border-left:1px solid %1;border-top:1px solid %1;}").arg(border));
  auto* layout = new QGridLayout(grid);
  layout->setContentsMargins(1, 1, 0, 0);
  layout->setSpacing(0);
  layout->setSizeConstraint(QLayout::SetMinAndMaxSize);
  cells_.assign(rows_, std::vector<AiInlineReplyEditor*>(columns_));
  cellNotes_.assign(rows_, std::vector<QToolButton*>(columns_));
  cellFrames_.assign(rows_, std::vector<QWidget*>(columns_));
  for (int r = 0; r < rows_; ++r) {
    for (int c = 0; c < columns_; ++c) {
      auto* frame = new QFrame(grid);
      frame->setObjectName(QStringLiteral("reply-cell-frame"));
      frame->setFixedWidth(kColumnWidth);
      auto* column = new QVBoxLayout(frame);
      column->setContentsMargins(4, 4, 4, 2);
      column->setSpacing(0);
      auto* editor = new AiInlineReplyEditor(frame);
      editor->setObjectName(QStringLiteral("reply-cell-%1-%2-%3").arg(block_).arg(r).arg(c));
      connect(editor, &AiInlineReplyEditor::changed, this,
              [this, r, c](const QString& text) { host_.cellEdited(block_, r, c, text); });
      QToolButton* note = textButton(QStringLiteral("备注"), QStringLiteral("reply-cell-note-%1-%2-%3").arg(block_).arg(r).arg(c), frame);
      connect(note, &QToolButton::clicked, this, [this, r, c] { host_.addNote({.block = block_, .row = r, .column = c}); });
      column->addWidget(editor);
      column->addWidget(note, 0, Qt::AlignRight);
      layout->addWidget(frame, r, c);
      cells_[r][c] = editor;
      cellNotes_[r][c] = note;
      cellFrames_[r][c] = frame;
    }
  }
  scroller->setWidget(grid);
  // The card shows through the table.
  grid->setAutoFillBackground(false);
  scroller->viewport()->setAutoFillBackground(false);
  scroller->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
  bodyWidget_ = scroller;
  bodySlot()->addWidget(scroller);
}

std::vector<std::optional<QRgb>> AiReplyEditBlockCard::rowBackgrounds() const {
  const AppColorsScheme& colors = colorsOf(this);
  std::vector<std::optional<QRgb>> backgrounds(rows_);
  for (int r = 0; r < rows_; ++r) {
    if (r == 0) backgrounds[r] = colors.bg.elevated;
    else if (rows_ > kStripedAbove && r % 2 == 0) backgrounds[r] = colors.bg.card;
  }
  return backgrounds;
}

void AiReplyEditBlockCard::refreshTable() {
  const AiReplyEditBlock& block = host_.document().blocks()[block_];
  const std::vector<QStringList> rows = block.rows();
  int columns = 0;
  for (const QStringList& cells : rows) columns = std::max(columns, int(cells.size()));
  if (int(rows.size()) != rows_ || columns != columns_) buildBody(true);
  const bool enabled = !host_.busy();
  const std::vector<std::optional<QRgb>> backgrounds = rowBackgrounds();
  const QString border = colorName(colorsOf(this).border.hairline);
  const std::vector<AiReplyEditNote>& notes = host_.document().notes();
  // The edit button opens the first body cell, or the first header cell of a header-only table.
  const int requestRow = rows_ > 1 ? 1 : 0;
  for (int r = 0; r < rows_; ++r) {
    const QString background = backgrounds[r] ? colorName(*backgrounds[r]) : QStringLiteral("transparent");
    for (int c = 0; c < columns_; ++c) {
      cellFrames_[r][c]->setStyleSheet(
          QStringLiteral("#reply-cell-frame{background:%1;border-right:1px solid %2;border-bottom:1px solid %2;}").arg(background, border));
      const QString text = c < rows[r].size() ? rows[r][c] : QString();
      const int request = (r == requestRow && c == 0) ? host_.editRequest(block_) : 0;
      cells_[r][c]->setInputs(text, request, enabled);
      std::vector<const AiReplyEditNote*> cellNotes;
      for (const AiReplyEditNote& note : notes)
        if (!note.imageId && note.block == block_ && note.row == r && note.column == c) cellNotes.push_back(&note);
      cellNotes_[r][c]->setText(cellNotes.empty() ? QStringLiteral("备注") : numbers(cellNotes) + QStringLiteral(" 备注"));
      cellNotes_[r][c]->setEnabled(enabled);
    }
  }
}

void AiReplyEditBlockCard::refresh() {
  AiReplyEditDocument& document = host_.document();
  const AiReplyEditBlock& block = document.blocks()[block_];
  const bool table = block.isTable();
  if (builtTable_ != table) buildBody(table);
  const bool enabled = !host_.busy();
  const bool ticked = document.selectedBlocks.contains(block_);
  check_->setChecked(ticked);
  check_->setEnabled(enabled);
  label_->setText(QStringLiteral("内容 %1").arg(block_ + 1) + (table ? QStringLiteral(" · 表格") : QString()));
  int blockNotes = 0;
  std::vector<const AiReplyEditNote*> shown;
  for (const AiReplyEditNote& note : document.notes()) {
    if (note.imageId || note.block != block_) continue;
    shown.push_back(&note);
    if (!note.row) ++blockNotes;
  }
  note_->setText(blockNotes == 0 ? QStringLiteral("备注") : QStringLiteral("备注（%1）").arg(blockNotes));
  for (QToolButton* button : {edit_, note_, remove_}) button->setEnabled(enabled);
  if (table) refreshTable();
  else editor_->setInputs(block.markdown, host_.editRequest(block_), enabled);
  notes()->sync(shown);
  setSelected(ticked);
}

// --- Image card ---------------------------------------------------------------------------------

AiReplyEditImageCard::AiReplyEditImageCard(AiReplyEditCardHost& host, int image, QWidget* parent)
    : AiReplyEditCard(host, parent), image_(image) {
  auto* row = static_cast<QHBoxLayout*>(header()->layout());
  check_ = tickBox(QStringLiteral("reply-image-check-%1").arg(image), header());
  connect(check_, &QCheckBox::clicked, this, [this](bool ticked) { host_.setImageTicked(image_, ticked); });
  auto* label = new QLabel(QStringLiteral("图片 %1").arg(image + 1), header());
  label->setStyleSheet(QStringLiteral("color:%1").arg(colorName(colorsOf(this).text.secondary)));
  row->addWidget(check_);
  row->addWidget(label, 1);

  preview_ = new QLabel(this);
  preview_->setObjectName(QStringLiteral("reply-image-preview-%1").arg(image));
  preview_->setFixedHeight(kPreviewHeight);
  preview_->setAlignment(Qt::AlignCenter);
  preview_->setStyleSheet(QStringLiteral("color:%1").arg(colorName(colorsOf(this).text.hint)));
  bodySlot()->addWidget(preview_);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(6);
  edit_ = textButton(QStringLiteral("编辑"), QStringLiteral("reply-image-edit-%1").arg(image), this);
  // The outlined one of the three.
  edit_->setAutoRaise(false);
  edit_->setStyleSheet(QStringLiteral("QToolButton{color:%1;border:1px solid %2;border-radius:6px;padding:3px 10px;}"
                                      "QToolButton:disabled{color:%3;}")
                           .arg(colorName(colorsOf(this).brand.primary), colorName(colorsOf(this).border.normal),
                                colorName(colorsOf(this).text.hint)));
  connect(edit_, &QToolButton::clicked, this, [this] { host_.editImage(image_); });
  note_ = textButton(QStringLiteral("备注"), QStringLiteral("reply-image-note-%1").arg(image), this);
  connect(note_, &QToolButton::clicked, this, [this] {
    const std::vector<ToolInput>& images = host_.document().images();
    if (image_ < int(images.size())) host_.addNote({.imageId = images[image_].assetId});
  });
  remove_ = textButton(QStringLiteral("移除"), QStringLiteral("reply-image-remove-%1").arg(image), this);
  connect(remove_, &QToolButton::clicked, this, [this] { host_.removeImage(image_); });
  buttons->addWidget(edit_);
  buttons->addWidget(note_);
  buttons->addWidget(remove_);
  buttons->addStretch(1);
  bodySlot()->addLayout(buttons);
}

void AiReplyEditImageCard::refresh() {
  AiReplyEditDocument& document = host_.document();
  const ToolInput& image = document.images()[image_];
  const bool enabled = !host_.busy();
  const bool ticked = document.selectedImages.contains(image_);
  check_->setChecked(ticked);
  check_->setEnabled(enabled);
  edit_->setText(host_.openingImage() == image_ ? QStringLiteral("正在打开…") : QStringLiteral("编辑"));
  std::vector<const AiReplyEditNote*> shown;
  for (const AiReplyEditNote& note : document.notes())
    if (note.imageId == image.assetId) shown.push_back(&note);
  note_->setText((QStringLiteral("备注 ") + numbers(shown)).trimmed());
  for (QToolButton* button : {edit_, note_, remove_}) button->setEnabled(enabled);
  if (image.path != shownPath_) loadPreview(image.path);
  notes()->sync(shown);
  setSelected(ticked);
}

void AiReplyEditImageCard::loadPreview(const QString& path) {
  shownPath_ = path;
  decoded_ = QImage();
  preview_->setPixmap(QPixmap());
  if (isWebAddress(path)) {
    // Web images are downloaded only when the user sends or edits them.
    preview_->setText(QStringLiteral("图片暂时无法预览"));
    return;
  }
  preview_->setText(QString());
  QCoro::connect(decodeImageAsync(path), this, [this, path](QImage image) {
    if (path != shownPath_) return;  // replaced meanwhile
    decoded_ = std::move(image);
    showPreview();
  });
}

void AiReplyEditImageCard::showPreview() {
  if (decoded_.isNull()) {
    preview_->setText(QStringLiteral("图片文件不可用"));
    return;
  }
  const int width = std::max(1, preview_->width() > 40 ? preview_->width() : 600);
  const QSize fitted = decoded_.size().scaled(QSize(width, kPreviewHeight), Qt::KeepAspectRatio);
  QPixmap pixmap = QPixmap::fromImage(
      decoded_.scaled(fitted * devicePixelRatioF(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
  pixmap.setDevicePixelRatio(devicePixelRatioF());
  preview_->setPixmap(pixmap);
}

}  // namespace app
