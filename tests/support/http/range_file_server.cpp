#include "tests/support/http/range_file_server.h"

#include <QFile>
#include <QRegularExpression>

#include <memory>
#include <optional>

namespace tolvane::test {

RangeFileServer::RangeFileServer() {
  server_.setHandler([this](const HttpRequest& request) { return replyFor(request); });
}

void RangeFileServer::setBody(const QString& path, QByteArray body) {
  std::lock_guard lock(mutex_);
  resources_[path] = Resource{std::move(body), {}};
}

void RangeFileServer::setFile(const QString& path, const QString& file) {
  std::lock_guard lock(mutex_);
  resources_[path] = Resource{{}, file};
}

void RangeFileServer::pushFault(const QString& path, Fault fault) {
  std::lock_guard lock(mutex_);
  faults_[path].push_back(fault);
}

std::vector<HttpRequest> RangeFileServer::requestsFor(const QString& path) const {
  std::vector<HttpRequest> matching;
  for (const auto& request : requests())
    if (request.target == path.toUtf8()) matching.push_back(request);
  return matching;
}

HttpReply RangeFileServer::replyFor(const HttpRequest& request) {
  const QString path = QString::fromUtf8(request.target);
  std::optional<Resource> resource;
  Fault fault;
  {
    std::lock_guard lock(mutex_);
    if (const auto found = resources_.find(path); found != resources_.end()) resource = found->second;
    if (auto& queue = faults_[path]; !queue.empty()) {
      fault = queue.front();
      queue.pop_front();
    }
  }
  HttpReply reply;
  if (!resource || fault.kind == Fault::status) {
    reply.status = resource ? fault.code : 404;
    return reply;
  }
  auto file = std::make_shared<QFile>(resource->file);
  if (!resource->file.isEmpty()) file->open(QIODevice::ReadOnly);
  const qint64 size = resource->file.isEmpty() ? resource->body.size() : file->size();
  qint64 first = 0;
  qint64 last = size - 1;
  static const QRegularExpression rangePattern(QStringLiteral("^bytes=(\\d+)-(\\d*)$"));
  const auto match = rangePattern.match(QString::fromLatin1(request.headers.value("range")));
  const bool partial = match.hasMatch() && fault.kind != Fault::ignoreRange;
  if (partial) {
    first = match.captured(1).toLongLong();
    if (!match.captured(2).isEmpty()) last = std::min(last, match.captured(2).toLongLong());
    if (first >= size) {
      reply.status = 416;
      reply.reason = "Range Not Satisfiable";
      return reply;
    }
    const qint64 claimed = fault.kind == Fault::wrongContentRange ? first + 1 : first;
    reply.headers.append({"Content-Range", "bytes " + QByteArray::number(claimed) + "-" + QByteArray::number(last) +
                                                "/" + QByteArray::number(size)});
  }
  reply.status = partial ? 206 : 200;
  reply.reason = partial ? "Partial Content" : "OK";
  reply.generatedSize = last - first + 1;
  reply.generate = [file, body = resource->body, first, corrupt = fault.kind == Fault::corrupt](qint64 offset,
                                                                                                 qint64 length) {
    QByteArray piece;
    if (file->isOpen()) {
      file->seek(first + offset);
      piece = file->read(length);
    } else {
      piece = body.mid(first + offset, length);
    }
    if (corrupt && !piece.isEmpty()) piece[0] = static_cast<char>(piece[0] ^ 0x5a);
    return piece;
  };
  if (fault.kind == Fault::cutAfter) reply.cutAfter = fault.bytes;
  if (fault.kind == Fault::stallAfter) reply.stallAfter = fault.bytes;
  return reply;
}

}  // namespace tolvane::test
