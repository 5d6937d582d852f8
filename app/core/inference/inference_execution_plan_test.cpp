#include "app/core/inference/inference_execution_plan.h"
#include "app/core/inference/inference_execution_plan_wire.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(InferenceExecutionPlan, DefaultCpuThreadsAreHalfTheProcessorsWithinOneToEight) {
  const std::pair<int, qint64> cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {15, 7}, {16, 8}, {17, 8}, {64, 8}};
  for (const auto& [processors, threads] : cases) EXPECT_EQ(defaultCpuThreadCount(processors), threads) << processors;
}

TEST(InferenceExecutionPlan, LocalCpuWireMapHasItsKeysInOrder) {
  const auto plan = InferenceExecutionPlan::localCpu("ocr/det", "req-1", "ocr");
  const auto map = encodeExecutionPlan(plan);
  std::vector<std::string> keys;
  for (const auto& item : map.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"request_id", "task_kind", "model_id", "backend", "generation", "gpu_layers",
                                            "batch_size", "context_tokens", "cpu_threads"}));
  EXPECT_EQ(map["backend"], "cpu");
  EXPECT_EQ(map["cpu_threads"], defaultCpuThreadCount());
  EXPECT_EQ(common::writeJson(map["generation"]), "0");
}

TEST(InferenceExecutionPlan, OptionalKeysAppearOnlyWhenSet) {
  InferenceExecutionPlan::Fields fields{"r", "translation", "m", InferencePlanBackend::vulkan, {"directml", "cpu"},
                                        -1, 4, 2048, std::nullopt, false};
  const InferenceExecutionPlan plan(fields);
  EXPECT_EQ(common::writeJson(encodeExecutionPlan(plan)),
            R"({"request_id":"r","task_kind":"translation","model_id":"m","backend":"vulkan",)"
            R"("provider_candidates":["directml","cpu"],"generation":0,"gpu_layers":-1,"batch_size":4,)"
            R"("context_tokens":2048})");

  const auto diagnostic = plan.withDiagnostic(true);
  auto expected = encodeExecutionPlan(plan);
  expected["diagnostic"] = true;
  EXPECT_EQ(encodeExecutionPlan(diagnostic), expected);
  EXPECT_EQ(encodeExecutionPlan(diagnostic.withDiagnostic(false)), encodeExecutionPlan(plan));
}

TEST(InferenceExecutionPlan, WithRequestIdChangesOnlyTheId) {
  InferenceExecutionPlan::Fields fields{"a", "semantic", "m", InferencePlanBackend::directml, {"directml"}, 3, 2, 5, 6, true};
  const InferenceExecutionPlan plan(fields);
  auto expected = encodeExecutionPlan(plan);
  expected["request_id"] = "b";
  EXPECT_EQ(encodeExecutionPlan(plan.withRequestId("b")), expected);
}

TEST(InferenceExecutionPlan, WireNames) {
  const std::pair<InferencePlanBackend, const char*> backends[] = {
      {InferencePlanBackend::autoSelect, "auto"}, {InferencePlanBackend::cpu, "cpu"},
      {InferencePlanBackend::directml, "directml"}, {InferencePlanBackend::windowsMl, "windows_ml"},
      {InferencePlanBackend::openvino, "openvino"}, {InferencePlanBackend::vulkan, "vulkan"},
      {InferencePlanBackend::cuda, "cuda"}};
  for (const auto& [backend, name] : backends) EXPECT_EQ(wireName(backend), QLatin1String(name));
  EXPECT_EQ(priorityName(InferencePriority::interactive), "interactive");
  EXPECT_EQ(priorityName(InferencePriority::foreground), "foreground");
  EXPECT_EQ(priorityName(InferencePriority::background), "background");
}

}  // namespace
}  // namespace app
