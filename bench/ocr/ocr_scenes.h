#pragma once

#include <QImage>
#include <QStringList>

namespace app::bench {

// A rendered screenshot and the text lines drawn on it, top to bottom.
struct OcrScene {
  QString name;
  QImage image;
  QStringList lines;
};

// The benchmark's desktop: a sidebar, a code editor, Chinese and English paragraphs (1920 x 1080).
OcrScene desktopScene();
// The quality set: Chinese UI, English prose, code and mixed scenes, light and dark, 11 to 20 px,
// then the full screens.
std::vector<OcrScene> qualityScenes();
// Full screens: a settings sidebar, a chat list, an editor with a file tree, and the desktop.
std::vector<OcrScene> screenScenes();

}  // namespace app::bench
