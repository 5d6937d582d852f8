// The start to the tray icon as a user sees it, measured from outside: this process is the
// desktop's tray (it owns _NET_SYSTEM_TRAY_S0 and embeds the icons docked with it), starts each
// program given, and times the start to the dock request and to the first painted pixel of the
// embedded icon; then ends the program and starts the next. Programs take turns, so both run
// under the same load. Prints min / median / max of each and the paired ratio to the first.
// Usage: tray_start_probe ROUNDS PROGRAM [PROGRAM...]   (run on a display without another tray)
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/xcb_probe_events.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double msSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

constexpr std::uint32_t kTrayBackground = 0x204080;
constexpr int kTraySize = 48;

class Tray {
 public:
  Tray() {
    c_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c_)) {
      std::fprintf(stderr, "tray_start_probe: no display\n");
      std::exit(1);
    }
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    opcode_ = atom("_NET_SYSTEM_TRAY_OPCODE");
    xembed_ = atom("_XEMBED");
    // The tray: a mapped, override-redirect window in the top-left corner that shows the icons.
    window_ = xcb_generate_id(c_);
    const std::uint32_t values[] = {kTrayBackground, 1,
                                    XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen_->root, 0, 0, kTraySize, kTraySize, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_map_window(c_, window_);
    const std::uint32_t horizontal = 0;
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, atom("_NET_SYSTEM_TRAY_ORIENTATION"), XCB_ATOM_CARDINAL,
                        32, 1, &horizontal);
    const xcb_atom_t selection = atom("_NET_SYSTEM_TRAY_S0");
    xcb_set_selection_owner(c_, window_, selection, XCB_CURRENT_TIME);
    auto* owner = xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, selection), nullptr);
    if (!owner || owner->owner != window_) {
      std::fprintf(stderr, "tray_start_probe: another tray owns the display\n");
      std::exit(1);
    }
    std::free(owner);
    // Tell the clients that a tray is there.
    xcb_client_message_event_t manager{};
    manager.response_type = XCB_CLIENT_MESSAGE;
    manager.format = 32;
    manager.window = screen_->root;
    manager.type = atom("MANAGER");
    manager.data.data32[0] = XCB_CURRENT_TIME;
    manager.data.data32[1] = selection;
    manager.data.data32[2] = window_;
    xcb_send_event(c_, 0, screen_->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&manager));
    xcb_flush(c_);
  }
  ~Tray() { xcb_disconnect(c_); }

  // Waits for a dock request; the icon's window, or 0 after `deadline`.
  xcb_window_t waitForDock(Clock::time_point deadline) {
    while (xcb_generic_event_t* e = nextEvent(deadline)) {
      xcb_window_t icon = 0;
      if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
        const auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
        if (m->type == opcode_ && m->data.data32[1] == 0) icon = m->data.data32[2];  // SYSTEM_TRAY_REQUEST_DOCK
      }
      std::free(e);
      if (icon) return icon;
    }
    return 0;
  }
  // Embeds the icon as a tray does (reparent, XEmbed notice, map).
  void embed(xcb_window_t icon) {
    xcb_reparent_window(c_, icon, window_, 0, 0);
    const std::uint32_t geometry[] = {0, 0, kTraySize, kTraySize};
    xcb_configure_window(c_, icon,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         geometry);
    xcb_client_message_event_t notify{};
    notify.response_type = XCB_CLIENT_MESSAGE;
    notify.format = 32;
    notify.window = icon;
    notify.type = xembed_;
    notify.data.data32[0] = XCB_CURRENT_TIME;
    notify.data.data32[1] = 0;  // XEMBED_EMBEDDED_NOTIFY
    notify.data.data32[3] = window_;
    notify.data.data32[4] = 0;
    xcb_send_event(c_, 0, icon, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    xcb_map_window(c_, icon);
    xcb_flush(c_);
  }
  // Until the tray's centre shows something other than its own background; -1 after `deadline`.
  double untilPainted(Clock::time_point start, Clock::time_point deadline) {
    while (Clock::now() < deadline) {
      auto* r = xcb_get_image_reply(
          c_, xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, screen_->root, kTraySize / 2, kTraySize / 2, 1, 1, ~0u), nullptr);
      std::uint32_t value = kTrayBackground;
      if (r && xcb_get_image_data_length(r) >= 4) std::memcpy(&value, xcb_get_image_data(r), 4);
      std::free(r);
      if ((value & 0xffffff) != kTrayBackground) return msSince(start);
      drainEvents();
    }
    return -1;
  }
  // Clears what the last icon left in the tray.
  void clear() {
    xcb_clear_area(c_, 0, window_, 0, 0, kTraySize, kTraySize);
    xcb_flush(c_);
    drainEvents();
  }

 private:
  xcb_atom_t atom(const char* name) { return bench::internAtom(c_, name); }
  xcb_generic_event_t* nextEvent(Clock::time_point deadline) { return bench::nextEvent(c_, deadline); }
  void drainEvents() { bench::drainEvents(c_); }

  xcb_connection_t* c_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
  xcb_window_t window_ = 0;
  xcb_atom_t opcode_ = XCB_NONE, xembed_ = XCB_NONE;
};

