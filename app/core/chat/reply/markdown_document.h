#pragma once

#include <QString>

#include <memory>

struct cmark_node;
struct cmark_parser;

namespace app {

// Markdown parsed by cmark-gfm with the GitHub extensions (tables, strikethrough, autolinks, task
// lists, footnotes); raw HTML is kept for the caller to clean.
class MarkdownDocument {
 public:
  explicit MarkdownDocument(const QString& markdown);
  ~MarkdownDocument();
  MarkdownDocument(const MarkdownDocument&) = delete;
  MarkdownDocument& operator=(const MarkdownDocument&) = delete;

  cmark_node* root() const { return root_; }
  QString html() const;

 private:
  cmark_parser* parser_ = nullptr;
  cmark_node* root_ = nullptr;
};

}  // namespace app
