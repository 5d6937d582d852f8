#include <gtest/gtest.h>

#include <algorithm>
#include <dlfcn.h>

#include "host/inference/inference_channel_fixture.h"

namespace host {
namespace {

using common::Json;
using platform::MethodResult;

std::string fixture(const char* name) { return std::string(qgetenv("TRANSLATION_FIXTURES_DIR")) + "/" + name; }

// One decoding thread: ggml's worker threads spin while they wait, which a busy machine punishes.
Json loadArguments(const std::string& path = fixture("tiny_translator.gguf")) {
  return {{"path", path}, {"modelId", "tiny"}, {"promptFamily", "hyMt2"}, {"executionPlan", {{"cpu_threads", 1}}}};
}

Json runArguments(Json sessionId, const char* requestId, std::int64_t maxNewTokens = 8) {
  return {{"sessionId", std::move(sessionId)}, {"requestId", requestId},     {"text", "Hello world"},
          {"sourceLanguage", "en"},            {"targetLanguage", "de"},     {"sourcePromptCode", "en"},
          {"targetPromptCode", "de"},          {"sourcePromptName", "English"}, {"targetPromptName", "German"},
          {"maxNewTokens", maxNewTokens},      {"decodingConfig", {{"temperature", 0}}}};
}

std::vector<std::string> keysOf(const Json& map) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : map.items()) keys.push_back(key);
  std::sort(keys.begin(), keys.end());
  return keys;
}

std::vector<std::string> sorted(std::vector<std::string> keys) {
  std::sort(keys.begin(), keys.end());
  return keys;
}

class TranslationChannelTest : public InferenceChannelTest {
 protected:
  std::int64_t load(const Json& arguments = loadArguments()) { return loadSession("loadTranslationModel", arguments); }

  static void expectError(const MethodResult& result, const char* code, const char* message,
                          const std::string& label = {}) {
    ASSERT_TRUE(result.isError()) << label;
    EXPECT_EQ(result.error().code.toStdString(), code) << label;
    EXPECT_EQ(result.error().message.toStdString(), message) << label;
  }
};

TEST_F(TranslationChannelTest, ArgumentErrorsCarryTheirCodeAndExactMessage) {
  auto loadWith = [](const char* key, Json value) {
    Json args = loadArguments();
    args[key] = std::move(value);
    return args;
  };
  auto runWith = [](const char* key, Json value) {
    Json args = runArguments(77, "a");
    if (value.is_discarded()) {
      args.erase(key);
    } else {
      args[key] = std::move(value);
    }
    return args;
  };
  const Json gone = Json(Json::value_t::discarded);
  const char* kBad = "TRANSLATION_BAD_ARGS";
  const char* kLoadNeeds = "loadTranslationModel requires path, modelId and promptFamily.";
  const char* kRunBad = "runTranslation received invalid arguments.";
  const char* kConfig = "Invalid translation decodingConfig.";
  const char* kNoSession = "TRANSLATION_NO_SESSION";
  const char* kUnknown = "Unknown translation sessionId.";
  struct Case {
    const char* method;
    Json arguments;
    const char* code;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"loadTranslationModel", nullptr, kBad, kLoadNeeds},
      {"loadTranslationModel", Json::array({1}), kBad, kLoadNeeds},
      {"loadTranslationModel", loadWith("modelId", ""), kBad, kLoadNeeds},
      {"loadTranslationModel", loadWith("promptFamily", 3), kBad, kLoadNeeds},
      {"loadTranslationModel", loadWith("decodingConfig", {{"topP", 0}}), kBad, kConfig},
      {"runTranslation", nullptr, kBad, kRunBad},
      {"runTranslation", runWith("sessionId", 3.0), kBad, kRunBad},
      {"runTranslation", runWith("requestId", ""), kBad, kRunBad},
      {"runTranslation", runWith("targetPromptName", gone), kBad, kRunBad},
      {"runTranslation", runWith("maxNewTokens", 0), kBad, kRunBad},
      {"runTranslation", runWith("maxNewTokens", 8193), kBad, kRunBad},
      {"runTranslation", runWith("maxNewTokens", gone), kBad, kRunBad},
      {"runTranslation", runWith("maxNewTokens", 8.0), kBad, kRunBad},
      {"runTranslation", runWith("decodingConfig", {{"repeatLastN", 0}}), kBad, kConfig},
      {"runTranslation", runWith("decodingConfig", {{"repetitionPenalty", 0.99}}), kBad, kConfig},
      // Accepted arguments reach the session lookup.
      {"runTranslation", runWith("maxNewTokens", 8192), kNoSession, kUnknown},
      {"runTranslation", runWith("decodingConfig", {{"topK", 40.0}, {"topP", 1}, {"temperature", 0}}), kNoSession,
       kUnknown},
      {"runTranslation", runWith("translationContext", gone), kNoSession, kUnknown},
      {"cancelTranslation", nullptr, kBad, "cancelTranslation received invalid arguments."},
      {"cancelTranslation", {{"sessionId", 1}}, kBad, "cancelTranslation received invalid arguments."},
      {"cancelTranslation", {{"sessionId", 1.0}, {"requestId", "a"}}, kBad,
       "cancelTranslation received invalid arguments."},
      {"unloadTranslation", nullptr, kBad, "unloadTranslation requires a valid sessionId."},
      {"unloadTranslation", {{"sessionId", 0}}, kBad, "unloadTranslation requires a valid sessionId."},
      {"unloadTranslation", {{"sessionId", 5}}, kNoSession, kUnknown},
  };
  for (std::size_t index = 0; index < cases.size(); ++index) {
    const Case& c = cases[index];
    const std::string label = "case " + std::to_string(index) + " (" + c.method + ")";
    const MethodResult result = call(c.method, c.arguments);
    expectError(result, c.code, c.message, label);
    if (result.isError()) {
      EXPECT_TRUE(result.error().details.is_null()) << label;
    }
  }
  // Cancelling what does not run answers null.
  const MethodResult cancelled = call("cancelTranslation", {{"sessionId", 9}, {"requestId", "none"}});
  ASSERT_TRUE(cancelled.isSuccess());
  EXPECT_TRUE(cancelled.value().is_null());
}

