#!/usr/bin/env python3
"""Writes the built-in trusted certificate bundle as a C++ header: the PEM
text of the system's bundle, compressed as one zlib stream (deflate with the
zlib header), with its compressed and uncompressed sizes."""
import sys
import zlib

src, dst = sys.argv[1], sys.argv[2]
with open(src, "rb") as f:
    text = f.read()
packed = zlib.compress(text, 9)
lines = [
    "// Generated at build time from " + src + "; do not edit.",
    "#ifndef CERTS_COMPRESSED_GEN_H",
    "#define CERTS_COMPRESSED_GEN_H",
    "",
    "static const int _certs_compressed_size = %d;" % len(packed),
    "static const int _certs_uncompressed_size = %d;" % len(text),
    "static const unsigned char _certs_compressed[] = {",
]
for i in range(0, len(packed), 24):
    lines.append("\t" + ",".join(str(b) for b in packed[i:i + 24]) + ",")
lines += ["};", "", "#endif // CERTS_COMPRESSED_GEN_H", ""]
with open(dst, "w") as f:
    f.write("\n".join(lines))
