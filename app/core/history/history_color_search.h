#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>

#include "app/core/history/history_record.h"

namespace app {

// Finding colour records by a Chinese colour name or a six-digit hex colour. Pure functions.
class HistoryColorSearch {
 public:
  struct Resolved {
    std::uint32_t argb = 0;
    bool family = false;
  };
  struct Match {
    std::uint32_t argb = 0;
    double distance = 0.0;
  };

  static constexpr double kMatchThreshold = 0.17;

  static QString hexFor(std::uint32_t argb);
  static std::optional<Resolved> resolve(const QString& query);
  static std::vector<Match> matches(const HistoryRecord& record, const QString& query);
  static std::optional<double> sampleDistance(std::uint32_t argb, const Resolved& resolved);
  // Smallest sample distance among the record's colours; nullopt for non-colour records.
  static std::optional<double> distance(const HistoryRecord& record, const Resolved& resolved);
};

}  // namespace app
