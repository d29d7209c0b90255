#include "core/ustring.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <string>

// Backslashes in the cases below are written in raw literals, so each one in
// the source is one character of the text.

namespace {

String U(const char *p_utf8) {
	String s;
	EXPECT_FALSE(s.parse_utf8(p_utf8));
	return s;
}

struct UrlCase {
	const char *url;
	Error err;
	const char *scheme;
	const char *host;
	int port;
	const char *path;
};

} // namespace

// ---------------------------------------------------------------------------
// parse_url

TEST(StringPath, ParseUrlSplitsAndReportsFailuresSilently) {
	const UrlCase cases[] = {
		{ "Xyz://User@SRV:8080/a/b?x=1", OK, "xyz://", "srv", 8080, "/a/b?x=1" },
		{ "srv", OK, "", "srv", 0, "" },
		{ "HTTP://Example.COM", OK, "http://", "example.com", 0, "" },
		{ "xyz://[::1]:80/p", OK, "xyz://", "::1", 80, "/p" },
		{ "[FE80::1]", OK, "", "fe80::1", 0, "" },
		{ "xyz://u:p@srv", OK, "xyz://", "srv", 0, "" },
		{ "srv:65535/", OK, "", "srv", 65535, "/" },
		{ "srv:1", OK, "", "srv", 1, "" },
		// A query or fragment stays in the path, even with "@" or ":" in it.
		{ "srv/a@b:c#f", OK, "", "srv", 0, "/a@b:c#f" },
		// Failures keep what the steps before them set.
		{ "::1", ERR_INVALID_PARAMETER, "", "", 0, "" },
		{ "a:b:c", ERR_INVALID_PARAMETER, "", "", 0, "" },
		{ "srv:0", ERR_INVALID_PARAMETER, "", "srv", 0, "" },
		{ "srv:70000", ERR_INVALID_PARAMETER, "", "srv", 70000, "" },
		{ "srv:-5", ERR_INVALID_PARAMETER, "", "srv", -5, "" },
		{ "srv:", ERR_INVALID_PARAMETER, "", "srv", 0, "" },
		{ "srv:8a", ERR_INVALID_PARAMETER, "", "srv", 0, "" },
		{ "/path", ERR_INVALID_PARAMETER, "", "", 0, "/path" },
		{ "", ERR_INVALID_PARAMETER, "", "", 0, "" },
		{ "ws://user@:80", ERR_INVALID_PARAMETER, "ws://", "", 0, "" },
		{ "ws://[::1/x", ERR_INVALID_PARAMETER, "ws://", "", 0, "/x" },
		{ "ws://[]:80", ERR_INVALID_PARAMETER, "ws://", "", 0, "" },
	};

	ErrorCapture errors;
	for (const UrlCase &c : cases) {
		SCOPED_TRACE(c.url);
		// Stale values in the out-parameters must not survive.
		String scheme = "old", host = "old", path = "old";
		int port = 1234;
		EXPECT_EQ(String(c.url).parse_url(scheme, host, port, path), c.err);
		EXPECT_EQ(u8(scheme), c.scheme);
		EXPECT_EQ(u8(host), c.host);
		EXPECT_EQ(port, c.port);
		EXPECT_EQ(u8(path), c.path);
	}
	EXPECT_EQ(errors.count(), 0u);
}

TEST(StringPath, ParseUrlPortOverflowIsReportedByTheNumberParser) {
	ErrorCapture errors;
	String scheme, host, path;
	int port = 0;
	EXPECT_EQ(String("srv:99999999999").parse_url(scheme, host, port, path), ERR_INVALID_PARAMETER);
	EXPECT_EQ(port, 2147483647);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().function, "to_int");
	EXPECT_EQ(errors.last().message, "Cannot represent 99999999999 as a 32-bit signed integer, since the value is too large.");
}

TEST(StringPath, ParseUrlReceiverMayBeAnOutParameter) {
	String url = "Xyz://SRV:81/p";
	String host, path;
	int port = 0;
	EXPECT_EQ(url.parse_url(url, host, port, path), OK);
	EXPECT_EQ(u8(url), "xyz://");
	EXPECT_EQ(u8(host), "srv");
	EXPECT_EQ(port, 81);
	EXPECT_EQ(u8(path), "/p");
}

