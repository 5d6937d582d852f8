#include "worker/worker_main.h"

int main() { return worker::WorkerMain(); }
