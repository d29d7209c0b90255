// Build-time tool: writes the game-controller mapping lines that the
// system's SDL2 library carries for Linux as a C++ fragment (a list of string
// literals and the library's version), read through SDL's public API.
// Usage: gen_controller_mappings <output file>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string c_literal(const char *p_text) {
	std::string out = "\"";
	for (const char *c = p_text; *c; c++) {
		if (*c == '"' || *c == '\\') {
			out += '\\';
		}
		out += *c;
	}
	return out + "\"";
}

// The line without the fields that say nothing to the engine: bindings
// with no input ("leftx:", unbound on that pad) and the name checksum
// ("crc:"), which the engine's parser would report on every start.
std::string clean_line(const std::string &p_line) {
	std::string out;
	size_t start = 0;
	int field = 0;
	while (start <= p_line.size()) {
		size_t end = p_line.find(',', start);
		if (end == std::string::npos) {
			end = p_line.size();
		}
		const std::string piece = p_line.substr(start, end - start);
		const bool empty_input = !piece.empty() && piece.back() == ':';
		const bool checksum = piece.compare(0, 4, "crc:") == 0;
		if (field < 2 || !(empty_input || checksum)) {
			out += (field ? "," : "") + piece;
		}
		field++;
		start = end + 1;
	}
	return out;
}

} // namespace

int main(int argc, char **argv) {
	if (argc != 2) {
		fprintf(stderr, "usage: %s <output file>\n", argv[0]);
		return 2;
	}
	// Only the library's own database: no mappings from the environment and
	// no probing of devices.
	unsetenv("SDL_GAMECONTROLLERCONFIG");
	unsetenv("SDL_GAMECONTROLLERCONFIG_FILE");
	SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
	if (SDL_Init(SDL_INIT_GAMECONTROLLER) != 0) {
		fprintf(stderr, "SDL_Init failed: %s\n", SDL_GetError());
		return 1;
	}

	std::string text = "// Generated at build time from the SDL2 library's game-controller database; do not edit.\n";
	SDL_version version;
	SDL_GetVersion(&version);
	text += "#define QUARN_LINUX_CONTROLLER_MAPPINGS_VERSION \"SDL " + std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.patch) + "\"\n";
	text += "#define QUARN_LINUX_CONTROLLER_MAPPINGS";
	const int count = SDL_GameControllerNumMappings();
	for (int i = 0; i < count; i++) {
		char *mapping = SDL_GameControllerMappingForIndex(i);
		if (!mapping) {
			continue;
		}
		text += " \\\n\t" + c_literal(clean_line(mapping).c_str()) + ",";
		SDL_free(mapping);
	}
	text += "\n";
	SDL_Quit();

	FILE *f = fopen(argv[1], "w");
	if (!f || fwrite(text.data(), 1, text.size(), f) != text.size() || fclose(f) != 0) {
		fprintf(stderr, "cannot write %s\n", argv[1]);
		return 1;
	}
	return 0;
}
