#!/usr/bin/python3
"""Writes tiny SMaLL-100 and Marian model packages for the translation pipeline tests.

No real weights can be fetched here, so these are "copy" models under the real tensor names and
cache shapes: the decoder's greedy token at step k is the k-th id of the source (after the
SMaLL-100 language id), so a translation gives the source text back and every decode path can be
checked against the same answer. The decoders also check what the caller sends: a SMaLL-100
"use_cache_branch" that disagrees with the past length adds 1000 to the chosen id, an encoder
cache of the wrong length adds 2000, and a decoder cache that was not fed back repeats one id.

  small100/split        encoder_model.onnx + decoder_model_merged.onnx (3 layers, 16 heads of 64,
                        empty cache [1, 16, 0, 64]), tokenizer.json, lang_tokens.json
  small100/monolithic   model.onnx (input_ids, decoder_input_ids -> logits, encoder_last_hidden_state)
  small100/short_logits the split package with logits of 100 entries
  small100/nan_logits   the split package whose logits are all NaN
  marian                encoder, decoder and decoder-with-past (6 layers, 8 heads of 64),
                        Unigram tokenizer.json, config.json

Usage: make_translation_fixtures.py OUTPUT_DIR
"""
import json
import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

SMALL100_VOCABULARY = 128112
SMALL100_LAYERS = 3
SMALL100_HEADS = 16
MARIAN_VOCABULARY = 64
MARIAN_LAYERS = 6
MARIAN_HEADS = 8
HEAD_SIZE = 64
HIDDEN = 16
LANGUAGES = {"en": 128022, "zh": 128102, "ja": 128046, "fr": 128028, "de": 128021}
WORDS = ["hello", "world", "tolvane", "translate", "this", "text", "a", "b", "7", "你好", "世界", "翻译"]


def save(model, folder, name):
    model.ir_version = 8
    onnx.checker.check_model(model)
    os.makedirs(folder, exist_ok=True)
    onnx.save(model, os.path.join(folder, name))


def const(name, values, dtype=np.int64):
    return numpy_helper.from_array(np.array(values, dtype=dtype), name)


def model_of(nodes, name, inputs, outputs, inits):
    graph = helper.make_graph(nodes, name, inputs, outputs, inits)
    return helper.make_model(graph, opset_imports=[helper.make_opsetid("", 13)])


def kv(name, heads, length):
    return helper.make_tensor_value_info(name, TensorProto.FLOAT, [1, heads, length, HEAD_SIZE])


def logits_nodes(target, vocabulary, nan):
    """Scores -|id - target| over the vocabulary, as "logits" [1, 1, vocabulary]."""
    nodes = [
        helper.make_node("Sub", ["vocabulary_ids", target], ["distance"]),
        helper.make_node("Abs", ["distance"], ["abs_distance"]),
        helper.make_node("Neg", ["abs_distance"], ["scores"]),
    ]
    inits = [numpy_helper.from_array(np.arange(vocabulary, dtype=np.float32), "vocabulary_ids"),
             const("logits_shape", [1, 1, vocabulary])]
    if nan:
        inits.append(const("nan", [np.nan], np.float32))
        nodes.append(helper.make_node("Mul", ["scores", "nan"], ["nan_scores"]))
        nodes.append(helper.make_node("Reshape", ["nan_scores", "logits_shape"], ["logits"]))
    else:
        nodes.append(helper.make_node("Reshape", ["scores", "logits_shape"], ["logits"]))
    return nodes, inits


def encoder():
    """last_hidden_state[0, i, :] = input_ids[i]."""
    inputs = [helper.make_tensor_value_info("input_ids", TensorProto.INT64, [1, "n"]),
              helper.make_tensor_value_info("attention_mask", TensorProto.INT64, [1, "n"])]
    outputs = [helper.make_tensor_value_info("last_hidden_state", TensorProto.FLOAT, [1, "n", HIDDEN])]
    nodes = [
        helper.make_node("Cast", ["input_ids"], ["ids_float"], to=TensorProto.FLOAT),
        helper.make_node("Cast", ["attention_mask"], ["mask_float"], to=TensorProto.FLOAT),
        helper.make_node("Mul", ["ids_float", "mask_float"], ["masked"]),
        helper.make_node("Unsqueeze", ["masked", "axis_two"], ["column"]),
        helper.make_node("Shape", ["input_ids"], ["ids_shape"]),
        helper.make_node("Concat", ["ids_shape", "hidden"], ["hidden_shape"], axis=0),
        helper.make_node("Expand", ["column", "hidden_shape"], ["last_hidden_state"]),
    ]
    inits = [const("axis_two", [2]), const("hidden", [HIDDEN])]
    return model_of(nodes, "copy_encoder", inputs, outputs, inits)


