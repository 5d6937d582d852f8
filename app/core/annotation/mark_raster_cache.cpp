#include "app/core/annotation/mark_raster_cache.h"

namespace app {

namespace {

// QTransform compares fuzzily; a raster is only valid for the very same matrix.
bool sameTransform(const QTransform& a, const QTransform& b) {
  return a.m11() == b.m11() && a.m12() == b.m12() && a.m13() == b.m13() && a.m21() == b.m21() &&
         a.m22() == b.m22() && a.m23() == b.m23() && a.m31() == b.m31() && a.m32() == b.m32() &&
         a.m33() == b.m33();
}

}  // namespace

bool MarkRasterCache::Key::operator==(const Key& o) const {
  return deviceRect == o.deviceRect && renderHints == o.renderHints && sourceKey == o.sourceKey &&
         canvasSize.width() == o.canvasSize.width() && canvasSize.height() == o.canvasSize.height() &&
         sameTransform(transform, o.transform) && mark == o.mark;
}

void MarkRasterCache::beginPaint() {
  stats_ = {};
  for (Entry& entry : entries_) entry.used = false;
}

void MarkRasterCache::endPaint() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->used) {
      ++it;
      continue;
    }
    bytes_ -= it->raster.sizeInBytes() + it->spare.sizeInBytes();
    it = entries_.erase(it);
  }
}

const QImage* MarkRasterCache::find(const Key& key) {
  auto it = entries_.find(key.mark.id);
  if (it == entries_.end() || it->raster.isNull() || !(it->key == key)) return nullptr;
  it->used = true;
  ++stats_.reused;
  return &it->raster;
}

void MarkRasterCache::store(Key key, QImage raster) {
  ++stats_.rendered;
  auto it = entries_.find(key.mark.id);
  if (it != entries_.end()) {
    bytes_ -= it->raster.sizeInBytes() + it->spare.sizeInBytes();
    entries_.erase(it);
  }
  if (bytes_ + raster.sizeInBytes() > budget_) return;
  bytes_ += raster.sizeInBytes();
  const QString id = key.mark.id;
  entries_.insert(id, Entry{std::move(key), std::move(raster), true});
}

bool MarkRasterCache::drawsStraight(const Key& key) const {
  const auto it = entries_.constFind(key.mark.id);
  return it != entries_.cend() && (!(it->key == key) || (it->raster.isNull() && it->used));
}

void MarkRasterCache::noteDrawnStraight(Key key) {
  ++stats_.drawnStraight;
  auto it = entries_.find(key.mark.id);
  QImage spare;
  if (it != entries_.end()) {
    spare = it->raster.isNull() ? std::move(it->spare) : std::move(it->raster);
    bytes_ -= it->raster.sizeInBytes() + it->spare.sizeInBytes();
    entries_.erase(it);
  }
  if (bytes_ + spare.sizeInBytes() > budget_) spare = QImage();
  bytes_ += spare.sizeInBytes();
  const QString id = key.mark.id;
  entries_.insert(id, Entry{std::move(key), QImage(), true, std::move(spare)});
}

QImage MarkRasterCache::takeBuffer(const QString& markId) {
  auto it = entries_.find(markId);
  if (it == entries_.end()) return {};
  bytes_ -= it->raster.sizeInBytes() + it->spare.sizeInBytes();
  QImage buffer = it->raster.isNull() ? std::move(it->spare) : std::move(it->raster);
  entries_.erase(it);
  return buffer.isDetached() ? buffer : QImage();
}

void MarkRasterCache::clear() {
  entries_.clear();
  bytes_ = 0;
}

}  // namespace app
