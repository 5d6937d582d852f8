#!/usr/bin/python3
"""Writes the tiny ONNX models the inference worker's tests run.

echo.onnx          x (float32, any shape) -> y = x, y_int64 = int64(x), y_sum = sum(x) (a scalar),
                   y_items_sum = the sum over the first axis (one item whatever the batch)
multi_io.onnx      a float32 [N], b int64 [N], c bool [N] -> a_plus_one, b_twice, c_not, a_sum (scalar)
small100_encoder.onnx, small100_decoder.onnx
                   an encoder/decoder pair under the SMaLL-100 tensor names (3 layers, 16 heads of 64).
                   The decoder's greedy token is current_token + past_length + source_length
                   + 10 * use_cache_branch, so a test can predict every step.
small100_decoder_short_logits.onnx
                   the same decoder with a vocabulary of 100 entries.
Usage: make_worker_fixtures.py OUTPUT_DIR
"""
import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

VOCABULARY = 128112
LAYERS = 3
HEADS = 16
HEAD_SIZE = 64


def save(model, folder, name, check=True):
    model.ir_version = 8
    if check:  # the checker wants a shape on every value; the echo model has any rank on purpose
        onnx.checker.check_model(model)
    onnx.save(model, os.path.join(folder, name))


def opset():
    return [helper.make_opsetid("", 13)]


def echo():
    x = helper.make_tensor_value_info("x", TensorProto.FLOAT, None)
    outputs = [
        helper.make_tensor_value_info("y", TensorProto.FLOAT, None),
        helper.make_tensor_value_info("y_int64", TensorProto.INT64, None),
        helper.make_tensor_value_info("y_sum", TensorProto.FLOAT, []),
        helper.make_tensor_value_info("y_items_sum", TensorProto.FLOAT, None),
    ]
    first_axis = numpy_helper.from_array(np.array([0], dtype=np.int64), "first_axis")
    nodes = [
        helper.make_node("Identity", ["x"], ["y"]),
        helper.make_node("Cast", ["x"], ["y_int64"], to=TensorProto.INT64),
        helper.make_node("ReduceSum", ["x"], ["y_sum"], keepdims=0),
        helper.make_node("ReduceSum", ["x", "first_axis"], ["y_items_sum"], keepdims=1),
    ]
    graph = helper.make_graph(nodes, "echo", [x], outputs, [first_axis])
    return helper.make_model(graph, opset_imports=opset())


def multi_io():
    inputs = [
        helper.make_tensor_value_info("a", TensorProto.FLOAT, ["N"]),
        helper.make_tensor_value_info("b", TensorProto.INT64, ["M"]),
        helper.make_tensor_value_info("c", TensorProto.BOOL, ["K"]),
    ]
    outputs = [
        helper.make_tensor_value_info("a_plus_one", TensorProto.FLOAT, ["N"]),
        helper.make_tensor_value_info("b_twice", TensorProto.INT64, ["M"]),
        helper.make_tensor_value_info("c_not", TensorProto.BOOL, ["K"]),
        helper.make_tensor_value_info("a_sum", TensorProto.FLOAT, []),
    ]
    one = numpy_helper.from_array(np.array([1.0], dtype=np.float32), "one")
    two = numpy_helper.from_array(np.array([2], dtype=np.int64), "two")
    nodes = [
        helper.make_node("Add", ["a", "one"], ["a_plus_one"]),
        helper.make_node("Mul", ["b", "two"], ["b_twice"]),
        helper.make_node("Not", ["c"], ["c_not"]),
        helper.make_node("ReduceSum", ["a"], ["a_sum"], keepdims=0),
    ]
    graph = helper.make_graph(nodes, "multi_io", inputs, outputs, [one, two])
    return helper.make_model(graph, opset_imports=opset())


def small100_encoder():
    hidden = 8
    inputs = [
        helper.make_tensor_value_info("input_ids", TensorProto.INT64, [1, "n"]),
        helper.make_tensor_value_info("attention_mask", TensorProto.INT64, [1, "n"]),
    ]
    outputs = [helper.make_tensor_value_info("last_hidden_state", TensorProto.FLOAT, [1, "n", hidden])]
    embedding = numpy_helper.from_array(
        np.arange(64 * hidden, dtype=np.float32).reshape(64, hidden) / 100.0, "embedding")
    nodes = [
        helper.make_node("Gather", ["embedding", "input_ids"], ["embedded"], axis=0),
        helper.make_node("Cast", ["attention_mask"], ["mask_float"], to=TensorProto.FLOAT),
        helper.make_node("Unsqueeze", ["mask_float", "last_axis"], ["mask3"]),
        helper.make_node("Mul", ["embedded", "mask3"], ["last_hidden_state"]),
    ]
    last_axis = numpy_helper.from_array(np.array([2], dtype=np.int64), "last_axis")
    graph = helper.make_graph(nodes, "small100_encoder", inputs, outputs, [embedding, last_axis])
    return helper.make_model(graph, opset_imports=opset())


