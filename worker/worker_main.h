#pragma once

#include "worker/model_loader.h"
#include "worker/result_writer.h"
#include "worker/small100_decoder.h"
#include "worker/worker_session.h"

#include <ostream>
#include <string_view>

namespace worker {

// The worker's line loop with the tables it owns for the life of the process.
class WorkerLoop {
 public:
  WorkerLoop(std::ostream& out, LoadEnvironment environment = {});
  ~WorkerLoop();

  void WriteHello();
  // Serves the lines of a file descriptor until shutdown or end of input.
  void Serve(int fd);
  // One line as read (without its line feed); false once the worker must end.
  bool HandleLine(std::string_view line);

 private:
  void ServeRun(const Json& request, double lineDecodeMs);
  void Unload(const Json& request, int cpuThreads);
  void Clear();

  LoadEnvironment environment_;
  ResultWriter writer_;
  SessionTable sessions_;
  DecodeStateTable decodeStates_;
  std::uint64_t nextSessionId_ = 1;
  std::uint64_t decodeStateCounter_ = 1;
  // The bytes of the last request's tensor, whose pages the next request decodes into.
  std::vector<std::uint8_t> spareTensor_;
  std::vector<std::uint8_t> spareOutput_;  // the last reply's tensor pages, for the next output
};

// The program: hello on stdout, then requests from stdin until shutdown or EOF.
int WorkerMain();

}  // namespace worker
