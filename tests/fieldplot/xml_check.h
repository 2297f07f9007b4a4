// A small well-formedness check of XML documents: one root element, tags that nest and match, attributes
// quoted and not repeated, entity references that exist, no stray '<' or '&'.  Enough to catch what a
// writer gets wrong; no validation against a schema.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace fieldplot_test {

struct XmlCheck {
  bool well_formed = false;
  std::string problem;  // what is wrong and at which byte, when not well formed
  std::string root;     // name of the root element
  std::map<std::string, std::string> root_attributes;
  int elements = 0;
};

XmlCheck check_xml(std::string_view doc);

}  // namespace fieldplot_test
