#include "core/image.h"

#include "core/char_utils.h"
#include "core/hash_map.h"

#include <cstring>

// The XPM subset of pictures held in the program: colours only as "c #rrggbb",
// #FF00FF for transparent. The lines are checked as they are read: a line too
// short for what it must hold, a missing line or an impossible header stops
// the reader with an error instead of reading past the data.

void Image::create(const char **p_xpm) {
	ERR_FAIL_NULL(p_xpm);

	int size_width = 0;
	int size_height = 0;
	int pixelchars = 0;
	mipmaps = false;
	bool has_alpha = false;

	enum Status {
		READING_HEADER,
		READING_COLORS,
		READING_PIXELS,
		DONE
	};

	Status status = READING_HEADER;
	int line = 0;

	HashMap<String, Color> colormap;
	int colormap_size = 0;
	uint32_t pixel_size = 0;
	PoolVector<uint8_t>::Write w;

	while (status != DONE) {
		const char *line_ptr = p_xpm[line];
		ERR_FAIL_NULL_MSG(line_ptr, "The picture has fewer lines than its header says.");
		const size_t line_len = strlen(line_ptr);

		switch (status) {
			case READING_HEADER: {
				String line_str = line_ptr;
				line_str = line_str.replace("\t", " ");

				size_width = line_str.get_slicec(' ', 0).to_int();
				size_height = line_str.get_slicec(' ', 1).to_int();
				colormap_size = line_str.get_slicec(' ', 2).to_int();
				pixelchars = line_str.get_slicec(' ', 3).to_int();
				ERR_FAIL_COND(colormap_size > 32766);
				ERR_FAIL_COND(pixelchars > 5);
				ERR_FAIL_COND(size_width > 32767);
				ERR_FAIL_COND(size_height > 32767);
				// A picture needs at least one colour of at least one
				// character to name its pixels.
				ERR_FAIL_COND(colormap_size < 1);
				ERR_FAIL_COND(pixelchars < 1);
				status = READING_COLORS;
			} break;
			case READING_COLORS: {
				ERR_FAIL_COND_MSG(line_len < size_t(pixelchars), "Colour line " + itos(line) + " is shorter than its key.");
				// The same byte-per-character form as the pixel keys below.
				char key[6] = { 0, 0, 0, 0, 0, 0 };
				memcpy(key, line_ptr, size_t(pixelchars));
				const String colorstring = key;
				// Skip spaces, then "c", spaces, "#".
				const char *p = line_ptr + pixelchars;
				while (*p == ' ' || *p == '\t') {
					p++;
				}
				if (*p == 'c') {
					p++;
					while (*p == ' ' || *p == '\t') {
						p++;
					}
					if (*p == '#') {
						p++;
						uint8_t col_r = 0;
						uint8_t col_g = 0;
						uint8_t col_b = 0;
						uint8_t *comps[3] = { &col_r, &col_g, &col_b };
						bool complete = true;
						for (int comp = 0; comp < 3 && complete; comp++) {
							const int hi = _hex_value(p[0]);
							if (hi < 0) {
								complete = false;
								break;
							}
							const int lo = _hex_value(p[1]);
							if (lo < 0) {
								*comps[comp] = uint8_t(hi * 16);
								complete = false;
								break;
							}
							*comps[comp] = uint8_t(hi * 16 + lo);
							p += 2;
						}

						Color &c = colormap[colorstring];
						if (complete && col_r == 255 && col_g == 0 && col_b == 255) {
							c = Color(0, 0, 0, 0);
							has_alpha = true;
						} else {
							c = Color(float(col_r / 255.0), float(col_g / 255.0), float(col_b / 255.0), 1.0f);
						}
					}
				}
				if (line == colormap_size) {
					status = READING_PIXELS;
					create(size_width, size_height, false, has_alpha ? FORMAT_RGBA8 : FORMAT_RGB8);
					const Format expected = has_alpha ? FORMAT_RGBA8 : FORMAT_RGB8;
					if (empty() || width != size_width || height != size_height || format != expected) {
						return; // create() said why.
					}
					w = data.write();
					pixel_size = has_alpha ? 4 : 3;
				}
			} break;
			case READING_PIXELS: {
				const int y = line - colormap_size - 1;
				ERR_FAIL_COND_MSG(line_len < size_t(size_width) * size_t(pixelchars), "Pixel row " + itos(y) + " is shorter than the picture is wide.");
				for (int x = 0; x < size_width; x++) {
					char pixelstr[6] = { 0, 0, 0, 0, 0, 0 };
					for (int i = 0; i < pixelchars; i++) {
						pixelstr[i] = line_ptr[x * pixelchars + i];
					}

					Color *colorptr = colormap.getptr(pixelstr);
					ERR_FAIL_COND(!colorptr);
					uint8_t pixel[4];
					for (uint32_t i = 0; i < pixel_size; i++) {
						pixel[i] = CLAMP(int((*colorptr)[i] * 255), 0, 255);
					}
					memcpy(w.ptr() + (size_t(y) * size_width + x) * pixel_size, pixel, pixel_size);
				}

				if (y == (size_height - 1)) {
					status = DONE;
				}
			} break;
			default: {
			}
		}

		line++;
	}
}
