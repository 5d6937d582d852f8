#pragma once

#include <QByteArray>
#include <QString>

#include "common/json.h"

namespace app {

// A confirmed capture: the plain crop, the rendered result (the crop with its marks, or the same
// bytes without marks), the marks as mark maps in crop pixels, and the crop's size in pixels.
struct CaptureOutput {
  QString id;  // "capture-" + microseconds since the epoch
  QByteArray cropPng;
  QByteArray resultPng;
  common::Json marks = common::Json::array();
  int pixelWidth = 0;
  int pixelHeight = 0;
};

}  // namespace app
