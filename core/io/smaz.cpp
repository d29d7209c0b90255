#include "core/io/smaz.h"

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/typedefs.h"

#include <cstring>

namespace {

struct Fragment {
	const char *text;
	uint8_t length;
};

enum {
	CODEBOOK_SIZE = 254,
	ESCAPE_ONE = 254, // One verbatim byte follows.
	ESCAPE_RUN = 255, // A count N follows, then N + 1 verbatim bytes.
	MAX_RUN = 256,
	MAX_FRAGMENT = 12,
};

// Fragments of interface texts: every lowercase letter, digit and common
// punctuation mark on its own (so plain text never needs an escape), the
// terminating zero byte, then frequent words, word starts and endings.
// Chosen by how many bytes they saved over a sample of interface messages.
// clang-format off
#define FRAG(m_text) \
	{ m_text, uint8_t(sizeof(m_text) - 1) }
const Fragment codebook[CODEBOOK_SIZE] = {
	FRAG("\0"), FRAG(" "), FRAG("a"), FRAG("b"), FRAG("c"), FRAG("d"),
	FRAG("e"), FRAG("f"), FRAG("g"), FRAG("h"), FRAG("i"), FRAG("j"),
	FRAG("k"), FRAG("l"), FRAG("m"), FRAG("n"), FRAG("o"), FRAG("p"),
	FRAG("q"), FRAG("r"), FRAG("s"), FRAG("t"), FRAG("u"), FRAG("v"),
	FRAG("w"), FRAG("x"), FRAG("y"), FRAG("z"), FRAG("A"), FRAG("B"),
	FRAG("C"), FRAG("D"), FRAG("F"), FRAG("G"), FRAG("H"), FRAG("I"),
	FRAG("L"), FRAG("M"), FRAG("N"), FRAG("O"), FRAG("P"), FRAG("R"),
	FRAG("S"), FRAG("T"), FRAG("U"), FRAG("V"), FRAG("W"), FRAG("0"),
	FRAG("1"), FRAG("2"), FRAG("3"), FRAG("4"), FRAG("5"), FRAG("6"),
	FRAG("7"), FRAG("8"), FRAG("9"), FRAG("."), FRAG(","), FRAG(":"),
	FRAG("!"), FRAG("?"), FRAG("'"), FRAG("\""), FRAG("-"), FRAG("("),
	FRAG(")"), FRAG("/"), FRAG("%"), FRAG("_"), FRAG("\n"), FRAG("..."),
	FRAG("%d"), FRAG(" the "), FRAG("the "), FRAG(" of "), FRAG(" to "), FRAG(" and "),
	FRAG(" in "), FRAG(" is "), FRAG(" a "), FRAG(" for "), FRAG(" not "), FRAG(" with "),
	FRAG(" from "), FRAG(" or "), FRAG(" are "), FRAG(" by "), FRAG(" an "), FRAG(" new "),
	FRAG(" already "), FRAG(" found"), FRAG(" selected"), FRAG(" propert"), FRAG(" file"), FRAG(" project"),
	FRAG(" name"), FRAG(" resource"), FRAG(" import"), FRAG(" export"), FRAG(" error"), FRAG(" invalid"),
	FRAG(" open"), FRAG(" save"), FRAG(" select"), FRAG(" folder"), FRAG(" object"), FRAG("The "),
	FRAG("This "), FRAG("Add "), FRAG("Create "), FRAG("Delete "), FRAG("Remove "), FRAG("Open "),
	FRAG("Save "), FRAG("Select "), FRAG("New "), FRAG("Show "), FRAG("Enable "), FRAG("Disable "),
	FRAG("Error"), FRAG("Import"), FRAG("Export"), FRAG("Project"), FRAG("File"), FRAG("Invalid "),
	FRAG("Clear "), FRAG("Copy "), FRAG("Move "), FRAG("Rename "), FRAG("Reset "), FRAG("Close "),
	FRAG("Warning"), FRAG("Name"), FRAG("Path"), FRAG("Type"), FRAG("Value"), FRAG("Script"),
	FRAG("Resource"), FRAG("tion"), FRAG("ing "), FRAG("ing"), FRAG("ed "), FRAG("s "),
	FRAG("e "), FRAG("d "), FRAG("t "), FRAG("n "), FRAG("ment"), FRAG("able"),
	FRAG("th"), FRAG("in"), FRAG("er"), FRAG("re"), FRAG("on"), FRAG("at"),
	FRAG("en"), FRAG("nd"), FRAG("es"), FRAG("or"), FRAG("te"), FRAG("ed"),
	FRAG("is"), FRAG("it"), FRAG("ar"), FRAG("st"), FRAG("nt"), FRAG("ng"),
	FRAG("se"), FRAG("ha"), FRAG("ou"), FRAG("me"), FRAG("de"), FRAG("ri"),
	FRAG("ro"), FRAG("ic"), FRAG("ra"), FRAG("ce"), FRAG("li"), FRAG("ch"),
	FRAG("ll"), FRAG("om"), FRAG("ta"), FRAG("ns"), FRAG("ec"), FRAG("ac"),
	FRAG("il"), FRAG("ut"), FRAG("ss"), FRAG("lo"), FRAG("ad"), FRAG("ol"),
	FRAG("em"), FRAG("ex"), FRAG("ow"), FRAG("ation"), FRAG("ion"), FRAG("ect"),
	FRAG("ent"), FRAG("ate"), FRAG("all"), FRAG("ll "), FRAG("ver"), FRAG("ter"),
	FRAG("con"), FRAG("com"), FRAG("per"), FRAG("ist"), FRAG("ort"), FRAG("here"),
	FRAG("ions"), FRAG("ting "), FRAG(" to"), FRAG("Hide "), FRAG("Select"), FRAG("Folder"),
	FRAG("project"), FRAG(".\0"), FRAG("Delete"), FRAG("Save"), FRAG("Insert "), FRAG("Copy"),
	FRAG("Edit"), FRAG("Find "), FRAG("Page"), FRAG("Layer"), FRAG("Animation"), FRAG("Settings"),
	FRAG("Default"), FRAG("Selection"), FRAG("Convert "), FRAG(" items"), FRAG(" selected "), FRAG("Are you sure"),
	FRAG(" want to "), FRAG("Please "), FRAG(" please "), FRAG("could not "), FRAG("Could not "), FRAG("Unable to "),
	FRAG(" cannot "), FRAG("failed"), FRAG("Failed"), FRAG("to "), FRAG("ck"), FRAG("ight"),
	FRAG("ple"), FRAG("ize"), FRAG("ose"), FRAG("use"), FRAG("ied"), FRAG(" the"),
	FRAG("The"), FRAG("this"),
};
#undef FRAG
// clang-format on

// Codebook entries by first byte, longest first, so the parser finds every
// match at a position with one short scan.
struct FragmentIndex {
	uint8_t start[257]; // Codes starting with byte b: codes[start[b]] up to codes[start[b + 1]].
	uint8_t codes[CODEBOOK_SIZE];

