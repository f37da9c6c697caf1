// Text in the HTML page and the SVG charts: markup characters as entities,
// what VisibleText writes out written out (never a tag), names in <bdi>.
#include <gtest/gtest.h>

#include "export/formats/markup.h"

namespace dz::kex {
namespace {

TEST(Markup, EscapesMarkupAfterWritingOutWhatCouldReorderTheText) {
  struct Case {
    const char* in;
    const char* text;
  } cases[] = {
      {"Horvat <Ivan> & \"Co\" 'x'", "Horvat &lt;Ivan&gt; &amp; &quot;Co&quot; &#39;x&#39;"},
      {"Kova\xc4\x8d \xe2\x80\xae"
       "anA",
       "Kova\xc4\x8d &lt;U+202E&gt;anA"},
      {"r\xff.KEX", "r\xef\xbf\xbd.KEX"},
      {"bell\a", "bell?"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MarkupText(c.in), c.text) << c.in;
    EXPECT_EQ(MarkupName(c.in), std::string("<bdi>") + c.text + "</bdi>") << c.in;
  }
}

}  // namespace
}  // namespace dz::kex