// ---------------------------------------------------------------------------
// Taking paths apart

TEST(StringPath, GetBaseDirKeepsTheRoot) {
	const char *cases[][2] = {
		{ "res://a.png", "res://" },
		{ "res://a/b.png", "res://a" },
		{ "res://a/b/", "res://a/b" },
		{ "user://x/y/z", "user://x/y" },
		{ "/a", "/" },
		{ "/a/b", "/a" },
		{ "/", "/" },
		{ "a", "" },
		{ "a/b", "a" },
		{ "", "" },
		{ R"(C:\x\y.txt)", R"(C:\x)" },
		{ "C:/x", "C:/" },
		{ R"(C:\)", R"(C:\)" },
		{ R"(a\b/c)", R"(a\b)" },
		{ "//server/share/dir/f", "//server/share/dir" },
		{ "//server/share/f", "//server/share/" },
		{ "//server", "/" },
		{ R"(\\srv\share\f)", R"(\\srv\share\)" },
		{ R"(\\srv)", R"(\)" },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(u8(String(c[0]).get_base_dir()), c[1]) << c[0];
	}
}

TEST(StringPath, FileExtensionAndBasename) {
	// text, get_file, get_extension, get_basename
	const char *cases[][4] = {
		{ "res://a/b.png", "b.png", "png", "res://a/b" },
		{ "a.tar.gz", "a.tar.gz", "gz", "a.tar" },
		{ ".hidden", ".hidden", "hidden", "" },
		{ "file.", "file.", "", "file" },
		{ "dir.x/file", "file", "", "dir.x/file" },
		{ R"(dir.x\file)", "file", "", R"(dir.x\file)" },
		{ R"(C:\d\f.txt)", "f.txt", "txt", R"(C:\d\f)" },
		{ R"(a/b\c.d)", "c.d", "d", R"(a/b\c)" },
		{ "dir/", "", "", "dir/" },
		{ "plain", "plain", "", "plain" },
		{ "", "", "", "" },
	};
	for (const auto &c : cases) {
		const String s = c[0];
		EXPECT_EQ(u8(s.get_file()), c[1]) << c[0];
		EXPECT_EQ(u8(s.get_extension()), c[2]) << c[0];
		EXPECT_EQ(u8(s.get_basename()), c[3]) << c[0];
	}
}

TEST(StringPath, PlusFileLooksOnlyAtSlash) {
	const char *cases[][3] = {
		{ "", "x", "x" },
		{ "a/", "x", "a/x" },
		{ "a", "/x", "a/x" },
		{ "a", "x", "a/x" },
		{ R"(a\)", "x", R"(a\/x)" },
		{ "a/", "/x", "a//x" },
		{ "res://", "x.png", "res://x.png" },
		{ "a", "", "a/" },
		{ "", "", "" },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(u8(String(c[0]).plus_file(c[1])), c[2]) << c[0] << " + " << c[1];
	}
}

// ---------------------------------------------------------------------------
// Normalising and relating paths

TEST(StringPath, SimplifyPath) {
	const char *cases[][2] = {
		{ "res://a/./b/../c//d/", "res://a/c/d" },
		{ "res://../a", "res://a" },
		{ "res://", "res://" },
		{ "user://a/../../b", "user://b" },
		{ "local://x/./y", "local://x/y" },
		{ "../a", "a" },
		{ "./a/.", "a" },
		{ "a/b/../..", "" },
		{ "a/b/../../c", "c" },
		{ "a///b", "a/b" },
		{ "", "" },
		{ "/", "/" },
		{ "/a//b/../c/", "/a/c" },
		{ R"(\a\b)", R"(\a/b)" },
		{ "C:/../b", "C:/b" },
		{ R"(C:/x\..\y)", "C:/y" },
		{ R"(\\srv\x)", R"(\\srv/x)" },
		{ "//srv/../x", "//x" },
		// ":/" after the first "/" is not a drive.
		{ "a/b:/c", "a/b:/c" },
		{ "...", "..." },
		// A drive written with backslashes alone keeps its root.
		{ R"(C:\..\b)", R"(C:\b)" },
		{ R"(C:\x\y)", R"(C:\x/y)" },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(u8(String(c[0]).simplify_path()), c[1]) << c[0];
	}
}

