#pragma once

#include "worker/execution_report.h"
#include "worker/output_tensor.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

// One float32 input through a session and its one named output back, the batch whole or cut into
// pieces of rows that run side by side on the one session (its Run may be called from several
// threads; the pieces share its pool).
namespace worker {

struct SessionInput {
  OrtSession* session = nullptr;
  const char* inputName = nullptr;
  const char* outputName = nullptr;
  std::span<const std::int64_t> shape;  // [rows, ...]
  std::uint8_t* data = nullptr;         // the float32 values of `shape`; only read
  std::size_t bytes = 0;
};

// The rows [first, first + count) of a piece, in row order.
struct RowPiece {
  std::int64_t first = 0;
  std::int64_t count = 0;
};

// Up to `pieces` pieces of the input's rows, never empty; the whole when it has fewer than two rows
// or no data.
std::vector<RowPiece> RowPieces(const SessionInput& input, int pieces);

// Work on a piece's output on the piece's own thread as soon as its run is done, while the other
// pieces still run and its output is still in the cache; not called for a failed run.
using PieceDone = std::function<void(std::size_t piece, OrtValue* output)>;

// One output per piece, in their order. Fills the tensor-create and run timings when given; the run
// time ends when the last piece's run does, `done` aside.
Expected<std::vector<OrtValuePtr>> RunInPieces(const SessionInput& input, const std::vector<RowPiece>& pieces,
                                               RunTimings* timings, const PieceDone& done = {});

}  // namespace worker
