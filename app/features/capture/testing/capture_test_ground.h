#pragma once

#include <memory>

#include <QSize>
#include <QTemporaryDir>

#include "app/core/capture/dock_workspace_controller.h"
#include "app/core/capture/screen_capture_service.h"
#include "app/core/foundation/storage/prefs.h"
#include "app/features/capture/testing/capture_test_fakes.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app::testing {

// What a capture overlay test stands on: a temporary folder, the host's window over a patterned
// desktop, the capture service's folders in that folder and a dock workspace on its preference
// file. A fixture's base, so that all of it is made before the fixture's own members.
struct CaptureTestGround {
  explicit CaptureTestGround(QSize desktop)
      : screens(std::make_unique<PatternSource>(desktop),
                ScreenCaptureFolders{temp.filePath("private"), temp.filePath("docs"), temp.filePath("pics")}),
        store(temp.filePath("preferences.json")),
        prefs([this] { return &store; }),
        workspaces(prefs, [](bool) {}) {
    window.desktop = desktop;
  }

  QTemporaryDir temp;
  FakeWindow window;
  ScreenCaptureService screens;
  platform::PreferenceStore store;
  Prefs prefs;
  DockWorkspaceController workspaces;
};

}  // namespace app::testing
