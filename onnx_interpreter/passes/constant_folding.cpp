#include <set>

#include "onnx_interpreter/graph/graph_executor.h"

namespace onnxi {

NodeList OnnxGraphExecutor::foldConstants(const NodeList& nodes)
{
    std::set<std::string> known;
    for (const auto& [name, t] : initializers_)
        if (!isOverridable(name))
            known.insert(name);
    NodeList kept;
    for (const auto& node : nodes) {
        bool hasOutput = false;
        for (const std::string& o : node->output)
            hasOutput = hasOutput || !o.empty();
        bool constant = hasOutput;
        for (const std::string& in : node->input)
            constant = constant && (in.empty() || known.count(in));
        if (!constant) {
            kept.push_back(node);
            continue;
        }
        std::vector<Tensor> results;
        try {
            InputList inputs;
            for (const std::string& in : node->input)
                inputs.push_back(in.empty() ? std::nullopt : std::optional<Tensor>(initializers_.at(in)));
            results = dispatch(*node, inputs, AttrMap(*node));
        } catch (const std::exception&) {
            kept.push_back(node);  // it fails again at run time, where the failure is reported
            continue;
        }
        bool complete = true;
        for (size_t k = results.size(); k < node->output.size(); ++k)
            complete = complete && node->output[k].empty();
        if (!complete) {
            kept.push_back(node);
            continue;
        }
        for (size_t k = 0; k < node->output.size() && k < results.size(); ++k) {
            if (node->output[k].empty())
                continue;
            initializers_[node->output[k]] = results[k];
            known.insert(node->output[k]);
        }
    }
    return kept;
}

}  // namespace onnxi
