#include "app/features/chat/ai_reply_edit_dialog.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "app/core/chat/reply/ai_reply_image_actions.h"
#include "app/features/chat/ai_inline_reply_editor.h"
#include "app/features/chat/ai_response_content.h"
#include "app/features/chat/chat_controls.h"
#include "app/shared/widgets/app_modal_route.h"
#include "app/shared/widgets/text_block.h"
#include "app/shared/widgets/view_environment.h"
#include "app/shared/widgets/wrap_layout.h"
#include "common/coded_failure.h"
#include "common/detached_task.h"

// Coroutines here name every task before awaiting it and check that the dialog is still shown
// after each wait.
namespace app {
namespace {

constexpr auto kLogArea = "ai-chat";
constexpr int kNoteScrollMs = 180;
constexpr double kNoteAlignment = 0.35;

// A failure the dialog shows as it is.
class Refusal : public common::CodedFailure {
 public:
  explicit Refusal(const QString& message)
      : CodedFailure(message.toStdString(), QStringLiteral("REPLY_EDIT_REFUSED"), message, nullptr) {}
};

QString messageOf(const std::exception& error) { return QString::fromUtf8(error.what()); }

AppDialogParams paramsFor(QSize window, std::function<void()> onClose) {
  AppDialogParams params;
  params.title = QStringLiteral("编辑回复");
  params.width = std::min(0.86 * window.width(), 760.0);
  params.height = window.height() >= 480 ? std::min(0.76 * window.height(), 620.0) : double(window.height() - 48);
  params.showCloseButton = true;
  params.showHeaderDivider = true;
  params.onClose = std::move(onClose);
  return params;
}

void fitLines(QPlainTextEdit* field, int minLines, int maxLines) {
  const double lines = std::clamp(field->document()->documentLayout()->documentSize().height(), double(minLines), double(maxLines));
  field->setFixedHeight(int(lines * field->fontMetrics().lineSpacing() + field->document()->documentMargin() * 2) + 14);
}

QSize windowSizeOf(const QWidget* context) {
  return context && context->window() ? context->window()->size() : QSize(900, 720);
}

}  // namespace

AiReplyEditDialog::AiReplyEditDialog(AiReplyEditDialogInputs inputs, QWidget* context)
    : AppDialog(paramsFor(windowSizeOf(context), [this] { closeWithout(); }), new QWidget, nullptr,
                context ? context->window() : nullptr),
      inputs_(std::move(inputs)),
      document_(inputs_.content, inputs_.images) {
  const AppColorsScheme& colors = colorsOf(this);

  auto* body = new QVBoxLayout(content());
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(8);

  list_ = new QScrollArea(content());
  list_->setObjectName(QStringLiteral("reply-edit-cards"));
  list_->setFrameShape(QFrame::NoFrame);
  list_->setWidgetResizable(true);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* cards = new QWidget;
  auto* column = new QVBoxLayout(cards);
  column->setContentsMargins(0, 0, 4, 0);
  column->setSpacing(10);
  selectAll_ = chatTextButton(QStringLiteral("全选"), cards);
  selectAll_->setObjectName(QStringLiteral("reply-edit-select-all"));
  connect(selectAll_, &QToolButton::clicked, this, [this] { toggleSelectAll(); });
  column->addWidget(selectAll_, 0, Qt::AlignLeft);
  for (int i = 0; i < int(document_.blocks().size()); ++i) {
    blockCards_.push_back(new AiReplyEditBlockCard(*this, i, cards));
    column->addWidget(blockCards_.back());
  }
  for (int j = 0; j < int(document_.images().size()); ++j) {
    imageCards_.push_back(new AiReplyEditImageCard(*this, j, cards));
    column->addWidget(imageCards_.back());
  }
  column->addStretch(1);
  list_->setWidget(cards);
  cards->setAutoFillBackground(false);
  list_->viewport()->setAutoFillBackground(false);
  list_->setStyleSheet(QStringLiteral("QScrollArea#reply-edit-cards{background:transparent;}"));
  body->addWidget(list_, 1);

  errorLine_ = new TextBlock(QString(), font(), [](const QWidget* self) { return QColor::fromRgba(colorsOf(self).brand.dangerText); },
                             content());
  errorLine_->setObjectName(QStringLiteral("reply-edit-error"));
  errorLine_->setMaxLines(2);
  body->addWidget(errorLine_);

  summary_ = new QLabel(content());
  summary_->setObjectName(QStringLiteral("reply-edit-summary"));
  summary_->setStyleSheet(QStringLiteral("color:%1").arg(QColor::fromRgba(colors.text.secondary).name()));
  body->addWidget(summary_);

  instruction_ = new QPlainTextEdit(content());
  instruction_->setObjectName(QStringLiteral("reply-edit-instruction"));
  instruction_->setPlaceholderText(QStringLiteral("补充要求，例如：保留表格，重新计算合计…"));
  instruction_->setTabChangesFocus(true);
  instruction_->setStyleSheet(replyEditFieldStyle(this, "QPlainTextEdit"));
  fitLines(instruction_, 1, 3);
  // The summary shows the instruction's effect at the next rebuild.
  connect(instruction_, &QPlainTextEdit::textChanged, this, [this] {
    document_.instruction = instruction_->toPlainText();
    fitLines(instruction_, 1, 3);
  });
  body->addWidget(instruction_);

  buildActions();
  rebuild();
}

AiReplyEditDialog::~AiReplyEditDialog() = default;

AiReplyEditBlockCard* AiReplyEditDialog::blockCard(int block) const {
  return block >= 0 && block < int(blockCards_.size()) ? blockCards_[block] : nullptr;
}

AiReplyEditImageCard* AiReplyEditDialog::imageCard(int image) const {
  return image >= 0 && image < int(imageCards_.size()) ? imageCards_[image] : nullptr;
}

QString AiReplyEditDialog::error() const { return error_.value_or(QString()); }
QString AiReplyEditDialog::summary() const { return summary_->text(); }

std::shared_ptr<AiReplyEditModules> AiReplyEditDialog::request() const {
  return document_.buildRequest(inputs_.messageId, inputs_.version);
}

bool AiReplyEditDialog::shown() const {
  const AppModalRoute* route = AppModalRoute::of(this);
  return route && !route->isClosed();
}

void AiReplyEditDialog::closeWithout() {
  if (!busy_) AppModalRoute::closeWith(this);
}

void AiReplyEditDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    closeWithout();
    return;
  }
  AppDialog::keyPressEvent(event);
}

