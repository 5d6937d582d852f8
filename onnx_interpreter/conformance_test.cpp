// Runs Debian's ONNX backend node tests through the interpreter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

#include "onnx_interpreter/dispatch/op_dispatch.h"
#include "onnx_interpreter/model/onnx_model.h"
#include "onnx_interpreter/model/tensor_from_proto.h"

namespace fs = std::filesystem;
using namespace onnxi;

namespace {

const fs::path kNodeTests = "/usr/share/libonnx-testdata/data/node";

// Node tests passing today; raise it when more pass so that no operator slips back unnoticed.
constexpr int kPassingNodeTests = 590;

// Tests of implemented operators that are deliberately not run, with the reason.
const std::map<std::string, std::string> kSkipList = {
#include "conformance_skips.inc"
};

std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void collectOps(const GraphProto& g, std::set<std::string>& ops)
{
    for (const auto& n : g.node) {
        ops.insert(n->opType);
        for (const AttributeProto& a : n->attribute) {
            if (a.g)
                collectOps(*a.g, ops);
            for (const auto& sub : a.graphs)
                collectOps(*sub, ops);
        }
    }
}

std::string firstMissingOp(const std::set<std::string>& ops)
{
    for (const std::string& op : ops)
        if (op != "If" && op != "Loop" && op != "Scan" && !isImplemented(op))
            return op;
    return {};
}

// ONNX backend tolerances: rtol 1e-3, atol 1e-7.
std::string compare(const Tensor& got, const Tensor& want)
{
    if (got.shape != want.shape)
        return "shape " + shapeToString(got.shape) + " vs expected " + shapeToString(want.shape);
    for (int64_t i = 0; i < want.length(); ++i) {
        const double g = got.getD(i), w = want.getD(i);
        if (std::isnan(w) && std::isnan(g))
            continue;
        if (std::isinf(w) && g == w)
            continue;
        if (!(std::fabs(g - w) <= 1e-7 + 1e-3 * std::fabs(w)))
            return "element " + std::to_string(i) + " is " + std::to_string(g) + ", expected " + std::to_string(w);
    }
    return {};
}

std::string runCase(const fs::path& dir)
{
    const std::string bytes = readFile(dir / "model.onnx");
    const ModelProto proto = decodeModelProto(bytes);
    auto model = OnnxModel::fromBytes(bytes);
    std::vector<std::string> inputNames;
    for (const ValueInfoProto& in : proto.graph->input)
        inputNames.push_back(in.name);
    const std::vector<std::string> outputs = model->outputNames();
    for (const auto& set : fs::directory_iterator(dir)) {
        if (!set.is_directory())
            continue;
        std::map<std::string, Tensor> inputs;
        for (size_t i = 0; i < inputNames.size(); ++i) {
            const fs::path p = set.path() / ("input_" + std::to_string(i) + ".pb");
            if (fs::exists(p))
                inputs[inputNames[i]] = tensorFromProto(decodeTensorProto(readFile(p)));
        }
        const NamedTensors got = model->run(inputs, outputs);
        for (size_t i = 0; i < outputs.size(); ++i) {
            const Tensor want =
                tensorFromProto(decodeTensorProto(readFile(set.path() / ("output_" + std::to_string(i) + ".pb"))));
            const std::string diff = compare(got[i].second, want);
            if (!diff.empty())
                return "output \"" + outputs[i] + "\": " + diff;
        }
    }
    return {};
}

struct Tally {
    int pass = 0, fail = 0, skip = 0;
};

}  // namespace

TEST(OnnxConformance, NodeTestsOfImplementedOperatorsPass)
{
    if (!fs::exists(kNodeTests))
        GTEST_SKIP() << "libonnx-testdata is not installed";
    std::vector<fs::path> dirs;
    for (const auto& e : fs::directory_iterator(kNodeTests))
        dirs.push_back(e.path());
    std::sort(dirs.begin(), dirs.end());
    std::map<std::string, Tally> perOp;
    int passed = 0, skippedUnimplemented = 0, skippedListed = 0;
    std::vector<std::string> failures;
    for (const fs::path& dir : dirs) {
        const std::string name = dir.filename().string();
        std::set<std::string> ops;
        try {
            const ModelProto proto = decodeModelProto(readFile(dir / "model.onnx"));
            if (!proto.graph)
                throw std::runtime_error("the model has no graph");
            collectOps(*proto.graph, ops);
        } catch (const std::exception& e) {
            ADD_FAILURE() << name << ": model.onnx does not decode: " << e.what();
            continue;
        }
        const std::string op = ops.empty() ? "?" : *ops.begin();
        const std::string key = ops.size() == 1 ? op : name;
        if (!firstMissingOp(ops).empty()) {
            ++skippedUnimplemented;
            continue;
        }
        if (kSkipList.count(name)) {
            ++skippedListed;
            ++perOp[key].skip;
            continue;
        }
        std::string error;
        try {
            error = runCase(dir);
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (error.empty()) {
            ++passed;
            ++perOp[key].pass;
        } else {
            ++perOp[key].fail;
            failures.push_back(name + ": " + error);
        }
    }
    std::cout << "operator                          pass fail skip\n";
    for (const auto& [op, t] : perOp)
        std::cout << op << std::string(op.size() < 34 ? 34 - op.size() : 1, ' ') << t.pass << "    " << t.fail
                  << "    " << t.skip << "\n";
    std::cout << "passed " << passed << ", failed " << failures.size() << ", skipped (listed) " << skippedListed
              << ", skipped (operators not implemented) " << skippedUnimplemented << "\n";
    for (const std::string& f : failures)
        ADD_FAILURE() << f;
    EXPECT_GE(passed, kPassingNodeTests) << "fewer node tests pass than before";
}
