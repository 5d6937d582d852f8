#!/usr/bin/python3
"""Writes tiny random-weight GGUF translation models for the host's translation tests.

Usage: make_gguf_fixtures.py <output dir> <llama.cpp source dir>

The models are llama-architecture networks of two small layers with a real SentencePiece
vocabulary: the first tokens of llama.cpp's models/ggml-vocab-llama-spm.gguf (control tokens,
the 256 byte tokens and the most frequent pieces), followed by the control tokens that the
prompts of both families use. They carry a ChatML chat template, so llama.cpp applies a real
template to the "hyMt2" prompt, and "<start_of_turn>"/"<end_of_turn>" are control tokens for
the "translateGemma" prompt.

  tiny_translator.gguf  random weights; the rows of the end-of-generation tokens are zero, so
                        greedy decoding never ends early and runs to its token limit.
  eog_first.gguf        the same with a zero output norm: every logit is 0 and greedy decoding
                        picks token 0, which is the end-of-sequence token here.

Both are deterministic (fixed seed), so the committed copies can be compared with a new run.
Needs numpy and llama.cpp's gguf-py (taken from the source dir).
"""

import os
import sys

VOCAB_PIECES = 1500          # tokens kept from the SentencePiece vocabulary
EXTRA_CONTROL = ["<|im_start|>", "<|im_end|>", "<start_of_turn>", "<end_of_turn>"]
N_EMBD = 32
N_HEAD = 4
N_FF = 64
N_LAYER = 2
CONTEXT = 16384
CHAT_TEMPLATE = (
    "{% for message in messages %}"
    "{{'<|im_start|>' + message['role'] + '\\n' + message['content'] + '<|im_end|>' + '\\n'}}"
    "{% endfor %}"
    "{% if add_generation_prompt %}{{ '<|im_start|>assistant\\n' }}{% endif %}"
)


def read_vocab(gguf, source_dir):
    reader = gguf.GGUFReader(os.path.join(source_dir, "models", "ggml-vocab-llama-spm.gguf"))
    fields = reader.fields
    tokens = [fields["tokenizer.ggml.tokens"].contents(i) for i in range(VOCAB_PIECES)]
    scores = [float(fields["tokenizer.ggml.scores"].contents(i)) for i in range(VOCAB_PIECES)]
    types = [int(fields["tokenizer.ggml.token_type"].contents(i)) for i in range(VOCAB_PIECES)]
    low = min(scores)
    for text in EXTRA_CONTROL:
        tokens.append(text)
        scores.append(low - 1.0)
        types.append(int(gguf.TokenType.CONTROL))
    return tokens, scores, types


def write_model(gguf, np, path, vocab, eos_first):
    tokens, scores, types = list(vocab[0]), list(vocab[1]), list(vocab[2])
    unk_id, bos_id, eos_id = 0, 1, 2
    if eos_first:
        # Swap "<unk>" and "</s>" so that the end-of-sequence token has id 0.
        for column in (tokens, scores, types):
            column[0], column[2] = column[2], column[0]
        unk_id, eos_id = 2, 0
    im_end = tokens.index("<|im_end|>")
    end_of_turn = tokens.index("<end_of_turn>")
    n_vocab = len(tokens)

    rng = np.random.default_rng(20261215)
    writer = gguf.GGUFWriter(path, "llama")
    writer.add_name("tolvane tiny translator")
    writer.add_context_length(CONTEXT)
    writer.add_embedding_length(N_EMBD)
    writer.add_block_count(N_LAYER)
    writer.add_feed_forward_length(N_FF)
    writer.add_head_count(N_HEAD)
    writer.add_head_count_kv(N_HEAD)
    writer.add_layer_norm_rms_eps(1e-5)
    writer.add_rope_dimension_count(N_EMBD // N_HEAD)
    writer.add_vocab_size(n_vocab)
    writer.add_file_type(gguf.LlamaFileType.MOSTLY_F16)
    writer.add_tokenizer_model("llama")
    writer.add_tokenizer_pre("default")
    writer.add_token_list(tokens)
    writer.add_token_scores(scores)
    writer.add_token_types(types)
    writer.add_bos_token_id(bos_id)
    writer.add_eos_token_id(eos_id)
    writer.add_unk_token_id(unk_id)
    writer.add_eot_token_id(im_end)
    writer.add_add_bos_token(True)
    writer.add_add_eos_token(False)
    writer.add_chat_template(CHAT_TEMPLATE)

    def weight(*shape, scale=0.5):
        return (rng.standard_normal(shape) * scale).astype(np.float16)

    embeddings = weight(n_vocab, N_EMBD, scale=1.0)
    if not eos_first:
        # With the output tied to the embeddings, a zero row gives a zero logit: greedy decoding
        # never picks an end-of-generation token over the many positive logits.
        for token in (eos_id, im_end, end_of_turn):
            embeddings[token, :] = 0
    writer.add_tensor("token_embd.weight", embeddings)
    norm = np.zeros(N_EMBD, dtype=np.float32) if eos_first else np.ones(N_EMBD, dtype=np.float32)
    writer.add_tensor("output_norm.weight", norm)
    for layer in range(N_LAYER):
        prefix = f"blk.{layer}."
        writer.add_tensor(prefix + "attn_norm.weight", np.ones(N_EMBD, dtype=np.float32))
        writer.add_tensor(prefix + "attn_q.weight", weight(N_EMBD, N_EMBD))
        writer.add_tensor(prefix + "attn_k.weight", weight(N_EMBD, N_EMBD))
        writer.add_tensor(prefix + "attn_v.weight", weight(N_EMBD, N_EMBD))
        writer.add_tensor(prefix + "attn_output.weight", weight(N_EMBD, N_EMBD))
        writer.add_tensor(prefix + "ffn_norm.weight", np.ones(N_EMBD, dtype=np.float32))
        writer.add_tensor(prefix + "ffn_gate.weight", weight(N_FF, N_EMBD))
        writer.add_tensor(prefix + "ffn_up.weight", weight(N_FF, N_EMBD))
        writer.add_tensor(prefix + "ffn_down.weight", weight(N_EMBD, N_FF))
    writer.write_header_to_file()
    writer.write_kv_data_to_file()
    writer.write_tensors_to_file()
    writer.close()


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_gguf_fixtures.py <output dir> <llama.cpp source dir>")
    output_dir, source_dir = sys.argv[1], sys.argv[2]
    sys.path.insert(0, os.path.join(source_dir, "gguf-py"))
    import numpy as np
    import gguf

    os.makedirs(output_dir, exist_ok=True)
    vocab = read_vocab(gguf, source_dir)
    write_model(gguf, np, os.path.join(output_dir, "tiny_translator.gguf"), vocab, eos_first=False)
    write_model(gguf, np, os.path.join(output_dir, "eog_first.gguf"), vocab, eos_first=True)


if __name__ == "__main__":
    main()
