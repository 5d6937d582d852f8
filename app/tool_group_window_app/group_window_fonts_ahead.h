#pragma once

namespace app {

// Loads the fonts that a group window's first show would load in the turns that show it (its
// header's, the chat page's and its replies'), a piece at a time in the idle turns after the
// program starts: the font engines are the process's, shared by every window's engine.
void loadGroupWindowFontsAhead();

}  // namespace app
