#include "app/core/chat/reply/html_fragment.h"

#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>

namespace app {
namespace {

const xmlChar* xml(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

QString fromXml(const xmlChar* text) { return text ? QString::fromUtf8(reinterpret_cast<const char*>(text)) : QString(); }

// Takes ownership of a string libxml2 allocated.
QString takeXml(xmlChar* text) {
  QString result = fromXml(text);
  xmlFree(text);
  return result;
}

void collectElements(xmlNode* node, std::vector<xmlNode*>& into) {
  for (xmlNode* child = node->children; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    into.push_back(child);
    collectElements(child, into);
  }
}

}  // namespace

HtmlFragment::HtmlFragment(const QString& html) {
  const QByteArray wrapped = "<div>" + html.toUtf8() + "</div>";
  document_ = htmlReadMemory(wrapped.constData(), int(wrapped.size()), nullptr, "UTF-8",
                             HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET | HTML_PARSE_NOIMPLIED);
  if (document_) root_ = xmlDocGetRootElement(document_);
}

HtmlFragment::~HtmlFragment() {
  for (Node node : detached_) xmlFreeNode(node);
  if (document_) xmlFreeDoc(document_);
}

std::vector<HtmlFragment::Node> HtmlFragment::topLevel() const { return root_ ? children(root_) : std::vector<Node>{}; }

std::vector<HtmlFragment::Node> HtmlFragment::elements() const {
  std::vector<Node> all;
  if (root_) collectElements(root_, all);
  return all;
}

QString HtmlFragment::html() const {
  if (!root_) return {};
  xmlOutputBufferPtr out = xmlAllocOutputBuffer(nullptr);
  for (xmlNode* child = root_->children; child; child = child->next)
    htmlNodeDumpFormatOutput(out, document_, child, "UTF-8", 0);
  xmlOutputBufferFlush(out);
  const QString result = QString::fromUtf8(reinterpret_cast<const char*>(xmlOutputBufferGetContent(out)),
                                           qsizetype(xmlOutputBufferGetSize(out)));
  xmlOutputBufferClose(out);
  return result;
}

void HtmlFragment::detach(Node node) {
  if (!node->parent) return;
  xmlUnlinkNode(node);
  detached_.push_back(node);
}

bool HtmlFragment::isElement(Node node) { return node->type == XML_ELEMENT_NODE; }

bool HtmlFragment::isText(Node node) { return node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE; }

QString HtmlFragment::name(Node node) { return isElement(node) ? fromXml(node->name).toLower() : QString(); }

QString HtmlFragment::textData(Node node) { return isText(node) ? fromXml(node->content) : QString(); }

QString HtmlFragment::textContent(Node node) { return takeXml(xmlNodeGetContent(node)); }

std::vector<HtmlFragment::Node> HtmlFragment::children(Node node) {
  std::vector<Node> result;
  for (xmlNode* child = node->children; child; child = child->next) result.push_back(child);
  return result;
}

HtmlFragment::Node HtmlFragment::parent(Node node) { return node->parent; }

bool HtmlFragment::hasAttribute(Node node, const char* attribute) { return xmlHasProp(node, xml(attribute)) != nullptr; }

QString HtmlFragment::attribute(Node node, const char* attribute) { return takeXml(xmlGetProp(node, xml(attribute))); }

void HtmlFragment::setAttribute(Node node, const char* attribute, const QString& value) {
  xmlSetProp(node, xml(attribute), xml(value.toUtf8().constData()));
}

void HtmlFragment::removeAttributes(Node node) {
  while (node->properties) xmlRemoveProp(node->properties);
}

std::vector<HtmlFragment::Node> HtmlFragment::descendants(Node node, const QString& elementName) {
  std::vector<Node> all;
  collectElements(node, all);
  std::erase_if(all, [&elementName](Node element) { return name(element) != elementName; });
  return all;
}

}  // namespace app
