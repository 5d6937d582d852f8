#include "app/features/history/history_page_rules.h"

#include <algorithm>

namespace app {

HistoryGridMetrics HistoryGridMetrics::forWidth(int width) {
  HistoryGridMetrics m;
  m.columns = std::clamp((width - 2 * kLeft + kSpacing) / (kCellWidth + kSpacing), 1, 1000);
  m.rightPadding = kLeft + std::max(0, width - 2 * kLeft - m.columns * kCellWidth - (m.columns - 1) * kSpacing);
  return m;
}

int HistoryGridMetrics::contentHeight(int rows) {
  if (rows <= 0) return kTop + kBottom;
  return kTop + rows * kCellHeight + (rows - 1) * kSpacing + kBottom;
}

QString cardTime(std::int64_t createdAtMs, const QDateTime& now) {
  const QDateTime at = QDateTime::fromMSecsSinceEpoch(createdAtMs).toLocalTime();
  if (at.date() == now.toLocalTime().date()) return QStringLiteral("今天 ") + at.toString(QStringLiteral("HH:mm"));
  return QStringLiteral("%1月%2日").arg(at.date().month()).arg(at.date().day());
}

std::optional<QString> indexStatusText(const HistoryViewState& s) {
  const HistoryIndexPhase phase = s.indexProgress.phase;
  const bool busy = phase == HistoryIndexPhase::indexing || phase == HistoryIndexPhase::failed ||
                    phase == HistoryIndexPhase::cancelled;
  if (!s.message && !(s.semanticReady && s.unindexedCount > 0) && !busy) return std::nullopt;
  if (!s.semanticReady) return s.message.value_or(QStringLiteral("语义模型未就绪，当前使用关键词结果"));
  switch (phase) {
    case HistoryIndexPhase::indexing:
      return QStringLiteral("正在建立语义索引 %1/%2").arg(s.indexProgress.completed).arg(s.indexProgress.total);
    case HistoryIndexPhase::failed: return s.indexProgress.message.value_or(QStringLiteral("部分语义索引失败"));
    case HistoryIndexPhase::cancelled: return QStringLiteral("语义索引已取消，剩余 %1 条").arg(s.unindexedCount);
    default: return QStringLiteral("还有 %1 条记录等待语义索引").arg(s.unindexedCount);
  }
}

std::optional<QString> indexStatusAction(const HistoryViewState& s) {
  if (!s.semanticReady || !indexStatusText(s)) return std::nullopt;
  return s.indexProgress.phase == HistoryIndexPhase::indexing ? QStringLiteral("取消") : QStringLiteral("重试");
}

}  // namespace app
