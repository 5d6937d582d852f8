#!/usr/bin/python3
"""Writes the tiny ONNX models the interpreter tests load: python3 make_interpreter_fixtures.py OUT_DIR"""
import sys
from pathlib import Path

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper


def save(graph, out, name, opset=17):
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", opset)])
    onnx.save(model, str(out / name))


def f32(name, shape):
    return helper.make_tensor_value_info(name, TensorProto.FLOAT, shape)


def i64(name, shape):
    return helper.make_tensor_value_info(name, TensorProto.INT64, shape)


def const(name, value):
    return numpy_helper.from_array(np.array(value), name)


def if_model(out):
    then_g = helper.make_graph([helper.make_node("Add", ["x", "one"], ["y_then"])], "then", [],
                               [f32("y_then", [2])], [const("one", np.float32(1))])
    else_g = helper.make_graph([helper.make_node("Neg", ["x"], ["y_else"])], "else", [], [f32("y_else", [2])])
    node = helper.make_node("If", ["cond"], ["y"], then_branch=then_g, else_branch=else_g)
    save(helper.make_graph([node], "if", [f32("cond", []), f32("x", [2])], [f32("y", [2])]), out, "if.onnx")


def loop_model(out):
    body = helper.make_graph(
        [helper.make_node("Identity", ["cond_in"], ["cond_out"]),
         helper.make_node("Cast", ["iter"], ["iter_f"], to=TensorProto.FLOAT),
         helper.make_node("Add", ["v_in", "iter_f"], ["v_out"]),
         helper.make_node("Identity", ["v_out"], ["scan_out"])],
        "body", [i64("iter", []), helper.make_tensor_value_info("cond_in", TensorProto.BOOL, []), f32("v_in", [2])],
        [helper.make_tensor_value_info("cond_out", TensorProto.BOOL, []), f32("v_out", [2]), f32("scan_out", [2])])
    node = helper.make_node("Loop", ["M", "", "v0"], ["v_final", "scans"], body=body)
    save(helper.make_graph([node], "loop", [i64("M", []), f32("v0", [2])], [f32("v_final", [2]), f32("scans", None)]),
         out, "loop.onnx")


def scan_model(out):
    body = helper.make_graph(
        [helper.make_node("Add", ["s_in", "x"], ["s_out"]), helper.make_node("Identity", ["x"], ["y"])],
        "body", [f32("s_in", [3]), f32("x", [3])], [f32("s_out", [3]), f32("y", [3])])
    for name, out_dir in (("scan_reverse.onnx", 0), ("scan_reverse_both.onnx", 1)):
        node = helper.make_node("Scan", ["s0", "X"], ["s", "Y"], body=body, num_scan_inputs=1,
                                scan_input_directions=[1], scan_output_directions=[out_dir])
        save(helper.make_graph([node], "scan", [f32("s0", [3]), f32("X", [4, 3])], [f32("s", [3]), f32("Y", None)]),
             out, name)


def gelu_model(out, name, divisor, half):
    nodes = [helper.make_node("Div", ["x", "c"], ["d"]), helper.make_node("Erf", ["d"], ["e"]),
             helper.make_node("Add", ["e", "one"], ["p"]), helper.make_node("Mul", ["x", "p"], ["m"]),
             helper.make_node("Mul", ["m", "half"], ["y"])]
    inits = [const("c", np.float32(divisor)), const("one", np.float32(1)), const("half", np.float32(half))]
    save(helper.make_graph(nodes, "gelu", [f32("x", [4])], [f32("y", [4])], inits), out, name)


def folding_model(out):
    nodes = [helper.make_node("Shape", ["W"], ["s"]),
             helper.make_node("Gather", ["s", "idx"], ["g"]),
             helper.make_node("Unsqueeze", ["g", "axes"], ["u"]),
             helper.make_node("Constant", [], ["k"], value_ints=[5, 6]),
             helper.make_node("Cast", ["X"], ["xc"], to=TensorProto.INT64),
             helper.make_node("Add", ["xc", "u"], ["y"])]
    inits = [numpy_helper.from_array(np.zeros((3, 7), np.float32), "W"), const("idx", np.int64(1)),
             const("axes", np.array([0], np.int64))]
    save(helper.make_graph(nodes, "fold", [f32("X", [1])], [i64("y", [1]), i64("k", [2])], inits), out, "fold.onnx")