def source_nodes(hidden_states, out):
    """The source ids (float) [n] from the first hidden column."""
    return [
        helper.make_node("Slice", [hidden_states, "zero", "one", "axis_two"], ["first_column"]),
        helper.make_node("Reshape", ["first_column", "flat"], [out]),
    ]


def small100_decoder(vocabulary, nan=False):
    inputs = [
        helper.make_tensor_value_info("input_ids", TensorProto.INT64, [1, 1]),
        helper.make_tensor_value_info("encoder_hidden_states", TensorProto.FLOAT, [1, "n", HIDDEN]),
        helper.make_tensor_value_info("encoder_attention_mask", TensorProto.INT64, [1, "n"]),
        helper.make_tensor_value_info("use_cache_branch", TensorProto.BOOL, [1]),
    ]
    outputs = [helper.make_tensor_value_info("logits", TensorProto.FLOAT, [1, 1, vocabulary])]
    nodes = source_nodes("encoder_hidden_states", "source")
    nodes += [
        helper.make_node("Shape", ["past_key_values.0.decoder.key"], ["past_shape"]),
        helper.make_node("Gather", ["past_shape", "axis_two"], ["past_length"], axis=0),
        helper.make_node("Shape", ["past_key_values.0.encoder.key"], ["encoder_past_shape"]),
        helper.make_node("Gather", ["encoder_past_shape", "axis_two"], ["encoder_past_length"], axis=0),
        helper.make_node("Shape", ["encoder_hidden_states"], ["encoder_shape"]),
        helper.make_node("Gather", ["encoder_shape", "one"], ["source_length"], axis=0),
        helper.make_node("Add", ["past_length", "one"], ["next_position"]),
        helper.make_node("Sub", ["source_length", "one"], ["last_position"]),
        helper.make_node("Min", ["next_position", "last_position"], ["position"]),
        helper.make_node("Gather", ["source", "position"], ["copied"], axis=0),
        # use_cache_branch must say whether a past exists; the encoder past must span the source.
        helper.make_node("Cast", ["use_cache_branch"], ["flag"], to=TensorProto.INT64),
        helper.make_node("Greater", ["past_length", "zero"], ["has_past_bool"]),
        helper.make_node("Cast", ["has_past_bool"], ["has_past"], to=TensorProto.INT64),
        helper.make_node("Sub", ["flag", "has_past"], ["flag_error"]),
        helper.make_node("Abs", ["flag_error"], ["flag_wrong"]),
        helper.make_node("Equal", ["encoder_past_length", "source_length"], ["encoder_past_right"]),
        helper.make_node("Not", ["encoder_past_right"], ["encoder_past_wrong_bool"]),
        helper.make_node("Cast", ["encoder_past_wrong_bool"], ["encoder_past_wrong"], to=TensorProto.INT64),
        helper.make_node("Mul", ["flag", "encoder_past_wrong"], ["cached_encoder_wrong"]),
        helper.make_node("Mul", ["flag_wrong", "thousand"], ["penalty_flag"]),
        helper.make_node("Mul", ["cached_encoder_wrong", "two_thousand"], ["penalty_encoder"]),
        helper.make_node("Add", ["penalty_flag", "penalty_encoder"], ["penalty"]),
        helper.make_node("Cast", ["penalty"], ["penalty_float"], to=TensorProto.FLOAT),
        helper.make_node("Add", ["copied", "penalty_float"], ["target"]),
        helper.make_node("Concat", ["batch_heads", "source_length", "head_size"], ["encoder_kv_shape"], axis=0),
    ]
    more_nodes, inits = logits_nodes("target", vocabulary, nan)
    nodes += more_nodes
    inits += [const("zero", [0]), const("one", [1]), const("axis_two", [2]), const("flat", [-1]),
              const("thousand", [1000]), const("two_thousand", [2000]),
              const("batch_heads", [1, SMALL100_HEADS]), const("head_size", [HEAD_SIZE]),
              numpy_helper.from_array(np.full((1, SMALL100_HEADS, 1, HEAD_SIZE), 0.5, dtype=np.float32), "new_entry")]
    for layer in range(SMALL100_LAYERS):
        for kind in ("decoder", "encoder"):
            for part in ("key", "value"):
                past = f"past_key_values.{layer}.{kind}.{part}"
                present = f"present.{layer}.{kind}.{part}"
                inputs.append(kv(past, SMALL100_HEADS, f"past_{kind}_length"))
                outputs.append(kv(present, SMALL100_HEADS, f"present_{kind}_length"))
                if kind == "decoder":
                    nodes.append(helper.make_node("Concat", [past, "new_entry"], [present], axis=2))
                else:
                    nodes.append(helper.make_node("Expand", ["new_entry", "encoder_kv_shape"], [present]))
    return model_of(nodes, "copy_small100_decoder", inputs, outputs, inits)


