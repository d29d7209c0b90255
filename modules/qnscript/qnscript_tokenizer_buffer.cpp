#include "modules/qnscript/qnscript_tokenizer.h"

#include "core/error_macros.h"
#include "core/hash_map.h"
#include "core/io/marshalls.h"
#include "core/map.h"

#include <string.h>

#include <algorithm>
#include <utility>
#include <vector>

// Identifier bytes are stored scrambled with this byte, so that a buffer
// does not show its names as plain text.
static const uint8_t QN_IDENTIFIER_SCRAMBLE = 0xb6;

static const uint8_t QN_BUFFER_MAGIC[4] = { 'Q', 'N', 'S', 'C' };
static const int QN_BUFFER_HEADER_SIZE = 24;

// --- Writing ---

Vector<uint8_t> QNScriptTokenizerBuffer::parse_code_string(const String &p_code) {
	Vector<uint8_t> buf;

	Map<StringName, int> identifier_map;
	HashMap<Variant, int, VariantHasher, VariantComparator> constant_map;
	Map<uint32_t, int> line_map; // Line -> index of its first token.
	Vector<uint32_t> token_array;

	QNScriptTokenizerText tt;
	tt.set_code(p_code);
	int line = -1;

	while (true) {
		if (tt.get_token_line() != line) {
			line = tt.get_token_line();
			// A line the format cannot hold is no buffer at all.
			ERR_FAIL_COND_V(line < 0 || line > TOKEN_LINE_MASK, Vector<uint8_t>());
			line_map[line] = token_array.size();
		}

		const Token kind = tt.get_token();
		uint32_t payload = 0;
		switch (kind) {
			case TK_IDENTIFIER: {
				const StringName id = tt.get_token_identifier();
				Map<StringName, int>::Element *E = identifier_map.find(id);
				if (!E) {
					E = identifier_map.insert(id, identifier_map.size());
				}
				payload = E->get();
			} break;
			case TK_CONSTANT: {
				const Variant &c = tt.get_token_constant();
				const int *idx = constant_map.getptr(c);
				if (idx) {
					payload = *idx;
				} else {
					payload = constant_map.size();
					constant_map[c] = payload;
				}
			} break;
			case TK_BUILT_IN_TYPE:
				payload = tt.get_token_type();
				break;
			case TK_BUILT_IN_FUNC:
				payload = tt.get_token_built_in_func();
				break;
			case TK_NEWLINE:
				ERR_FAIL_COND_V(tt.get_token_line_indent() < 0, Vector<uint8_t>());
				payload = tt.get_token_line_indent();
				break;
			case TK_ERROR:
				ERR_FAIL_V(Vector<uint8_t>());
			default:
				break;
		}
		ERR_FAIL_COND_V(payload > TOKEN_LINE_MASK, Vector<uint8_t>());
		token_array.push_back(uint32_t(kind) | (payload << TOKEN_BITS));

		if (kind == TK_EOF) {
			break;
		}
		tt.advance();
	}

	// Tables in index order.
	Vector<StringName> identifier_table;
	identifier_table.resize(identifier_map.size());
	for (Map<StringName, int>::Element *E = identifier_map.front(); E; E = E->next()) {
		identifier_table.write[E->get()] = E->key();
	}
	Vector<Variant> constant_table;
	constant_table.resize(constant_map.size());
	for (const Variant *K = constant_map.next(nullptr); K; K = constant_map.next(K)) {
		constant_table.write[constant_map[*K]] = *K;
	}

	// Lines rise with the tokens, so the line order is the token order.
	std::vector<std::pair<uint32_t, uint32_t>> line_entries;
	for (Map<uint32_t, int>::Element *E = line_map.front(); E; E = E->next()) {
		line_entries.push_back(std::make_pair(uint32_t(E->get()), E->key()));
	}
	std::stable_sort(line_entries.begin(), line_entries.end(), [](const std::pair<uint32_t, uint32_t> &a, const std::pair<uint32_t, uint32_t> &b) { return a.first < b.first; });

	buf.resize(QN_BUFFER_HEADER_SIZE);
	uint8_t *w = buf.ptrw();
	memcpy(w, QN_BUFFER_MAGIC, 4);
	encode_uint32(BYTECODE_VERSION, &w[4]);
	encode_uint32(identifier_table.size(), &w[8]);
	encode_uint32(constant_table.size(), &w[12]);
	encode_uint32(line_entries.size(), &w[16]);
	encode_uint32(token_array.size(), &w[20]);

	for (int i = 0; i < identifier_table.size(); i++) {
		const CharString cs = String(identifier_table[i]).utf8();
		const int len = cs.length() + 1;
		const int padded = (len + 3) & ~3;
		const int at = buf.size();
		buf.resize(at + 4 + padded);
		w = buf.ptrw();
		encode_uint32(padded, &w[at]);
		for (int j = 0; j < padded; j++) {
			const uint8_t c = j < cs.length() ? uint8_t(cs[j]) : 0;
			w[at + 4 + j] = c ^ QN_IDENTIFIER_SCRAMBLE;
		}
	}

	for (int i = 0; i < constant_table.size(); i++) {
		int len = 0;
		Error err = encode_variant(constant_table[i], nullptr, len);
		ERR_FAIL_COND_V_MSG(err != OK, Vector<uint8_t>(), "Error when trying to encode Variant.");
		const int at = buf.size();
		buf.resize(at + len);
		encode_variant(constant_table[i], &buf.ptrw()[at], len);
	}

	for (const std::pair<uint32_t, uint32_t> &entry : line_entries) {
		uint8_t ibuf[8];
		encode_uint32(entry.first, &ibuf[0]);
		encode_uint32(entry.second, &ibuf[4]);
		for (int j = 0; j < 8; j++) {
			buf.push_back(ibuf[j]);
		}
	}

	for (int i = 0; i < token_array.size(); i++) {
		const uint32_t word = token_array[i];
		if (word < 256) {
			buf.push_back(uint8_t(word));
		} else {
			uint8_t ibuf[4];
			encode_uint32(word, ibuf);
			ibuf[0] |= TOKEN_BYTE_MASK;
			for (int j = 0; j < 4; j++) {
				buf.push_back(ibuf[j]);
			}
		}
	}

	return buf;
}

