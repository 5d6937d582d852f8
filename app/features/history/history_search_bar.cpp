#include "app/features/history/history_search_bar.h"

#include <QAction>
#include <QHBoxLayout>
#include <QResizeEvent>

#include "app/shared/widgets/tool_window/tool_window_select.h"
#include "app/shared/widgets/app_icon.h"
#include "app/shared/widgets/view_environment.h"
#include "app/shared/widgets/app_check_box.h"

namespace app {

namespace {

QPushButton* textButton(const QString& text, const char* key, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(key));
  button->setFlat(true);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

ToolWindowSelect* select(const char* key, std::initializer_list<std::pair<const char*, const char*>> entries,
                         QWidget* parent) {
  std::vector<ToolWindowSelectEntry> choices;
  for (const auto& [value, label] : entries) choices.push_back({QString::fromLatin1(value), QString::fromUtf8(label)});
  const QString first = choices.front().value;
  auto* box = new ToolWindowSelect(first, std::move(choices), parent);
  box->setObjectName(QString::fromLatin1(key));
  return box;
}

QString typeFilterName(HistoryTypeFilter filter) {
  const std::optional<HistoryRecordKind> kind = kindOf(filter);
  return kind ? nameOf(*kind) : QStringLiteral("all");
}

HistoryTypeFilter typeFilterNamed(const QString& name) { return filterFor(recordKindNamed(name)); }

QIcon searchIcon(const QColor& color) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(color, 1.6));
  p.drawEllipse(QRectF(2, 2, 9, 9));
  p.drawLine(QPointF(10, 10), QPointF(14, 14));
  return QIcon(pixmap);
}

}  // namespace

