#include "app/core/annotation/stroke_outliner.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace app {

namespace {

struct Sample {
  QPointF point;
  double pressure;
  double runningLength;
};

// Plain sqrt: hypot's overflow care costs a sixth of a long stroke's outline time.
double length(QPointF v) { return std::sqrt(v.x() * v.x() + v.y() * v.y()); }
QPointF unit(QPointF v) {
  const double l = length(v);
  return l > 0 ? v / l : QPointF(1, 0);
}
QPointF perpendicular(QPointF v) { return {-v.y(), v.x()}; }

// Half-turn of points round `centre` from centre + r·from through centre + r·via.
void appendArc(QList<QPointF>& out, QPointF centre, double r, QPointF from, QPointF via) {
  constexpr int steps = 12;
  for (int i = 1; i < steps; ++i) {
    const double phi = std::numbers::pi * i / steps;
    out.append(centre + r * (std::cos(phi) * from + std::sin(phi) * via));
  }
}

// Streamlined samples with their pressures and running lengths.
QList<Sample> samplesOf(const QList<MarkStrokePoint>& input, const StrokeOutlineOptions& o) {
  QList<Sample> samples;
  const double t = 0.15 + (1.0 - std::clamp(o.streamline, 0.0, 1.0)) * 0.85;
  const double size = std::max(o.size, 0.01);
  double simulated = 0.5;
  QPointF previous = input.first().position;
  samples.append({previous, 0.0, 0.0});
  for (qsizetype i = 1; i < input.size(); ++i) {
    const bool last = o.complete && i == input.size() - 1;
    const QPointF point = last ? input[i].position : previous + (input[i].position - previous) * t;
    const double step = length(point - previous);
    if (step == 0.0) continue;
    samples.append({point, 0.0, samples.last().runningLength + step});
    previous = point;
  }
  for (qsizetype i = 0; i < samples.size(); ++i) {
    double pressure = 0.5;
    if (o.simulatePressure) {
      const double step = i == 0 ? 0.0 : samples[i].runningLength - samples[i - 1].runningLength;
      const double speed = std::min(1.0, step / size);
      const double rate = std::min(1.0, 1.0 - speed);
      simulated = std::min(1.0, simulated + (rate - simulated) * (speed * 0.275));
      pressure = simulated;
    } else {
      // The sample nearest in input order carries the pressure; pressure-less ones read 0.5.
      const qsizetype source = std::min<qsizetype>(input.size() - 1, i * input.size() / samples.size());
      pressure = input[source].pressure.value_or(0.5);
    }
    samples[i].pressure = std::clamp(pressure, 0.0, 1.0);
  }
  return samples;
}

}  // namespace

QList<QPointF> strokeOutline(const QList<MarkStrokePoint>& input, const StrokeOutlineOptions& o) {
  QList<QPointF> outline;
  if (input.isEmpty()) return outline;
  const double size = std::max(o.size, 0.01);
  const QList<Sample> samples = samplesOf(input, o);
  const double total = samples.last().runningLength;
  const double thinning = std::clamp(o.thinning, -1.0, 1.0);

  auto radiusAt = [&](const Sample& s) {
    double r = thinning != 0 ? size * o.easing(0.5 - thinning * (0.5 - s.pressure)) : size / 2;
    r = std::max(r, 0.01);
    double taper = 1.0;
    if (o.taperStart > 0 && s.runningLength < o.taperStart)
      taper = std::min(taper, o.taperStartEasing(s.runningLength / o.taperStart));
    if (o.taperEnd > 0 && total - s.runningLength < o.taperEnd)
      taper = std::min(taper, o.taperEndEasing((total - s.runningLength) / o.taperEnd));
    return std::max(r * taper, 0.01);
  };

  if (samples.size() == 1) {
    // A dot: a full circle.
    const QPointF c = samples.first().point;
    const double r = radiusAt(samples.first());
    for (int i = 0; i < 24; ++i) {
      const double phi = 2 * std::numbers::pi * i / 24;
      outline.append(c + r * QPointF(std::cos(phi), std::sin(phi)));
    }
    return outline;
  }

  const double minSpacing = std::pow(size * std::clamp(o.smoothing, 0.0, 1.0), 2) * 0.25;
  QList<QPointF> left, right;
  for (qsizetype i = 0; i < samples.size(); ++i) {
    const QPointF p = samples[i].point;
    const QPointF direction = i + 1 < samples.size() ? unit(samples[i + 1].point - p) : unit(p - samples[i - 1].point);
    const double r = radiusAt(samples[i]);
    const QPointF n = perpendicular(direction);
    const bool ends = i == 0 || i + 1 == samples.size();
    const QPointF l = p + n * r;
    const QPointF rr = p - n * r;
    auto far = [&](const QList<QPointF>& side, QPointF q) {
      if (side.isEmpty()) return true;
      const QPointF d = q - side.last();
      return QPointF::dotProduct(d, d) > minSpacing;
    };
    if (ends || far(left, l)) left.append(l);
    if (ends || far(right, rr)) right.append(rr);
  }

  const Sample& first = samples.first();
  const Sample& last = samples.last();
  const QPointF startDirection = unit(samples[1].point - first.point);
  const QPointF endDirection = unit(last.point - samples[samples.size() - 2].point);

  // Start cap: right side round the back to the left side.
  outline.append(right.first());
  if (o.capStart && o.taperStart <= 0)
    appendArc(outline, first.point, radiusAt(first), -perpendicular(startDirection), -startDirection);
  outline.append(left);
  // End cap: left side round the front to the right side.
  if (o.capEnd && o.taperEnd <= 0)
    appendArc(outline, last.point, radiusAt(last), perpendicular(endDirection), endDirection);
  for (qsizetype i = right.size() - 1; i >= 1; --i) outline.append(right[i]);
  return outline;
}

}  // namespace app
