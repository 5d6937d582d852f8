#pragma once

#include <QString>

namespace common {

// Random (version 4) UUID from the system CSPRNG, lower case with hyphens:
// "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx" with y one of 8, 9, a, b.
QString uuidV4();

}  // namespace common
