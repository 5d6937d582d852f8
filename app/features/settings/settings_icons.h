#pragma once

#include "app/shared/widgets/app_icon.h"

namespace app {

// The line icons of the settings pages that the shared glyph set does not have.
struct SettingsIcons {
  static AppIcon palette();
  static AppIcon dashboard();
  static AppIcon keyboard();
  static AppIcon memoryChip();
  static AppIcon sparkles();
  static AppIcon briefcase();
  static AppIcon person();
  static AppIcon folder();
  static AppIcon power();
  static AppIcon sun();
  static AppIcon moon();
  static AppIcon autoBrightness();
  static AppIcon paintBucket();
  static AppIcon cropFrame();
  static AppIcon mosaic();
  static AppIcon editNote();
  static AppIcon bubble();
  static AppIcon eyedropper();
  static AppIcon translate();
  static AppIcon documentScanner();
  static AppIcon globe();
  static AppIcon desktopWindows();
  static AppIcon download();
};

}  // namespace app
