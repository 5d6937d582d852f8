#include "app/core/inference/native_execution_report_wire.h"

#include <gtest/gtest.h>

#include "app/core/inference/inference_resource_coordinator.h"
#include "app/core/inference/inference_worker_supervisor.h"

namespace app {
namespace {

using common::Json;

std::optional<Json> normalize(Json report) {
  return normalizeExecutionReport(std::move(report), InferencePriority::background, "ocr/rec.onnx", "run-9", "ocr");
}

TEST(NativeExecutionReport, MissingNullAndEmptyKeysAreFilledAndListed) {
  const auto report = *normalize({{"request_id", ""}, {"task_kind", nullptr}, {"generation", 3}, {"backend", "cpu"}});
  EXPECT_EQ(report["request_id"], "run-9");
  EXPECT_EQ(report["task_kind"], "ocr");
  EXPECT_EQ(report["model_id"], "ocr/rec.onnx");
  EXPECT_EQ(report["generation"], 3);
  EXPECT_EQ(report["backend"], "cpu");
  EXPECT_EQ(report["execution_report_compatibility"],
            Json({{"source", "native_inference_bridge"}, {"filled_fields", {"request_id", "task_kind", "model_id"}}}));
  EXPECT_EQ(report["requested_priority"], "background");
}

TEST(NativeExecutionReport, ACompleteReportOnlyGainsThePriorityAndAbsentStaysAbsent) {
  const Json complete = {{"request_id", "a"}, {"task_kind", "semantic"}, {"model_id", "m"}, {"generation", 0}};
  const auto report = *normalize(complete);
  EXPECT_FALSE(report.contains("execution_report_compatibility"));
  Json expected = complete;
  expected["requested_priority"] = "background";
  EXPECT_EQ(report, expected);
  EXPECT_FALSE(normalizeExecutionReport(std::nullopt, InferencePriority::interactive, "m", "r", "ocr"));
}

TEST(NativeExecutionReport, WorkerFieldsCarryTheSupervisorsState) {
  InferenceResourceCoordinator coordinator;
  InferenceWorkerSupervisor supervisor("/opt/worker", coordinator);
  const auto report = withWorkerFields(Json::object(), supervisor);
  EXPECT_EQ(report, Json({{"worker_generation", 0}, {"worker_executable_path", "/opt/worker"},
                          {"worker_capabilities", Json::array()}}));
}

}  // namespace
}  // namespace app