TEST_F(TranslationChannelTest, LoadReplyAndReportMap) {
  Json args = loadArguments();
  args["executionPlan"] = {{"backend", "auto"}, {"request_id", "plan-7"}, {"cpu_threads", 1}};
  const MethodResult loaded = call("loadTranslationModel", args);
  ASSERT_TRUE(loaded.isSuccess()) << loaded.error().message.toStdString();
  const Json& reply = loaded.value();
  EXPECT_EQ(keysOf(reply), sorted({"sessionId", "actualBackend", "device", "requestedGpuLayers", "actualGpuLayers",
                                   "fallbackReason", "provider", "actualRunVerified", "executionReport",
                                   "modelLoadMs", "contextInitMs"}));
  void* loader = dlopen("libvulkan.so.1", RTLD_NOW | RTLD_LOCAL);
  EXPECT_EQ(reply["fallbackReason"], loader != nullptr ? "vulkan_no_device" : "vulkan_loader_unavailable");
  if (loader != nullptr) dlclose(loader);
  EXPECT_EQ(reply["actualBackend"], "cpu");
  EXPECT_EQ(reply["provider"], "llama.cpp CPU");
  EXPECT_EQ(reply["actualRunVerified"], false);
  const Json& report = reply["executionReport"];
  EXPECT_EQ(report.size(), 44u);
  EXPECT_EQ(report["request_id"], "plan-7");
  EXPECT_EQ(report["requested_backend"], "auto");
  EXPECT_EQ(report["requested_priority"], "interactive");
  EXPECT_EQ(report["prompt_policy_id"], "translation-quality-v1");
  EXPECT_EQ(report["generated_tokens"], 0);
  EXPECT_EQ(report["prompt_tokens_per_second"], 0.0);
  EXPECT_EQ(report["failure_stage"], "unknown");
  EXPECT_EQ(report["native_status"], "ok");
  EXPECT_EQ(report["cpu_cap_applied"], true);
  EXPECT_EQ(report["cpu_cap_percent"], 70);
  EXPECT_EQ(report["cpu_job_membership"], true);
  EXPECT_EQ(report["cpu_cap_evidence"], "verified_named_job_membership");

  // Without a plan: the CPU, task kind "translation", plan request id "translation-load".
  Json noPlan = loadArguments();
  noPlan.erase("executionPlan");
  const MethodResult plain = call("loadTranslationModel", noPlan);
  ASSERT_TRUE(plain.isSuccess());
  EXPECT_EQ(plain.value()["executionReport"]["requested_backend"], "cpu");
  EXPECT_EQ(plain.value()["executionReport"]["request_id"], "translation-load");
  EXPECT_EQ(plain.value()["executionReport"]["task_kind"], "translation");
  EXPECT_EQ(plain.value()["fallbackReason"], "");
  EXPECT_GT(plain.value()["sessionId"].get<std::int64_t>(), reply["sessionId"].get<std::int64_t>());

  const MethodResult failed = call("loadTranslationModel", loadArguments("/nonexistent"));
  expectError(failed, "TRANSLATION_LOAD_FAILED", "Translation model load failed.");
  EXPECT_EQ(failed.error().details, Json({{"failureCode", "TRANSLATION_LOAD_FAILED"}, {"failureStage", "unknown"},
                                          {"nativeStatus", "model_load_failed"}, {"nativeReturnCode", 0}}));
}

