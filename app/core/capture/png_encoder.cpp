#include "app/core/capture/png_encoder.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

namespace app {
namespace {

constexpr int kMinRowsPerChunk = 64;

void putBigEndian(QByteArray& out, quint32 value) {
  const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
  out.append(bytes, 4);
}

void putChunk(QByteArray& out, const char type[4], const QByteArray& data) {
  putBigEndian(out, static_cast<quint32>(data.size()));
  const qsizetype start = out.size();
  out.append(type, 4);
  out.append(data);
  const auto* crcStart = reinterpret_cast<const Bytef*>(out.constData() + start);
  putBigEndian(out, static_cast<quint32>(crc32(crc32(0, nullptr, 0), crcStart, static_cast<uInt>(out.size() - start))));
}

// One band of rows as raw deflate data; every band but the last ends on a byte boundary
// (sync flush) so the bands join into one stream.
struct Band {
  int firstRow = 0;
  int rows = 0;
  bool last = false;
  QByteArray deflated;
  uLong adler = 1;
  uLong rawLength = 0;
  bool ok = false;
};

void encodeBand(const QImage& image, int channels, Band& band) {
  const int width = image.width();
  const qsizetype rowBytes = 1 + qsizetype(width) * channels;
  std::vector<uchar> raw(static_cast<size_t>(rowBytes * band.rows));
  for (int r = 0; r < band.rows; ++r) {
    uchar* out = raw.data() + r * rowBytes;
    // Filter "sub": each byte less the same channel of the pixel to its left. Photos and shading
    // then deflate to about half, flat areas to runs of zeros, at the same speed.
    *out++ = 1;
    const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(band.firstRow + r));
    QRgb left = 0;
    for (int x = 0; x < width; ++x) {
      const QRgb p = in[x];
      out[0] = uchar(qRed(p) - qRed(left));
      out[1] = uchar(qGreen(p) - qGreen(left));
      out[2] = uchar(qBlue(p) - qBlue(left));
      if (channels == 4) out[3] = uchar(qAlpha(p) - qAlpha(left));
      left = p;
      out += channels;
    }
  }
  band.rawLength = static_cast<uLong>(raw.size());
  band.adler = adler32(adler32(0, nullptr, 0), raw.data(), static_cast<uInt>(raw.size()));
  z_stream stream{};
  if (deflateInit2(&stream, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
  band.deflated.resize(static_cast<qsizetype>(deflateBound(&stream, band.rawLength) + 16));
  stream.next_in = raw.data();
  stream.avail_in = static_cast<uInt>(raw.size());
  stream.next_out = reinterpret_cast<Bytef*>(band.deflated.data());
  stream.avail_out = static_cast<uInt>(band.deflated.size());
  const int result = deflate(&stream, band.last ? Z_FINISH : Z_SYNC_FLUSH);
  band.ok = band.last ? result == Z_STREAM_END : (result == Z_OK && stream.avail_in == 0);
  band.deflated.resize(static_cast<qsizetype>(stream.total_out));
  deflateEnd(&stream);
}

bool everyAlphaOpaque(const QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    QRgb all = 0xFF000000u;
    for (int x = 0; x < image.width(); ++x) all &= row[x];
    if ((all & 0xFF000000u) != 0xFF000000u) return false;
  }
  return true;
}

// The image in a 32-bit format whose colour bytes are the straight colour, and whether its alpha
// may be left out. An opaque premultiplied image already holds straight colour.
std::pair<QImage, bool> straightPixels(const QImage& source) {
  const QImage::Format format = source.format();
  if (format == QImage::Format_RGB32) return {source, true};
  if (!source.hasAlphaChannel()) return {source.convertToFormat(QImage::Format_RGB32), true};
  QImage image = format == QImage::Format_ARGB32 || format == QImage::Format_ARGB32_Premultiplied
                     ? source
                     : source.convertToFormat(QImage::Format_ARGB32);
  if (everyAlphaOpaque(image)) return {image, true};
  if (image.format() != QImage::Format_ARGB32) image = image.convertToFormat(QImage::Format_ARGB32);
  return {image, false};
}

}  // namespace

QByteArray encodePngFast(const QImage& source, int maxThreads) {
  if (source.isNull()) return {};
  const std::pair<QImage, bool> straight = straightPixels(source);
  const QImage& image = straight.first;
  const bool opaque = straight.second;
  const int channels = opaque ? 3 : 4;
  const int height = image.height();
  const int chunks = std::clamp(std::min(static_cast<int>(std::thread::hardware_concurrency()), maxThreads), 1,
                                std::max(1, height / kMinRowsPerChunk));
  std::vector<Band> bands(static_cast<size_t>(chunks));
  const int perBand = (height + chunks - 1) / chunks;
  for (int i = 0; i < chunks; ++i) {
    bands[i].firstRow = i * perBand;
    bands[i].rows = std::max(0, std::min(perBand, height - i * perBand));
    bands[i].last = i == chunks - 1;
  }
  std::vector<std::thread> workers;
  for (int i = 1; i < chunks; ++i) workers.emplace_back([&image, channels, &band = bands[i]] { encodeBand(image, channels, band); });
  encodeBand(image, channels, bands[0]);
  for (std::thread& worker : workers) worker.join();

  QByteArray idat;
  qsizetype total = 2 + 4;
  for (const Band& band : bands) {
    if (!band.ok) return {};
    total += band.deflated.size();
  }
  idat.reserve(total);
  idat.append(char(0x78));
  idat.append(char(0x01));
  uLong adler = 1;
  for (const Band& band : bands) {
    idat.append(band.deflated);
    adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.rawLength));
  }
  putBigEndian(idat, static_cast<quint32>(adler));

  QByteArray header;
  putBigEndian(header, static_cast<quint32>(image.width()));
  putBigEndian(header, static_cast<quint32>(height));
  header.append(char(8));  // bit depth
  header.append(char(opaque ? 2 : 6));  // RGB or RGBA
  header.append(3, char(0));  // deflate, adaptive filtering, no interlace

  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  png.reserve(8 + 25 + idat.size() + 12 + 12);
  putChunk(png, "IHDR", header);
  putChunk(png, "IDAT", idat);
  putChunk(png, "IEND", QByteArray());
  return png;
}

}  // namespace app