TEST(StringPath, PathTo) {
	// from, to, result
	const char *cases[][3] = {
		{ "res://a/b", "res://a/c", "../c/" },
		{ "res://a", "res://a/", "./" },
		{ "res://a", "res://a/b/c", "b/c/" },
		{ "res://a/b/c", "res://a", "../../" },
		{ "res://a", "user://b", "user://b" },
		{ "user://a/b", "user://a/x/y", "../x/y/" },
		{ "C:/x", "D:/y", "D:/y" },
		{ R"(C:\x\y)", "C:/x/z", "../z/" },
		{ "/usr/lib", "/usr/share/doc", "../share/doc/" },
		{ "a/b", "a/c", "../c/" },
		{ "a", R"(b\c)", R"(b\c)" },
		// The root has no elements: nothing climbs above it.
		{ "res://", "res://a", "a/" },
		{ "res://a", "res://", "../" },
		{ "res://", "res://", "./" },
		{ "/", "/x", "x/" },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(u8(String(c[0]).path_to(c[1])), c[2]) << c[0] << " -> " << c[1];
	}
}

TEST(StringPath, PathToFile) {
	const char *cases[][3] = {
		{ "res://a/b", "res://a/c/file.png", "../c/file.png" },
		{ "res://a", "res://a/f.png", "./f.png" },
		{ "res://", "res://f.png", "./f.png" },
		{ "res://a/b", "res://f.png", "../../f.png" },
		{ R"(C:\x\y)", R"(C:\x\z\f.txt)", "../z/f.txt" },
		// No common root: the path comes back unchanged.
		{ "res://a", "user://b/f.png", "user://b/f.png" },
		{ "C:/x", R"(D:\y\f)", R"(D:\y\f)" },
		{ "res://a", "f.png", "f.png" },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(u8(String(c[0]).path_to_file(c[1])), c[2]) << c[0] << " -> " << c[1];
	}
}

// ---------------------------------------------------------------------------
// Path tests

TEST(StringPath, PathKindTests) {
	struct Case {
		const char *text;
		bool abs, resource, share;
	};
	const Case cases[] = {
		{ "", false, false, false },
		{ "/", true, false, false },
		{ R"(\)", true, false, false },
		{ "a", false, false, false },
		{ "/a", true, false, false },
		{ R"(\a)", true, false, false },
		{ "a/b", false, false, false },
		{ "C:/x", true, false, false },
		{ R"(C:\x)", true, false, false },
		{ "x:/", true, false, false },
		{ "res://a.png", true, true, false },
		{ "res://a.tscn::1", true, false, false },
		{ "user://a", true, false, false },
		{ "//srv/x", true, false, true },
		{ R"(\\srv\x)", true, false, true },
		{ R"(/\x)", true, false, false },
		{ "res:/a", true, false, false },
		{ "a:b", false, false, false },
	};
	for (const Case &c : cases) {
		const String s = c.text;
		EXPECT_EQ(s.is_abs_path(), c.abs) << c.text;
		EXPECT_EQ(s.is_rel_path(), !c.abs) << c.text;
		EXPECT_EQ(s.is_resource_file(), c.resource) << c.text;
		EXPECT_EQ(s.is_network_share_path(), c.share) << c.text;
	}
}

// ---------------------------------------------------------------------------
// Names

TEST(StringPath, IdentifiersAreAsciiOnly) {
	const struct {
		String text;
		bool valid;
		const char *repaired;
	} cases[] = {
		{ "_a1", true, "_a1" },
		{ "abc_XYZ_09", true, "abc_XYZ_09" },
		{ "1a", false, "_a" },
		{ "1a-b", false, "_a_b" },
		{ "", false, "_" },
		{ "a b", false, "a_b" },
		{ "9", false, "_" },
		{ U("é"), false, "_" },
		{ U("aé1"), false, "a_1" },
		{ "$x.y", false, "_x_y" },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(c.text.is_valid_identifier(), c.valid) << u8(c.text);
		const String repaired = c.text.validate_identifier();
		EXPECT_EQ(u8(repaired), c.repaired) << u8(c.text);
		EXPECT_TRUE(repaired.is_valid_identifier()) << u8(c.text);
	}

	// The repair leaves the original alone.
	const String orig = "a-b";
	const String copy = orig;
	EXPECT_EQ(u8(orig.validate_identifier()), "a_b");
	EXPECT_EQ(u8(copy), "a-b");
}