	FragmentIndex() {
		int n = 0;
		for (int b = 0; b < 256; b++) {
			start[b] = uint8_t(n);
			for (int len = MAX_FRAGMENT; len >= 1; len--) {
				for (int c = 0; c < CODEBOOK_SIZE; c++) {
					if (codebook[c].length == len && uint8_t(codebook[c].text[0]) == b) {
						codes[n++] = uint8_t(c);
					}
				}
			}
		}
		start[256] = uint8_t(n);
	}
};

const FragmentIndex &fragment_index() {
	static const FragmentIndex index;
	return index;
}

_FORCE_INLINE_ uint32_t run_cost(uint32_t p_len) {
	return p_len == 1 ? 2 : p_len + 2;
}

} // namespace

int smaz_compress(const char *p_in, int p_in_len, char *p_out, int p_out_len) {
	ERR_FAIL_COND_V(p_in_len < 0 || p_out_len < 0, p_out_len < 0 ? 0 : p_out_len + 1);
	ERR_FAIL_COND_V(p_in_len > 0 && !p_in, p_out_len + 1);
	ERR_FAIL_COND_V(p_out_len > 0 && !p_out, p_out_len + 1);
	if (p_in_len == 0) {
		return 0;
	}

	const uint8_t *in = reinterpret_cast<const uint8_t *>(p_in);
	const uint32_t n = uint32_t(p_in_len);
	const FragmentIndex &index = fragment_index();

	// Shortest output, by dynamic programming from the end: cost[i] is the
	// fewest bytes that encode in[i..n). A step is a codebook code (1 byte),
	// one escaped byte (2) or a run of 2 to 256 verbatim bytes (length + 2).
	// The best run start is a sliding-window minimum of j + cost[j], kept in
	// a monotonic queue, so the parse stays linear in the input length.
	uint32_t *cost = static_cast<uint32_t *>(Memory::alloc_static(sizeof(uint32_t) * (size_t(n) + 1)));
	uint16_t *step = static_cast<uint16_t *>(Memory::alloc_static(sizeof(uint16_t) * size_t(n)));
	uint32_t *window = static_cast<uint32_t *>(Memory::alloc_static(sizeof(uint32_t) * (MAX_RUN + 1)));
	if (!cost || !step || !window) {
		if (cost) {
			Memory::free_static(cost);
		}
		if (step) {
			Memory::free_static(step);
		}
		if (window) {
			Memory::free_static(window);
		}
		ERR_FAIL_V_MSG(p_out_len + 1, "Out of memory while compressing a text.");
	}

	// step[i]: a code (below 256) or 256 + run length.
	cost[n] = 0;
	// Ring of candidate run ends j, newest (smallest j) at the head; their
	// j + cost[j] grows from the tail to the head, so the tail is the best.
	uint32_t head = 0, count = 0;
	const uint32_t ring = MAX_RUN + 1;
	for (uint32_t i = n; i-- > 0;) {
		// Window for runs starting at i: ends j in [i + 2, i + 256].
		if (i + 2 <= n) {
			const uint32_t j = i + 2;
			const uint64_t m = uint64_t(j) + cost[j];
			while (count > 0 && uint64_t(window[head]) + cost[window[head]] >= m) {
				head = (head + 1) % ring;
				count--;
			}
			head = (head + ring - 1) % ring;
			window[head] = j;
			count++;
		}
		while (count > 0 && window[(head + count - 1) % ring] > i + MAX_RUN) {
			count--;
		}

		uint32_t best = run_cost(1) + cost[i + 1];
		uint16_t best_step = 256 + 1;
		if (count > 0) {
			const uint32_t j = window[(head + count - 1) % ring];
			const uint32_t c = run_cost(j - i) + cost[j];
			if (c < best) {
				best = c;
				best_step = uint16_t(256 + (j - i));
			}
		}
		const int end = index.start[in[i] + 1];
		for (int k = index.start[in[i]]; k < end; k++) {
			const Fragment &f = codebook[index.codes[k]];
			if (f.length <= n - i && memcmp(f.text, in + i, f.length) == 0) {
				const uint32_t c = 1 + cost[i + f.length];
				if (c < best) {
					best = c;
					best_step = index.codes[k];
				}
			}
		}
		cost[i] = best;
		step[i] = best_step;
	}

	const uint32_t total = cost[0];
	int result = 0;
	if (total > uint32_t(p_out_len)) {
		// Saturated: the true size may exceed an int.
		result = total > uint32_t(INT32_MAX) ? INT32_MAX : int(total);
		if (result <= p_out_len) {
			result = p_out_len + 1;
		}
	} else {
		uint8_t *out = reinterpret_cast<uint8_t *>(p_out);
		uint32_t o = 0;
		for (uint32_t i = 0; i < n;) {
			const uint16_t s = step[i];
			if (s < 256) {
				out[o++] = uint8_t(s);
				i += codebook[s].length;
			} else if (s == 256 + 1) {
				out[o++] = ESCAPE_ONE;
				out[o++] = in[i];
				i++;
			} else {
				const uint32_t len = s - 256;
				out[o++] = ESCAPE_RUN;
				out[o++] = uint8_t(len - 1);
				memcpy(out + o, in + i, len);
				o += len;
				i += len;
			}
		}
		result = int(o);
	}

	Memory::free_static(cost);
	Memory::free_static(step);
	Memory::free_static(window);
	return result;
}