// --- Reading ---

Error QNScriptTokenizerBuffer::set_code_buffer(const Vector<uint8_t> &p_buffer) {
	const uint8_t *buf = p_buffer.ptr();
	ERR_FAIL_COND_V(p_buffer.size() < QN_BUFFER_HEADER_SIZE || memcmp(buf, QN_BUFFER_MAGIC, 4) != 0, ERR_INVALID_DATA);

	const int version = int32_t(decode_uint32(&buf[4]));
	ERR_FAIL_COND_V_MSG(version > 13, ERR_INVALID_DATA, "Bytecode is too recent! Please use a newer engine version.");

	// Counts are checked against the bytes left before any table is sized:
	// an identifier takes at least 8 bytes, a constant 4, a line entry 8
	// and a token 1.
	const uint64_t identifier_count = decode_uint32(&buf[8]);
	const uint64_t constant_count = decode_uint32(&buf[12]);
	const uint64_t line_count = decode_uint32(&buf[16]);
	const uint64_t token_count = decode_uint32(&buf[20]);

	const uint8_t *b = &buf[QN_BUFFER_HEADER_SIZE];
	uint64_t total_len = p_buffer.size() - QN_BUFFER_HEADER_SIZE;

	ERR_FAIL_COND_V(identifier_count * 8 > total_len, ERR_INVALID_DATA);
	identifiers.resize(identifier_count);
	for (uint64_t i = 0; i < identifier_count; i++) {
		ERR_FAIL_COND_V(total_len < 4, ERR_INVALID_DATA);
		const int64_t len = int32_t(decode_uint32(b));
		// The writer never stores an empty record; one would leave no room
		// for the terminating zero.
		ERR_FAIL_COND_V(len <= 0, ERR_INVALID_DATA);
		ERR_FAIL_COND_V(uint64_t(len) > total_len - 4, ERR_INVALID_DATA);
		b += 4;
		Vector<uint8_t> cs;
		cs.resize(len);
		uint8_t *csw = cs.ptrw();
		for (int64_t j = 0; j < len; j++) {
			csw[j] = b[j] ^ QN_IDENTIFIER_SCRAMBLE;
		}
		csw[len - 1] = 0;
		String s;
		s.parse_utf8((const char *)csw);
		identifiers.write[i] = s;
		b += len;
		total_len -= len + 4;
	}

	ERR_FAIL_COND_V(constant_count * 4 > total_len, ERR_INVALID_DATA);
	constants.resize(constant_count);
	for (uint64_t i = 0; i < constant_count; i++) {
		Variant v;
		int len = 0;
		const Error err = decode_variant(v, b, int(MIN(total_len, uint64_t(0x7fffffff))), &len, false);
		if (err) {
			return err;
		}
		ERR_FAIL_COND_V(len <= 0 || uint64_t(len) > total_len, ERR_INVALID_DATA);
		constants.write[i] = v;
		b += len;
		total_len -= len;
	}

	ERR_FAIL_COND_V(line_count * 8 > total_len, ERR_INVALID_DATA);
	// Sorted once, not pair by pair: a later pair of the same token wins.
	std::vector<std::pair<uint32_t, uint32_t>> line_entries;
	line_entries.reserve(line_count);
	for (uint64_t i = 0; i < line_count; i++) {
		line_entries.push_back(std::make_pair(decode_uint32(b), decode_uint32(b + 4)));
		b += 8;
		total_len -= 8;
	}
	std::stable_sort(line_entries.begin(), line_entries.end(), [](const std::pair<uint32_t, uint32_t> &a, const std::pair<uint32_t, uint32_t> &b) { return a.first < b.first; });
	lines.clear();
	for (size_t i = 0; i < line_entries.size(); i++) {
		if (i + 1 < line_entries.size() && line_entries[i + 1].first == line_entries[i].first) {
			continue;
		}
		lines.insert(line_entries[i].first, line_entries[i].second);
	}

	ERR_FAIL_COND_V(token_count > total_len, ERR_INVALID_DATA);
	tokens.resize(token_count);
	for (uint64_t i = 0; i < token_count; i++) {
		ERR_FAIL_COND_V(total_len < 1, ERR_INVALID_DATA);
		uint32_t word;
		if (*b & TOKEN_BYTE_MASK) {
			ERR_FAIL_COND_V(total_len < 4, ERR_INVALID_DATA);
			word = decode_uint32(b) & ~uint32_t(TOKEN_BYTE_MASK);
			b += 4;
			total_len -= 4;
		} else {
			word = *b;
			b += 1;
			total_len -= 1;
		}
		// Kinds, types and built-in ids index the parser's tables.
		const uint32_t kind = word & TOKEN_MASK;
		ERR_FAIL_COND_V(kind >= TK_MAX, ERR_INVALID_DATA);
		ERR_FAIL_COND_V(kind == TK_BUILT_IN_TYPE && (word >> TOKEN_BITS) >= Variant::VARIANT_MAX, ERR_INVALID_DATA);
		ERR_FAIL_COND_V(kind == TK_BUILT_IN_FUNC && (word >> TOKEN_BITS) >= QNScriptFunctions::FUNC_MAX, ERR_INVALID_DATA);
		tokens.write[i] = word;
	}
	// A written buffer ends with the end token. One that lacks it gets it
	// here: the parser would otherwise stand on the last token for ever
	// (advancing past the last token is refused).
	if (token_count == 0 || Token(tokens[token_count - 1] & TOKEN_MASK) != TK_EOF) {
		tokens.push_back(uint32_t(TK_EOF));
	}

	token = 0;
	return OK;
}