HistorySearchBar::HistorySearchBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("historySearchBar"));
  setFixedHeight(kHeight);
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(14, 11, 14, 11);
  normal_ = new QWidget(this);
  editing_ = new QWidget(this);
  outer->addWidget(normal_);
  outer->addWidget(editing_);

  auto* row = new QHBoxLayout(normal_);
  row->setContentsMargins(0, 0, 0, 0);
  mode_ = select("historyModeSelect", {{"smart", "智能"}, {"keyword", "关键词"}, {"time", "时间"}}, normal_);
  type_ = select("historyTypeSelect",
                 {{"all", "全部类型"}, {"capture", "截图"}, {"ocr", "OCR"}, {"translation", "翻译"},
                  {"annotation", "标注编辑"}, {"color", "吸色"}},
                 normal_);
  range_ = select("historyRangeSelect",
                  {{"all", "全部时间"}, {"today", "今天"}, {"week", "最近 7 天"}, {"month", "最近 30 天"},
                   {"threeMonths", "最近 3 个月"}, {"year", "最近 1 年"}, {"threeYears", "最近 3 年"}},
                  normal_);
  field_ = new QLineEdit(normal_);
  field_->setObjectName(QStringLiteral("historySearchInput"));
  field_->setFixedHeight(36);
  field_->setClearButtonEnabled(true);
  field_->addAction(searchIcon(QColor::fromRgba(colorsOf(this).icon.normal)), QLineEdit::LeadingPosition);
  searchButton_ = new QPushButton(QStringLiteral("搜索"), normal_);
  searchButton_->setObjectName(QStringLiteral("historySearchButton"));
  searchButton_->setFixedHeight(36);
  searchButton_->setCursor(Qt::PointingHandCursor);
  auto* actions = new QWidget(normal_);
  actions->setObjectName(QStringLiteral("historyResultActions"));
  auto* actionRow = new QHBoxLayout(actions);
  actionRow->setContentsMargins(0, 0, 0, 0);
  total_ = new QLabel(QStringLiteral("0"), actions);
  editButton_ = textButton(QStringLiteral("编辑"), "historyEditButton", actions);
  actionRow->addWidget(total_);
  actionRow->addWidget(editButton_);
  for (QWidget* w : {static_cast<QWidget*>(mode_), static_cast<QWidget*>(type_), static_cast<QWidget*>(range_)}) {
    row->addWidget(w);
  }
  row->addWidget(field_, 1);
  row->addWidget(searchButton_);
  row->addStretch(0);
  row->addWidget(actions);

  auto* editRow = new QHBoxLayout(editing_);
  editRow->setContentsMargins(0, 0, 0, 0);
  auto* selectAll = new QWidget(editing_);
  selectAll->setObjectName(QStringLiteral("historySelectAllButton"));
  auto* selectAllRow = new QHBoxLayout(selectAll);
  selectAllRow->setContentsMargins(0, 0, 0, 0);
  selectAllBox_ = new AppCheckBox(selectAll);
  selectAllBox_->setObjectName(QStringLiteral("historySelectAllCheckbox"));
  selectAllButton_ = textButton(QStringLiteral("全选"), "historySelectAllText", selectAll);
  selectAllRow->addWidget(selectAllBox_);
  selectAllRow->addWidget(selectAllButton_);
  deleteButton_ = new QPushButton(QStringLiteral("删除"), editing_);
  deleteButton_->setObjectName(QStringLiteral("historyDeleteButton"));
  deleteButton_->setFixedHeight(36);
  QPixmap bin(16, 16);
  bin.fill(Qt::transparent);
  {
    QPainter p(&bin);
    p.setRenderHint(QPainter::Antialiasing);
    paintGlyph(p, AppGlyph::deleteOutline, QRectF(0, 0, 16, 16), QColor::fromRgba(controlsOf(this).danger));
  }
  deleteButton_->setIcon(QIcon(bin));
  count_ = new QLabel(editing_);
  cancelButton_ = textButton(QStringLiteral("取消"), "historyCancelEditingButton", editing_);
  editRow->addWidget(selectAll);
  editRow->addWidget(deleteButton_);
  editRow->addStretch(1);
  editRow->addWidget(count_);
  editRow->addWidget(cancelButton_);
  editing_->hide();

  connect(mode_, &ToolWindowSelect::changed, this, [this](const QString& name) {
    if (const auto mode = searchModeNamed(name)) emit modeChanged(*mode);
  });
  connect(type_, &ToolWindowSelect::changed, this, [this](const QString& name) { emit typeChanged(typeFilterNamed(name)); });
  connect(range_, &ToolWindowSelect::changed, this, [this](const QString& name) {
    if (const auto range = dateRangeNamed(name)) emit rangeChanged(*range);
  });
  connect(field_, &QLineEdit::textEdited, this, &HistorySearchBar::draftChanged);
  // The clear button empties the field without a textEdited: report it as a draft too.
  connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (text.isEmpty()) emit draftChanged(text);
  });
  connect(field_, &QLineEdit::returnPressed, this, &HistorySearchBar::submitted);
  connect(searchButton_, &QPushButton::clicked, this, &HistorySearchBar::submitted);
  connect(editButton_, &QPushButton::clicked, this, &HistorySearchBar::toggleEditingRequested);
  connect(selectAllButton_, &QPushButton::clicked, this, &HistorySearchBar::onSelectAll);
  connect(selectAllBox_, &QCheckBox::clicked, this, &HistorySearchBar::onSelectAll);
  connect(deleteButton_, &QPushButton::clicked, this, &HistorySearchBar::deleteRequested);
  connect(cancelButton_, &QPushButton::clicked, this, &HistorySearchBar::cancelEditingRequested);
  applyWidths();
}

QString HistorySearchBar::hintFor(HistorySearchMode mode) {
  switch (mode) {
    case HistorySearchMode::time: return QStringLiteral("输入今天、昨天或 YYYY-MM-DD…");
    case HistorySearchMode::keyword: return QStringLiteral("搜索文字、蓝色、HEX 或来源…");
    case HistorySearchMode::smart: return QStringLiteral("搜索内容或颜色，如蓝色、浅蓝色…");
  }
  return {};
}

