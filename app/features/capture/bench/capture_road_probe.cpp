// The capture's road as a user sees it, measured from a second process on the same display: it
// presses the hotkey with XTest and watches screen pixels until the overlay has painted, drags a
// selection and waits for each step to show, presses Enter and waits until the host owns the
// clipboard and until its "image/png" has been read whole. Prints min / median / max of each.
// The host must run with its hotkey on Ctrl+0 over a busy desktop (see capture_road.sh).
// Usage: capture_road_probe [captures] [drag steps] [seconds between captures] [file]
// With a file, each hotkey-to-first-frame time is appended to it too (one per line), so runs of
// one capture each (the first after a start) can be summed up over many starts.
#include <poll.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/xcb_probe_events.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double msSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

class Display {
 public:
  Display() {
    c_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c_)) {
      std::fprintf(stderr, "capture_road_probe: no display\n");
      std::exit(1);
    }
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    window_ = xcb_generate_id(c_);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen_->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    clipboard_ = atom("CLIPBOARD");
    png_ = atom("image/png");
    incr_ = atom("INCR");
    property_ = atom("CAPTURE_ROAD_PROBE");
    xcb_flush(c_);
  }
  ~Display() { xcb_disconnect(c_); }

  int width() const { return screen_->width_in_pixels; }
  int height() const { return screen_->height_in_pixels; }

  std::uint32_t pixel(int x, int y) {
    auto* r = xcb_get_image_reply(c_, xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, screen_->root, x, y, 1, 1, ~0u), nullptr);
    std::uint32_t value = 0;
    if (r && xcb_get_image_data_length(r) >= 4) std::memcpy(&value, xcb_get_image_data(r), 4);
    std::free(r);
    return value & 0xffffffu;
  }
  // Until the pixel is no longer `was`; the milliseconds from `start`, or -1 after `limit`.
  double untilChanged(int x, int y, std::uint32_t was, Clock::time_point start, std::chrono::milliseconds limit) {
    while (Clock::now() - start < limit)
      if (pixel(x, y) != was) return msSince(start);
    return -1;
  }

  void key(std::uint32_t keysym, bool press) { fake(press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode(keysym), 0, 0); }
  void tap(std::uint32_t keysym) {
    key(keysym, true);
    key(keysym, false);
  }
  void move(int x, int y) { fake(XCB_MOTION_NOTIFY, 0, x, y); }
  void button(bool press) { fake(press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, 0, 0); }
  void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

  void ownClipboard() {
    xcb_set_selection_owner(c_, window_, clipboard_, XCB_CURRENT_TIME);
    sync();
    drainEvents();
  }
  // Until another client took the clipboard from us; milliseconds from `start`, or -1.
  double untilClipboardTaken(Clock::time_point start, std::chrono::milliseconds limit) {
    while (auto* e = nextEvent(start + limit)) {
      const bool cleared = (e->response_type & 0x7f) == XCB_SELECTION_CLEAR;
      std::free(e);
      if (cleared) return msSince(start);
    }
    return -1;
  }
  // The clipboard's "image/png", read whole (also when it comes in INCR parts); empty on failure.
  std::string readPng(std::chrono::milliseconds limit) {
    const Clock::time_point deadline = Clock::now() + limit;
    xcb_convert_selection(c_, window_, clipboard_, png_, property_, XCB_CURRENT_TIME);
    xcb_flush(c_);
    bool notified = false;
    while (!notified) {
      xcb_generic_event_t* e = nextEvent(deadline);
      if (!e) return {};
      if ((e->response_type & 0x7f) == XCB_SELECTION_NOTIFY) {
        const bool refused = reinterpret_cast<xcb_selection_notify_event_t*>(e)->property == XCB_NONE;
        std::free(e);
        if (refused) return {};
        notified = true;
      } else {
        std::free(e);
      }
    }
    xcb_atom_t type = XCB_NONE;
    std::string bytes = takeProperty(&type);
    if (type != incr_) return bytes;
    bytes.clear();
    // INCR: each part is a new value of the property, which we delete to ask for the next.
    while (xcb_generic_event_t* e = nextEvent(deadline)) {
      const bool part = (e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                        reinterpret_cast<xcb_property_notify_event_t*>(e)->atom == property_ &&
                        reinterpret_cast<xcb_property_notify_event_t*>(e)->state == XCB_PROPERTY_NEW_VALUE;
      std::free(e);
      if (!part) continue;
      const std::string chunk = takeProperty(&type);
      if (chunk.empty()) return bytes;
      bytes += chunk;
    }
    return {};
  }

 private:
  xcb_atom_t atom(const char* name) { return bench::internAtom(c_, name); }
  xcb_keycode_t keycode(std::uint32_t keysym) {
    if (const auto known = keycodes_.find(keysym); known != keycodes_.end()) return known->second;
    const xcb_setup_t* setup = xcb_get_setup(c_);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto* r = xcb_get_keyboard_mapping_reply(c_, xcb_get_keyboard_mapping(c_, setup->min_keycode, count), nullptr);
    xcb_keycode_t found = 0;
    if (r) {
      const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r);
      for (int i = 0; i < count * r->keysyms_per_keycode && !found; ++i)
        if (syms[i] == keysym) found = xcb_keycode_t(setup->min_keycode + i / r->keysyms_per_keycode);
      std::free(r);
    }
    return keycodes_[keysym] = found;
  }
  void fake(std::uint8_t type, std::uint8_t detail, int x, int y) {
    xcb_test_fake_input(c_, type, detail, XCB_CURRENT_TIME, screen_->root, std::int16_t(x), std::int16_t(y), 0);
    xcb_flush(c_);
  }
  xcb_generic_event_t* nextEvent(Clock::time_point deadline) { return bench::nextEvent(c_, deadline); }
  void drainEvents() { bench::drainEvents(c_); }
  std::string takeProperty(xcb_atom_t* type) {
    auto* r = xcb_get_property_reply(
        c_, xcb_get_property(c_, 1, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0, 0x7fffffff), nullptr);
    if (!r) return {};
    *type = r->type;
    std::string bytes(static_cast<const char*>(xcb_get_property_value(r)), std::size_t(xcb_get_property_value_length(r)));
    std::free(r);
    return bytes;
  }

  xcb_connection_t* c_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
  xcb_window_t window_ = 0;
  xcb_atom_t clipboard_ = XCB_NONE, png_ = XCB_NONE, incr_ = XCB_NONE, property_ = XCB_NONE;
  std::map<std::uint32_t, xcb_keycode_t> keycodes_;
};