TEST_F(TranslationChannelTest, RunRepliesAndFailures) {
  const std::int64_t id = load();
  const MethodResult ran = call("runTranslation", runArguments(id, "a"));
  ASSERT_TRUE(ran.isSuccess()) << ran.error().message.toStdString();
  const Json& reply = ran.value();
  EXPECT_EQ(reply.size(), 30u);
  EXPECT_EQ(reply["stopReason"], "token_limit");
  EXPECT_EQ(reply["reachedTokenLimit"], true);
  EXPECT_EQ(reply["generatedTokens"], 8);
  EXPECT_EQ(reply["nativeGeneratedTokens"], 8);
  EXPECT_EQ(reply["acceptedOutput"], true);
  EXPECT_EQ(reply["actualRunVerified"], true);
  EXPECT_FALSE(reply["text"].get<std::string>().empty());
  EXPECT_EQ(reply["executionReport"].size(), 44u);
  EXPECT_EQ(reply["executionReport"]["generated_tokens"], 8);
  EXPECT_EQ(reply["executionReport"]["request_id"], "a");

  // The same request again gives the same text (greedy).
  const MethodResult again = call("runTranslation", runArguments(id, "a"));
  ASSERT_TRUE(again.isSuccess());
  EXPECT_EQ(again.value()["text"], reply["text"]);

  Json late = runArguments(id, "late");
  late["deadlineAtMs"] = 1;
  const MethodResult expired = call("runTranslation", late);
  expectError(expired, "TRANSLATION_DEADLINE_EXCEEDED", "Translation generation failed.");
  const Json& details = expired.error().details;
  EXPECT_EQ(details.size(), 28u);
  EXPECT_EQ(details["failureCode"], "TRANSLATION_DEADLINE_EXCEEDED");
  EXPECT_EQ(details["failureStage"], "deadlineExceeded");
  EXPECT_EQ(details["nativeStatus"], "deadline_exceeded");
  EXPECT_EQ(details["executionReport"]["request_id"], "late");

  Json huge = runArguments(id, "huge");
  std::string text;
  for (int i = 0; i < 3000; ++i) text += " w" + std::to_string(i % 10);
  huge["text"] = text;
  const MethodResult tooLong = call("runTranslation", huge);
  expectError(tooLong, "TRANSLATION_RUN_FAILED", "Translation generation failed.");
  EXPECT_EQ(tooLong.error().details["failureStage"], "prompt_decode");
  EXPECT_TRUE(call("runTranslation", runArguments(id, "after")).isSuccess());
}

TEST_F(TranslationChannelTest, CancelAndDuplicateRequests) {
  const std::int64_t first = load();
  const std::int64_t second = load();
  auto longRun = [](std::int64_t session, const char* requestId) {
    Json args = runArguments(session, requestId, 6000);
    args["decodingConfig"] = Json::object();  // seeded sampling: no early end on repeated output
    return args;
  };
  auto running = send("runTranslation", longRun(first, "a"));
  auto sameIdOtherSession = send("runTranslation", runArguments(second, "a"));
  const MethodResult duplicate = call("runTranslation", runArguments(first, "a"));
  expectError(duplicate, "TRANSLATION_DUPLICATE_REQUEST", "A translation request with this id is already running.");
  EXPECT_FALSE(running->has_value());
  ASSERT_TRUE(call("cancelTranslation", {{"sessionId", first}, {"requestId", "a"}}).isSuccess());
  const MethodResult cancelled = wait(running);
  expectError(cancelled, "TRANSLATION_CANCELLED", "Translation generation failed.");
  EXPECT_EQ(cancelled.error().details["failureStage"], "cancelled");
  EXPECT_EQ(cancelled.error().details["stopReason"], "cancelled");
  EXPECT_TRUE(wait(sameIdOtherSession).isSuccess());
  // Once answered, the id is free again; cancelling it now changes nothing.
  EXPECT_TRUE(call("cancelTranslation", {{"sessionId", first}, {"requestId", "a"}}).isSuccess());
  EXPECT_TRUE(call("runTranslation", runArguments(first, "a")).isSuccess());
}

