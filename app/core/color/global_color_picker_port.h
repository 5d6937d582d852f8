#pragma once

#include <QList>
#include <QRgb>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace app {

// Lets pages that must not know the capture machinery ask for one colour from the screen and for
// the recently picked colours. Unbound hooks answer at once with nothing.
class GlobalColorPickerPort {
 public:
  using PickHook = std::function<QCoro::Task<std::optional<QRgb>>()>;
  using HistoryHook = std::function<QCoro::Task<QList<QRgb>>()>;

  void bind(PickHook pick, HistoryHook history) { pick_ = std::move(pick), history_ = std::move(history); }
  void clear() { pick_ = {}, history_ = {}; }

  QCoro::Task<std::optional<QRgb>> request() const {
    if (!pick_) co_return std::nullopt;
    const PickHook pick = pick_;
    std::optional<QRgb> colour = co_await pick();
    co_return colour;
  }
  QCoro::Task<QList<QRgb>> requestHistory() const {
    if (!history_) co_return QList<QRgb>{};
    const HistoryHook history = history_;
    QList<QRgb> colours = co_await history();
    co_return colours;
  }

 private:
  PickHook pick_;
  HistoryHook history_;
};

}  // namespace app
