#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <mutex>

namespace host {

// Carries job results from any thread to the GUI thread (queued calls on a receiver that lives
// there). Construct and close it on the GUI thread; after close() every post fails and calls still
// queued are dropped with their closures.
class GuiThreadPoster {
 public:
  GuiThreadPoster();
  ~GuiThreadPoster();
  GuiThreadPoster(const GuiThreadPoster&) = delete;
  GuiThreadPoster& operator=(const GuiThreadPoster&) = delete;

  bool post(std::function<void()> task);
  void close();

 private:
  std::mutex mutex_;
  std::unique_ptr<QObject> receiver_;
};

}  // namespace host
