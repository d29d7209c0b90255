// The project settings store against plain maps of Variant (std::map and
// absl::flat_hash_map keyed by std::string): reading and writing 1,000
// settings by name. And loading a 5,000-line project file against libinih
// parsing the same file into a std::map of strings (inih reads raw text; the
// store also parses every value and applies the write rule).

#include "core/os/memory.h"
#include "core/pool_vector.h"
#include "core/project_settings.h"
#include "core/string_name.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"

#include <absl/container/flat_hash_map.h>
#include <benchmark/benchmark.h>
#include <ini.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

namespace {

const int SETTING_COUNT = 1000;

struct Fixture {
	ProjectSettings *ps = nullptr;
	std::vector<String> names;
	std::vector<std::string> std_names;
	std::string folder;

	Fixture() {
		if (!MemoryPool::allocs) {
			MemoryPool::setup();
		}
		if (!StringName::is_configured()) {
			StringName::setup();
		}
		FileAccessUnix::make_default_unix();
		DirAccessUnix::make_default_unix();
		ps = memnew(ProjectSettings);
		for (int i = 0; i < SETTING_COUNT; i++) {
			const std::string name = "section_" + std::to_string(i % 40) + "/group/key_" + std::to_string(i);
			std_names.push_back(name);
			names.push_back(String(name.c_str()));
			ps->set_setting(names.back(), i);
		}

		// 100 sections of 48 settings: with headers and blank lines, 5,000
		// lines of typical values.
		const char *tmp = getenv("TMPDIR");
		std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_settings_XXXXXX";
		if (mkdtemp(&tmpl[0])) {
			folder = tmpl;
		}
		FILE *f = fopen((folder + "/project.quarn").c_str(), "w");
		int lines = 0;
		if (f) {
			fprintf(f, "config_version=4\n\n");
			lines += 2;
			for (int s = 0; lines < 5000; s++) {
				fprintf(f, "[section_%d]\n\n", s);
				lines += 2;
				for (int k = 0; k < 48 && lines < 4999; k++, lines++) {
					switch (k % 4) {
						case 0:
							fprintf(f, "value_%d=%d\n", k, s * 100 + k);
							break;
						case 1:
							fprintf(f, "path_%d=\"res://folder_%d/file_%d.tres\"\n", k, s, k);
							break;
						case 2:
							fprintf(f, "scale_%d=%d.25\n", k, k);
							break;
						default:
							fprintf(f, "enabled_%d=true\n", k);
							break;
					}
				}
				fprintf(f, "\n");
				lines++;
			}
			fclose(f);
		}
	}

	~Fixture() {
		unlink((folder + "/project.quarn").c_str());
		rmdir(folder.c_str());
	}
};

Fixture &fixture() {
	static Fixture f;
	return f;
}

// --- get / set ---

void BM_SettingsGet_Quarn(benchmark::State &state) {
	Fixture &f = fixture();
	for (auto _ : state) {
		for (int i = 0; i < SETTING_COUNT; i++) {
			benchmark::DoNotOptimize(f.ps->get_setting(f.names[i]));
		}
	}
	state.SetItemsProcessed(state.iterations() * SETTING_COUNT);
}
BENCHMARK(BM_SettingsGet_Quarn);

// The peers: a map of std::string to Variant, filled with the same names.
template <class M>
void BM_SettingsGet_Peer(benchmark::State &state) {
	Fixture &f = fixture();
	M m;
	for (int i = 0; i < SETTING_COUNT; i++) {
		m[f.std_names[i]] = i;
	}
	for (auto _ : state) {
		for (int i = 0; i < SETTING_COUNT; i++) {
			benchmark::DoNotOptimize(Variant(m.find(f.std_names[i])->second));
		}
	}
	state.SetItemsProcessed(state.iterations() * SETTING_COUNT);
}
BENCHMARK_TEMPLATE(BM_SettingsGet_Peer, std::map<std::string, Variant>)->Name("BM_SettingsGet_StdMap");
BENCHMARK_TEMPLATE(BM_SettingsGet_Peer, absl::flat_hash_map<std::string, Variant>)->Name("BM_SettingsGet_AbslFlatHashMap");

void BM_SettingsSet_Quarn(benchmark::State &state) {
	Fixture &f = fixture();
	int v = 0;
	for (auto _ : state) {
		for (int i = 0; i < SETTING_COUNT; i++) {
			f.ps->set_setting(f.names[i], v++);
		}
	}
	state.SetItemsProcessed(state.iterations() * SETTING_COUNT);
}
BENCHMARK(BM_SettingsSet_Quarn);

template <class M>
void BM_SettingsSet_Peer(benchmark::State &state) {
	Fixture &f = fixture();
	M m;
	for (int i = 0; i < SETTING_COUNT; i++) {
		m[f.std_names[i]] = i;
	}
	int v = 0;
	for (auto _ : state) {
		for (int i = 0; i < SETTING_COUNT; i++) {
			m[f.std_names[i]] = v++;
		}
	}
	state.SetItemsProcessed(state.iterations() * SETTING_COUNT);
}
BENCHMARK_TEMPLATE(BM_SettingsSet_Peer, std::map<std::string, Variant>)->Name("BM_SettingsSet_StdMap");
BENCHMARK_TEMPLATE(BM_SettingsSet_Peer, absl::flat_hash_map<std::string, Variant>)->Name("BM_SettingsSet_AbslFlatHashMap");

// --- loading a 5,000-line file ---

void BM_SettingsLoad5000Lines_Quarn(benchmark::State &state) {
	Fixture &f = fixture();
	const String folder = String::utf8(f.folder.c_str());
	for (auto _ : state) {
		// Into the same store each time, as a reload: every line a write.
		if (f.ps->setup(folder, String()) != OK) {
			state.SkipWithError("the project file did not load");
			break;
		}
	}
	state.SetItemsProcessed(state.iterations() * 5000);
}
BENCHMARK(BM_SettingsLoad5000Lines_Quarn);

int ini_store(void *p_user, const char *p_section, const char *p_name, const char *p_value) {
	std::map<std::string, std::string> &m = *static_cast<std::map<std::string, std::string> *>(p_user);
	m[std::string(p_section) + "/" + p_name] = p_value;
	return 1;
}

void BM_SettingsLoad5000Lines_Inih(benchmark::State &state) {
	Fixture &f = fixture();
	const std::string path = f.folder + "/project.quarn";
	std::map<std::string, std::string> m;
	for (auto _ : state) {
		if (ini_parse(path.c_str(), ini_store, &m) != 0) {
			state.SkipWithError("inih could not parse the file");
			break;
		}
	}
	benchmark::DoNotOptimize(m.size());
	state.SetItemsProcessed(state.iterations() * 5000);
}
BENCHMARK(BM_SettingsLoad5000Lines_Inih);

} // namespace
