#include "core/io/translation_loader_po.h"

#include "core/os/file_access.h"
#include "core/translation.h"

namespace {

// Owns the file being read and closes it when the read ends, whatever the
// way out.
struct FileCloser {
	FileAccess *f;
	explicit FileCloser(FileAccess *p_f)
	    : f(p_f) {}
	void close() {
		if (f) {
			memdelete(f);
			f = nullptr;
		}
	}
	~FileCloser() { close(); }
};

enum {
	MO_MAGIC = 0x950412de,
};

String _utf8(const uint8_t *p_bytes, int p_len) {
	String s;
	if (p_len > 0) {
		s.parse_utf8(reinterpret_cast<const char *>(p_bytes), p_len);
	}
	return s;
}

// Reads the length/offset pair at p_entry_pos and the string it names into
// r_buffer, zero-terminated. False when the pair or the string lies outside
// the file.
bool _read_mo_string(FileAccess *p_f, uint64_t p_entry_pos, uint64_t p_file_len, Vector<uint8_t> &r_buffer, uint32_t &r_len) {
	if (p_entry_pos + 8 > p_file_len) {
		return false;
	}
	p_f->seek(p_entry_pos);
	const uint32_t len = p_f->get_32();
	const uint32_t offset = p_f->get_32();
	if (uint64_t(offset) + uint64_t(len) > p_file_len || len >= uint32_t(INT32_MAX)) {
		return false;
	}
	if (r_buffer.resize(int(len) + 1) != OK) {
		return false;
	}
	uint8_t *buf = r_buffer.ptrw();
	p_f->seek(offset);
	const int64_t got = p_f->get_buffer(buf, len);
	if (got != int64_t(len)) {
		return false;
	}
	buf[len] = 0;
	r_len = len;
	return true;
}

} // namespace

