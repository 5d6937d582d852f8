#!/usr/bin/python3
"""Writes a tiny sentence encoder under the E5 tensor names and its WordPiece tokenizer.json.

encoder.onnx       input_ids, attention_mask, token_type_ids (int64 [1, N])
                   -> last_hidden_state (float32 [1, N, 8]) = embedding[input_ids] * attention_mask
two_outputs.onnx   the same graph with outputs "hidden" ([1, N, 8]) and "pooled" ([1, 8], the first row):
                   natively ambiguous, the interpreter reads "hidden"
tokenizer.json     lower-case words of the tests plus every letter, "##" letters, [CLS] ... [SEP]
Usage: make_semantic_fixtures.py OUTPUT_DIR
"""
import json
import os
import string
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

WIDTH = 8
WORDS = ["passage", "query", ":", "receipt", "invoice", "cat", "dog", "screen", "capture", "一", "二", "三"]


def vocabulary():
    tokens = ["[PAD]", "[UNK]", "[CLS]", "[SEP]"] + WORDS
    tokens += list(string.ascii_lowercase) + ["##" + c for c in string.ascii_lowercase]
    return {token: index for index, token in enumerate(tokens)}


def tokenizer(vocab):
    special = lambda token: {"SpecialToken": {"id": token, "type_id": 0}}
    return {
        "version": "1.0",
        "post_processor": {"type": "TemplateProcessing",
                           "single": [special("[CLS]"), {"Sequence": {"id": "A", "type_id": 0}}, special("[SEP]")]},
        "model": {"type": "WordPiece", "unk_token": "[UNK]", "continuing_subword_prefix": "##",
                  "max_input_chars_per_word": 100, "vocab": vocab},
    }


def encoder(vocab_size, two_outputs):
    table = np.random.default_rng(7).uniform(-1.0, 1.0, (vocab_size, WIDTH)).astype(np.float32)
    inputs = [helper.make_tensor_value_info(name, TensorProto.INT64, [1, "N"])
              for name in ("input_ids", "attention_mask", "token_type_ids")]
    hidden = "hidden" if two_outputs else "last_hidden_state"
    nodes = [
        helper.make_node("Gather", ["table", "input_ids"], ["rows"], axis=0),
        helper.make_node("Cast", ["attention_mask"], ["mask_float"], to=TensorProto.FLOAT),
        helper.make_node("Unsqueeze", ["mask_float", "last_axis"], ["mask_column"]),
        helper.make_node("Mul", ["rows", "mask_column"], [hidden]),
    ]
    outputs = [helper.make_tensor_value_info(hidden, TensorProto.FLOAT, [1, "N", WIDTH])]
    if two_outputs:
        nodes.append(helper.make_node("Gather", [hidden, "zero"], ["pooled"], axis=1))
        outputs.append(helper.make_tensor_value_info("pooled", TensorProto.FLOAT, [1, WIDTH]))
    initializers = [numpy_helper.from_array(table, "table"),
                    numpy_helper.from_array(np.array([-1], dtype=np.int64), "last_axis"),
                    numpy_helper.from_array(np.array(0, dtype=np.int64), "zero")]
    graph = helper.make_graph(nodes, "tiny_encoder", inputs, outputs, initializers)
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 13)])
    model.ir_version = 8
    onnx.checker.check_model(model)
    return model


def main(folder):
    os.makedirs(folder, exist_ok=True)
    vocab = vocabulary()
    with open(os.path.join(folder, "tokenizer.json"), "w", encoding="utf-8") as out:
        json.dump(tokenizer(vocab), out, ensure_ascii=False)
    onnx.save(encoder(len(vocab), False), os.path.join(folder, "encoder.onnx"))
    onnx.save(encoder(len(vocab), True), os.path.join(folder, "two_outputs.onnx"))


if __name__ == "__main__":
    main(sys.argv[1])
