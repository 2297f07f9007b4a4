// The SVG writer and the well-formedness check the picture tests rely on.
#include "svg.h"

#include <gtest/gtest.h>

#include <string>

#include "xml_check.h"

namespace {

using fieldplot_test::check_xml;

// The picture tests trust this check to notice broken markup, so it has to refuse bad documents as
// well as accept good ones; a checker that accepted everything would pass the first three cases
// only.
TEST(FieldplotXmlCheck, TellsWellFormedFromBroken) {
  struct Case {
    std::string doc;
    bool well_formed;
    const char* checks;
  };
  const Case cases[] = {
      {"<a/>", true, "an empty root"},
      {"<?xml version=\"1.0\"?>\n<a x=\"1\" y='2'>t &amp; &#233; &#x41;<b/><!-- c --></a>\n", true,
       "declaration, both quotes, references, a comment"},
      {"<a><![CDATA[<&>]]></a>", true, "a CDATA section"},
      {"", false, "no root element"},
      {"<a>", false, "an element never closed"},
      {"<a></b>", false, "an end tag of another element"},
      {"<a/><b/>", false, "two roots"},
      {"text<a/>", false, "text before the root"},
      {"<a x=1/>", false, "an attribute value without quotes"},
      {"<a x=\"1\" x=\"2\"/>", false, "an attribute twice"},
      {"<a x=\"1\"y=\"2\"/>", false, "attributes without a blank between them"},
      {"<a>&foo;</a>", false, "an undeclared entity"},
      {"<a>&</a>", false, "a bare ampersand"},
      {"<a x=\"<\"/>", false, "'<' in an attribute value"},
      {"<a>\x01</a>", false, "a control character"},
      {"<a><!-- a -- b --></a>", false, "'--' inside a comment"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.checks);
    const fieldplot_test::XmlCheck x = check_xml(c.doc);
    EXPECT_EQ(x.well_formed, c.well_formed) << x.problem;
  }
}

// Trailing zeros and a bare decimal point are dropped, and a value that rounds to zero loses its
// sign, so -0.001 gives "0" and not "-0". The double 0.125 is an exact tie and must round away
// from zero, to 0.13.
TEST(FieldplotSvgNumbers, AtMostTwoDecimals) {
  struct Case {
    double v;
    const char* text;
  };
  const Case cases[] = {{0.0, "0"}, {-0.001, "0"}, {12.5, "12.5"}, {3.14159, "3.14"}, {-2.999, "-3"}, {100.0, "100"},
                        {0.125, "0.13"}, {-45.6, "-45.6"}};
  for (const Case& c : cases) EXPECT_EQ(fieldplot::num(c.v), c.text) << c.v;
}

// Every byte that cannot stand in the document becomes one question mark, so the two bytes of the
// cut sequence give two marks, while complete UTF-8 sequences pass unchanged.
TEST(FieldplotSvgEscape, TextSafeForXml) {
  struct Case {
    std::string in, out;
    const char* checks;
  };
  const Case cases[] = {
      {"a < b & c > d", "a &lt; b &amp; c &gt; d", "markup characters"},
      {"say \"x\"", "say &quot;x&quot;", "quotes, for attribute values"},
      {"bell\x07", "bell?", "a control character XML does not allow"},
      {"\xff\xfe", "??", "bytes that are no UTF-8"},
      {"\xce\xb1 \xe2\x88\x92", "\xce\xb1 \xe2\x88\x92", "UTF-8 letters and signs pass"},
      {"\xe2\x88", "??", "a UTF-8 sequence cut short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.checks);
    EXPECT_EQ(fieldplot::escaped(c.in), c.out);
  }
}

TEST(FieldplotSvgWriter, DocumentStaysWellFormedWhateverItHolds) {
  fieldplot::Svg svg(640, 480, 800, 600);
  // The group is never closed here, so finish() has to close it for the document to be well
  // formed.
  svg.open("g", {{"class", "a\"b<c>&d"}});
  svg.text("text", {{"x", "1"}}, "1 < 2 && \x01 \xff \xce\xb1");
  svg.rich_text({{"x", "2"}}, {{"10", false}, {"-5", true}, {" s", false}}, 12);
  fieldplot::PathData d;
  // The third coordinate has three decimals to show that path data goes through the same rounding:
  // 3.333 is expected as 3.33 below.
  d.move({1, 2}).line({3.333, 4}).curve({5, 6}, {7, 8}).close();
  svg.leaf("path", {{"d", d.str()}});
  const std::string doc = svg.finish();
  const fieldplot_test::XmlCheck x = check_xml(doc);
  // Fatal, because the root and its attributes mean nothing after a failed parse; the document is
  // printed to show where it broke.
  ASSERT_TRUE(x.well_formed) << x.problem << "\n" << doc;
  EXPECT_EQ(x.root, "svg");
  EXPECT_EQ(x.root_attributes.at("width"), "640");
  EXPECT_EQ(x.root_attributes.at("height"), "480");
  // The first two constructor arguments set the outer size, the last two the viewBox, and the
  // pairs differ so that a mix-up shows.
  EXPECT_EQ(x.root_attributes.at("viewBox"), "0 0 800 600");
  EXPECT_EQ(x.elements, 8) << "svg, g, two texts, three tspans and the path";
  EXPECT_NE(doc.find("d=\"M1 2 L3.33 4 Q5 6 7 8 Z\""), std::string::npos) << doc;
}

}  // namespace
