// The process transport against real child processes: line splitting and destruction.
#include "app/core/inference/inference_worker_transport.h"

#include <csignal>

#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "common/testing/spin_until.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using common::testing::spinUntil;

// A shell script as the worker program.
QString script(QTemporaryDir& dir, const QByteArray& body) {
  const QString path = dir.filePath("worker.sh");
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("#!/bin/sh\n" + body);
  file.close();
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  return path;
}

TEST(ProcessInferenceWorkerTransport, SplitsAtEveryLineEndAcrossReads) {
  QTemporaryDir dir;
  // A CRLF split across two writes ends one line; a bare CR and a bare LF each end one; a long
  // line arrives in many reads; the last line ends with the output.
  const QString program = script(dir,
                                 "printf 'a\\r'; sleep 0.2; printf '\\nb\\rc\\n\\r\\nd'; sleep 0.2\n"
                                 "head -c 3000000 /dev/zero | tr '\\0' 'x'; printf '\\r\\ne\\n'\n");
  ProcessInferenceWorkerTransport transport(program);
  QList<QByteArray> lines;
  QObject::connect(&transport, &InferenceWorkerTransport::stdoutLine, [&](const QByteArray& line) { lines << line; });
  spinUntil([&] { return lines.size() >= 6; });
  ASSERT_EQ(lines.size(), 6);
  EXPECT_EQ(lines[0], "a");
  EXPECT_EQ(lines[1], "b");
  EXPECT_EQ(lines[2], "c");
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines[4], "d" + QByteArray(3000000, 'x'));
  EXPECT_EQ(lines[5], "e");
}

// Whole replies one after another reuse the read buffer's pages: a line a receiver keeps stays as
// it was, and the lines after it, shorter and longer, are read whole.
TEST(ProcessInferenceWorkerTransport, KeptLinesSurviveTheNextReplies) {
  QTemporaryDir dir;
  const QString program = script(dir,
                                 "head -c 2000000 /dev/zero | tr '\\0' 'a'; printf '\\r\\n'; sleep 0.2\n"
                                 "printf 'b\\r\\n'; sleep 0.2\n"
                                 "head -c 1000000 /dev/zero | tr '\\0' 'c'; printf '\\n'; sleep 0.2\n"
                                 "head -c 3000000 /dev/zero | tr '\\0' 'd'; printf '\\n'\n");
  ProcessInferenceWorkerTransport transport(program);
  QList<QByteArray> kept;
  QList<QByteArray> copies;
  QObject::connect(&transport, &InferenceWorkerTransport::stdoutLine, [&](const QByteArray& line) {
    copies << QByteArray(line.constData(), line.size());
    if (copies.size() % 2) kept << line;
  });
  spinUntil([&] { return copies.size() >= 4; });
  ASSERT_EQ(copies.size(), 4);
  EXPECT_EQ(copies[0], QByteArray(2000000, 'a'));
  EXPECT_EQ(copies[1], "b");
  EXPECT_EQ(copies[2], QByteArray(1000000, 'c'));
  EXPECT_EQ(copies[3], QByteArray(3000000, 'd'));
  ASSERT_EQ(kept.size(), 2);
  EXPECT_EQ(kept[0], copies[0]);
  EXPECT_EQ(kept[1], copies[2]);
}

// Destroying a transport never waits for its child on the calling thread; the child is killed and
// reaped by the event loop, and nothing is left behind.
TEST(ProcessInferenceWorkerTransport, DestructionKillsWithoutWaiting) {
  QTemporaryDir dir;
  auto* transport = new ProcessInferenceWorkerTransport(script(dir, "trap '' TERM\nexec sleep 30\n"));
  spinUntil([&] { return transport->pid().has_value(); });
  ASSERT_TRUE(transport->pid());
  const auto pid = static_cast<pid_t>(*transport->pid());
  QPointer<QProcess> process = transport->findChild<QProcess*>();
  ASSERT_TRUE(process);
  delete transport;
  spinUntil([&] { return process.isNull(); });
  EXPECT_TRUE(process.isNull()) << "the process object is deleted once the child has been reaped";
  EXPECT_NE(::kill(pid, 0), 0) << "the child is gone";
}

}  // namespace
}  // namespace app
