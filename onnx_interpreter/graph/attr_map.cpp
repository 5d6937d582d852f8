#include "onnx_interpreter/graph/attr_map.h"

#include "onnx_interpreter/model/tensor_from_proto.h"

namespace onnxi {

AttrMap::AttrMap(const NodeProto& node)
{
    for (const AttributeProto& a : node.attribute)
        attrs_[a.name] = &a;
}

const AttributeProto* AttrMap::find(const std::string& name) const
{
    auto it = attrs_.find(name);
    return it == attrs_.end() ? nullptr : it->second;
}

std::optional<int64_t> AttrMap::getInt(const std::string& name) const
{
    if (auto* a = find(name))
        return a->i;
    return std::nullopt;
}

std::optional<std::vector<int64_t>> AttrMap::getInts(const std::string& name) const
{
    if (auto* a = find(name))
        return a->ints;
    return std::nullopt;
}

std::optional<double> AttrMap::getFloat(const std::string& name) const
{
    if (auto* a = find(name))
        return a->exactF.value_or(a->f);
    return std::nullopt;
}

std::optional<std::vector<double>> AttrMap::getFloats(const std::string& name) const
{
    if (auto* a = find(name))
        return std::vector<double>(a->floats.begin(), a->floats.end());
    return std::nullopt;
}

std::optional<std::string> AttrMap::getString(const std::string& name) const
{
    if (auto* a = find(name))
        return a->s;
    return std::nullopt;
}

std::optional<std::vector<std::string>> AttrMap::getStrings(const std::string& name) const
{
    if (auto* a = find(name))
        return a->strings;
    return std::nullopt;
}

std::optional<Tensor> AttrMap::getTensor(const std::string& name) const
{
    auto* a = find(name);
    if (!a)
        return std::nullopt;
    return tensorFromProto(a->t ? *a->t : TensorProto{});
}

std::shared_ptr<const GraphProto> AttrMap::getGraph(const std::string& name) const
{
    auto* a = find(name);
    if (!a)
        return nullptr;
    return a->g ? a->g : std::make_shared<const GraphProto>();
}

Tensor AttrMap::constantTensor() const
{
    if (auto t = getTensor("value"))
        return *t;
    if (auto* a = find("value_ints"))
        return Tensor::fromInt64(Int64Buffer(a->ints), {static_cast<int64_t>(a->ints.size())});
    if (auto* a = find("value_int"))
        return Tensor::scalarInt(a->i);
    if (auto* a = find("value_floats"))
        return Tensor::fromFloat(FloatBuffer(a->floats), {static_cast<int64_t>(a->floats.size())});
    if (auto* a = find("value_float"))
        return Tensor::scalarFloat(a->f);
    throw StateError("Constant node has no recognized value attribute");
}

}  // namespace onnxi
