#include "app/core/ocr/local/ocr_ctc.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/core/ocr/local/ocr_model_contract.h"

namespace app {

bool rowsAreSoftmaxed(std::span<const float> scores, std::size_t offset, int steps, int classes) {
  if (steps <= 0) return false;
  const int n = std::min(steps, 4);
  double total = 0;
  for (std::size_t i = 0; i < static_cast<std::size_t>(n) * classes; ++i) total += scores[offset + i];
  return std::abs(total / n - 1) < 0.2;
}

OcrDecoded ctcGreedyDecode(std::span<const float> scores, int classes, const QStringList& dictionary,
                           std::size_t offset, int steps) {
  if (scores.size() < offset + static_cast<std::size_t>(classes) * steps)
    throw OcrModelContractFailure(QStringLiteral("rec output data length mismatches"));
  const bool softmaxed = rowsAreSoftmaxed(scores, offset, steps, classes);
  OcrDecoded out;
  int previous = -1, kept = 0;
  double sum = 0;
  for (int t = 0; t < steps; ++t) {
    const float* row = scores.data() + offset + static_cast<std::size_t>(classes) * t;
    int best = 0;
    float top = -std::numeric_limits<float>::infinity();
    for (int k = 0; k < classes; ++k)
      if (row[k] > top) {
        top = row[k];
        best = k;
      }
    if (best != 0 && best == previous && !out.characters.empty() && out.characters.back().lastStep == t - 1)
      out.characters.back().lastStep = t;
    if (best != 0 && best != previous && best - 1 < dictionary.size()) {
      out.text += dictionary[best - 1];
      out.characters.push_back({dictionary[best - 1].size(), t, t});
      double p = 0;
      if (softmaxed) {
        p = std::clamp(static_cast<double>(top), 0.0, 1.0);
      } else {
        double denominator = 0;
        for (int k = 0; k < classes; ++k) denominator += std::exp(static_cast<double>(row[k]) - top);
        p = denominator > 0 ? 1 / denominator : 0;
      }
      ++kept;
      sum += p;
    }
    previous = best;
  }
  out.confidence = kept ? sum / kept : 0;
  out.steps = steps;
  return out;
}

OcrDecoded ctcGreedyDecodeCompact(std::span<const quint32> indices, std::span<const double> probabilities,
                                  int classes, const QStringList& dictionary, qint64 offset, int steps) {
  if (steps < 1 || classes < 1 || offset < 0 || indices.size() < static_cast<std::size_t>(offset + steps) ||
      probabilities.size() < static_cast<std::size_t>(offset + steps))
    throw OcrModelContractFailure(QStringLiteral("compact rec output length mismatches"));
  OcrDecoded out;
  qint64 previous = -1;
  int kept = 0;
  double sum = 0;
  for (int t = 0; t < steps; ++t) {
    const qint64 c = indices[offset + t];
    if (c >= classes) throw OcrModelContractFailure(QStringLiteral("compact rec argmax index is out of range"));
    const double p = probabilities[offset + t];
    if (!std::isfinite(p) || p < 0 || p > 1)
      throw OcrModelContractFailure(QStringLiteral("compact rec probability is invalid"));
    if (c != 0 && c == previous && !out.characters.empty() && out.characters.back().lastStep == t - 1)
      out.characters.back().lastStep = t;
    if (c != 0 && c != previous && c - 1 < dictionary.size()) {
      out.text += dictionary[static_cast<int>(c - 1)];
      out.characters.push_back({dictionary[static_cast<int>(c - 1)].size(), t, t});
      ++kept;
      sum += p;
    }
    previous = c;
  }
  out.confidence = kept ? sum / kept : 0;
  out.steps = steps;
  return out;
}

}  // namespace app
