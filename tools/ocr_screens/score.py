#!/usr/bin/env python3
"""Scores OCR predictions against the rendered screenshot set.

usage: score.py DIR   (DIR holds truth.json and predictions.json, as written by ocr_bench)

Character error rate: edit distance between the recognised text and the true lines joined with
"\\n", over the true length; the order-free rate compares both sides with their lines stripped and sorted.
"""
import json
import sys


def distance(a, b):
    previous = list(range(len(b) + 1))
    for i, ca in enumerate(a, 1):
        current = [i]
        for j, cb in enumerate(b, 1):
            current.append(min(previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (ca != cb)))
        previous = current
    return previous[-1]


def main(folder):
    truth = json.load(open(f"{folder}/truth.json", encoding="utf-8"))
    predictions = json.load(open(f"{folder}/predictions.json", encoding="utf-8"))
    errors = unordered_errors = characters = 0
    times = []
    for name, lines in sorted(truth.items()):
        expected = "\n".join(lines)
        got = predictions[name]["text"]
        e = distance(got, expected)
        # Lines compared stripped: indentation would otherwise decide the sorted order.
        u = distance("\n".join(sorted(l.strip() for l in got.split("\n"))),
                     "\n".join(sorted(l.strip() for l in lines)))
        errors += e
        unordered_errors += u
        characters += len(expected)
        times.append(predictions[name]["ms"])
        print(f"{name:28s} CER {e / len(expected):6.2%}  order-free {u / len(expected):6.2%}  {predictions[name]['ms']:7.1f} ms")
    times.sort()
    print(f"images {len(truth)}  CER {errors / characters:.2%}  order-free CER {unordered_errors / characters:.2%}  "
          f"median {times[len(times) // 2]:.1f} ms per image")


if __name__ == "__main__":
    main(sys.argv[1])
