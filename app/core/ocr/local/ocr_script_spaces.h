#pragma once

#include <QImage>
#include <QString>

#include "app/core/ocr/local/ocr_ctc.h"

namespace app {

// The recogniser seldom reads the blank between Chinese (or Japanese, Korean) characters and Latin
// letters or digits ("共 128 条" comes out "共128条"). Where such neighbours stand a blank apart in
// `crop` (the image the decoding came from, its steps spread evenly over its width), the text
// gets a " " between them; neighbours of one script and set text are left as read.
QString withSpacesBetweenScripts(const OcrDecoded& decoded, const QImage& crop);

}  // namespace app