struct Series {
  std::string name;
  std::vector<double> values;
  void add(double v) {
    if (v >= 0) values.push_back(v);
  }
  double median() const {
    std::vector<double> v = values;
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
  }
  void print() const {
    if (values.empty()) return (void)std::printf("%-44s no sample\n", name.c_str());
    std::vector<double> v = values;
    std::sort(v.begin(), v.end());
    std::printf("%-44s min %6.1f  median %6.1f  max %6.1f ms  (%zu)\n", name.c_str(), v.front(), v[v.size() / 2],
                v.back(), v.size());
  }
};

std::string loadAverage() {
  std::ifstream file("/proc/loadavg");
  std::string one, five;
  file >> one >> five;
  return one + " " + five;
}

std::string baseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: tray_start_probe ROUNDS PROGRAM [PROGRAM...]\n");
    return 2;
  }
  const int rounds = std::atoi(argv[1]);
  std::vector<std::string> programs(argv + 2, argv + argc);
  Tray tray;
  std::vector<Series> docked, painted;
  // Named by their file, or by their whole path where two share a file name (two builds).
  std::vector<std::string> labels;
  for (const std::string& p : programs) {
    const auto same = std::count_if(programs.begin(), programs.end(),
                                    [&p](const std::string& q) { return baseName(q) == baseName(p); });
    labels.push_back(same > 1 ? p : baseName(p));
    docked.push_back({labels.back() + ": start to dock request", {}});
    painted.push_back({labels.back() + ": start to icon painted", {}});
  }
  // Each program's painted time over the last program's in the same round.
  std::vector<std::vector<double>> ratios(programs.size());
  std::printf("%d rounds, load %s\n", rounds, loadAverage().c_str());
  for (int round = 0; round < rounds; ++round) {
    std::vector<double> paintedThisRound(programs.size(), -1);
    for (std::size_t i = 0; i < programs.size(); ++i) {
      tray.clear();
      char* args[] = {const_cast<char*>(programs[i].c_str()), nullptr};
      pid_t pid = 0;
      const Clock::time_point start = Clock::now();
      if (posix_spawn(&pid, args[0], nullptr, nullptr, args, environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", args[0]);
        return 1;
      }
      const Clock::time_point deadline = start + 10s;
      const xcb_window_t icon = tray.waitForDock(deadline);
      if (icon) {
        docked[i].add(msSince(start));
        tray.embed(icon);
        paintedThisRound[i] = tray.untilPainted(start, deadline);
        painted[i].add(paintedThisRound[i]);
      } else {
        std::fprintf(stderr, "%s: no dock request within 10 s\n", args[0]);
      }
      std::this_thread::sleep_for(500ms);  // the program finishes its start
      ::kill(pid, SIGTERM);
      int status = 0;
      for (int k = 0; k < 100 && ::waitpid(pid, &status, WNOHANG) == 0; ++k) std::this_thread::sleep_for(50ms);
      if (::waitpid(pid, &status, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
      }
      std::this_thread::sleep_for(300ms);
    }
    for (std::size_t i = 0; i + 1 < programs.size(); ++i)
      if (paintedThisRound[i] > 0 && paintedThisRound.back() > 0)
        ratios[i].push_back(paintedThisRound[i] / paintedThisRound.back());
  }
  for (std::size_t i = 0; i < programs.size(); ++i) {
    docked[i].print();
    painted[i].print();
  }
  for (std::size_t i = 0; i + 1 < programs.size(); ++i) {
    std::vector<double>& r = ratios[i];
    if (r.empty()) continue;
    std::sort(r.begin(), r.end());
    std::printf("paired ratio of %s to %s (painted): min %.2f  median %.2f  max %.2f\n", labels[i].c_str(),
                labels.back().c_str(), r.front(), r[r.size() / 2], r.back());
  }
  std::printf("load after %s\n", loadAverage().c_str());
  return 0;
}