TEST(StringPath, ValidateNodeNameRemovesInvalidCharacters) {
	EXPECT_EQ(u8(String("a.b:c@d/e%f").validate_node_name()), "abcdef");
	EXPECT_EQ(u8(String("x\"y").validate_node_name()), "xy");
	// Blanks and backslashes are not in the list.
	EXPECT_EQ(u8(String(R"(a b\c)").validate_node_name()), R"(a b\c)");
	EXPECT_EQ(u8(String("..::").validate_node_name()), "");
	EXPECT_EQ(u8(String("").validate_node_name()), "");
}

TEST(StringPath, ValidFilename) {
	const struct {
		String text;
		bool valid;
	} cases[] = {
		{ "a.b", true },
		{ "a b", true },
		{ U("café.png"), true },
		{ "", false },
		{ " a", false },
		{ "a ", false },
		{ "a\t", false },
		{ "\na", false },
		{ "a%b", false },
		{ "a:b", false },
		{ "a/b", false },
		{ R"(a\b)", false },
		{ "a?b", false },
		{ "a*b", false },
		{ "a|b", false },
		{ "a<b", false },
		{ "a>b", false },
		{ "a\"b", false },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(c.text.is_valid_filename(), c.valid) << "'" << u8(c.text) << "'";
	}
}

TEST(StringPath, ValidIpAddress) {
	const struct {
		const char *text;
		bool valid;
	} cases[] = {
		{ "192.168.0.1", true },
		{ "0.0.0.0", true },
		{ "255.255.255.255", true },
		{ "001.02.3.4", true },
		{ "256.1.1.1", false },
		{ "1.2.3", false },
		{ "1.2.3.4.5", false },
		{ "1..2.3", false },
		{ "a.b.c.d", false },
		{ "", false },
		{ "::1", true },
		{ "::", true },
		{ "1:2:3", true },
		{ "fe80::ABCD:0:ffff", true },
		{ "0000ffff::1", true },
		{ "::ffff:1.2.3.4", true },
		{ "::ffff:1.2.3.256", false },
		{ "fe80::1%1", false },
		{ "1:10000::", false },
		{ "g::1", false },
		// Signs are not part of an address.
		{ "+1.2.3.4", false },
		{ "-0.1.2.3", false },
		{ "::+1", false },
		{ "::-0", false },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(String(c.text).is_valid_ip_address(), c.valid) << c.text;
	}
}

TEST(StringPath, ValidIpAddressNeverPrintsForLongParts) {
	ErrorCapture errors;
	EXPECT_FALSE(String("99999999999.1.1.1").is_valid_ip_address());
	EXPECT_FALSE(String("::fffffffffff").is_valid_ip_address());
	EXPECT_FALSE(String("::12345").is_valid_ip_address());
	EXPECT_EQ(errors.count(), 0u);
}

TEST(StringPath, PropertyNameEncode) {
	const struct {
		String text;
		const char *encoded;
	} cases[] = {
		{ "abc", "abc" },
		{ "", "" },
		{ "a/b_c:1", "a/b_c:1" },
		{ "a b", "\"a b\"" },
		{ "a=\"b\"", "\"a=\\\"b\\\"\"" },
		{ R"(x;\)", R"("x;\\")" },
		{ "[a]", "\"[a]\"" },
		{ "a\nb", "\"a\nb\"" },
		{ U("é"), "\"é\"" },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(u8(c.text.property_name_encode()), c.encoded) << u8(c.text);
	}
}

TEST(StringPath, ValidHtmlColor) {
	const struct {
		const char *text;
		bool valid;
	} cases[] = {
		{ "#ff0000", true },
		{ "ff0000", true },
		{ "#FF000080", true },
		{ "aBcDeF", true },
		{ "", false },
		{ "#", false },
		{ "#fff", false },
		{ "#ff00001", false },
		{ "##ff0000", false },
		{ "#gg0000", false },
		{ " ff0000", false },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(String(c.text).is_valid_html_color(), c.valid) << c.text;
	}
}