TEST_F(TranslationChannelTest, UnloadCancelsOnlyItsOwnSessionsRequests) {
  // Session ids 3 and 33, so that the key prefix "3:" must not match "33:".
  std::int64_t three = 0;
  std::int64_t thirtyThree = 0;
  while (thirtyThree == 0) {
    const std::int64_t id = load();
    if (id == 0) return;
    if (id == 3) {
      three = id;
    } else if (id == 33) {
      thirtyThree = id;
    } else {
      ASSERT_TRUE(call("unloadTranslation", {{"sessionId", id}}).isSuccess());
    }
  }
  ASSERT_EQ(three, 3);
  Json longArgs = runArguments(three, "a", 6000);
  longArgs["decodingConfig"] = Json::object();
  auto a = send("runTranslation", longArgs);
  longArgs["requestId"] = "b";
  auto b = send("runTranslation", longArgs);
  auto other = send("runTranslation", runArguments(thirtyThree, "a"));
  const MethodResult unloaded = call("unloadTranslation", {{"sessionId", three}});
  ASSERT_TRUE(unloaded.isSuccess());
  EXPECT_TRUE(unloaded.value().is_null());
  expectError(call("runTranslation", runArguments(three, "c")), "TRANSLATION_NO_SESSION",
              "Unknown translation sessionId.");
  expectError(wait(a), "TRANSLATION_CANCELLED", "Translation generation failed.");
  expectError(wait(b), "TRANSLATION_CANCELLED", "Translation generation failed.");
  const MethodResult otherResult = wait(other);
  ASSERT_TRUE(otherResult.isSuccess()) << otherResult.error().code.toStdString();
  EXPECT_EQ(otherResult.value()["stopReason"], "token_limit");
}

TEST_F(TranslationChannelTest, TeardownAnswersPendingTranslationsAndIdsAreShared) {
  const std::int64_t id = load();
  Json longArgs = runArguments(id, "a", 6000);
  longArgs["decodingConfig"] = Json::object();
  auto running = send("runTranslation", longArgs);
  auto loading = send("loadTranslationModel", loadArguments());
  waitFor([&] { return host_.jobsUnderWay() == 2; });
  host_.tearDown();
  expectError(wait(running), "TRANSLATION_SHUTDOWN", "Translation host torn down.");
  expectError(wait(loading), "TRANSLATION_SHUTDOWN", "Translation host torn down.");

  // Served again after a new set-up; ONNX and translation sessions share one numbering.
  host_.setUp(platformSide_, nullptr);
  EXPECT_EQ(load(), id + 1);
  const MethodResult onnx = call("loadModel", {{"path", std::string(qgetenv("INFERENCE_FIXTURES_DIR")) + "/mixed.onnx"}});
  ASSERT_TRUE(onnx.isSuccess()) << onnx.error().message.toStdString();
  EXPECT_EQ(onnx.value()["sessionId"], id + 2);
  EXPECT_EQ(load(), id + 3);
}

TEST_F(TranslationChannelTest, WithoutCpuGuardCancelAndUnloadStillWork) {
  const std::int64_t id = load();
  guard_ = false;
  const char* kPolicy = "INFERENCE_RESOURCE_POLICY_UNAVAILABLE";
  const char* kText = "CPU hard cap could not be applied; local inference is blocked.";
  expectError(call("loadTranslationModel", loadArguments()), kPolicy, kText);
  expectError(call("runTranslation", runArguments(id, "a")), kPolicy, kText);
  EXPECT_TRUE(call("cancelTranslation", {{"sessionId", id}, {"requestId", "a"}}).isSuccess());
  EXPECT_TRUE(call("unloadTranslation", {{"sessionId", id}}).isSuccess());
}

}  // namespace
}  // namespace host
