#pragma once

#include "worker/execution_report.h"
#include "worker/output_tensor.h"

#include <cstdint>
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

// One output per piece, in their order. Fills the tensor-create and run timings when given.
Expected<std::vector<OrtValuePtr>> RunInPieces(const SessionInput& input, const std::vector<RowPiece>& pieces,
                                               RunTimings* timings);

}  // namespace worker
