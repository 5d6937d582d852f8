// libFuzzer target: one request line through the worker's loop, and the same bytes
// through the base64 decoder. No model is ever opened: the CPU guard reads as absent.
#include "worker/worker_main.h"

#include <cstdlib>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  std::vector<std::uint8_t> bytes;
  if (worker::DecodeBase64(text, bytes)) {
    std::vector<std::uint8_t> again;
    if (!worker::DecodeBase64(worker::EncodeBase64(bytes), again) || again != bytes) std::abort();
  }

  static std::ostringstream sink;
  static worker::WorkerLoop loop(sink, worker::LoadEnvironment{[] { return worker::CpuGuardStatus{}; },
                                                               worker::EnumerateSystemAdapters});
  // Each line gets at most one reply line.
  sink.str({});
  loop.HandleLine(text.substr(0, text.find('\n')));
  const auto written = sink.str();
  std::size_t lines = 0;
  for (const char c : written) lines += c == '\n';
  if (lines > 1) std::abort();
  return 0;
}
