// SPDX-License-Identifier: MIT
#include <Varnel/Platform/Values/URL.h>
#include <Varnel/Platform/Values/URLQuery.h>

#include <gmock/gmock.h>

namespace Varnel::Platform {
namespace {

std::string parsed(std::string_view text) {
  const auto url = URL::parse(text);
  return url ? url->absoluteString() : "(none)";
}

TEST(URL, KeepsEveryByteOfAPath) {
  std::string everyByte = "/";
  for (int byte = 1; byte < 256; ++byte) everyByte += static_cast<char>(byte);
  everyByte += "end";
  for (const std::string& path : {everyByte, std::string("/a%2Fb"), std::string("relative/file")})
    EXPECT_EQ(URL::fileURLWithPath(path).path(), path);
  EXPECT_EQ(URL::fileURLWithPath("/a b").absoluteString(), "file:///a%20b");
}

TEST(URL, TellsFoldersByTheTrailingSlashAlone) {
  const URL folder = URL::fileURLWithPath("/usr/");
  EXPECT_TRUE(folder.hasDirectoryPath());
  EXPECT_EQ(folder.path(), "/usr");
  EXPECT_NE(folder, URL::fileURLWithPath("/usr"));
  EXPECT_EQ(URL::fileURLWithPath("/").path(), "/");
  EXPECT_EQ(URL::fileURLWithPath("/").lastPathComponent(), "/");
  EXPECT_FALSE(URL::fileURLWithPath("").hasDirectoryPath());
}

TEST(URL, ExtensionIsWhatFollowsTheLastDotOfAName) {
  EXPECT_EQ(URL::fileURLWithPath("/a/photo.tar.gz").pathExtension(), "gz");
  EXPECT_EQ(URL::fileURLWithPath("/a/Pictures.bundle/").pathExtension(), "bundle");
  for (const char* none : {"/a.d/photo", "/a/.profile", "/a/photo.", "/a/Mr. Smith"})
    EXPECT_EQ(URL::fileURLWithPath(none).pathExtension(), "") << none;
}

TEST(URL, TemporaryValuesFollowLaterCopiesAndNotEquality) {
  URL url = URL::fileURLWithPath("/trash");
  const URL before = url;
  url.setTemporaryResourceValue("isBookmarked", true);
  const URL after = url;
  EXPECT_TRUE(std::any_cast<bool>(after.temporaryResourceValue("isBookmarked")));
  EXPECT_FALSE(before.temporaryResourceValue("isBookmarked").has_value());
  EXPECT_EQ(before, after);
}

TEST(URLParser, KeepsValidBytesAndRepairsTheOthers) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"https://user:p%40ss@h.example:8080/a;b/%7ec?d=[1]#e#f",
       "https://user:p%40ss@h.example:8080/a;b/%7ec?d=%5B1%5D#e%23f"},
      {"http://m\xC3\xBCnchen.example/\xC3\xA4 b?\xFF",
       "http://m%C3%BCnchen.example/%C3%A4%20b?%FF"},
      {"http://h/50%?100%zz&%41", "http://h/50%25?100%25zz&%41"},
      {"http://[2001:db8::1]:80/", "http://[2001:db8::1]:80/"},
      {"http://[fe80::1%25eth0]/", "http://[fe80::1%25eth0]/"},
      {"HTTP://Host:/../x?", "HTTP://Host:/../x?"},
      {"mailto:a@b.example?subject=x y", "mailto:a@b.example?subject=x%20y"},
      {"//h/p", "//h/p"},
      {"a/b:c", "a/b:c"},
      {"?&&x", "?&&x"},
      {"http://h/?a=1&&b&#", "http://h/?a=1&&b&#"},
      {std::string_view("http://h/\0x", 11), "http://h/%00x"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(parsed(text), expected) << text;
    EXPECT_EQ(parsed(expected), expected);
  }
}

