#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QCheckBox>
#include <QWidget>

#include "app/features/history/history_view_state.h"

namespace app {

// The bar above the grid: mode, type and range selects, the search field and button, the result
// count and "编辑"; while editing, select-all, "删除" and "<selected>/<total>" with "取消". Compact
// below 700 px. It reports what the user does and shows what it is told.
class ToolWindowSelect;

class HistorySearchBar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 58;
  static constexpr int kCompactBelow = 700;

  explicit HistorySearchBar(QWidget* parent = nullptr);

  void show(const HistoryViewState& state);
  bool isCompact() const { return compact_; }
  QLineEdit* field() const { return field_; }

  static QString hintFor(HistorySearchMode mode);

 signals:
  void modeChanged(HistorySearchMode mode);
  void rangeChanged(HistoryDateRange range);
  void typeChanged(HistoryTypeFilter filter);
  void draftChanged(const QString& text);
  void submitted();
  void toggleEditingRequested();
  void selectAllRequested();
  void clearSelectionRequested();
  void deleteRequested();
  void cancelEditingRequested();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void applyWidths();
  void restyle();
  void onSelectAll();

  bool compact_ = false;
  bool allSelected_ = false;
  QWidget* normal_;
  QWidget* editing_;
  ToolWindowSelect* mode_;
  ToolWindowSelect* type_;
  ToolWindowSelect* range_;
  QLineEdit* field_;
  QPushButton* searchButton_;
  QLabel* total_;
  QPushButton* editButton_;
  QCheckBox* selectAllBox_;
  QPushButton* selectAllButton_;
  QPushButton* deleteButton_;
  QLabel* count_;
  QPushButton* cancelButton_;
};

}  // namespace app
