#pragma once

// Conditions the widget tests wait for before a picture or a teardown.

#include <QImage>
#include <QTest>
#include <QWidget>

#include "app/core/foundation/storage/prefs.h"
#include "common/wait_for_task.h"

namespace app::testing {

// Waits until two grabs in a row give the same picture: the layouts, blurs and repaints still
// queued have been drawn (before a picture is taken for a person to look at).
inline bool waitUntilDrawn(QWidget* widget, int timeoutMs = 3000) {
  QImage last;
  return QTest::qWaitFor([&] {
    QImage next = widget->grab().toImage();
    const bool same = !last.isNull() && next == last;
    last = std::move(next);
    return same;
  }, timeoutMs);
}

// Waits until every preference write and reload started so far has been answered and its caller
// resumed: the store takes them one after another, so a write made now is answered after them.
inline bool waitForPreferenceWrites(Prefs& prefs) {
  return common::waitForTask(prefs.setString(QStringLiteral("test.writesSettled"), QString()));
}

}  // namespace app::testing
