#pragma once

#include <QtGlobal>

namespace app {

// Text checks over more code units than this (about a millisecond of work) leave the GUI thread.
inline constexpr qsizetype kHeavyTextWorkUnits = 8192;

inline bool isHeavyTextWork(qsizetype codeUnits) { return codeUnits > kHeavyTextWorkUnits; }

}  // namespace app
