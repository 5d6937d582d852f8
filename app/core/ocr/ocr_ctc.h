#pragma once

#include <QString>
#include <QStringList>

#include <span>

namespace app {

struct OcrDecoded {
  QString text;
  double confidence = 0;
};

// Greedy CTC over one crop's rows of `classes` scores: best class per step (first maximum wins,
// NaN never), repeats merged, class 0 (blank) dropped; class c is dictionary entry c - 1.
// Throws OcrModelContractFailure when the data is shorter than the rows.
OcrDecoded ctcGreedyDecode(std::span<const float> scores, int classes, const QStringList& dictionary,
                           std::size_t offset, int steps);
// True when the crop's first up to 4 rows sum to 1 on average (within 0.2).
bool rowsAreSoftmaxed(std::span<const float> scores, std::size_t offset, int steps, int classes);
// The same decoding over one best class and its probability per step.
OcrDecoded ctcGreedyDecodeCompact(std::span<const quint32> indices, std::span<const double> probabilities,
                                  int classes, const QStringList& dictionary, qint64 offset, int steps);

}  // namespace app
