#pragma once

#include <cstdint>
#include <optional>

#include <QDateTime>
#include <QString>

#include "app/core/history/history_enums.h"
#include "app/features/history/history_view_state.h"

namespace app {

// The card grid for an available width: columns of 154 px cells 16 px apart, kept to the left.
struct HistoryGridMetrics {
  static constexpr int kCellWidth = 154;
  static constexpr int kCellHeight = 148;
  static constexpr int kSpacing = 16;
  static constexpr int kLeft = 14;
  static constexpr int kTop = 12;
  static constexpr int kBottom = 15;

  int columns = 1;
  int rightPadding = kLeft;

  static HistoryGridMetrics forWidth(int width);
  // The height of rows rows of cells with the paddings.
  static int contentHeight(int rows);
};

// "今天 HH:mm" on the day of `now`, else "<month>月<day>日", in local time.
QString cardTime(std::int64_t createdAtMs, const QDateTime& now = QDateTime::currentDateTime());

// The index status line's text, or none when the line is hidden.
std::optional<QString> indexStatusText(const HistoryViewState& state);
// The line's button while the model is ready: "取消" while indexing, "重试" otherwise.
std::optional<QString> indexStatusAction(const HistoryViewState& state);

}  // namespace app
