#include "platform/system/desktop_grab.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <unistd.h>
#include <xcb/randr.h>
#include <xcb/shm.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <utility>

#include "platform/system/resident_pages.h"
#include "platform/system/x_connection.h"

namespace platform::system {
namespace {

common::Error fail(const char* code, const QString& why) {
  return common::Error{QLatin1String(code), QStringLiteral("desktop grab: %1").arg(why), nullptr};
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

// The same in place.
void makeOpaque(uchar* data, qsizetype pixels) {
  auto* to = reinterpret_cast<quint32*>(data);
  for (qsizetype i = 0; i < pixels; ++i) to[i] |= 0xff000000u;
}

// A System V segment attached here and on the server, detached and removed on destruction. The
// grabbed image is the segment itself: it lives while an image shows its pixels, and the next grab
// writes it again only once none does.
class SharedSegment {
 public:
  SharedSegment(std::shared_ptr<const XConnection> x, size_t size) : x_(std::move(x)), size_(size) {
    id_ = ::shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id_ < 0) return;
    void* memory = ::shmat(id_, nullptr, 0);
    ::shmctl(id_, IPC_RMID, nullptr);  // freed once both sides detach
    if (memory == reinterpret_cast<void*>(-1)) return;
    memory_ = static_cast<uchar*>(memory);
    segment_ = xcb_generate_id(x_->get());
    if (xcb_generic_error_t* e = xcb_request_check(x_->get(), xcb_shm_attach_checked(x_->get(), segment_, id_, 0))) {
      std::free(e);
      segment_ = 0;
    }
  }
  // On whichever thread lets go of the last image: xcb may be used from any thread.
  ~SharedSegment() {
    if (segment_ && !xcb_connection_has_error(x_->get())) {
      xcb_shm_detach(x_->get(), segment_);
      xcb_flush(x_->get());
    }
    if (memory_) ::shmdt(memory_);
  }
  SharedSegment(const SharedSegment&) = delete;
  SharedSegment& operator=(const SharedSegment&) = delete;

  bool isValid() const { return memory_ && segment_; }
  // The pages go back to the system (the server's mapping reads zeros until the next copy).
  void releasePages() {
    if (memory_) ::madvise(memory_, size_, MADV_REMOVE);
    resident = false;
  }
  bool populatePages() { return memory_ && makePagesResidentInParts(memory_, size_, false, kPopulateParts); }
  size_t size() const { return size_; }
  const uchar* data() const { return memory_; }
  uchar* data() { return memory_; }
  xcb_shm_seg_t segment() const { return segment_; }
  // No image shows the pixels any more (acquire: its last reads are done).
  bool unused() const { return images_.load(std::memory_order_acquire) == 0; }

  // The segment's pixels as an image that keeps it alive; the segment is free again once every
  // copy of the image is gone.
  static QImage imageOf(const std::shared_ptr<SharedSegment>& segment, int width, int height) {
    segment->images_.fetch_add(1, std::memory_order_relaxed);
    auto* hold = new std::shared_ptr<SharedSegment>(segment);
    return QImage(segment->memory_, width, height, qsizetype(width) * 4, QImage::Format_RGB32, &letGo, hold);
  }

  bool resident = false;  // every page is in memory (written or populated since the last release)

 private:
  // Faulting a desktop's worth of fresh pages is mostly the kernel clearing them: a few threads
  // clear a few parts side by side.
  static constexpr int kPopulateParts = 4;

  static void letGo(void* info) {
    auto* hold = static_cast<std::shared_ptr<SharedSegment>*>(info);
    (*hold)->images_.fetch_sub(1, std::memory_order_release);
    delete hold;
  }

  std::shared_ptr<const XConnection> x_;
  size_t size_;
  int id_ = -1;
  uchar* memory_ = nullptr;
  xcb_shm_seg_t segment_ = 0;
  std::atomic<int> images_{0};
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
  std::shared_ptr<XConnection> x;
  std::shared_ptr<SharedSegment> segment;  // the next grab's, which may be the last grab's
  bool sharedMemory = false;
  bool sharedPixmaps = false;  // the server makes pixmaps whose pixels are a segment's
  xcb_pixmap_t lastGrab = XCB_NONE;  // the server's copy of the last grab
  QSize lastGrabSize;
  bool lastGrabInSegment = false;  // `segment` still holds the last grab's pixels
  bool segmentShown = false;       // a window has the segment's pixmap as its background
  QImage output;      // without shared memory: the last grab's buffer, written again once nobody else holds it
  bool outputWarm = false;  // the output's pages are resident

  // The buffer the next grab writes without shared memory: the kept one when it is free and of this size.
  QImage& outputFor(int width, int height) {
    if (output.size() != QSize(width, height) || !output.isDetached()) {
      output = QImage(width, height, QImage::Format_RGB32);
      outputWarm = false;
    }
    return output;
  }

  // The root window into the segment, written by the server; false when it sent nothing.
  bool readIntoSegment(int width, int height, SharedSegment& into) {
    auto* reply = xcb_shm_get_image_reply(
        x->get(),
        xcb_shm_get_image(x->get(), x->root(), 0, 0, width, height, ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, into.segment(), 0),
        nullptr);
    const bool read = reply != nullptr;
    std::free(reply);
    if (read) into.resident = true;
    return read;
  }

  void dropLastGrab() {
    if (lastGrab == XCB_NONE) return;
    if (x && !xcb_connection_has_error(x->get())) xcb_free_pixmap(x->get(), lastGrab);
    lastGrab = XCB_NONE;
  }

  // A pixmap holding what the last grab read. Only requests are sent: the server does the copy
  // after the grab's reply. A grab in a segment needs no copy where the server can show the
  // segment itself as a pixmap: a copy is a desktop of fresh server memory cleared and written
  // while every later request, the surface's first frame among them, waits behind it.
  void keepLastGrab(int width, int height, SharedSegment* from) {
    dropLastGrab();
    lastGrabSize = QSize(width, height);
    lastGrabInSegment = from != nullptr;
    segmentShown = false;
    if (!(from && sharedPixmaps)) lastGrab = pixmapFromGrab(x->screen()->root_depth, width, height, from);
  }

  // As a copy, the segment's pixmap is given to one window.
  bool hasKeptGrab() const {
    return lastGrab != XCB_NONE || (lastGrabInSegment && sharedPixmaps && segment && !segmentShown);
  }

  // A pixmap of `depth` over the segment's pixels, made by the server without a copy.
  xcb_pixmap_t pixmapOverSegment(std::uint8_t depth) {
    xcb_connection_t* c = x->get();
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_shm_create_pixmap(c, pixmap, x->root(), lastGrabSize.width(), lastGrabSize.height(), depth, segment->segment(), 0);
    return pixmap;
  }

  // A pixmap of `depth` filled with the grab: from the segment when given, else from the root.
  xcb_pixmap_t pixmapFromGrab(std::uint8_t depth, int width, int height, SharedSegment* from) {
    xcb_connection_t* c = x->get();
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, depth, pixmap, x->root(), width, height);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    const std::uint32_t includeInferiors = XCB_SUBWINDOW_MODE_INCLUDE_INFERIORS;
    xcb_create_gc(c, gc, pixmap, XCB_GC_SUBWINDOW_MODE, &includeInferiors);
    if (from) {
      // The very pixels of the grab, straight from the segment.
      xcb_shm_put_image(c, pixmap, gc, width, height, 0, 0, width, height, 0, 0, depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0,
                        from->segment(), 0);
    } else {
      xcb_copy_area(c, x->root(), pixmap, gc, 0, 0, 0, 0, width, height);
    }
    xcb_free_gc(c, gc);
    xcb_flush(c);
    return pixmap;
  }

