#pragma once

#include <QString>

#include <memory>
#include <vector>

struct _xmlDoc;
struct _xmlNode;

namespace app {

// An HTML fragment parsed in the context of a div element (libxml2's HTML parser), with the few
// tree operations the reply formats need. Nodes belong to the fragment and live as long as it.
class HtmlFragment {
 public:
  using Node = _xmlNode*;

  explicit HtmlFragment(const QString& html);
  ~HtmlFragment();
  HtmlFragment(const HtmlFragment&) = delete;
  HtmlFragment& operator=(const HtmlFragment&) = delete;

  // The top-level nodes of the fragment, in order.
  std::vector<Node> topLevel() const;
  // Every element below the fragment's top, in document order.
  std::vector<Node> elements() const;
  // The fragment's nodes serialised back to HTML.
  QString html() const;
  // Takes the node out of the tree; it is freed with the fragment.
  void detach(Node node);

  static bool isElement(Node node);
  static bool isText(Node node);
  static QString name(Node node);  // lower case; empty for a node that is not an element
  static QString textData(Node node);
  static QString textContent(Node node);
  static std::vector<Node> children(Node node);
  static Node parent(Node node);
  static bool hasAttribute(Node node, const char* attribute);
  static QString attribute(Node node, const char* attribute);
  static void setAttribute(Node node, const char* attribute, const QString& value);
  static void removeAttributes(Node node);
  // Elements below the node with that name, in document order.
  static std::vector<Node> descendants(Node node, const QString& elementName);

 private:
  _xmlDoc* document_ = nullptr;
  Node root_ = nullptr;
  std::vector<Node> detached_;
};

}  // namespace app
