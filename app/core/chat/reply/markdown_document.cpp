#include "app/core/chat/reply/markdown_document.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

namespace app {
namespace {

constexpr int kOptions = CMARK_OPT_UNSAFE | CMARK_OPT_FOOTNOTES;

}  // namespace

MarkdownDocument::MarkdownDocument(const QString& markdown) {
  cmark_gfm_core_extensions_ensure_registered();
  parser_ = cmark_parser_new(kOptions);
  for (const char* name : {"table", "strikethrough", "autolink", "tasklist"})
    if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name))
      cmark_parser_attach_syntax_extension(parser_, extension);
  const QByteArray bytes = markdown.toUtf8();
  cmark_parser_feed(parser_, bytes.constData(), std::size_t(bytes.size()));
  root_ = cmark_parser_finish(parser_);
}

MarkdownDocument::~MarkdownDocument() {
  cmark_node_free(root_);
  cmark_parser_free(parser_);
}

QString MarkdownDocument::html() const {
  char* html = cmark_render_html(root_, kOptions, cmark_parser_get_syntax_extensions(parser_));
  const QString result = QString::fromUtf8(html);
  cmark_get_default_mem_allocator()->free(html);
  return result;
}

}  // namespace app
