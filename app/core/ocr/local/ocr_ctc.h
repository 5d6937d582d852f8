#pragma once

#include <QString>
#include <QStringList>

#include <span>
#include <vector>

namespace app {

// One decoded character: its length in the text and the run of steps it was read at.
struct OcrDecodedCharacter {
  qsizetype length = 1;
  int firstStep = 0;
  int lastStep = 0;
};

struct OcrDecoded {
  QString text;
  double confidence = 0;
  std::vector<OcrDecodedCharacter> characters;  // in text order
  int steps = 0;                                // of the crop's row, spread over the crop's width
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
