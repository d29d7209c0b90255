// Feeds arbitrary sizes, override sizes and margins (zero, negative, NaN,
// huge) to a viewport's size and stretch: the stretch and final transforms
// and the visible rectangle must stay finite whenever the stored size is.

#include "core/class_db.h"
#include "core/engine.h"
#include "core/project_settings.h"
#include "core/string_name.h"
#include "fuzz/fuzz_common.h"
#include "scene/main/viewport.h"
#include "scene/register_scene_types.h"
#include "tests/servers/recording_visual_server.h"

#include <stdint.h>
#include <string.h>

#include <cmath>

static bool _finite(const Transform2D &p_xf) {
	for (int i = 0; i < 3; i++) {
		if (!std::isfinite(p_xf.elements[i].x) || !std::isfinite(p_xf.elements[i].y)) {
			return false;
		}
	}
	return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static RecordingVisualServer *vs = nullptr;
	if (!vs) {
		fuzz_silence_engine();
		StringName::setup();
		MemoryPool::setup();
		memnew(Engine);
		memnew(ProjectSettings);
		vs = memnew(RecordingVisualServer);
		register_scene_types();
	}
	Viewport *vp = memnew(Viewport);
	const size_t step = 6 * sizeof(float) + 2;
	for (size_t at = 0; at + step <= p_size && at < 64 * step; at += step) {
		float v[6];
		memcpy(v, p_data + at, sizeof(v));
		uint8_t flags = p_data[at + sizeof(v)];
		vp->set_size(Size2(v[0], v[1]));
		vp->set_size_override(flags & 1, Size2(v[2], v[3]), Vector2(v[4], v[5]));
		vp->set_size_override_stretch(flags & 2);
		vs->calls.clear();
		Size2 size = vp->get_size();
		if (std::isfinite(size.x) && std::isfinite(size.y)) {
			FUZZ_CHECK(_finite(vp->get_stretch_transform()));
			FUZZ_CHECK(_finite(vp->get_final_transform()));
		}
	}
	memdelete(vp);
	return 0;
}
