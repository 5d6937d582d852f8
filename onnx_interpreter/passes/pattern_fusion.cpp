#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <set>

#include "onnx_interpreter/graph/graph_executor.h"
#include "onnx_interpreter/kernels/scalar_chain.h"

namespace onnxi {
namespace {

// Values read from outside the node list count as far beyond one consumer.
constexpr int64_t kExternal = 1000;

struct FusionTables {
    const NodeList& nodes;
    const std::map<std::string, Tensor>& constants;
    std::map<std::string, int64_t> count;
    std::map<std::string, std::vector<size_t>> consumers;
    std::map<std::string, size_t> producer;
    std::set<size_t> removed;
    std::map<size_t, std::shared_ptr<const NodeProto>> replacement;
    std::function<bool(const std::string&)> overridable = [](const std::string&) { return false; };

    bool taken(size_t i) const { return removed.count(i) || replacement.count(i); }

    const NodeProto* soleConsumer(const std::string& name, size_t* at = nullptr) const
    {
        auto c = count.find(name);
        if (c == count.end() || c->second != 1)
            return nullptr;
        const size_t i = consumers.at(name).front();
        if (at)
            *at = i;
        return nodes[i].get();
    }

    const NodeProto* producerOf(const std::string& name, const char* op, size_t* at = nullptr) const
    {
        auto p = producer.find(name);
        if (p == producer.end() || nodes[p->second]->opType != op)
            return nullptr;
        if (at)
            *at = p->second;
        return nodes[p->second].get();
    }

    std::optional<double> scalar(const std::string& name) const
    {
        auto it = constants.find(name);
        if (it == constants.end() || it->second.length() != 1)
            return std::nullopt;
        return it->second.getD(0);
    }