def small100_monolithic():
    inputs = [helper.make_tensor_value_info("input_ids", TensorProto.INT64, [1, "n"]),
              helper.make_tensor_value_info("decoder_input_ids", TensorProto.INT64, [1, "k"])]
    outputs = [helper.make_tensor_value_info("logits", TensorProto.FLOAT, [1, 1, SMALL100_VOCABULARY]),
               helper.make_tensor_value_info("encoder_last_hidden_state", TensorProto.FLOAT, [1, "n", 1])]
    nodes = [
        helper.make_node("Shape", ["input_ids"], ["ids_shape"]),
        helper.make_node("Gather", ["ids_shape", "one"], ["source_length"], axis=0),
        helper.make_node("Shape", ["decoder_input_ids"], ["decoder_shape"]),
        helper.make_node("Gather", ["decoder_shape", "one"], ["decoded_length"], axis=0),
        helper.make_node("Sub", ["source_length", "one"], ["last_position"]),
        helper.make_node("Min", ["decoded_length", "last_position"], ["position"]),
        helper.make_node("Reshape", ["input_ids", "flat"], ["source"]),
        helper.make_node("Gather", ["source", "position"], ["copied"], axis=0),
        helper.make_node("Cast", ["copied"], ["target"], to=TensorProto.FLOAT),
        helper.make_node("Cast", ["input_ids"], ["ids_float"], to=TensorProto.FLOAT),
        helper.make_node("Unsqueeze", ["ids_float", "axis_two"], ["encoder_last_hidden_state"]),
    ]
    more_nodes, inits = logits_nodes("target", SMALL100_VOCABULARY, False)
    nodes += more_nodes
    inits += [const("one", [1]), const("flat", [-1]), const("axis_two", [2])]
    return model_of(nodes, "copy_small100", inputs, outputs, inits)


def marian_decoder(with_past):
    inputs = [helper.make_tensor_value_info("input_ids", TensorProto.INT64, [1, 1])]
    if not with_past:
        inputs.append(helper.make_tensor_value_info("encoder_hidden_states", TensorProto.FLOAT, [1, "n", HIDDEN]))
    inputs.append(helper.make_tensor_value_info("encoder_attention_mask", TensorProto.INT64, [1, "n"]))
    outputs = [helper.make_tensor_value_info("logits", TensorProto.FLOAT, [1, 1, MARIAN_VOCABULARY])]
    inits = [const("zero", [0]), const("one", [1]), const("axis_two", [2]), const("flat", [-1]),
             const("source_grid", [1, 1, -1, 1]), const("batch_heads", [1, MARIAN_HEADS]),
             const("head_size", [HEAD_SIZE]),
             numpy_helper.from_array(np.full((1, MARIAN_HEADS, 1, HEAD_SIZE), 0.5, dtype=np.float32), "new_entry")]
    if with_past:
        # The source ids come back from the encoder cache: key[0, 0, i, 0] = id i.
        nodes = [
            helper.make_node("Slice", ["past_key_values.0.encoder.key", "zero", "one", "one"], ["first_head"]),
            helper.make_node("Slice", ["first_head", "zero", "one", "three"], ["first_lane"]),
            helper.make_node("Reshape", ["first_lane", "flat"], ["source"]),
            helper.make_node("Shape", ["past_key_values.0.decoder.key"], ["past_shape"]),
            helper.make_node("Gather", ["past_shape", "axis_two"], ["past_length"], axis=0),
            helper.make_node("Shape", ["source"], ["source_shape"]),
            helper.make_node("Sub", ["source_shape", "one"], ["last_position"]),
            helper.make_node("Min", ["past_length", "last_position"], ["position"]),
            helper.make_node("Gather", ["source", "position"], ["target"], axis=0),
        ]
        inits.append(const("three", [3]))
    else:
        nodes = source_nodes("encoder_hidden_states", "source") + [
            helper.make_node("Gather", ["source", "zero"], ["target"], axis=0),
            helper.make_node("Shape", ["encoder_hidden_states"], ["encoder_shape"]),
            helper.make_node("Gather", ["encoder_shape", "one"], ["source_length"], axis=0),
            helper.make_node("Concat", ["batch_heads", "source_length", "head_size"], ["encoder_kv_shape"], axis=0),
            helper.make_node("Reshape", ["source", "source_grid"], ["source_column"]),
            helper.make_node("Expand", ["source_column", "encoder_kv_shape"], ["encoder_kv"]),
        ]
    more_nodes, more_inits = logits_nodes("target", MARIAN_VOCABULARY, False)
    nodes += more_nodes
    inits += more_inits
    for layer in range(MARIAN_LAYERS):
        for kind in ("decoder", "encoder"):
            for part in ("key", "value"):
                past = f"past_key_values.{layer}.{kind}.{part}"
                present = f"present.{layer}.{kind}.{part}"
                if with_past:
                    inputs.append(kv(past, MARIAN_HEADS, f"past_{kind}_length"))
                    if kind == "decoder":
                        outputs.append(kv(present, MARIAN_HEADS, "present_length"))
                        nodes.append(helper.make_node("Concat", [past, "new_entry"], [present], axis=2))
                else:
                    outputs.append(kv(present, MARIAN_HEADS, 1 if kind == "decoder" else "n"))
                    source = "new_entry" if kind == "decoder" else "encoder_kv"
                    nodes.append(helper.make_node("Identity", [source], [present]))
    name = "copy_marian_decoder_with_past" if with_past else "copy_marian_decoder"
    return model_of(nodes, name, inputs, outputs, inits)


