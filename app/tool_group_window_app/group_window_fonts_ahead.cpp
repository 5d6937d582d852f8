#include "app/tool_group_window_app/group_window_fonts_ahead.h"

#include <QWidget>

#include <chrono>

#include "app/features/chat/ai_response_content.h"
#include "app/features/chat/chat_window_fonts.h"
#include "app/shared/widgets/font_warm_up.h"

namespace app {
namespace {

// After the main window's first turns, before the user is likely to open a window.
constexpr std::chrono::milliseconds kFirstPieceDelay{300};
// Between two pieces: a frame's worth of room for anything else the program does meanwhile.
constexpr std::chrono::milliseconds kPieceGap{10};

}  // namespace

void loadGroupWindowFontsAhead() {
  auto* context = new QWidget;  // the views' widget font; never shown, gone after the last piece
  std::vector<std::function<bool()>> pieces;
  for (FontSample& sample : chatWindowFontSamples(*context))
    pieces.push_back([sample = std::move(sample)] {
      drawFontSample(sample);
      return false;
    });
  pieces.push_back([context, piece = 0]() mutable { return AiResponseContent::loadFontPiece(*context, piece++); });
  pieces.push_back([context] {
    context->deleteLater();
    return false;
  });
  runInIdlePieces(context, std::move(pieces), kFirstPieceDelay, kPieceGap);
}

}  // namespace app