// --- Queries ---

QNScriptTokenizer::Token QNScriptTokenizerBuffer::get_token(int p_offset) const {
	const int64_t offset = int64_t(token) + p_offset;
	if (offset < 0 || offset >= tokens.size()) {
		return TK_EOF;
	}
	return Token(tokens[offset] & TOKEN_MASK);
}

StringName QNScriptTokenizerBuffer::get_token_identifier(int p_offset) const {
	const int offset = token + p_offset;
	ERR_FAIL_INDEX_V(offset, tokens.size(), StringName());
	const uint32_t identifier = tokens[offset] >> TOKEN_BITS;
	ERR_FAIL_UNSIGNED_INDEX_V(identifier, (uint32_t)identifiers.size(), StringName());
	return identifiers[identifier];
}

const Variant &QNScriptTokenizerBuffer::get_token_constant(int p_offset) const {
	const int offset = token + p_offset;
	ERR_FAIL_INDEX_V(offset, tokens.size(), nil);
	const uint32_t constant = tokens[offset] >> TOKEN_BITS;
	ERR_FAIL_UNSIGNED_INDEX_V(constant, (uint32_t)constants.size(), nil);
	return constants[constant];
}

QNScriptFunctions::Function QNScriptTokenizerBuffer::get_token_built_in_func(int p_offset) const {
	const int offset = token + p_offset;
	ERR_FAIL_INDEX_V(offset, tokens.size(), QNScriptFunctions::FUNC_MAX);
	return QNScriptFunctions::Function(tokens[offset] >> TOKEN_BITS);
}