  // The grab in a pixmap of a window's depth: the kept one, or for a 32-bit (alpha) window a new
  // one from the segment, whose pixels the grab made opaque; XCB_NONE when neither can be had.
  xcb_pixmap_t backgroundFor(std::uint8_t depth) {
    if (depth == x->screen()->root_depth && lastGrab != XCB_NONE) return std::exchange(lastGrab, XCB_NONE);
    if (depth != x->screen()->root_depth && depth != 32) return XCB_NONE;
    if (!lastGrabInSegment || !segment) return XCB_NONE;
    // The segment is written again only once the capture that shows it has ended.
    if (sharedPixmaps) {
      if (segmentShown) return XCB_NONE;
      segmentShown = true;
      return pixmapOverSegment(depth);
    }
    if (depth != 32) return XCB_NONE;
    dropLastGrab();
    return pixmapFromGrab(32, lastGrabSize.width(), lastGrabSize.height(), segment.get());
  }

  // Waits until the server has handled every request sent so far.
  void roundTrip() { std::free(xcb_get_input_focus_reply(x->get(), xcb_get_input_focus(x->get()), nullptr)); }

  common::Expected<XConnection*> connect() {
    if (x && xcb_connection_has_error(x->get())) {
      segment.reset();
      lastGrab = XCB_NONE;  // went with the server's side of the connection
      lastGrabInSegment = false;
      x.reset();  // the server went away: start over with a new connection
    }
    if (!x) {
      x = std::make_shared<XConnection>();
      if (!x->isValid()) {
        common::Error failed = fail("noDisplay", x->error());
        x.reset();
        return failed;
      }
      const auto* ext = xcb_get_extension_data(x->get(), &xcb_shm_id);
      sharedMemory = ext && ext->present;
      sharedPixmaps = false;
      if (sharedMemory) {
        auto* version = xcb_shm_query_version_reply(x->get(), xcb_shm_query_version(x->get()), nullptr);
        // Only Z-format pixmaps are laid out as the grab is.
        sharedPixmaps = version && version->shared_pixmaps && version->pixmap_format == XCB_IMAGE_FORMAT_Z_PIXMAP;
        std::free(version);
      }
    }
    return x.get();
  }