void HistorySearchBar::onSelectAll() {
  if (allSelected_) emit clearSelectionRequested();
  else emit selectAllRequested();
}

void HistorySearchBar::show(const HistoryViewState& s) {
  mode_->setValue(nameOf(s.mode));
  type_->setValue(typeFilterName(s.typeFilter));
  range_->setValue(nameOf(s.range));
  field_->setPlaceholderText(hintFor(s.mode));
  restyle();
  total_->setText(QString::number(s.total));
  normal_->setVisible(!s.editing);
  editing_->setVisible(s.editing);
  allSelected_ = !s.records.empty() && std::all_of(s.records.begin(), s.records.end(),
                                                    [&](const HistoryRecord& r) { return s.isSelected(r.id); });
  selectAllBox_->setChecked(allSelected_);
  deleteButton_->setEnabled(!s.selected.empty());
  count_->setText(QStringLiteral("%1/%2").arg(s.selected.size()).arg(s.total));
}

void HistorySearchBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool compact = event->size().width() < kCompactBelow;
  if (compact != compact_) {
    compact_ = compact;
    applyWidths();
  }
}

void HistorySearchBar::applyWidths() {
  static_cast<QHBoxLayout*>(normal_->layout())->setSpacing(compact_ ? 8 : 12);
  if (compact_) {
    mode_->setControlWidth(64);
    type_->setControlWidth(76);
    range_->setControlWidth(88);
    field_->setMinimumWidth(72);
  } else {
    // Natural widths: as wide as the chosen entry's text and the arrow.
    for (ToolWindowSelect* box : {mode_, type_}) {
      box->setControlWidth(std::nullopt);
      box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    range_->setControlWidth(112);
    field_->setMinimumWidth(220);
  }
}

void HistorySearchBar::restyle() {
  const auto& colors = colorsOf(this);
  const auto* environment = ViewEnvironment::of(this);
  const double opacity = environment && environment->toolWindowOpacity() ? *environment->toolWindowOpacity() : 1.0;
  QColor fill = QColor::fromRgba(colors.bg.surface);
  fill.setAlphaF(float(fill.alphaF() * opacity));
  const QString text = QColor::fromRgba(colors.text.primary).name(QColor::HexArgb);
  field_->setStyleSheet(QStringLiteral("QLineEdit{background:%1;color:%2;border:1px solid %3;border-radius:10px;"
                                       "padding:0 8px;}")
                            .arg(fill.name(QColor::HexArgb), text,
                                 QColor::fromRgba(colors.border.normal).name(QColor::HexArgb)));
  searchButton_->setStyleSheet(
      QStringLiteral("QPushButton{border:none;border-radius:10px;color:white;padding:0 16px;"
                     "background:qlineargradient(x1:0,y1:0,x2:1,y2:1,stop:0 %1,stop:1 %2);}")
          .arg(QColor::fromRgba(colors.brand.brand).name(), QColor::fromRgba(chromeOf(this).accent).name()));
  // The counts sit on the window's frame, not on a field: the secondary text reads on both looks.
  const QString plain = QStringLiteral("color:%1;").arg(QColor::fromRgba(colors.text.secondary).name(QColor::HexArgb));
  for (QWidget* w : {static_cast<QWidget*>(total_), static_cast<QWidget*>(count_)}) w->setStyleSheet(plain);
  for (QPushButton* b : {editButton_, selectAllButton_, cancelButton_}) {
    b->setStyleSheet(QStringLiteral("QPushButton{border:none;color:%1;padding:0 6px;}")
                         .arg(QColor::fromRgba(chromeOf(this).accent).name()));
  }
  deleteButton_->setStyleSheet(QStringLiteral("QPushButton{border:1px solid %1;border-radius:10px;color:%1;padding:0 12px;}"
                                              "QPushButton:disabled{border-color:%2;color:%2;}")
                                   .arg(QColor::fromRgba(controlsOf(this).danger).name(),
                                        QColor::fromRgba(colors.text.hint).name()));
}

}  // namespace app