// --- Rebuild ------------------------------------------------------------------------------------

void AiReplyEditDialog::buildActions() {
  auto* row = new QWidget(this);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  auto* left = new QWidget(row);
  auto* leftGroup = new WrapLayout(8, 6, left);
  undo_ = chatTextButton(QStringLiteral("复原"), left);
  undo_->setObjectName(QStringLiteral("reply-edit-undo"));
  connect(undo_, &QToolButton::clicked, this, [this] {
    if (busy_) return;
    document_.undoRemoval();
    rebuild();
  });
  preview_ = chatTextButton(QStringLiteral("查看"), left);
  preview_->setObjectName(QStringLiteral("reply-edit-preview"));
  connect(preview_, &QToolButton::clicked, this, [this] { showSendPreview(); });
  leftGroup->addWidget(undo_);
  leftGroup->addWidget(preview_);
  auto* right = new QWidget(row);
  auto* rightGroup = new WrapLayout(12, 6, right);
  // Buttons without an action are drawn disabled.
  std::function<void()> cancel;
  std::function<void()> send;
  if (!busy_) {
    cancel = [this] { closeWithout(); };
    send = [this] { common::runDetached(finish(), kLogArea, QStringLiteral("reply edit")); };
  }
  cancel_ = new AppDialogButton(QStringLiteral("取消"), cancel, AppDialogButtonType::secondary, std::nullopt, right);
  send_ = new AppDialogButton(busy_ ? QStringLiteral("处理中…") : QStringLiteral("发送"), send, AppDialogButtonType::primary,
                              std::nullopt, right);
  cancel_->setMinimumWidth(88);
  send_->setMinimumWidth(100);
  rightGroup->addWidget(cancel_);
  rightGroup->addWidget(send_);
  line->addWidget(left, 0, Qt::AlignLeft | Qt::AlignVCenter);
  line->addStretch(1);
  line->addWidget(right, 0, Qt::AlignRight | Qt::AlignVCenter);
  setActions(row);
}

