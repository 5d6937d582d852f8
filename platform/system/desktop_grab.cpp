#include "platform/system/desktop_grab.h"

#include <cstdlib>
#include <cstring>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <xcb/randr.h>
#include <xcb/shm.h>

#include <chrono>
#include <optional>
#include <thread>

#include "platform/system/x_connection.h"

namespace platform::system {
namespace {

bool fail(QString* error, const QString& why) {
  if (error) *error = QStringLiteral("desktop grab: %1").arg(why);
  return false;
}

// The server's pixel layout must be 32 bits per pixel, little-endian B, G, R, x.
bool isBgrx32(const xcb_setup_t* setup, std::uint8_t depth) {
  if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return false;
  auto formats = xcb_setup_pixmap_formats_iterator(setup);
  for (; formats.rem; xcb_format_next(&formats))
    if (formats.data->depth == depth) return formats.data->bits_per_pixel == 32;
  return false;
}

// Copies B, G, R, x rows into the image with the padding byte set to 255, as Format_RGB32 needs.
void copyOpaque(const uchar* source, QImage& image) {
  const qsizetype pixels = qsizetype(image.width()) * image.height();
  const auto* from = reinterpret_cast<const quint32*>(source);
  auto* to = reinterpret_cast<quint32*>(image.bits());
  for (qsizetype i = 0; i < pixels; ++i) to[i] = from[i] | 0xff000000u;
}

// A System V segment attached here and on the server, detached and removed on destruction.
class SharedSegment {
 public:
  SharedSegment(const XConnection& x, size_t size) : x_(x), size_(size) {
    id_ = ::shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id_ < 0) return;
    void* memory = ::shmat(id_, nullptr, 0);
    ::shmctl(id_, IPC_RMID, nullptr);  // freed once both sides detach
    if (memory == reinterpret_cast<void*>(-1)) return;
    memory_ = static_cast<uchar*>(memory);
    segment_ = xcb_generate_id(x.get());
    if (xcb_generic_error_t* e = xcb_request_check(x.get(), xcb_shm_attach_checked(x.get(), segment_, id_, 0))) {
      std::free(e);
      segment_ = 0;
    }
  }
  ~SharedSegment() {
    if (segment_) {
      xcb_shm_detach(x_.get(), segment_);
      xcb_flush(x_.get());
    }
    if (memory_) ::shmdt(memory_);
  }
  SharedSegment(const SharedSegment&) = delete;
  SharedSegment& operator=(const SharedSegment&) = delete;

  bool isValid() const { return memory_ && segment_; }
  // The pages go back to the system (the server's mapping reads zeros until the next copy).
  void releasePages() {
    if (memory_) ::madvise(memory_, size_, MADV_REMOVE);
  }
  size_t size() const { return size_; }
  const uchar* data() const { return memory_; }
  xcb_shm_seg_t segment() const { return segment_; }

 private:
  const XConnection& x_;
  size_t size_;
  int id_ = -1;
  uchar* memory_ = nullptr;
  xcb_shm_seg_t segment_ = 0;
};

bool grabPlain(const XConnection& x, int width, int height, QImage& image) {
  auto* reply = xcb_get_image_reply(
      x.get(), xcb_get_image(x.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, x.root(), 0, 0, width, height, ~0u), nullptr);
  if (!reply) return false;
  const bool ok = xcb_get_image_data_length(reply) == width * height * 4;
  if (ok) copyOpaque(xcb_get_image_data(reply), image);
  std::free(reply);
  return ok;
}

}  // namespace

struct DesktopGrabber::State {
  std::optional<XConnection> x;
  std::unique_ptr<SharedSegment> segment;
  bool sharedMemory = false;

  XConnection* connect(QString* error) {
    if (x && xcb_connection_has_error(x->get())) {
      segment.reset();
      x.reset();  // the server went away: start over with a new connection
    }
    if (!x) {
      x.emplace();
      if (!x->isValid()) {
        fail(error, x->error());
        x.reset();
        return nullptr;
      }
      const auto* ext = xcb_get_extension_data(x->get(), &xcb_shm_id);
      sharedMemory = ext && ext->present;
    }
    return &*x;
  }

  // The segment for this many bytes, kept while the desktop's size stays.
  SharedSegment* segmentFor(size_t size) {
    if (!sharedMemory) return nullptr;
    if (!segment || segment->size() != size) {
      segment.reset();
      segment = std::make_unique<SharedSegment>(*x, size);
    }
    if (!segment->isValid()) {
      segment.reset();
      return nullptr;
    }
    return segment.get();
  }
};

DesktopGrabber::DesktopGrabber() : state_(std::make_unique<State>()) {}
DesktopGrabber::~DesktopGrabber() = default;

QRect DesktopGrabber::virtualDesktopBounds(QString* error) {
  XConnection* x = state_->connect(error);
  if (!x) return QRect();
  // The setup block keeps the size the screen had at connection time; the root's geometry is live.
  auto* reply = xcb_get_geometry_reply(x->get(), xcb_get_geometry(x->get(), x->root()), nullptr);
  if (!reply) return fail(error, QStringLiteral("the root window's geometry cannot be read")), QRect();
  const QRect bounds(0, 0, reply->width, reply->height);
  std::free(reply);
  return bounds;
}