    int64_t consumerCount(const std::string& name) const
    {
        auto it = count.find(name);
        return it == count.end() ? 0 : it->second;
    }
};

const std::string& otherOperand(const NodeProto& n, const std::string& name)
{
    static const std::string empty;
    if (n.input.size() < 2)
        return empty;
    return n.input[0] == name ? n.input[1] : n.input[0];
}

void countSubgraphInputs(const GraphProto& g, std::map<std::string, int64_t>& count);

void countNodeSubgraphs(const NodeProto& n, std::map<std::string, int64_t>& count)
{
    for (const AttributeProto& a : n.attribute) {
        if (a.g)
            countSubgraphInputs(*a.g, count);
        for (const auto& g : a.graphs)
            countSubgraphInputs(*g, count);
    }
}

void countSubgraphInputs(const GraphProto& g, std::map<std::string, int64_t>& count)
{
    for (const auto& n : g.node) {
        for (const std::string& in : n->input)
            if (!in.empty())
                count[in] += kExternal;
        countNodeSubgraphs(*n, count);
    }
}

std::shared_ptr<const NodeProto> fusedNode(const std::string& op, const std::string& prefix,
                                           std::vector<std::string> inputs, std::vector<std::string> outputs)
{
    auto n = std::make_shared<NodeProto>();
    n->opType = op;
    n->name = prefix + outputs.at(0);
    n->input = std::move(inputs);
    n->output = std::move(outputs);
    return n;
}

AttributeProto intAttr(const std::string& name, int64_t v)
{
    AttributeProto a;
    a.name = name;
    a.i = v;
    return a;
}

AttributeProto realAttr(const std::string& name, double v)
{
    AttributeProto a;
    a.name = name;
    a.f = static_cast<float>(v);
    a.exactF = v;
    return a;
}

void fuseAddRelu(FusionTables& t)
{
    for (size_t i = 0; i < t.nodes.size(); ++i) {
        const NodeProto& add = *t.nodes[i];
        if (add.opType != "Add" || add.input.size() != 2 || add.output.empty() || t.taken(i))
            continue;
        size_t at;
        const NodeProto* relu = t.soleConsumer(add.output[0], &at);
        if (!relu || relu->opType != "Relu")
            continue;
        t.removed.insert(i);
        t.replacement[at] = fusedNode("_FusedAddRelu", "fused_add_relu_", add.input, relu->output);
    }
}

// The Add that alone reads the node's only output, with two inputs and one output and not yet fused, and its
// other operand; none when there is no such Add.
struct SoleAdd {
    size_t at = 0;
    const NodeProto* add = nullptr;
    std::string other;
};

SoleAdd soleAddAfter(const FusionTables& t, const NodeProto& producer)
{
    SoleAdd r;
    if (producer.output.size() != 1 || producer.output[0].empty())
        return r;
    const NodeProto* add = t.soleConsumer(producer.output[0], &r.at);
    if (!add || add->opType != "Add" || add->input.size() != 2 || add->output.size() != 1 || t.taken(r.at))
        return r;
    r.other = otherOperand(*add, producer.output[0]);
    if (r.other != producer.output[0])
        r.add = add;
    return r;
}

// The float32 constant of that name which no graph input can replace, if any.
const Tensor* fixedFloatConstant(const FusionTables& t, const std::string& name)
{
    const auto it = t.constants.find(name);
    return it == t.constants.end() || !it->second.isFloat() || t.overridable(name) ? nullptr : &it->second;
}

// A per-channel constant added to the output of a Conv without bias (a bias the exporter kept apart, [1, O, 1, 1])
// becomes the Conv's bias, added while each stretch of the output is in the cache. Each path then adds it in its
// own order (the depthwise sums start from it), which may differ from adding it afterwards in the last bit.
void fuseConvBias(FusionTables& t)
{
    for (size_t i = 0; i < t.nodes.size(); ++i) {
        const NodeProto& conv = *t.nodes[i];
        if (conv.opType != "Conv" || conv.input.size() != 2)
            continue;
        const auto weight = t.constants.find(conv.input[1]);
        if (weight == t.constants.end() || t.overridable(conv.input[1]) || weight->second.rank() < 3)
            continue;
        const SoleAdd add = soleAddAfter(t, conv);
        const Tensor* bias = add.add ? fixedFloatConstant(t, add.other) : nullptr;
        if (!bias)
            continue;
        // Padded to the output's rank, the constant must be 1 everywhere but along the channels, so that the sum
        // keeps the Conv's shape.
        const Shape& ws = weight->second.shape;
        const Shape& bs = bias->shape;
        if (bs.size() > ws.size() || bias->length() != ws[0] || ws[0] < 1)
            continue;
        const size_t lead = ws.size() - bs.size();
        bool perChannel = true;
        for (size_t d = 0; d < bs.size(); ++d)
            perChannel = perChannel && (bs[d] == 1 || d + lead == 1);
        if (!perChannel)
            continue;
        auto fused = std::make_shared<NodeProto>(conv);
        fused->input.push_back(add.other);
        fused->output = add.add->output;
        t.replacement[i] = fused;
        t.removed.insert(add.at);
    }
}

void fuseGelu(FusionTables& t)
{
    for (size_t i = 0; i < t.nodes.size(); ++i) {
        const NodeProto& erf = *t.nodes[i];
        if (erf.opType != "Erf" || erf.input.empty() || erf.output.empty())
            continue;
        size_t sAt;
        const NodeProto* s = t.producerOf(erf.input[0], "Div", &sAt);
        const bool isDiv = s != nullptr;
        if (!s)
            s = t.producerOf(erf.input[0], "Mul", &sAt);
        if (!s || s->input.size() < 2 || t.consumerCount(erf.input[0]) != 1)
            continue;
        const auto c = t.scalar(s->input[1]);
        if (!c || !(std::fabs(*c - (isDiv ? 1.4142135623730951 : 0.7071067811865475)) < 1e-4))
            continue;
        const std::string& x = s->input[0];
        size_t addAt, mul1At, mul2At;
        const NodeProto* add = t.soleConsumer(erf.output[0], &addAt);
        if (!add || add->opType != "Add" || add->output.empty())
            continue;
        const auto one = t.scalar(otherOperand(*add, erf.output[0]));
        if (!one || !(std::fabs(*one - 1) <= 1e-6))
            continue;
        const NodeProto* mul1 = t.soleConsumer(add->output[0], &mul1At);
        if (!mul1 || mul1->opType != "Mul" || mul1->output.empty())
            continue;
        const NodeProto* mul2 = t.soleConsumer(mul1->output[0], &mul2At);
        if (!mul2 || mul2->opType != "Mul" || mul2->output.empty())
            continue;
        const std::string& m1 = otherOperand(*mul1, add->output[0]);
        const std::string& m2 = otherOperand(*mul2, mul1->output[0]);
        const bool ok = (m1 == x && t.scalar(m2) == 0.5) || (t.scalar(m1) == 0.5 && m2 == x);
        if (!ok)
            continue;
        t.removed.insert({sAt, i, addAt, mul1At});
        t.replacement[mul2At] = fusedNode("_FusedGelu", "fused_gelu_", {x}, {mul2->output[0]});
    }
}

std::optional<std::vector<int64_t>> constantInts(const FusionTables& t, const NodeProto& n, const char* attr)
{
    if (auto v = AttrMap(n).getInts(attr))
        return v;
    if (n.input.size() >= 2) {
        auto it = t.constants.find(n.input[1]);
        if (it != t.constants.end()) {
            const Int64Buffer b = it->second.asIntList();
            return std::vector<int64_t>(b.begin(), b.end());
        }
    }
    return std::nullopt;
}

void fuseGlu(FusionTables& t)
{
    for (size_t i = 0; i < t.nodes.size(); ++i) {
        const NodeProto& split = *t.nodes[i];
        if (split.opType != "Split" || split.output.size() != 2 || split.input.empty())
            continue;
        const int64_t axis = AttrMap(split).intOr("axis", 0);
        const auto sizes = constantInts(t, split, "split");
        if (sizes && (sizes->size() != 2 || (*sizes)[0] != (*sizes)[1]))
            continue;
        const std::string &a = split.output[0], &b = split.output[1];
        size_t sigAt, mulAt;
        const NodeProto* sig = t.soleConsumer(b, &sigAt);
        if (!sig || sig->opType != "Sigmoid" || sig->output.empty())
            continue;
        const NodeProto* mul = t.soleConsumer(sig->output[0], &mulAt);
        if (!mul || mul->opType != "Mul" || mul->output.empty() || otherOperand(*mul, sig->output[0]) != a
            || t.consumerCount(a) != 1)
            continue;
        t.removed.insert({i, sigAt});
        auto fused = fusedNode("_FusedGlu", "fused_glu_", {split.input[0]}, {mul->output[0]});
        std::const_pointer_cast<NodeProto>(fused)->attribute.push_back(intAttr("axis", axis));
        t.replacement[mulAt] = fused;
    }
}

void fuseRmsNorm(FusionTables& t)
{
    for (size_t i = 0; i < t.nodes.size(); ++i) {
        const NodeProto& pow = *t.nodes[i];
        if (pow.opType != "Pow" || pow.input.size() < 2 || pow.output.empty() || t.scalar(pow.input[1]) != 2.0)
            continue;
        const std::string& x = pow.input[0];
        size_t at[6];
        at[0] = i;
        const NodeProto* mean = t.soleConsumer(pow.output[0], &at[1]);
        if (!mean || mean->opType != "ReduceMean" || mean->output.empty())
            continue;
        const auto axes = constantInts(t, *mean, "axes");
        if (!axes || axes->size() != 1 || AttrMap(*mean).intOr("keepdims", 1) != 1)
            continue;
        const NodeProto* add = t.soleConsumer(mean->output[0], &at[2]);
        if (!add || add->opType != "Add" || add->output.empty())
            continue;
        const auto eps = t.scalar(otherOperand(*add, mean->output[0]));
        if (!eps)
            continue;
        const char* chain[] = {"Sqrt", "Reciprocal", "Mul", "Mul"};
        const NodeProto* prev = add;
        const NodeProto* link[4] = {};
        size_t finalAt = 0;
        bool ok = true;
        for (int k = 0; k < 4 && ok; ++k) {
            size_t pos;
            link[k] = t.soleConsumer(prev->output[0], &pos);
            ok = link[k] && link[k]->opType == chain[k] && !link[k]->output.empty();
            if (ok && k < 3)
                at[3 + k] = pos;
            if (ok && k == 3)
                finalAt = pos;
            prev = link[k];
        }
        if (!ok || otherOperand(*link[2], link[1]->output[0]) != x)
            continue;
        const std::string& weight = otherOperand(*link[3], link[2]->output[0]);
        auto w = t.constants.find(weight);
        if (w == t.constants.end() || w->second.rank() != 1)
            continue;
        for (size_t p : at)
            t.removed.insert(p);
        auto fused = fusedNode("_FusedRMSNorm", "fused_rmsnorm_", {x, weight}, {link[3]->output[0]});
        auto& attrs = std::const_pointer_cast<NodeProto>(fused)->attribute;
        attrs.push_back(intAttr("axis", (*axes)[0]));
        attrs.push_back(realAttr("epsilon", *eps));
        t.replacement[finalAt] = fused;
    }
}

void fuseSdpa(FusionTables& t)
{
    for (size_t i = 0; i < t.nodes.size(); ++i) {
        const NodeProto& softmax = *t.nodes[i];
        if (softmax.opType != "Softmax" || softmax.input.empty() || softmax.output.empty()
            || AttrMap(softmax).intOr("axis", -1) != -1)
            continue;
        size_t addAt;
        const NodeProto* add = t.producerOf(softmax.input[0], "Add", &addAt);
        if (!add || add->input.size() < 2 || t.consumerCount(softmax.input[0]) != 1)
            continue;
        const NodeProto* score = nullptr;
        const NodeProto* scaling = nullptr;
        size_t scoreAt = 0, scalingAt = 0;
        std::string mask;
        for (int side = 0; side < 2 && !score; ++side) {
            const std::string& cand = add->input[side];
            if (t.consumerCount(cand) != 1)
                continue;
            if (const NodeProto* mm = t.producerOf(cand, "MatMul", &scoreAt)) {
                score = mm;
            } else {
                const NodeProto* r = t.producerOf(cand, "Div", &scalingAt);
                if (!r)
                    r = t.producerOf(cand, "Mul", &scalingAt);
                if (r && r->input.size() >= 2 && t.scalar(r->input[1]) && t.consumerCount(r->input[0]) == 1) {
                    if (const NodeProto* product = t.producerOf(r->input[0], "MatMul", &scoreAt)) {
                        score = product;
                        scaling = r;
                    }
                }
            }
            if (score)
                mask = add->input[1 - side];
        }
        if (!score || score->input.size() < 2)
            continue;
        size_t outAt;
        const NodeProto* mm2 = t.soleConsumer(softmax.output[0], &outAt);
        if (!mm2 || mm2->opType != "MatMul" || mm2->input.size() < 2 || mm2->input[0] != softmax.output[0])
            continue;
        double scale = 1.0;
        if (scaling) {
            const double c = *t.scalar(scaling->input[1]);
            scale = scaling->opType == "Div" ? 1 / c : c;
            t.removed.insert(scalingAt);
        }
        t.removed.insert({scoreAt, addAt, i});
        auto fused = fusedNode("_FusedSDPA", "fused_sdpa_", {score->input[0], score->input[1], mm2->input[1], mask},
                               {mm2->output[0]});
        std::const_pointer_cast<NodeProto>(fused)->attribute.push_back(realAttr("scale", scale));
        t.replacement[outAt] = fused;
    }
}

// A float32 constant of one value, of rank 0 or 1 (so it broadcasts without changing a shape), that no graph
// input can replace.
std::optional<float> floatScalar(const FusionTables& t, const std::string& name)
{
    auto it = t.constants.find(name);
    if (it == t.constants.end() || !it->second.isFloat() || it->second.length() != 1 || it->second.rank() > 1
        || t.overridable(name))
        return std::nullopt;
    return it->second.floatData[0];
}

struct Chain {
    std::vector<int64_t> steps;
    std::vector<float> values;
    std::vector<size_t> nodes;

