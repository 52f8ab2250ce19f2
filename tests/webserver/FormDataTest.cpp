// Query strings, form bodies and cookies as named values, malformed input included.
#include <gtest/gtest.h>

#include "FormData.h"

namespace {
// Flattens parsed pairs into "[name=value]" pieces in their order, so one expected string checks
// order, duplicates and empty values together; an empty list gives "".
std::string Join(const FormValues& values) {
  std::string text;
  for (const auto& value : values) text += "[" + value.first + "=" + value.second + "]";
  return text;
}

// Bare "b" gets an empty value, an empty name is kept, "%zz" stays as written while "%41" decodes
// to "A", and only the first "=" splits the pair.
TEST(FormDataTest, UrlEncodedText) {
  const std::pair<const char*, const char*> cases[] = {
      {"a=1&b=x+y%21", "[a=1][b=x y!]"},
      {"a=1&&b", "[a=1][b=]"},
      {"=v&k=", "[=v][k=]"},
      {"bad=%zz&ok=%41", "[bad=%zz][ok=A]"},
      {"a=1=2", "[a=1=2]"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Join(ParseUrlEncoded(c.first)), c.second) << c.first;
}

TEST(FormDataTest, CookieHeader) {
  // Quotes around a value are removed and escapes decoded, while a piece with no "=" and one with
  // an empty name are dropped.
  EXPECT_EQ(Join(ParseCookieHeader("a=1; b=\"two\";c=x%20y ; junk; =v")), "[a=1][b=two][c=x y]");
}

TEST(FormDataTest, MultipartBodies) {
  EXPECT_EQ(MultipartBoundary("multipart/form-data; boundary=\"ab c\""), "ab c");
  EXPECT_EQ(MultipartBoundary("multipart/form-data; charset=x; boundary=Q1; x=y"), "Q1");
  EXPECT_EQ(MultipartBoundary("text/plain; boundary=Q1"), "");
  // An 80-character boundary yields "", so long boundaries are refused; a non-multipart type
  // yields "" as well.
  EXPECT_EQ(MultipartBoundary("multipart/form-data; boundary=" + std::string(80, 'x')), "");

  FormValues values;
  std::string body =
      "preamble\r\n--B\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nline1\r\nline2\r\n"
      "--B\r\ncontent-disposition: form-data; name=\"f\"; filename=\"x.bin\"\r\n\r\n\x01--B-not\r\n--B--\r\n";
  ASSERT_TRUE(ParseMultipart(body, "B", &values));
  // The preamble is skipped, a file part adds a "f.FileName" entry before its content, and
  // "--B-not" inside content does not end the part because it does not follow a line break.
  EXPECT_EQ(Join(values), "[a=line1\r\nline2][f.FileName=x.bin][f=\x01--B-not]");

  // Each body lacks something: any text, the line after the boundary, the end of the part head,
  // the closing boundary, or a boundary that stands alone ("--Bxx").
  const char* broken[] = {"", "--B", "--B\r\nno head end", "--B\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nno close",
                          "--Bxx"};
  for (const char* text : broken) {
    FormValues ignored;
    EXPECT_FALSE(ParseMultipart(text, "B", &ignored)) << text;
  }
}
}  // namespace
