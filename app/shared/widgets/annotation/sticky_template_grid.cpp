#include "app/shared/widgets/annotation/sticky_template_grid.h"

#include <QGridLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/shared/widgets/annotation/annotation_chrome.h"
#include "app/shared/widgets/annotation/annotation_style_dropdown.h"
#include "app/shared/widgets/annotation/recent_sticky_template_preview.h"
#include "app/core/annotation/sticky_template_recent_store.h"
#include "app/shared/widgets/annotation/style_preview_controls.h"
#include "app/shared/widgets/app_fonts.h"

namespace app {
namespace {

constexpr int kGridGap = 6;
constexpr int kTileHeight = 96;
constexpr int kTilePreviewHeight = 64;

struct Category {
  StickyTemplateCategory category;
  const char* title;
};
constexpr Category kCategories[] = {{StickyTemplateCategory::landmarkHumanity, "地标人文"},
                                    {StickyTemplateCategory::scenery, "山水风景"},
                                    {StickyTemplateCategory::cuteAnimals, "萌宠动物"},
                                    {StickyTemplateCategory::food, "美食"}};

// A heading between two lines.
class SectionDivider : public QWidget {
 public:
  explicit SectionDivider(QString title, QWidget* parent = nullptr) : QWidget(parent), title_(std::move(title)) {
    setFixedHeight(22);
    setAccessibleName(title_);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(appFont(10, 500));
    const int textWidth = p.fontMetrics().horizontalAdvance(title_) + 16;
    const int left = (width() - textWidth) / 2;
    const AnnotationChrome chrome = AnnotationChrome::of(this);
    const QColor line = QColor::fromRgba(chrome.divider);
    p.fillRect(QRectF(0, height() / 2.0, left, 1), line);
    p.fillRect(QRectF(left + textWidth, height() / 2.0, width() - left - textWidth, 1), line);
    p.setPen(QColor::fromRgba(chrome.textDisabled));
    p.drawText(QRect(left, 0, textWidth, height()), Qt::AlignCenter, title_);
  }

 private:
  QString title_;
};

}  // namespace

StickyTemplateGridMetrics stickyTemplateGridMetrics(QSizeF window) {
  StickyTemplateGridMetrics m;
  m.columns = window.width() >= 1280 ? 8 : 6;
  m.gaps = (m.columns - 1) * kGridGap;
  m.panelWidth = std::min(112.0 * m.columns + m.gaps + 16, window.width() - 24);
  m.tileWidth = (m.panelWidth - 16 - m.gaps) / m.columns;
  m.previewWidth = std::clamp(m.tileWidth - 8, 28.0, 104.0);
  m.listHeight = std::clamp(window.height() - 120, 240.0, 560.0);
  m.maxDropdownHeight = m.listHeight + 18;
  return m;
}

QString stickyTemplateLabel(const MarkStyle& style) {
  for (const StickyTemplateOption& option : stickyTemplatePictures())
    if (style.stickyAssetId && option.id == *style.stickyAssetId) return option.label;
  switch (style.stickyTemplate) {
    case StickyTemplate::plain: return QStringLiteral("便签纸");
    case StickyTemplate::panda: return QStringLiteral("熊猫");
    case StickyTemplate::chengdu: return QStringLiteral("成都地标");
    case StickyTemplate::journal: return QStringLiteral("手账");
  }
  return {};
}

StickyTemplateGrid::StickyTemplateGrid(const StickyTemplateGridMetrics& metrics, StickyTemplateGridInputs inputs,
                                       QWidget* parent)
    : QWidget(parent), metrics_(metrics), in_(std::move(inputs)) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setFocusPolicy(Qt::NoFocus);  // a tap on a tile leaves the keyboard where it was
  scroll->setFrameShape(QFrame::NoFrame);
  // Scrolled by the wheel; a bar would take the last column's room.
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidgetResizable(true);
  outer->addWidget(scroll);
  column_ = new QWidget;
  auto* column = new QVBoxLayout(column_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kGridGap);

  const auto grid = [&](const QList<StickyTemplateOption>& options, bool recent) {
    auto* box = new QWidget;
    auto* layout = new QGridLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(kGridGap);
    layout->setVerticalSpacing(kGridGap);
    for (qsizetype i = 0; i < options.size(); ++i)
      layout->addWidget(tile(options[i], recent), int(i / metrics_.columns), int(i % metrics_.columns),
                        Qt::AlignLeft | Qt::AlignTop);
    for (int c = 0; c < metrics_.columns; ++c) layout->setColumnMinimumWidth(c, int(metrics_.tileWidth));
    column->addWidget(box);
  };

  column->addWidget(section(QStringLiteral("自定义图片")));
  grid({stickyTemplateCatalog().last()}, false);
  if (!in_.recents.isEmpty()) {
    column->addWidget(section(QStringLiteral("最近使用")));
    grid(in_.recents.mid(0, StickyTemplateRecentStore::kMaximum), true);
  }
  for (const Category& category : kCategories) {
    QList<StickyTemplateOption> options;
    for (const StickyTemplateOption& option : stickyTemplatePictures())
      if (stickyTemplateCategoryFor(option) == category.category) options.append(option);
    column->addWidget(section(QString::fromUtf8(category.title)));
    grid(options, false);
  }
  column->addStretch();
  scroll->setWidget(column_);
  column_->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);
  setMaximumHeight(int(metrics_.listHeight));
  setMinimumHeight(std::min(int(metrics_.listHeight), column_->sizeHint().height()));
}

QWidget* StickyTemplateGrid::section(const QString& title) { return new SectionDivider(title); }

QWidget* StickyTemplateGrid::tile(const StickyTemplateOption& option, bool recent) {
  const MarkStyle& style = in_.style;
  const bool upload = option.id == QString::fromUtf8(kStickyUploadOptionId);
  StickyTemplatePreviewInputs preview;
  preview.stickyTemplate = style.stickyTemplate;
  preview.assetPath = option.assetPath;
  preview.imagePath = upload ? style.stickyImagePath : option.imagePath;
  preview.uploadPlaceholder = !option.assetPath && !option.imagePath && !style.stickyImagePath;
  const bool selected = style.stickyAssetId == option.id && (!option.imagePath || style.stickyImagePath == option.imagePath);

  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  QWidget* shown =
      new StickyTemplatePreview(preview, QSize(int(metrics_.previewWidth), kTilePreviewHeight), in_.images);
  if (recent && option.imagePath) {
    const auto onDelete = in_.onDeleteRecent;
    shown = new RecentStickyTemplatePreview(shown, [onDelete, option] {
      if (onDelete) onDelete(option);
    });
  }
  layout->addWidget(shown, 0, Qt::AlignHCenter);
  if (option.assetPath || option.imagePath)
    layout->addWidget(new AnnotationText(option.label, 10, {}, nullptr, int(metrics_.tileWidth - 8)), 0,
                      Qt::AlignHCenter);

  std::function<void()> onTap;
  if (upload) {
    onTap = in_.onPickStickyImage;
  } else {
    const auto onChoose = in_.onChoose;
    onTap = [onChoose, option] {
      if (onChoose) onChoose(option);
    };
  }
  auto* row = new AnnotationStyleOption(std::move(onTap), content, selected, kTileHeight,
                                        AnnotationOptionAlignment::center);
  row->setFixedWidth(int(metrics_.tileWidth));
  // The preview is the tile less 8: 4 on each side.
  row->layout()->setContentsMargins(4, 0, 4, 0);
  row->setObjectName(QStringLiteral("sticky-template-") + option.id);
  (recent ? recentTiles_ : tiles_).append(row);
  return row;
}

}  // namespace app