  // The segment for this many bytes that no image shows: the kept one while the desktop's size
  // stays and its last grab has been let go, else a new one.
  SharedSegment* segmentFor(size_t size) {
    if (!sharedMemory) return nullptr;
    if (!segment || segment->size() != size || !segment->unused()) {
      // A segment still shown lives on with its images and goes with the last of them.
      segment = std::make_shared<SharedSegment>(x, size);
      lastGrabInSegment = false;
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

common::Expected<QRect> DesktopGrabber::virtualDesktopBounds() {
  const common::Expected<XConnection*> connected = state_->connect();
  if (!connected) return connected.error();
  XConnection* x = *connected;
  // The setup block keeps the size the screen had at connection time; the root's geometry is live.
  auto* reply = xcb_get_geometry_reply(x->get(), xcb_get_geometry(x->get(), x->root()), nullptr);
  if (!reply) return fail("rootGeometryUnreadable", QStringLiteral("the root window's geometry cannot be read"));
  const QRect bounds(0, 0, reply->width, reply->height);
  std::free(reply);
  return bounds;
}

common::Expected<QImage> DesktopGrabber::grab() {
  const common::Expected<QRect> read = virtualDesktopBounds();
  if (!read) return read.error();
  const QRect bounds = *read;
  if (bounds.isEmpty()) return fail("emptyScreen", QStringLiteral("screen size %1x%2").arg(bounds.width()).arg(bounds.height()));
  XConnection& x = *state_->x;
  if (!isBgrx32(xcb_get_setup(x.get()), x.screen()->root_depth))
    return fail("unsupportedPixelFormat", QStringLiteral("root window pixels are not 32-bit BGRX (depth %1)").arg(x.screen()->root_depth));
  const int width = bounds.width();
  const int height = bounds.height();
  // MIT-SHM: the server writes straight into shared memory, no reply of the image's size to copy,
  // and the segment is the image: no second desktop-sized buffer to fill and fault in.
  SharedSegment* segment = state_->segmentFor(size_t(width) * height * 4);
  if (segment && state_->readIntoSegment(width, height, *segment)) {
    state_->keepLastGrab(width, height, segment);
    // The server reads the segment for its copy meanwhile; the padding byte is no part of a
    // pixel at the root's depth.
    makeOpaque(segment->data(), qsizetype(width) * height);
    state_->output = QImage();
    return SharedSegment::imageOf(state_->segment, width, height);
  }
  QImage& out = state_->outputFor(width, height);
  if (out.isNull()) return fail("outOfMemory", QStringLiteral("no memory for a %1x%2 image").arg(width).arg(height));
  if (!grabPlain(x, width, height, out))
    return fail("noPixels", QStringLiteral("the X server did not return the root window's pixels"));
  state_->keepLastGrab(width, height, nullptr);
  state_->outputWarm = true;
  return out;
}

common::Expected<void> DesktopGrabber::prepare() {
  const common::Expected<QRect> read = virtualDesktopBounds();
  if (!read) return read.error();
  const QRect bounds = *read;
  if (bounds.isEmpty()) return fail("emptyScreen", QStringLiteral("screen size %1x%2").arg(bounds.width()).arg(bounds.height()));
  // One copy into the segment makes both sides of it ready now rather than during the first grab:
  // the server's copy creates the pages, and mapping them here as well costs no clearing.
  if (SharedSegment* segment = state_->segmentFor(size_t(bounds.width()) * bounds.height() * 4)) {
    state_->lastGrabInSegment = false;
    if (state_->readIntoSegment(bounds.width(), bounds.height(), *segment)) segment->populatePages();
  }
  return {};
}

common::Expected<void> DesktopGrabber::warm() {
  const common::Expected<QRect> read = virtualDesktopBounds();
  if (!read) return read.error();
  const QRect bounds = *read;
  if (bounds.isEmpty()) return fail("emptyScreen", QStringLiteral("screen size %1x%2").arg(bounds.width()).arg(bounds.height()));
  const int width = bounds.width();
  const int height = bounds.height();
  if (SharedSegment* segment = state_->segmentFor(size_t(width) * height * 4)) {
    if (segment->resident) return {};
    state_->lastGrabInSegment = false;
    // Populating takes a third of the time of a copy; the server's side of the segment then
    // faults in during the grab, without clearing, for the pages already exist.
    if (!segment->populatePages() && !state_->readIntoSegment(width, height, *segment)) return {};
    segment->resident = true;
    return {};
  }
  if (state_->outputWarm && state_->output.size() == bounds.size() && state_->output.isDetached()) return {};
  QImage& out = state_->outputFor(width, height);
  if (out.isNull()) return fail("outOfMemory", QStringLiteral("no memory for a %1x%2 image").arg(width).arg(height));
  if (!makePagesResidentInParts(out.bits(), size_t(out.sizeInBytes()), true, 4)) out.fill(Qt::black);
  state_->outputWarm = true;
  return {};
}

void DesktopGrabber::releasePages(std::size_t keepUpTo) {
  state_->lastGrabInSegment = false;
  if (std::size_t(state_->output.sizeInBytes()) > keepUpTo) {
    state_->output = QImage();
    state_->outputWarm = false;
  }
  if (state_->lastGrab != XCB_NONE) {
    state_->dropLastGrab();
    // The copy may still be reading the segment.
    state_->roundTrip();
  }
  if (!state_->segment || state_->segment->size() <= keepUpTo) return;
  // A segment an image still shows is not cleared under it: it goes with its last image instead.
  if (state_->segment->unused()) state_->segment->releasePages();
  else state_->segment.reset();
}

common::Expected<void> DesktopGrabber::showLastGrabBehind(quint32 window) {
  const common::Expected<XConnection*> connected = state_->connect();
  if (!connected) return connected.error();
  XConnection* x = *connected;
  if (!state_->hasKeptGrab()) return fail("noKeptGrab", QStringLiteral("no grab is kept on the server"));
  auto* geometry = xcb_get_geometry_reply(x->get(), xcb_get_geometry(x->get(), window), nullptr);
  if (!geometry) return fail("windowGone", QStringLiteral("window 0x%1 does not exist").arg(window, 0, 16));
  const std::uint8_t depth = geometry->depth;
  std::free(geometry);
  const std::uint32_t background = state_->backgroundFor(depth);
  if (background == XCB_NONE) {
    return fail("depthMismatch", QStringLiteral("window 0x%1 has depth %2, the grab %3").arg(window, 0, 16).arg(depth).arg(x->screen()->root_depth));
  }
  // Checked, so the background is set before any later request of another connection maps the window.
  xcb_generic_error_t* e = xcb_request_check(
      x->get(), xcb_change_window_attributes_checked(x->get(), window, XCB_CW_BACK_PIXMAP, &background));
  // The window holds its own reference to a background pixmap.
  xcb_free_pixmap(x->get(), background);
  xcb_flush(x->get());
  if (e) {
    const int code = e->error_code;
    std::free(e);
    return fail("backgroundRefused", QStringLiteral("window 0x%1 cannot take the grab as its background (X error %2)").arg(window, 0, 16).arg(code));
  }
  return {};
}

void DesktopGrabber::clearBehind(quint32 window) {
  const common::Expected<XConnection*> connected = state_->connect();
  if (!connected) return;
  XConnection* x = *connected;
  const std::uint32_t none = XCB_BACK_PIXMAP_NONE;
  // A window destroyed meanwhile has nothing left to clear.
  std::free(xcb_request_check(
      x->get(), xcb_change_window_attributes_checked(x->get(), window, XCB_CW_BACK_PIXMAP, &none)));
}

void DesktopGrabber::waitUntilOffScreen(quint32 window, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  const common::Expected<XConnection*> connected = state_->connect();
  if (!connected) return;
  XConnection* x = *connected;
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
  if (x->hasCompositingManager()) {
    // One frame at 60 Hz, so the compositor has drawn the desktop without the hidden windows.
    const Clock::time_point frame = Clock::now() + std::chrono::milliseconds(17);
    std::this_thread::sleep_until(std::min(frame, deadline));
  }
}

common::Expected<QRect> DesktopGrab::virtualDesktopBounds() { return DesktopGrabber().virtualDesktopBounds(); }

common::Expected<QList<QRect>> DesktopGrab::monitorRects() {
  QList<QRect> rects;
  XConnection x;
  if (!x.isValid()) return fail("noDisplay", x.error());
  auto* reply = xcb_randr_get_monitors_reply(x.get(), xcb_randr_get_monitors(x.get(), x.root(), 1), nullptr);
  if (!reply) return fail("noMonitorList", QStringLiteral("RandR gives no monitor list"));
  for (auto it = xcb_randr_get_monitors_monitors_iterator(reply); it.rem; xcb_randr_monitor_info_next(&it))
    rects.append(QRect(it.data->x, it.data->y, it.data->width, it.data->height));
  std::free(reply);
  return rects;
}

common::Expected<DesktopImage> DesktopGrab::grab() {
  const common::Expected<QImage> grabbed = DesktopGrabber().grab();
  if (!grabbed) return grabbed.error();
  const QImage& pixels = *grabbed;
  DesktopImage image;
  image.bounds = pixels.rect();
  image.bgra = QByteArray(reinterpret_cast<const char*>(pixels.constBits()), pixels.sizeInBytes());
  return image;
}

}  // namespace platform::system
