#include "platform/linux/uri_list.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

static std::vector<std::string> parse(const std::string &p_text) {
	const Vector<String> paths = UriList::parse_file_paths((const uint8_t *)p_text.data(), int(p_text.size()));
	std::vector<std::string> out;
	for (int i = 0; i < paths.size(); i++) {
		out.push_back(u8(paths[i]));
	}
	return out;
}

TEST(UriList, LocalFilePathsOnly) {
	struct Case {
		std::string text;
		std::vector<std::string> paths;
	};
	const Case cases[] = {
		{ "file:///home/u/a.png\r\nfile:///tmp/b\r\n", { "/home/u/a.png", "/tmp/b" } },
		// A bare LF ends a line too, and the last line needs no end.
		{ "file:///a\nfile:///b", { "/a", "/b" } },
		// Comments, blank lines, other schemes and other hosts are skipped.
		{ "# dragged\r\n\r\nhttp://host/x\r\nfile://other/y\r\nfile:///z\r\n", { "/z" } },
		{ "FILE://LOCALHOST/srv/c\r\nfile:/d\r\n", { "/srv/c", "/d" } },
		// Percent escapes are bytes of UTF-8; a bad escape stays as it is.
		{ "file:///tmp/a%20b%C3%A9\r\nfile:///tmp/100%\r\nfile:///tmp/%zz\r\n", { "/tmp/a bé", "/tmp/100%", "/tmp/%zz" } },
		// No path, or a NUL in it: nothing.
		{ "file://\r\nfile:relative\r\nfile:///a%00b\r\n", {} },
		{ "", {} },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(parse(c.text), c.paths) << c.text;
	}
}

TEST(UriList, BadUtf8IsReportedAndSkipped) {
	PrintCapture printed;
	EXPECT_EQ(parse("file:///a%FF\r\nfile:///ok\r\n"), std::vector<std::string>{ "/ok" });
	EXPECT_EQ(printed.lines, std::vector<std::string>{ "Unicode error: invalid skip" });
}