int smaz_decompress(const char *p_in, int p_in_len, char *p_out, int p_out_len) {
	ERR_FAIL_COND_V(p_in_len < 0 || p_out_len < 0, -1);
	ERR_FAIL_COND_V(p_in_len > 0 && !p_in, -1);
	ERR_FAIL_COND_V(p_out_len > 0 && !p_out, -1);

	const uint8_t *in = reinterpret_cast<const uint8_t *>(p_in);
	uint8_t *out = reinterpret_cast<uint8_t *>(p_out);
	int i = 0;
	int o = 0;
	while (i < p_in_len) {
		const uint8_t c = in[i];
		const uint8_t *src;
		int len;
		if (c < CODEBOOK_SIZE) {
			src = reinterpret_cast<const uint8_t *>(codebook[c].text);
			len = codebook[c].length;
			i += 1;
		} else if (c == ESCAPE_ONE) {
			ERR_FAIL_COND_V_MSG(p_in_len - i < 2, -1, "Compressed text ends inside an escape.");
			src = in + i + 1;
			len = 1;
			i += 2;
		} else {
			ERR_FAIL_COND_V_MSG(p_in_len - i < 2, -1, "Compressed text ends inside an escape.");
			len = int(in[i + 1]) + 1;
			ERR_FAIL_COND_V_MSG(p_in_len - i - 2 < len, -1, "Compressed text ends inside an escape.");
			src = in + i + 2;
			i += 2 + len;
		}
		if (len > p_out_len - o) {
			if (p_out_len > o) {
				memcpy(out + o, src, size_t(p_out_len - o));
			}
			return p_out_len + 1;
		}
		memcpy(out + o, src, size_t(len));
		o += len;
	}
	return o;
}
