#include "worker/result_writer.h"

namespace worker {

ResultWriter::ResultWriter(std::ostream& out, CpuGuardCheck checkGuard)
    : out_(out), checkGuard_(std::move(checkGuard)) {}

void ResultWriter::WriteLine(const Json& object) {
  // Written as it is made: the reader takes a tensor's first pieces while the rest are encoded. The
  // text after the last piece leaves in one write with the line end.
  SerializeLine(object, text_,
                [this](std::string_view part) { out_.write(part.data(), static_cast<std::streamsize>(part.size())); });
  text_ += "\r\n";
  out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
  out_.flush();
}

Json ResultWriter::WriteWorkerResult(const Json& request, bool success, Json payload, int cpuThreads,
                                     const Json* report, double encodeMs) {
  Json line = payload.is_object() ? std::move(payload) : Json::object();
  line["type"] = "result";
  std::string requestId;
  ReadStringField(request, "request_id", requestId);
  line["request_id"] = requestId;
  const auto generation = request.find("generation");
  line["generation"] = generation != request.end() && generation->is_number_integer() ? *generation : Json(0);
  line["ok"] = success;
  if (!line.contains("execution_report")) {
    line["execution_report"] = report ? *report : BuildDefaultReport(request, cpuThreads, checkGuard_());
  }
  auto& written = line["execution_report"];
  if (IsDiagnosticRequest(request) && written.is_object()) {
    const auto start = MonotonicNow();
    SerializeLine(line, text_);
    const double dumpMs = ElapsedMsSince(start);
    written["response_json_dump_ms"] = dumpMs;
    if (encodeMs >= 0.0) written["response_json_base64_encode_ms"] = dumpMs + encodeMs;
  }
  WriteLine(line);
  return line;
}

void ResultWriter::WriteWorkerError(const Json& request, const std::string& code, const std::string& message,
                                    int cpuThreads, const Json* report) {
  WriteWorkerResult(request, false, Json{{"error_code", code}, {"error_message", message}}, cpuThreads, report,
                    -1.0);
}

}  // namespace worker