void AiReplyEditDialog::setBusy(bool busy) {
  if (busy_ == busy) return;
  busy_ = busy;
  buildActions();
  if (closeButton()) closeButton()->setEnabled(!busy);
}

AiReplyEditDialog::Shown AiReplyEditDialog::shownModules() const {
  Shown shown;
  for (int i = 0; i < int(document_.blocks().size()); ++i)
    if (!document_.removedBlocks().contains(i) && !document_.isImageBlock(i)) shown.blocks.push_back(i);
  for (int j = 0; j < int(document_.images().size()); ++j)
    if (!document_.removedImages().contains(j)) shown.images.push_back(j);
  shown.allTicked = shown.any() &&
                    std::all_of(shown.blocks.begin(), shown.blocks.end(), [this](int i) { return document_.selectedBlocks.contains(i); }) &&
                    std::all_of(shown.images.begin(), shown.images.end(), [this](int j) { return document_.selectedImages.contains(j); });
  return shown;
}

void AiReplyEditDialog::rebuild() {
  const Shown shown = shownModules();
  for (AiReplyEditBlockCard* card : blockCards_) {
    const bool visible = std::find(shown.blocks.begin(), shown.blocks.end(), card->block()) != shown.blocks.end();
    card->setVisible(visible);
    if (visible) card->refresh();
  }
  for (AiReplyEditImageCard* card : imageCards_) {
    const bool visible = std::find(shown.images.begin(), shown.images.end(), card->image()) != shown.images.end();
    card->setVisible(visible);
    if (visible) card->refresh();
  }
  selectAll_->setText(shown.allTicked ? QStringLiteral("取消全选") : QStringLiteral("全选"));
  selectAll_->setEnabled(!busy_ && shown.any());

  errorLine_->setVisible(error_.has_value());
  errorLine_->setText(error_.value_or(QString()));
  const std::shared_ptr<AiReplyEditModules> current = request();
  int blocks = 0;
  for (const AiReplyEditTarget& target : current->targets())
    if (!target.image) ++blocks;
  summary_->setText(QStringLiteral("本次发送：%1 块、%2 张图片").arg(blocks).arg(current->selectedImages().size()) +
                    (current->localOnly() ? QStringLiteral("（仅移除，保存编辑副本）") : QString()));
  instruction_->setEnabled(!busy_);
  undo_->setEnabled(!busy_ && document_.canUndoRemoval());
  preview_->setEnabled(!busy_);
}

void AiReplyEditDialog::toggleSelectAll() {
  if (busy_) return;
  const Shown shown = shownModules();
  if (shown.allTicked) {
    document_.selectedBlocks.clear();  // hidden ones too
    document_.selectedImages.clear();
  } else {
    document_.selectedBlocks.insert(shown.blocks.begin(), shown.blocks.end());
    document_.selectedImages.insert(shown.images.begin(), shown.images.end());
  }
  rebuild();
}

// --- Card actions -------------------------------------------------------------------------------

void AiReplyEditDialog::setBlockTicked(int block, bool ticked) {
  if (busy_ || !validBlock(block)) return;
  if (ticked) document_.selectedBlocks.insert(block);
  else document_.selectedBlocks.erase(block);
  rebuild();
}

