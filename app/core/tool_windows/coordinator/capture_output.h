#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

#include "common/json.h"

namespace app {

// One mark of a confirmed capture, in the annotation editor's map form.
struct MarkSnapshot {
  common::Json json;
};

// A confirmed capture: "capture-" + microseconds, the plain crop, the crop with its marks drawn
// (the crop again without marks), the marks and the crop's pixel size.
struct CaptureOutput {
  QString id;
  QByteArray cropPng;
  QByteArray resultPng;
  std::vector<MarkSnapshot> marks;
  int pixelWidth = 0;
  int pixelHeight = 0;
};

}  // namespace app
