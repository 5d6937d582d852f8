#pragma once

#include <QString>

namespace common {

// `length` random characters from [A-Za-z0-9], for temporary file names.
QString randomFileNameChars(int length);

}  // namespace common
