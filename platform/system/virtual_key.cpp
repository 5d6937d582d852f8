#include "platform/system/virtual_key.h"

#include <X11/keysym.h>
#include <array>
#include <utility>

namespace platform::system {
namespace {

// Keys named by code; letters, digits and F1-F24 follow by rule below.
constexpr std::array<std::pair<int, std::uint32_t>, 45> kTable{{
    {0x08, XK_BackSpace}, {0x09, XK_Tab},        {0x0D, XK_Return},     {0x10, XK_Shift_L},
    {0x11, XK_Control_L}, {0x12, XK_Alt_L},      {0x13, XK_Pause},      {0x14, XK_Caps_Lock},
    {0x1B, XK_Escape},    {0x20, XK_space},      {0x21, XK_Prior},      {0x22, XK_Next},
    {0x23, XK_End},       {0x24, XK_Home},       {0x25, XK_Left},       {0x26, XK_Up},
    {0x27, XK_Right},     {0x28, XK_Down},       {0x2C, XK_Print},      {0x2D, XK_Insert},
    {0x2E, XK_Delete},    {0x5B, XK_Super_L},    {0x5D, XK_Menu},       {0x6A, XK_KP_Multiply},
    {0x6B, XK_KP_Add},    {0x6D, XK_KP_Subtract}, {0x6E, XK_KP_Decimal}, {0x6F, XK_KP_Divide},
    {0x90, XK_Num_Lock},  {0x91, XK_Scroll_Lock}, {0xBA, XK_semicolon}, {0xBB, XK_equal},
    {0xBC, XK_comma},     {0xBD, XK_minus},      {0xBE, XK_period},     {0xBF, XK_slash},
    {0xC0, XK_grave},     {0xDB, XK_bracketleft}, {0xDC, XK_backslash}, {0xDD, XK_bracketright},
    {0xDE, XK_apostrophe}, {0x10, XK_Shift_R},   {0x11, XK_Control_R},  {0x12, XK_Alt_R},
    {0x5B, XK_Super_R},
}};

}  // namespace

std::uint32_t keysymForVirtualKey(int vk) {
  if ((vk >= '0' && vk <= '9')) return static_cast<std::uint32_t>(vk);
  if (vk >= 'A' && vk <= 'Z') return static_cast<std::uint32_t>(vk - 'A' + 'a');
  if (vk >= 0x60 && vk <= 0x69) return XK_KP_0 + static_cast<std::uint32_t>(vk - 0x60);
  if (vk >= 0x70 && vk <= 0x87) return XK_F1 + static_cast<std::uint32_t>(vk - 0x70);
  for (const auto& [code, keysym] : kTable)
    if (code == vk) return keysym;
  return 0;
}

int virtualKeyForKeysym(std::uint32_t keysym) {
  if (keysym >= '0' && keysym <= '9') return static_cast<int>(keysym);
  if (keysym >= 'a' && keysym <= 'z') return static_cast<int>(keysym - 'a' + 'A');
  if (keysym >= 'A' && keysym <= 'Z') return static_cast<int>(keysym);
  if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return 0x60 + static_cast<int>(keysym - XK_KP_0);
  if (keysym >= XK_F1 && keysym <= XK_F24) return 0x70 + static_cast<int>(keysym - XK_F1);
  if (keysym == XK_Meta_L || keysym == XK_Meta_R) return 0x12;
  for (const auto& [code, sym] : kTable)
    if (sym == keysym) return code;
  return 0;
}

}  // namespace platform::system