void AiReplyEditDialog::setImageTicked(int image, bool ticked) {
  if (busy_ || !validImage(image)) return;
  if (ticked) document_.selectedImages.insert(image);
  else document_.selectedImages.erase(image);
  rebuild();
}

void AiReplyEditDialog::requestEdit(int block) {
  if (busy_ || !validBlock(block)) return;
  document_.selectedBlocks.insert(block);
  ++editRequests_[block];
  rebuild();
}

void AiReplyEditDialog::blockEdited(int block, const QString& text) {
  if (!validBlock(block)) return;
  document_.updateBlock(block, text);
  rebuild();
}

void AiReplyEditDialog::cellEdited(int block, int row, int column, const QString& text) {
  if (!validBlock(block)) return;
  document_.updateCell(block, row, column, text);
  document_.selectedBlocks.insert(block);
  rebuild();
}

void AiReplyEditDialog::removeBlock(int block) {
  if (busy_) return;
  document_.removeBlock(block);
  rebuild();
}

void AiReplyEditDialog::removeImage(int image) {
  if (busy_) return;
  document_.removeImageModule(image);
  rebuild();
}

void AiReplyEditDialog::deleteNote(int number) {
  if (busy_) return;
  std::vector<AiReplyEditNote>& notes = document_.notes();
  notes.erase(std::remove_if(notes.begin(), notes.end(), [number](const AiReplyEditNote& n) { return n.number == number; }),
              notes.end());
  rebuild();
}

void AiReplyEditDialog::addNote(const AiReplyEditNotePlace& place) {
  if (busy_) return;
  if (place.block && !validBlock(*place.block)) return;
  const AiReplyEditNote note = document_.addNote(place);
  rebuild();
  scrollToNote(note.number);
}

void AiReplyEditDialog::scrollToNote(int number) {
  QPointer<AiReplyEditDialog> guard(this);
  // After the frame that lays out the new row.
  QTimer::singleShot(0, this, [this, guard, number] {
    if (!guard || !shown()) return;
    QWidget* row = nullptr;
    QLineEdit* field = nullptr;
    for (AiReplyEditCard* card : findChildren<AiReplyEditCard*>()) {
      if ((row = card->notes()->rowOf(number))) {
        field = card->notes()->fieldOf(number);
        break;
      }
    }
    if (!row || !row->isVisible() || !list_->widget()) return;
    QScrollBar* bar = list_->verticalScrollBar();
    const int top = row->mapTo(list_->widget(), QPoint(0, 0)).y();
    const int target = std::clamp(int(top - kNoteAlignment * (list_->viewport()->height() - row->height())), bar->minimum(), bar->maximum());
    auto* motion = new QVariantAnimation(this);
    motion->setDuration(kNoteScrollMs);
    motion->setEasingCurve(QEasingCurve::OutCubic);
    motion->setStartValue(bar->value());
    motion->setEndValue(target);
    connect(motion, &QVariantAnimation::valueChanged, bar, [bar](const QVariant& v) { bar->setValue(v.toInt()); });
    QPointer<QLineEdit> fieldGuard(field);
    connect(motion, &QVariantAnimation::finished, this, [this, number, fieldGuard] {
      const auto& notes = document_.notes();
      const bool present = std::any_of(notes.begin(), notes.end(), [number](const AiReplyEditNote& n) { return n.number == number; });
      if (shown() && present && fieldGuard) fieldGuard->setFocus(Qt::OtherFocusReason);
    });
    motion->start(QAbstractAnimation::DeleteWhenStopped);
  });
}

void AiReplyEditDialog::editImage(int image) {
  if (busy_ || !validImage(image)) return;
  common::runDetached(runEditImage(image), kLogArea, QStringLiteral("reply image edit"));
}