RES TranslationLoaderPO::load_translation(FileAccess *p_f, bool p_use_context, Error *r_error) {
	if (r_error) {
		*r_error = ERR_FILE_CORRUPT;
	}
	ERR_FAIL_COND_V(!p_f, RES());
	FileCloser file(p_f);
	FileAccess *f = p_f;

	const String path = f->get_path();
	Ref<Translation> translation;
	if (p_use_context) {
		translation = Ref<Translation>(memnew(ContextTranslation));
	} else {
		translation.instance();
	}
	String config;

	const uint32_t magic = f->get_32();
	if (magic == MO_MAGIC) {
		const uint32_t version = f->get_32();
		const uint32_t version_maj = version >> 16;
		const uint32_t version_min = version & 0xFFFF;
		if (version_maj > 1) {
			ERR_FAIL_V_MSG(RES(), vformat("Unsupported MO file %s, version %d.%d.", path, version_maj, version_min));
		}

		const uint32_t num_strings = f->get_32();
		const uint32_t id_table_offset = f->get_32();
		const uint32_t trans_table_offset = f->get_32();

		// Every offset and length comes from the file: each is checked
		// against its size before anything is read through it.
		const uint64_t file_len = f->get_len();
		const uint64_t table_len = uint64_t(num_strings) * 8;
		ERR_FAIL_COND_V_MSG(uint64_t(id_table_offset) + table_len > file_len || uint64_t(trans_table_offset) + table_len > file_len, RES(),
		    "Corrupt MO file, string tables outside the file: " + path + ".");

		Vector<uint8_t> data;
		for (uint32_t i = 0; i < num_strings; i++) {
			uint32_t len = 0;
			ERR_FAIL_COND_V_MSG(!_read_mo_string(f, uint64_t(id_table_offset) + uint64_t(i) * 8, file_len, data, len), RES(),
			    "Corrupt MO file, source string " + itos(i) + " outside the file: " + path + ".");

			String msg_context;
			String msg_id;
			{
				const uint8_t *bytes = data.ptr();
				uint32_t id_start = 0;
				for (uint32_t j = 0; j <= len; j++) {
					if (bytes[j] == 0x04) {
						msg_context = _utf8(bytes, j);
						id_start = j + 1;
					} else if (bytes[j] == 0) {
						// A plural entry is keyed by its singular.
						msg_id = _utf8(bytes + id_start, j - id_start);
						break;
					}
				}
			}

			ERR_FAIL_COND_V_MSG(!_read_mo_string(f, uint64_t(trans_table_offset) + uint64_t(i) * 8, file_len, data, len), RES(),
			    "Corrupt MO file, translated string " + itos(i) + " outside the file: " + path + ".");

			if (msg_id.empty()) {
				config = _utf8(data.ptr(), len);
			} else {
				// Only the first plural form.
				const uint8_t *bytes = data.ptr();
				uint32_t end = 0;
				while (bytes[end] != 0) {
					end++;
				}
				translation->add_context_message(msg_id, _utf8(bytes, end), msg_context);
			}
		}

		file.close();
	} else {
		f->seek(0);

		enum Status {
			EXPECT_ENTRY,
			IN_MSGID,
			IN_MSGSTR,
			IN_MSGCTXT,
		};

		Status status = EXPECT_ENTRY;
		String msg_id;
		String msg_str;
		String msg_context;
		bool skip_this = false;
		bool skip_next = false;
		bool entered_context = false;
		int line = 1;

		while (true) {
			String l = f->get_line().strip_edges();
			const bool is_eof = f->eof_reached();

			if (is_eof && l.empty()) {
				if (status == IN_MSGID || status == IN_MSGCTXT) {
					ERR_FAIL_V_MSG(RES(), "Unexpected EOF while reading PO file at: " + path + ":" + itos(line));
				}
				break;
			}

			if (l.begins_with("msgctxt")) {
				if (status != IN_MSGSTR) {
					ERR_FAIL_V_MSG(RES(), "Unexpected 'msgctxt', was expecting 'msgstr' before 'msgctxt' while parsing: " + path + ":" + itos(line));
				}
				// The previous entry ends here.
				if (!skip_this && !msg_id.empty()) {
					translation->add_context_message(msg_id, msg_str, msg_context);
				}
				msg_context = "";
				l = l.substr(7, l.length()).strip_edges();
				status = IN_MSGCTXT;
				entered_context = true;
			}

			if (l.begins_with("msgid")) {
				if (status == IN_MSGID) {
					ERR_FAIL_V_MSG(RES(), "Unexpected 'msgid', was expecting 'msgstr' while parsing: " + path + ":" + itos(line));
				}
				if (!msg_id.empty()) {
					// An entry opened by a context was already added there.
					if (!skip_this && !entered_context) {
						translation->add_context_message(msg_id, msg_str, msg_context);
					}
				} else if (config.empty()) {
					config = msg_str;
				}

				l = l.substr(5, l.length()).strip_edges();
				status = IN_MSGID;
				if (!entered_context) {
					msg_context = "";
				}
				msg_id = "";
				msg_str = "";
				skip_this = skip_next;
				skip_next = false;
				entered_context = false;
			}

			if (l.begins_with("msgstr")) {
				if (status != IN_MSGID) {
					ERR_FAIL_V_MSG(RES(), "Unexpected 'msgstr', was expecting 'msgid' before 'msgstr' while parsing: " + path + ":" + itos(line));
				}
				l = l.substr(6, l.length()).strip_edges();
				status = IN_MSGSTR;
			}

			if (l.empty() || l.begins_with("#")) {
				if (l.find("fuzzy") != -1) {
					skip_next = true;
				}
				line++;
				if (is_eof) {
					break;
				}
				continue;
			}

			if (!l.begins_with("\"") || status == EXPECT_ENTRY) {
				ERR_FAIL_V_MSG(RES(), "Invalid line '" + l + "' while parsing: " + path + ":" + itos(line));
			}

			l = l.substr(1, l.length());
			// The first quote that no unescaped backslash escapes closes the
			// string; what follows it is ignored.
			int end_pos = -1;
			bool escaped = false;
			for (int i = 0; i < l.length(); i++) {
				if (escaped) {
					escaped = false;
					continue;
				}
				if (l[i] == '\\') {
					escaped = true;
				} else if (l[i] == '"') {
					end_pos = i;
					break;
				}
			}
			if (end_pos == -1) {
				ERR_FAIL_V_MSG(RES(), "Expected '\"' at end of message while parsing: " + path + ":" + itos(line));
			}

			l = l.substr(0, end_pos).c_unescape();

			if (status == IN_MSGID) {
				msg_id += l;
			} else if (status == IN_MSGSTR) {
				msg_str += l;
			} else if (status == IN_MSGCTXT) {
				msg_context += l;
			}

			line++;
			if (is_eof) {
				break;
			}
		}

		if (status == IN_MSGSTR) {
			if (!msg_id.empty()) {
				if (!skip_this) {
					translation->add_context_message(msg_id, msg_str, msg_context);
				}
			} else if (config.empty()) {
				config = msg_str;
			}
		}

		file.close();
	}

	ERR_FAIL_COND_V_MSG(config == "", RES(), "No config found in file: " + path + ".");

	Vector<String> configs = config.split("\n");
	for (int i = 0; i < configs.size(); i++) {
		const String c = configs[i].strip_edges();
		const int p = c.find(":");
		if (p == -1) {
			continue;
		}
		const String prop = c.substr(0, p).strip_edges();
		const String value = c.substr(p + 1, c.length()).strip_edges();
		if (prop == "X-Language" || prop == "Language") {
			translation->set_locale(value);
		}
	}

	if (r_error) {
		*r_error = OK;
	}
	return translation;
}

RES TranslationLoaderPO::load(const String &p_path, const String &p_original_path, Error *r_error) {
	if (r_error) {
		*r_error = ERR_CANT_OPEN;
	}

	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	ERR_FAIL_COND_V_MSG(!f, RES(), "Cannot open file '" + p_path + "'.");

	return load_translation(f, false, r_error);
}

void TranslationLoaderPO::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("po");
	p_extensions->push_back("mo");
}

bool TranslationLoaderPO::handles_type(const String &p_type) const {
	return (p_type == "Translation");
}

String TranslationLoaderPO::get_resource_type(const String &p_path) const {
	const String ext = p_path.get_extension().to_lower();
	if (ext == "po" || ext == "mo") {
		return "Translation";
	}
	return "";
}