Variant::Type QNScriptTokenizerBuffer::get_token_type(int p_offset) const {
	const int offset = token + p_offset;
	ERR_FAIL_INDEX_V(offset, tokens.size(), Variant::NIL);
	return Variant::Type(tokens[offset] >> TOKEN_BITS);
}

int64_t QNScriptTokenizerBuffer::_line_word(int p_index) const {
	if (lines.empty()) {
		return -1;
	}
	const uint32_t at = p_index < 0 ? 0 : uint32_t(p_index);
	int pos = lines.find_nearest(at);
	if (pos >= lines.size() || lines.getk(pos) != at) {
		// The entry before the insertion point; the first one when the
		// token lies before every entry.
		pos = pos > 0 ? pos - 1 : 0;
	}
	return lines.getv(pos);
}

int QNScriptTokenizerBuffer::get_token_line(int p_offset) const {
	const int64_t word = _line_word(token + p_offset);
	return word < 0 ? -1 : int(word & TOKEN_LINE_MASK);
}

int QNScriptTokenizerBuffer::get_token_column(int p_offset) const {
	const int64_t word = _line_word(token + p_offset);
	return word < 0 ? -1 : int(word >> TOKEN_LINE_BITS);
}

int QNScriptTokenizerBuffer::get_token_line_indent(int p_offset) const {
	const int offset = token + p_offset;
	ERR_FAIL_INDEX_V(offset, tokens.size(), 0);
	return int(tokens[offset] >> TOKEN_BITS);
}

String QNScriptTokenizerBuffer::get_token_error(int p_offset) const {
	ERR_FAIL_V(String());
}

void QNScriptTokenizerBuffer::advance(int p_amount) {
	ERR_FAIL_INDEX(p_amount + token, tokens.size());
	token += p_amount;
}

const Vector<QNScriptTokenizer::WarningSkip> &QNScriptTokenizerBuffer::get_warning_skips() const {
	static const Vector<WarningSkip> none;
	return none;
}

const Set<String> &QNScriptTokenizerBuffer::get_warning_global_skips() const {
	static const Set<String> none;
	return none;
}
