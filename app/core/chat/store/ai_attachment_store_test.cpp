#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/core/chat/store/ai_attachment_store.h"
#include "app/core/history/history_errors.h"

namespace app {
namespace {

using common::Json;

class AttachmentStoreFixture : public ::testing::Test {
 protected:
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = sources.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }
  QStringList managedFiles() const { return QDir(store.root().value() + "/files").entryList(QDir::Files, QDir::Name); }
  static Json image(const QString& path) { return Json{{"assetId", "a"}, {"kind", "screenshot"}, {"path", path.toStdString()}}; }

  QTemporaryDir sources;
  QTemporaryDir rootDir;
  AiAttachmentStore store{rootDir.filePath("Tolvane/history/ai_attachments"), 64};
};

TEST_F(AttachmentStoreFixture, SameBytesShareOneFileNamedByTheirDigest) {
  store.initialize();
  const Json first = store.materialize(image(write("a.PNG", "pixels")));
  const Json second = store.materialize(image(write("b.png", "pixels")));
  EXPECT_EQ(managedFiles().size(), 1);
  EXPECT_EQ(first["managedSha256"].get<std::string>().size(), 64u);
  EXPECT_EQ(first["managedSha256"], second["managedSha256"]);
  EXPECT_EQ(first["managedRelativePath"], "files/" + first["managedSha256"].get<std::string>() + ".png");
  EXPECT_EQ(first["managedByteSize"], 6);
  EXPECT_EQ(first["missing"], false);
  EXPECT_EQ(first["originalPath"], sources.filePath("a.PNG").toStdString());
  EXPECT_EQ(first["path"], store.safeJoin(QString::fromStdString(first["managedRelativePath"])).toStdString());
  // Materialising the stored entry again keeps it as it is.
  const Json again = store.materialize(first);
  EXPECT_EQ(again, first);
}

TEST_F(AttachmentStoreFixture, SafeExtensions) {
  const std::pair<const char*, const char*> cases[] = {{"photo.JPEG", "jpeg"}, {"archive.tar.gz", "gz"}, {"noext", "bin"},
                                                       {"x.abcdefghi", "bin"}, {"x.p-g", "bin"}, {"x.7z", "7z"}};
  for (const auto& [name, ext] : cases) EXPECT_EQ(AiAttachmentStore::safeExtension(name), ext) << name;
}

TEST_F(AttachmentStoreFixture, MissingTextAndOversizedEntries) {
  EXPECT_THROW(store.materialize(image(write("early.png", "x"))), HistoryStateError);  // before initialize
  store.initialize();
  const Json text = {{"assetId", "t"}, {"kind", "text"}, {"path", ""}, {"text", "hi"}};
  Json expected = text;
  expected["missing"] = false;
  EXPECT_EQ(store.materialize(text), expected);

  Json gone = image(sources.filePath("gone.png"));
  gone["managedSha256"] = "abc";
  gone["managedRelativePath"] = "files/abc.png";
  gone["originalPath"] = "/first/place.png";
  const Json missing = store.materialize(gone);
  EXPECT_EQ(missing["missing"], true);
  EXPECT_EQ(missing["originalPath"], "/first/place.png");
  EXPECT_FALSE(missing.contains("managedSha256"));
  EXPECT_FALSE(missing.contains("managedRelativePath"));

  EXPECT_THROW(store.materialize(image(write("big.png", QByteArray(65, 'x')))), HistoryStateError);
  EXPECT_TRUE(QDir(store.root().value() + "/.tmp").entryList(QDir::Files).isEmpty());
  EXPECT_TRUE(managedFiles().isEmpty());
}

TEST_F(AttachmentStoreFixture, PathsOutsideTheRootAreRefused) {
  store.initialize();
  for (const char* escape : {"../../outside", "..\\..\\outside", "files/../../x", "/etc/passwd"}) {
    EXPECT_THROW(store.safeJoin(escape), HistoryStateError) << escape;
    Json entry = image("/etc/passwd");
    entry["managedRelativePath"] = escape;
    const Json restored = store.restore(entry);
    EXPECT_EQ(restored["missing"], true) << escape;
    EXPECT_EQ(restored["path"], "/etc/passwd") << escape;
  }
  EXPECT_EQ(store.safeJoin("files\\a.png"), store.root().value() + "/files/a.png");
}

TEST_F(AttachmentStoreFixture, StartEmptiesStagingAndCleanupKeepsOnlyReferencedFiles) {
  const QString staging = rootDir.filePath("Tolvane/history/ai_attachments/.tmp");
  QDir().mkpath(staging + "/keep");
  QFile leftover(staging + "/crashed.png");
  ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
  leftover.close();
  store.initialize();
  EXPECT_TRUE(QDir(staging).entryList(QDir::Files | QDir::Hidden).isEmpty());
  EXPECT_TRUE(QDir(staging + "/keep").exists());

  const Json kept = store.materialize(image(write("a.png", "one")));
  const Json alsoKept = store.materialize(image(write("a.jpg", "one")));  // same bytes, other name
  store.materialize(image(write("b.png", "two")));
  ASSERT_EQ(managedFiles().size(), 3);
  store.cleanupOrphans({QString::fromStdString(kept["managedRelativePath"]),
                        QString::fromStdString(alsoKept["managedRelativePath"]).replace('/', '\\')});
  EXPECT_EQ(managedFiles().size(), 2);
  EXPECT_EQ(store.restore(kept)["missing"], false);
  EXPECT_EQ(store.restore(alsoKept)["missing"], false);
}

}  // namespace
}  // namespace app