def matmul_model(out):
    w = numpy_helper.from_array(np.random.default_rng(1).standard_normal((384, 1536)).astype(np.float32), "W")
    node = helper.make_node("MatMul", ["A", "W"], ["Y"])
    save(helper.make_graph([node], "mm", [f32("A", [1, 128, 384])], [f32("Y", [1, 128, 1536])], [w]), out,
         "matmul_384x1536.onnx")


def conv_models(out):
    # The convolution bench's cases as one-node models, for ONNX Runtime beside the interpreter's kernel.
    rng = np.random.default_rng(2)
    cases = [("conv_32x32_3x3", [1, 32, 120, 120], [32, 32, 3, 3], dict(pads=[1, 1, 1, 1])),
             ("conv_stem_3x16_s2", [1, 3, 480, 480], [16, 3, 3, 3], dict(pads=[1, 1, 1, 1], strides=[2, 2])),
             ("conv_depthwise_96", [1, 96, 120, 120], [96, 1, 3, 3], dict(pads=[1, 1, 1, 1], group=96)),
             ("conv_pointwise_96x32", [1, 96, 120, 120], [32, 96, 1, 1], {}),
             ("conv_one_pixel_480x120", [1, 480, 1, 1], [120, 480, 1, 1], {})]
    for name, x, w, attrs in cases:
        weight = numpy_helper.from_array(rng.uniform(-1, 1, w).astype(np.float32), "W")
        node = helper.make_node("Conv", ["X", "W"], ["Y"], **attrs)
        save(helper.make_graph([node], name, [f32("X", x)], [f32("Y", None)], [weight]), out, name + ".onnx")


def fusion_models(out):
    add_relu = [helper.make_node("Add", ["x", "b"], ["s"]), helper.make_node("Relu", ["s"], ["y"])]
    inits = [const("b", np.array([1, -1, 2, -2], np.float32))]
    save(helper.make_graph(add_relu, "ar", [f32("x", [4])], [f32("y", [4])], inits), out, "add_relu.onnx")
    save(helper.make_graph(add_relu, "ar", [f32("x", [4])], [f32("y", [4]), f32("s", [4])], inits), out,
         "add_relu_shared.onnx")
    rms = [helper.make_node("Pow", ["x", "two"], ["p"]),
           helper.make_node("ReduceMean", ["p"], ["m"], axes=[-1]),
           helper.make_node("Add", ["m", "eps"], ["a"]), helper.make_node("Sqrt", ["a"], ["r"]),
           helper.make_node("Reciprocal", ["r"], ["q"]), helper.make_node("Mul", ["x", "q"], ["n"]),
           helper.make_node("Mul", ["n", "w"], ["y"])]
    save(helper.make_graph(rms, "rms", [f32("x", [2, 4])], [f32("y", [2, 4])],
                           [const("two", np.float32(2)), const("eps", np.float32(1e-6)),
                            const("w", np.array([1, 2, 3, 4], np.float32))]), out, "rms.onnx", opset=13)
    sdpa = [helper.make_node("MatMul", ["q", "kt"], ["s"]), helper.make_node("Div", ["s", "eight"], ["d"]),
            helper.make_node("Add", ["d", "mask"], ["a"]), helper.make_node("Softmax", ["a"], ["p"], axis=-1),
            helper.make_node("MatMul", ["p", "v"], ["y"])]
    save(helper.make_graph(sdpa, "sdpa", [f32("q", [1, 3, 4]), f32("kt", [1, 4, 5]), f32("v", [1, 5, 4]),
                                          f32("mask", [1, 1, 5])], [f32("y", [1, 3, 4])],
                           [const("eight", np.float32(8))]), out, "sdpa.onnx")
    glu = [helper.make_node("Split", ["x", "sizes"], ["a", "b"], axis=-1), helper.make_node("Sigmoid", ["b"], ["g"]),
           helper.make_node("Mul", ["a", "g"], ["y"])]
    save(helper.make_graph(glu, "glu", [f32("x", [2, 4])], [f32("y", [2, 2])],
                           [const("sizes", np.array([2, 2], np.int64))]), out, "glu.onnx")


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    if_model(out)
    loop_model(out)
    scan_model(out)
    gelu_model(out, "gelu_fused.onnx", 1.41421, 0.5)
    gelu_model(out, "gelu_divisor_1414.onnx", 1.414, 0.5)
    gelu_model(out, "gelu_half_50001.onnx", 1.41421, 0.50001)
    folding_model(out)
    fusion_models(out)
    matmul_model(out)
    conv_models(out)


if __name__ == "__main__":
    main()