    void add(ChainStep step, std::initializer_list<float> constants, std::initializer_list<size_t> at)
    {
        steps.push_back(static_cast<int64_t>(step));
        values.insert(values.end(), constants);
        nodes.insert(nodes.end(), at);
    }
};

// The bounds of a Clip that reads `v`, each a float32 constant input, or (before opset 11) a "min" or "max"
// attribute, or absent (no bound), as the kernel reads them; none when a bound is anything else or min > max
// (the node itself reports the bad bounds).
std::optional<std::pair<float, float>> clipBounds(const FusionTables& t, const NodeProto& clip, const std::string& v)
{
    if (clip.opType != "Clip" || clip.input.empty() || clip.input[0] != v || clip.input.size() > 3)
        return std::nullopt;
    const AttrMap attrs(clip);
    auto bound = [&](size_t i, const char* name, float none) -> std::optional<float> {
        if (i < clip.input.size() && !clip.input[i].empty())
            return floatScalar(t, clip.input[i]);
        if (const auto a = attrs.getFloat(name)) {
            const auto f = static_cast<float>(*a);
            return f == *a ? std::optional<float>(f) : std::nullopt;
        }
        return none;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const auto lo = bound(1, "min", -inf), hi = bound(2, "max", inf);
    if (!lo || !hi || *lo > *hi)
        return std::nullopt;
    return std::pair{*lo, *hi};
}

// The node at `at`, sole reader of `v`, as one step on v: arithmetic with a scalar constant, a Clip, or (when v
// is known to be float32) a Relu, which is a Clip to [0, +inf) for every value, NaN and -0 included, or a fused
// Gelu, whose float32 path is element by element.
bool scalarStep(const FusionTables& t, size_t at, const std::string& v, bool floatInput, Chain& chain)
{
    const NodeProto& n = *t.nodes[at];
    if (n.output.empty() || n.output[0].empty())
        return false;
    if (n.opType == "_FusedGelu") {
        if (!floatInput || n.input.size() != 1 || n.input[0] != v)
            return false;
        chain.add(ChainStep::gelu, {}, {at});
        return true;
    }
    if (n.opType == "Relu") {
        if (!floatInput || n.input.size() != 1 || n.input[0] != v)
            return false;
        chain.add(ChainStep::clip, {0.0f, std::numeric_limits<float>::infinity()}, {at});
        return true;
    }
    if (n.opType == "Clip") {
        const auto bounds = clipBounds(t, n, v);
        if (!bounds)
            return false;
        chain.add(ChainStep::clip, {bounds->first, bounds->second}, {at});
        return true;
    }
    if (n.input.size() != 2 || (n.input[0] == v) == (n.input[1] == v))
        return false;
    const bool left = n.input[0] == v;
    const auto c = floatScalar(t, n.input[left ? 1 : 0]);
    if (!c)
        return false;
    ChainStep step;
    if (n.opType == "Add")
        step = ChainStep::add;
    else if (n.opType == "Mul")
        step = ChainStep::mul;
    else if (n.opType == "Sub")
        step = left ? ChainStep::sub : ChainStep::subFrom;
    else if (n.opType == "Div")
        step = left ? ChainStep::div : ChainStep::divInto;
    else
        return false;
    chain.add(step, {*c}, {at});
    return true;
}

// v * Clip(v + s, lo, hi), v's only two readers being the Add and the Mul: hard-swish as exporters write it.
bool hardSwishStep(const FusionTables& t, const std::string& v, Chain& chain, std::string* out)
{
    if (t.consumerCount(v) != 2)
        return false;
    const auto& readers = t.consumers.at(v);
    for (size_t addAt : readers) {
        const NodeProto& add = *t.nodes[addAt];
        size_t clipAt = 0, mulAt = 0;
        if (add.opType != "Add" || add.input.size() != 2 || add.output.empty() || t.taken(addAt))
            continue;
        const bool left = add.input[0] == v;
        const auto s = floatScalar(t, add.input[left ? 1 : 0]);
        const NodeProto* clip = t.soleConsumer(add.output[0], &clipAt);
        if (!s || (!left && add.input[1] != v) || !clip || clip->output.empty() || t.taken(clipAt))
            continue;
        const auto bounds = clipBounds(t, *clip, add.output[0]);
        const NodeProto* mul = t.soleConsumer(clip->output[0], &mulAt);
        if (!bounds || !mul || mul->opType != "Mul" || mul->input.size() != 2 || mul->output.empty()
            || mul->output[0].empty() || t.taken(mulAt)
            || std::find(readers.begin(), readers.end(), mulAt) == readers.end()
            || !((mul->input[0] == v && mul->input[1] == clip->output[0])
                 || (mul->input[1] == v && mul->input[0] == clip->output[0])))
            continue;
        chain.add(ChainStep::mulClipAdd, {*s, bounds->first, bounds->second}, {addAt, clipAt, mulAt});
        *out = mul->output[0];
        return true;
    }
    return false;
}

// The longest run of element-wise steps with scalar constants that starts at v, each step the sole reader of
// the value before it (hard-swish reads it twice); `v` becomes the run's last value. After the first step with
// a float32 constant, v is known to be float32 (the operands of these nodes share one type).
Chain scalarChainFrom(const FusionTables& t, std::string& v, bool floatInput)
{
    Chain chain;
    for (;;) {
        size_t at;
        const bool knownFloat = floatInput || !chain.values.empty();
        if (t.soleConsumer(v, &at) && !t.taken(at) && scalarStep(t, at, v, knownFloat, chain)) {
            v = t.nodes[at]->output[0];
            continue;
        }
        std::string next;
        if (hardSwishStep(t, v, chain, &next)) {
            v = next;
            continue;
        }
        return chain;
    }
}

void addChainAttributes(NodeProto& node, const Chain& chain)
{
    AttributeProto steps;
    steps.name = "steps";
    steps.ints = chain.steps;
    AttributeProto values;
    values.name = "values";
    values.floats = chain.values;
    node.attribute.push_back(steps);
    node.attribute.push_back(values);
}

// A run of element-wise nodes with scalar constants (the scale-and-shift and hard-swish nodes of mobile
// networks, each of which would read and write the whole activation) becomes one pass over the data. After a
// Conv the steps go into the Conv, which applies them to each stretch of its output while it is in the cache;
// after any other node they become one node of their own, when they are at least two. The values are those of
// the separate nodes. The steps are float32 arithmetic, so the value they start from is float32.
void fuseScalarChains(FusionTables& t)
{
    for (size_t i = 0; i < t.nodes.size(); ++i) {
        const NodeProto& producer = *t.nodes[i];
        if (producer.output.size() != 1 || producer.output[0].empty() || t.taken(i))
            continue;
        const bool conv = producer.opType == "Conv";
        std::string v = producer.output[0];
        const Chain chain = scalarChainFrom(t, v, conv);
        if (chain.nodes.size() < (conv ? 1u : 2u))
            continue;
        std::shared_ptr<NodeProto> fused;
        if (conv) {
            // Its output's readers all come after the last step, so the fused node may run where the Conv ran.
            fused = std::make_shared<NodeProto>(producer);
            fused->opType = "_FusedConvChain";
            fused->name = "fused_conv_chain_" + v;
            fused->output = {v};
            t.replacement[i] = fused;
            for (size_t k : chain.nodes)
                t.removed.insert(k);
        } else {
            fused = std::const_pointer_cast<NodeProto>(
                fusedNode("_FusedScalarChain", "fused_scalar_chain_", {producer.output[0]}, {v}));
            t.replacement[chain.nodes.back()] = fused;
            for (size_t k = 0; k + 1 < chain.nodes.size(); ++k)
                t.removed.insert(chain.nodes[k]);
        }
        addChainAttributes(*fused, chain);
    }
}

// A MatMul by a constant matrix whose output only an Add of a constant row reads (a linear layer's bias): the row
// is added to each stretch of the product while it is cached, with the Add's values.
void fuseMatMulBias(FusionTables& t)
{
    for (size_t i = 0; i < t.nodes.size(); ++i) {
        const NodeProto& matmul = *t.nodes[i];
        if (matmul.opType != "MatMul" || matmul.input.size() != 2)
            continue;
        const Tensor* weight = fixedFloatConstant(t, matmul.input[1]);
        if (!weight || weight->rank() != 2)
            continue;
        const SoleAdd add = soleAddAfter(t, matmul);
        const Tensor* bias = add.add ? fixedFloatConstant(t, add.other) : nullptr;
        // One row of the product's width, which broadcasts over the rows without adding dimensions.
        if (!bias || bias->rank() < 1 || bias->rank() > 2 || bias->shape.back() != weight->shape[1]
            || bias->length() != weight->shape[1])
            continue;
        t.replacement[add.at] = fusedNode("_FusedMatMulAdd", "fused_matmul_add_",
                                          {matmul.input[0], matmul.input[1], add.other}, add.add->output);
        t.removed.insert(i);
    }
}

// A product of two computed values that only an Add of a third reads (a gate applied to a branch and added to the
// shortcut): one pass over the data in place of two, with the two nodes' values.
void fuseMulAdd(FusionTables& t)
{
    for (size_t i = 0; i < t.nodes.size(); ++i) {
        const NodeProto& mul = *t.nodes[i];
        if (mul.opType != "Mul" || mul.input.size() != 2 || t.taken(i)
            || std::any_of(mul.input.begin(), mul.input.end(),
                           [&t](const std::string& in) { return in.empty() || t.constants.count(in) > 0; }))
            continue;
        const SoleAdd add = soleAddAfter(t, mul);
        if (!add.add || add.other.empty() || t.constants.count(add.other))
            continue;
        t.replacement[add.at] =
            fusedNode("_FusedMulAdd", "fused_mul_add_", {mul.input[0], mul.input[1], add.other}, add.add->output);
        t.removed.insert(i);
    }
}

// A Conv (with or without its steps) whose output only an Add reads, the other operand computed by the graph (a
// residual connection): the sum is made as each stretch of the output is finished, while it is in the cache, with
// the Add's values. The fused node stands where the Add stood, after the residual's producer.
void fuseConvResidual(FusionTables& t)
{
    for (size_t i = 0; i < t.nodes.size(); ++i) {
        const NodeProto& conv = *t.nodes[i];
        if ((conv.opType != "Conv" && conv.opType != "_FusedConvChain") || conv.input.size() < 2
            || conv.input.size() > 3)
            continue;
        const SoleAdd add = soleAddAfter(t, conv);
        if (!add.add || add.other.empty() || t.constants.count(add.other))
            continue;
        auto fused = std::make_shared<NodeProto>(conv);
        fused->opType = "_FusedConvAdd";
        fused->name = "fused_conv_add_" + add.add->output[0];
        fused->input.resize(3);
        fused->input.push_back(add.other);
        fused->output = add.add->output;
        t.replacement[add.at] = fused;
        t.removed.insert(i);
    }
}

// Identity nodes hand their input on unchanged: the nodes after them read the input itself, so that a producer
// and its reader meet in the fusions. An Identity whose output the graph returns or a subgraph reads stays.
NodeList withoutIdentities(const NodeList& nodes, const GraphProto& graph)
{
    std::map<std::string, int64_t> subgraphReads;
    for (const auto& n : nodes)
        countNodeSubgraphs(*n, subgraphReads);
    std::set<std::string> kept;
    for (const auto& [name, reads] : subgraphReads)
        kept.insert(name);
    for (const ValueInfoProto& o : graph.output)
        kept.insert(o.name);
    std::map<std::string, std::string> source;
    NodeList out;
    for (const auto& node : nodes) {
        std::shared_ptr<const NodeProto> n = node;
        const auto renamed = [&](const std::string& in) { return source.count(in) > 0; };
        if (std::any_of(n->input.begin(), n->input.end(), renamed)) {
            auto copy = std::make_shared<NodeProto>(*n);
            for (std::string& in : copy->input)
                if (auto it = source.find(in); it != source.end())
                    in = it->second;
            n = copy;
        }
        if (n->opType == "Identity" && n->input.size() == 1 && !n->input[0].empty() && n->output.size() == 1
            && !n->output[0].empty() && !kept.count(n->output[0])) {
            source[n->output[0]] = n->input[0];
            continue;
        }
        out.push_back(n);
    }
    return out;
}

}  // namespace

NodeList OnnxGraphExecutor::fusePatterns(const NodeList& nodes) const
{
    const auto round = [this](const NodeList& in, std::initializer_list<void (*)(FusionTables&)> fusions) {
        FusionTables t{in, initializers_, {}, {}, {}, {}, {}};
        t.overridable = [this](const std::string& name) { return isOverridable(name); };
        for (size_t i = 0; i < in.size(); ++i) {
            for (const std::string& name : in[i]->input) {
                ++t.count[name];
                t.consumers[name].push_back(i);
            }
            for (const std::string& out : in[i]->output)
                t.producer[out] = i;
            countNodeSubgraphs(*in[i], t.count);
        }
        for (const ValueInfoProto& o : graph_->output)
            t.count[o.name] += kExternal;
        for (auto fuse : fusions)
            fuse(t);
        NodeList out;
        for (size_t i = 0; i < in.size(); ++i) {
            if (auto r = t.replacement.find(i); r != t.replacement.end())
                out.push_back(r->second);
            else if (!t.removed.count(i))
                out.push_back(in[i]);
        }
        return out;
    };
    // The chains come last and on their own: their steps may be the nodes the other fusions made.
    const NodeList joined =
        round(withoutIdentities(nodes, *graph_),
              {fuseConvBias, fuseMatMulBias, fuseAddRelu, fuseGelu, fuseGlu, fuseRmsNorm, fuseSdpa, fuseMulAdd});
    // A residual Add comes after the steps, so it joins the Conv once they have.
    return round(round(joined, {fuseScalarChains}), {fuseConvResidual});
}

}  // namespace onnxi