def small100_decoder(vocabulary):
    def kv(name, length):
        return helper.make_tensor_value_info(name, TensorProto.FLOAT, [1, HEADS, length, HEAD_SIZE])

    inputs = [
        helper.make_tensor_value_info("input_ids", TensorProto.INT64, [1, 1]),
        helper.make_tensor_value_info("encoder_hidden_states", TensorProto.FLOAT, [1, "n", "h"]),
        helper.make_tensor_value_info("encoder_attention_mask", TensorProto.INT64, [1, "n"]),
        helper.make_tensor_value_info("use_cache_branch", TensorProto.BOOL, [1]),
    ]
    outputs = [helper.make_tensor_value_info("logits", TensorProto.FLOAT, [1, 1, vocabulary])]
    inits = [
        numpy_helper.from_array(np.arange(vocabulary, dtype=np.float32), "vocabulary_ids"),
        numpy_helper.from_array(np.array([10.0], dtype=np.float32), "ten"),
        numpy_helper.from_array(np.array([2], dtype=np.int64), "axis_two"),
        numpy_helper.from_array(np.array([1], dtype=np.int64), "axis_one"),
        numpy_helper.from_array(np.array([1, 1, vocabulary], dtype=np.int64), "logits_shape"),
        numpy_helper.from_array(np.full((1, HEADS, 1, HEAD_SIZE), 0.5, dtype=np.float32), "new_entry"),
        numpy_helper.from_array(np.array([1, HEADS], dtype=np.int64), "batch_heads"),
        numpy_helper.from_array(np.array([HEAD_SIZE], dtype=np.int64), "head_size"),
    ]
    nodes = [
        # past length from the first decoder key, source length from the encoder states
        helper.make_node("Shape", ["past_key_values.0.decoder.key"], ["past_shape"]),
        helper.make_node("Gather", ["past_shape", "axis_two"], ["past_length"], axis=0),
        helper.make_node("Shape", ["encoder_hidden_states"], ["encoder_shape"]),
        helper.make_node("Gather", ["encoder_shape", "axis_one"], ["source_length"], axis=0),
        helper.make_node("Reshape", ["input_ids", "axis_one"], ["token"]),
        helper.make_node("Add", ["token", "past_length"], ["t1"]),
        helper.make_node("Add", ["t1", "source_length"], ["t2"]),
        helper.make_node("Cast", ["t2"], ["t2_float"], to=TensorProto.FLOAT),
        helper.make_node("Cast", ["use_cache_branch"], ["cache_float"], to=TensorProto.FLOAT),
        helper.make_node("Mul", ["cache_float", "ten"], ["cache_bonus"]),
        helper.make_node("Add", ["t2_float", "cache_bonus"], ["target"]),
        helper.make_node("Sub", ["vocabulary_ids", "target"], ["distance"]),
        helper.make_node("Abs", ["distance"], ["abs_distance"]),
        helper.make_node("Neg", ["abs_distance"], ["scores"]),
        helper.make_node("Reshape", ["scores", "logits_shape"], ["logits"]),
        helper.make_node("Concat", ["batch_heads", "source_length", "head_size"], ["encoder_kv_shape"], axis=0),
    ]
    for layer in range(LAYERS):
        for kind in ("decoder", "encoder"):
            for part in ("key", "value"):
                past = f"past_key_values.{layer}.{kind}.{part}"
                present = f"present.{layer}.{kind}.{part}"
                inputs.append(kv(past, f"past_{kind}_length"))
                outputs.append(kv(present, f"present_{kind}_length"))
                if kind == "decoder":
                    nodes.append(helper.make_node("Concat", [past, "new_entry"], [present], axis=2))
                else:
                    nodes.append(helper.make_node("Expand", ["new_entry", "encoder_kv_shape"], [present]))
    graph = helper.make_graph(nodes, "small100_decoder", inputs, outputs, inits)
    return helper.make_model(graph, opset_imports=opset())


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_worker_fixtures.py OUTPUT_DIR")
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    save(echo(), folder, "echo.onnx", check=False)
    save(multi_io(), folder, "multi_io.onnx")
    save(small100_encoder(), folder, "small100_encoder.onnx")
    save(small100_decoder(VOCABULARY), folder, "small100_decoder.onnx")
    save(small100_decoder(100), folder, "small100_decoder_short_logits.onnx")


if __name__ == "__main__":
    main()