bool DesktopGrabber::grab(QImage& image, QString* error) {
  QString why;
  const QRect bounds = virtualDesktopBounds(&why);
  if (!why.isEmpty()) {
    if (error) *error = why;
    return false;
  }
  if (bounds.isEmpty()) return fail(error, QStringLiteral("screen size %1x%2").arg(bounds.width()).arg(bounds.height()));
  XConnection& x = *state_->x;
  if (!isBgrx32(xcb_get_setup(x.get()), x.screen()->root_depth))
    return fail(error, QStringLiteral("root window pixels are not 32-bit BGRX (depth %1)").arg(x.screen()->root_depth));
  const int width = bounds.width();
  const int height = bounds.height();
  QImage out(width, height, QImage::Format_RGB32);
  if (out.isNull()) return fail(error, QStringLiteral("no memory for a %1x%2 image").arg(width).arg(height));
  bool ok = false;
  // MIT-SHM: the server writes straight into shared memory, no reply of the image's size to copy.
  if (SharedSegment* segment = state_->segmentFor(size_t(width) * height * 4)) {
    auto* reply = xcb_shm_get_image_reply(
        x.get(),
        xcb_shm_get_image(x.get(), x.root(), 0, 0, width, height, ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, segment->segment(), 0),
        nullptr);
    if (reply) {
      copyOpaque(segment->data(), out);
      ok = true;
    }
    std::free(reply);
  }
  if (!ok && !grabPlain(x, width, height, out))
    return fail(error, QStringLiteral("the X server did not return the root window's pixels"));
  image = std::move(out);
  return true;
}

bool DesktopGrabber::prepare(QString* error) {
  const QRect bounds = virtualDesktopBounds(error);
  if (bounds.isEmpty()) return false;
  // One copy into the segment makes the server's side ready now rather than during the first grab;
  // its pages then go back until a grab needs them, like after every capture.
  if (SharedSegment* segment = state_->segmentFor(size_t(bounds.width()) * bounds.height() * 4)) {
    XConnection& x = *state_->x;
    std::free(xcb_shm_get_image_reply(x.get(),
                                      xcb_shm_get_image(x.get(), x.root(), 0, 0, bounds.width(), bounds.height(), ~0u,
                                                        XCB_IMAGE_FORMAT_Z_PIXMAP, segment->segment(), 0),
                                      nullptr));
    segment->releasePages();
  }
  return true;
}

void DesktopGrabber::releasePages() {
  if (state_->segment) state_->segment->releasePages();
}

void DesktopGrabber::waitUntilOffScreen(quint32 window, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  XConnection* x = state_->connect(nullptr);
  if (!x) return;
  // The frame: the ancestor just below the root (the window itself when it is not reparented).
  xcb_window_t top = window;
  while (top != XCB_NONE) {
    auto* tree = xcb_query_tree_reply(x->get(), xcb_query_tree(x->get(), top), nullptr);
    if (!tree) {
      top = XCB_NONE;  // gone: nothing of it is on the screen
      break;
    }
    const xcb_window_t parent = tree->parent;
    std::free(tree);
    if (parent == x->root() || parent == XCB_NONE) break;
    top = parent;
  }
  while (top != XCB_NONE && Clock::now() < deadline) {
    auto* attributes =
        xcb_get_window_attributes_reply(x->get(), xcb_get_window_attributes(x->get(), top), nullptr);
    const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    if (!viewable) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const std::string selection = "_NET_WM_CM_S" + std::to_string(x->screenNumber());
  const xcb_atom_t atom = x->atom(selection.c_str());
  auto* owner = xcb_get_selection_owner_reply(x->get(), xcb_get_selection_owner(x->get(), atom), nullptr);
  const bool compositing = owner && owner->owner != XCB_NONE;
  std::free(owner);
  if (compositing) {
    // One frame at 60 Hz, so the compositor has drawn the desktop without the hidden windows.
    const Clock::time_point frame = Clock::now() + std::chrono::milliseconds(17);
    std::this_thread::sleep_until(std::min(frame, deadline));
  }
}

QRect DesktopGrab::virtualDesktopBounds(QString* error) { return DesktopGrabber().virtualDesktopBounds(error); }

QList<QRect> DesktopGrab::monitorRects(QString* error) {
  QList<QRect> rects;
  XConnection x;
  if (!x.isValid()) return fail(error, x.error()), rects;
  auto* reply = xcb_randr_get_monitors_reply(x.get(), xcb_randr_get_monitors(x.get(), x.root(), 1), nullptr);
  if (!reply) return fail(error, QStringLiteral("RandR gives no monitor list")), rects;
  for (auto it = xcb_randr_get_monitors_monitors_iterator(reply); it.rem; xcb_randr_monitor_info_next(&it))
    rects.append(QRect(it.data->x, it.data->y, it.data->width, it.data->height));
  std::free(reply);
  return rects;
}

bool DesktopGrab::grab(DesktopImage& image, QString* error) {
  QImage pixels;
  if (!DesktopGrabber().grab(pixels, error)) return false;
  image.bounds = pixels.rect();
  image.bgra = QByteArray(reinterpret_cast<const char*>(pixels.constBits()), pixels.sizeInBytes());
  return true;
}

}  // namespace platform::system
