#include "platform/system/desktop_grab.h"

#include <cstdlib>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/randr.h>
#include <xcb/shm.h>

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

// MIT-SHM: the server writes straight into shared memory, no 15 MB reply to copy.
bool grabShared(const XConnection& x, int width, int height, QByteArray& out) {
  const auto* ext = xcb_get_extension_data(x.get(), &xcb_shm_id);
  if (!ext || !ext->present) return false;
  const size_t size = static_cast<size_t>(width) * height * 4;
  const int id = ::shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
  if (id < 0) return false;
  void* memory = ::shmat(id, nullptr, 0);
  ::shmctl(id, IPC_RMID, nullptr);  // freed once both sides detach
  if (memory == reinterpret_cast<void*>(-1)) return false;
  const xcb_shm_seg_t segment = xcb_generate_id(x.get());
  bool ok = false;
  if (xcb_generic_error_t* e = xcb_request_check(x.get(), xcb_shm_attach_checked(x.get(), segment, id, 0))) {
    std::free(e);
  } else {
    auto* reply = xcb_shm_get_image_reply(
        x.get(), xcb_shm_get_image(x.get(), x.root(), 0, 0, width, height, ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, segment, 0),
        nullptr);
    if (reply) {
      out = QByteArray(static_cast<const char*>(memory), static_cast<qsizetype>(size));
      ok = true;
    }
    std::free(reply);
    xcb_shm_detach(x.get(), segment);
    xcb_flush(x.get());
  }
  ::shmdt(memory);
  return ok;
}

bool grabPlain(const XConnection& x, int width, int height, QByteArray& out) {
  auto* reply = xcb_get_image_reply(
      x.get(), xcb_get_image(x.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, x.root(), 0, 0, width, height, ~0u), nullptr);
  if (!reply) return false;
  const int length = xcb_get_image_data_length(reply);
  const bool ok = length == width * height * 4;
  if (ok) out = QByteArray(reinterpret_cast<const char*>(xcb_get_image_data(reply)), length);
  std::free(reply);
  return ok;
}

}  // namespace

QRect DesktopGrab::virtualDesktopBounds(QString* error) {
  XConnection x;
  if (!x.isValid()) return fail(error, x.error()), QRect();
  return QRect(0, 0, x.screen()->width_in_pixels, x.screen()->height_in_pixels);
}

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
  XConnection x;
  if (!x.isValid()) return fail(error, x.error());
  const int width = x.screen()->width_in_pixels;
  const int height = x.screen()->height_in_pixels;
  if (width <= 0 || height <= 0) return fail(error, QStringLiteral("screen size %1x%2").arg(width).arg(height));
  if (!isBgrx32(xcb_get_setup(x.get()), x.screen()->root_depth))
    return fail(error, QStringLiteral("root window pixels are not 32-bit BGRX (depth %1)").arg(x.screen()->root_depth));
  QByteArray pixels;
  if (!grabShared(x, width, height, pixels) && !grabPlain(x, width, height, pixels))
    return fail(error, QStringLiteral("the X server did not return the root window's pixels"));
  // The fourth byte is padding in a depth-24 image.
  char* data = pixels.data();
  for (qsizetype i = 3; i < pixels.size(); i += 4) data[i] = static_cast<char>(0xff);
  image.bounds = QRect(0, 0, width, height);
  image.bgra = std::move(pixels);
  return true;
}

}  // namespace platform::system
