#pragma once

#include <QFuture>

class QWidget;

namespace app {

// "轻量模型翻译较慢": offers a regular model while the lightweight one works through a long text.
// Completes with true for "切换常规模型" (offered only when `canSwitch`), false for every other close.
QFuture<bool> showLongTextPrompt(QWidget* context, bool canSwitch);

}  // namespace app