QCoro::Task<void> AiReplyEditDialog::runEditImage(int image) {
  if (busy_ || !validImage(image) || !inputs_.onEditImage) co_return;
  QPointer<AiReplyEditDialog> guard(this);
  setBusy(true);
  openingImage_ = image;
  error_.reset();
  rebuild();
  std::optional<QString> failure;
  std::optional<ToolInput> edited;
  try {
    auto editing = inputs_.onEditImage(document_.images()[image]);
    edited = co_await editing;
  } catch (const std::exception& e) {
    failure = messageOf(e);
  }
  if (!guard || !shown()) co_return;  // closed meanwhile: nothing to change
  if (edited) {
    document_.replaceImage(image, *edited);
    document_.selectedImages.insert(image);
  }
  error_ = failure;
  openingImage_.reset();
  setBusy(false);
  rebuild();
}

// --- Finishing ----------------------------------------------------------------------------------

std::optional<QString> AiReplyEditDialog::refusal() const {
  return inputs_.ensureSendable ? inputs_.ensureSendable() : std::nullopt;
}

QCoro::Task<void> AiReplyEditDialog::finish() {
  if (busy_) co_return;
  QPointer<AiReplyEditDialog> guard(this);
  // An inline editor that is editing returns to its rendered face.
  if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
  setBusy(true);
  error_.reset();
  rebuild();
  std::optional<QString> failure;
  try {
    if (const std::optional<QString> refused = refusal()) throw Refusal(*refused);
    const std::shared_ptr<AiReplyEditModules> first = request();
    if (!first->hasTargets() && !first->localOnly()) throw Refusal(QStringLiteral("请编辑、添加备注或勾选本次要修改的内容"));
    if (first->markdown().trimmed().isEmpty() && first->keptImages().empty())
      throw Refusal(QStringLiteral("编辑稿已为空，请复原或取消"));
    std::vector<int> images;
    for (int j : document_.selectedImages)
      if (!document_.removedImages().contains(j) && validImage(j)) images.push_back(j);
    for (int j : images) {
      if (!inputs_.prepareImage) break;
      auto preparing = inputs_.prepareImage(document_.images()[j]);
      const ToolInput prepared = co_await preparing;
      if (!guard || !shown()) co_return;
      document_.replaceImage(j, prepared);
    }
    if (!guard || !shown()) co_return;
    if (const std::optional<QString> refused = refusal()) throw Refusal(*refused);
    const std::shared_ptr<const AiReplyEditModules> last = request();
    AppModalRoute::closeWith(this, QVariant::fromValue(AiReplyEditResult{last}));
    co_return;
  } catch (const std::exception& e) {
    failure = messageOf(e);
  }
  if (!guard || !shown()) co_return;
  error_ = failure;
  setBusy(false);
  rebuild();
}

// --- Send preview -------------------------------------------------------------------------------

void AiReplyEditDialog::showSendPreview() {
  if (busy_) return;
  const std::shared_ptr<AiReplyEditModules> current = request();
  auto* content = new AiResponseContent;
  content->setObjectName(QStringLiteral("reply-edit-preview-content"));
  content->setSelectable(true);
  content->setContent(current->hasTargets() ? current->text() : QStringLiteral("尚未选择内容"), false);
  AppDialogParams params;
  params.title = QStringLiteral("本次发送内容");
  params.width = 640;
  params.height = 0.7 * (window() ? window()->height() : 720);
  params.showCloseButton = true;
  params.showHeaderDivider = true;
  params.scrollable = true;
  auto* dialog = new AppDialog(params, content);
  showAppDialog<bool>(this, dialog);
}

QFuture<std::optional<AiReplyEditResult>> showAiReplyEditDialog(QWidget* context, AiReplyEditDialogInputs inputs) {
  auto* dialog = new AiReplyEditDialog(std::move(inputs), context);
  return showAppDialog<AiReplyEditResult>(context, dialog, [](AppModalOptions& options) {
    options.barrierColor = QColor::fromRgba(0x66000000);
    options.barrierDismissible = false;
    options.escapeDismisses = false;  // the dialog decides: never while busy
  });
}

}  // namespace app
