#!/usr/bin/env python3
"""A scripted stand-in for the inference worker; FAKE_WORKER_MODE picks its behaviour.

Run lines are answered by "op": echo, fail, hang (no answer), slow (answer after 0.2 s),
wrong_generation, garbage (a line that is not JSON), exit (exit code 3); load_model answers
with a new session id and a report that names only the request, run echoes its input tensor. Every line read is
appended to FAKE_WORKER_LOG when it is set.
"""
import json
import os
import sys
import time

mode = os.environ.get("FAKE_WORKER_MODE", "normal")
log_path = os.environ.get("FAKE_WORKER_LOG")


def send(text):
    sys.stdout.write(text + "\r\n")
    sys.stdout.flush()


def send_json(value):
    send(json.dumps(value, separators=(",", ":")))


def hello(protocol=1, capabilities=("ocr_rec_ctc_compact_v1", "small100_decode_state_v1")):
    send_json({"type": "hello", "protocol": protocol, "host": "tolvane-inference-worker", "pid": os.getpid(),
               "capabilities": list(capabilities), "cpu_policy": {}})


if mode == "exit_early":
    sys.exit(7)
if mode == "no_hello":
    time.sleep(30)
    sys.exit(0)
if mode == "late_hello":
    time.sleep(1.0)
if mode == "blank_lines":
    send("   ")
    send("")
if mode == "protocol2":
    hello(protocol=2)
    time.sleep(30)
    sys.exit(0)
hello(capabilities=["ocr_rec_ctc_compact_v1", 1] if mode == "bad_capabilities" else
      ("ocr_rec_ctc_compact_v1", "small100_decode_state_v1"))

for raw in sys.stdin:
    if log_path:
        with open(log_path, "a", encoding="utf-8") as log:
            log.write(raw)
    try:
        line = json.loads(raw)
    except ValueError:
        continue
    kind = line.get("type")
    if kind == "shutdown":
        if mode == "ignore_shutdown":
            continue
        send_json({"type": "shutdown_ack"})
        sys.exit(0)
    if kind == "cancel":
        time.sleep(0.2)
        send_json({"type": "result", "request_id": line.get("request_id", ""), "generation": line.get("generation"),
                   "ok": False, "error_code": "cancelled", "error_message": "Request cancellation acknowledged.",
                   "execution_report": {}})
        continue
    if kind != "run":
        continue
    op = line.get("op")
    reply = {"type": "result", "request_id": line["request_id"], "generation": line["generation"], "ok": True,
             "execution_report": {"request_id": line["request_id"]}, "echo": line}
    if op == "hang":
        continue
    if op == "load_model":
        sessions = globals().setdefault("sessions", [])
        sessions.append(len(sessions) + 1)
        reply.update(session_id=sessions[-1], inputs=["x"], outputs=["y"])
    if op == "run":
        reply.update(shape=line.get("shape"), dtype="float32", data_base64=line.get("data_base64"))
    if op == "slow":
        time.sleep(0.2)
    if op == "fail":
        reply.update(ok=False, error_code="run_failed", error_message="unknown session_id.")
        del reply["echo"]
    if op == "wrong_generation":
        reply["generation"] = line["generation"] + 1
    if op == "garbage":
        send("this is not json")
        continue
    if op == "exit":
        sys.exit(3)
    send_json(reply)