def small100_tokenizer():
    vocab = {"<s>": 0, "<pad>": 1, "</s>": 2, "<unk>": 3, "\u2581": 4}
    merges = []
    for word in WORDS:
        for ch in word:
            vocab.setdefault(ch, len(vocab))
        piece = "\u2581"
        for ch in word:
            merges.append([piece, ch])
            piece += ch
            vocab.setdefault(piece, len(vocab))
    added = [{"id": i, "content": t, "special": True} for t, i in (("<s>", 0), ("<pad>", 1), ("</s>", 2), ("<unk>", 3))]
    added += [{"id": i, "content": f"__{code}__", "special": True} for code, i in LANGUAGES.items()]
    return {"version": "1.0", "added_tokens": added, "model": {"type": "BPE", "vocab": vocab, "merges": merges}}


def marian_tokenizer():
    pieces = [["</s>", 0.0], ["<unk>", 0.0]]
    for word in WORDS:
        pieces.append(["\u2581" + word, -1.0])
    for ch in sorted({c for w in WORDS for c in w}):
        pieces.append([ch, -5.0])
    pieces.append(["\u2581", -6.0])
    while len(pieces) < MARIAN_VOCABULARY - 1:
        pieces.append([f"<extra_{len(pieces)}>", -50.0])
    pieces.append(["<pad>", 0.0])
    return {
        "version": "1.0",
        "normalizer": None,
        "pre_tokenizer": {"type": "Metaspace", "replacement": "\u2581", "add_prefix_space": True},
        "post_processor": {"type": "TemplateProcessing",
                           "single": [{"Sequence": {"id": "A", "type_id": 0}},
                                      {"SpecialToken": {"id": "</s>", "type_id": 0}}],
                           "pair": [{"Sequence": {"id": "A", "type_id": 0}},
                                    {"SpecialToken": {"id": "</s>", "type_id": 0}}]},
        "model": {"type": "Unigram", "unk_id": 1, "vocab": pieces},
    }


def write_json(folder, name, value):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "w", encoding="utf-8") as out:
        json.dump(value, out, ensure_ascii=False)


def small100_package(folder, files):
    for name, model in files.items():
        save(model, folder, name)
    write_json(folder, "tokenizer.json", small100_tokenizer())
    write_json(folder, "lang_tokens.json", {"lang_to_id": LANGUAGES})


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_translation_fixtures.py OUTPUT_DIR")
    root = sys.argv[1]
    small100 = os.path.join(root, "small100")
    small100_package(os.path.join(small100, "split"), {
        "encoder_model.onnx": encoder(), "decoder_model_merged.onnx": small100_decoder(SMALL100_VOCABULARY)})
    small100_package(os.path.join(small100, "monolithic"), {"model.onnx": small100_monolithic()})
    small100_package(os.path.join(small100, "short_logits"), {
        "encoder_model.onnx": encoder(), "decoder_model_merged.onnx": small100_decoder(100)})
    small100_package(os.path.join(small100, "nan_logits"), {
        "encoder_model.onnx": encoder(),
        "decoder_model_merged.onnx": small100_decoder(SMALL100_VOCABULARY, nan=True)})
    marian = os.path.join(root, "marian")
    save(encoder(), marian, "encoder_model_int8.onnx")
    save(marian_decoder(False), marian, "decoder_model_int8.onnx")
    save(marian_decoder(True), marian, "decoder_with_past_model_int8.onnx")
    write_json(marian, "tokenizer.json", marian_tokenizer())
    write_json(marian, "config.json", {"vocab_size": MARIAN_VOCABULARY, "eos_token_id": 0,
                                       "pad_token_id": MARIAN_VOCABULARY - 1,
                                       "decoder_start_token_id": MARIAN_VOCABULARY - 1})


if __name__ == "__main__":
    main()
