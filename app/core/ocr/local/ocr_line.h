#pragma once

#include <array>
#include <vector>

#include <QString>

#include "app/core/ocr/local/ocr_geometry.h"

namespace app {

struct OcrBox {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
};

// One recognised line in source pixels; text is never empty.
struct OcrLine {
  QString text;
  double confidence = 0;
  int rotationDegrees = 0;
  OcrBox box;
  std::array<OcrPoint, 4> polygon;
};

struct OcrResult {
  std::vector<OcrLine> lines;
  qint64 elapsedMs = 0;
  QString text;
};

bool isLatinOrDigit(const QString& text);
// `line` starts a row below `previous`: their centres differ by more than half the smaller height
// (at least 3 px).
bool onNewOcrRow(const OcrLine& previous, const OcrLine& line);
// Lines already in reading order: "\n" between rows, " " where the gap on a row exceeds a quarter
// of the line height.
QString joinOcrLines(const std::vector<OcrLine>& lines);

}  // namespace app