TEST(URLParser, RefusesWhatHasNoURLsStructure) {
  for (const std::string_view text :
       {"", ":x", "1a:b", "a b:c", "\xC3\xA9:x", "http://a b/", "http://[::1/", "http://::1]/",
        "http://[1]/", "http://[::g]/", "http://[::1]x/", "http://h:65536/", "http://h:8x/",
        "http://h:1:2/", "http://u@x@h/", "http://<h>/", "http://[v7]/"})
    EXPECT_EQ(parsed(text), "(none)") << text;
}

TEST(URLParser, ResolvesReferencesAgainstTheirBase) {
  const auto base = URL::parse("http://a/b/c/d;p?q");
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"g:h", "g:h"},
      {"g", "http://a/b/c/g"},
      {"./g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"},
      {"#s", "http://a/b/c/d;p?q#s"},
      {"", "http://a/b/c/d;p?q"},
      {"..", "http://a/b/"},
      {"../../../../g", "http://a/g"},
      {"/./g", "http://a/g"},
      {"g/./h/../i", "http://a/b/c/g/i"},
      {"g?y/../x", "http://a/b/c/g?y/../x"},
      {"\xC3\xBC b", "http://a/b/c/%C3%BC%20b"},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(URL::parse(text, *base)->absoluteString(), expected) << text;

  EXPECT_EQ(URL::parse("x", *URL::parse("http://h"))->absoluteString(), "http://h/x");
  // Without a guard these would read back as a host and as a scheme.
  EXPECT_EQ(URL::parse(".//x", *URL::parse("file:/a"))->absoluteString(), "file:/.//x");
  EXPECT_EQ(URL::parse("./b:c", *URL::parse("a"))->absoluteString(), "./b:c");
}

TEST(URLParser, ComponentsAreViewsThatTellEmptyFromAbsent) {
  const auto url = URL::parse("https://u:p@[::1]:8080/a?#top");
  const URLComponents parts = url->components();
  EXPECT_EQ(std::tie(parts.scheme, parts.user, parts.host, parts.port, parts.path),
            std::tuple("https", "u:p", "[::1]", "8080", "/a"));
  EXPECT_EQ(std::tie(parts.query, parts.fragment), std::tuple("", "top"));
  EXPECT_EQ(url->withQuery("b c").absoluteString(), "https://u:p@[::1]:8080/a?b%20c#top");
  EXPECT_FALSE(URL::parse("a")->components().query);
  EXPECT_EQ(URL::parse("https://h/a%20b/?x")->path(), "/a b");
}

TEST(URLParser, BuildsFromPartsWhatReadsBackAsThoseParts) {
  EXPECT_EQ(URL::withParts("http", "h.example", "/a?b%20/\xC3\xBC.php", "q")->absoluteString(),
            "http://h.example/a%3Fb%2520/%C3%BC.php?q");
  for (const auto& [scheme, host, path] : {std::tuple{"", "h", "/"},
                                           {"1", "h", "/"},
                                           {"http", "", "/"},
                                           {"http", "h/x", "/"},
                                           {"http", "h:80", "/"},
                                           {"http", "h", "x"},
                                           {"http", "u@h", "/"}})
    EXPECT_FALSE(URL::withParts(scheme, host, path, "q")) << scheme << host << path;
}

TEST(URLQuery, ItemsSurviveTheWayThroughText) {
  const std::vector<URLQueryItem> items = {
      {"flag", std::nullopt}, {"empty", ""},     {"", "x"}, {"a=b&c", "1=2&3;4+5 6%41#\xC3\xBC[]"},
      {"flag", "again"},      {"", std::nullopt}};
  const std::string query = encodedURLQuery(items);
  EXPECT_EQ(query, "flag&empty=&=x&a%3Db%26c=1%3D2%263;4+5%206%2541%23%C3%BC%5B%5D&flag=again&");
  EXPECT_EQ(decodedURLQuery(query), items);
  EXPECT_TRUE(decodedURLQuery("").empty());
  EXPECT_THAT(decodedURLQuery("&&"), testing::SizeIs(3));
  EXPECT_EQ(decodedURLQuery("a=b=c;d=%zz")[0], (URLQueryItem{"a", "b=c;d=%zz"}));
}

}  // namespace
}  // namespace Varnel::Platform