constexpr std::uint32_t kControl = 0xffe3, kZero = 0x30, kReturn = 0xff0d, kEscape = 0xff1b;

struct Series {
  explicit Series(const char* n) : name(n) {}
  const char* name;
  std::vector<double> values;
  void add(double v) {
    if (v >= 0) values.push_back(v);
  }
  void print() const {
    if (values.empty()) return (void)std::printf("%-30s no sample\n", name);
    std::vector<double> v = values;
    std::sort(v.begin(), v.end());
    std::printf("%-30s min %7.1f  median %7.1f  max %7.1f ms  (%zu)\n", name, v.front(), v[v.size() / 2], v.back(), v.size());
  }
};

std::string loadAverage() {
  std::ifstream file("/proc/loadavg");
  std::string one, five;
  file >> one >> five;
  return one + " " + five;
}

}  // namespace

int main(int argc, char** argv) {
  const int captures = argc > 1 ? std::atoi(argv[1]) : 6;
  const int steps = argc > 2 ? std::atoi(argv[2]) : 20;
  // Seconds between captures: past the host's quiet period, each capture is the first after one.
  const int pause = argc > 3 ? std::atoi(argv[3]) : 0;
  std::ofstream raw;
  if (argc > 4) raw.open(argv[4], std::ios::app);
  Display d;
  const int cx = d.width() / 2, cy = d.height() / 2;
  // The selection grows from near the top-left corner to most of the desktop in equal steps; each
  // step's probe point lies inside the new rectangle and outside the last one.
  const int x0 = 8, y0 = 8;
  const int dx = (d.width() * 3 / 4) / steps, dy = (d.height() * 3 / 4) / steps;
  Series first("hotkey to first painted frame"), drag("selection drag frame to pixel"),
      owned("Enter to clipboard owned"), png("Enter to clipboard PNG read");
  std::size_t pngBytes = 0;
  std::printf("desktop %dx%d, %d captures, %d drag steps, load %s\n", d.width(), d.height(), captures, steps,
              loadAverage().c_str());
  for (int i = 0; i < captures; ++i) {
    d.ownClipboard();
    d.move(x0, y0);
    d.sync();
    std::this_thread::sleep_for(300ms);
    const std::uint32_t desktop = d.pixel(cx, cy);
    Clock::time_point start = Clock::now();
    d.key(kControl, true);
    d.tap(kZero);
    d.key(kControl, false);
    const double shown = d.untilChanged(cx, cy, desktop, start, 5000ms);
    first.add(shown);
    if (raw.is_open() && shown >= 0) raw << shown << '\n' << std::flush;
    if (shown < 0) {
      std::fprintf(stderr, "capture %d: no overlay frame within 5 s\n", i + 1);
      continue;
    }
    std::this_thread::sleep_for(500ms);  // the overlay's chrome settles
    d.button(true);
    for (int k = 1; k <= steps; ++k) {
      const int x = x0 + k * dx, y = y0 + k * dy;
      const int px = x - dx / 2, py = y - dy / 2;
      const std::uint32_t before = d.pixel(px, py);
      start = Clock::now();
      d.move(x, y);
      drag.add(d.untilChanged(px, py, before, start, 1000ms));
    }
    d.button(false);
    std::this_thread::sleep_for(300ms);
    start = Clock::now();
    d.tap(kReturn);
    owned.add(d.untilClipboardTaken(start, 5000ms));
    const std::string bytes = d.readPng(5000ms);
    const bool valid = bytes.size() > 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n", 8) == 0;
    if (valid) png.add(msSince(start)), pngBytes = bytes.size();
    else std::fprintf(stderr, "capture %d: the clipboard gave no PNG\n", i + 1), d.tap(kEscape);
    std::this_thread::sleep_for(1200ms);  // the notice and the files of the capture
    if (i + 1 < captures) std::this_thread::sleep_for(std::chrono::seconds(pause));
  }
  for (const Series* s : {&first, &drag, &owned, &png}) s->print();
  std::printf("clipboard PNG %.2f MB, load after %s\n", pngBytes / 1e6, loadAverage().c_str());
  return 0;
}
