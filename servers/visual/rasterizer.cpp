#include "servers/visual/rasterizer.h"

#include "core/engine.h"
#include "core/math/transform_interpolator.h"
#include "core/project_settings.h"

#include <string.h>

Rasterizer *(*Rasterizer::_create_func)() = nullptr;
RasterizerStorage *RasterizerStorage::base_singleton = nullptr;

Rasterizer *Rasterizer::create() {
	// The platform layer installs a renderer's factory before the server is
	// built; without one there is nothing to draw with.
	ERR_FAIL_NULL_V(_create_func, nullptr);
	return _create_func();
}

void Rasterizer::set_create_func(Rasterizer *(*p_func)()) {
	_create_func = p_func;
}

RasterizerStorage::RasterizerStorage() {
	base_singleton = this;
}

bool RasterizerStorage::material_uses_tangents(RID p_rid) {
	return false;
}

bool RasterizerStorage::material_uses_ensure_correct_normals(RID p_rid) {
	return false;
}

// Multimeshes: the public operations reach the renderer's own through the
// underscore forms, so that physics interpolation can sit between them.
// While a multimesh is interpolated its writes go into the current-tick
// array; each drawn frame blends the previous-tick and current-tick arrays
// and hands the result to the renderer as a bulk array.

namespace {

// Counts one interpolated write made outside a physics frame; every 2048th
// warns (when the project asks for warnings).
void _outside_physics_warning(uint32_t &r_counter) {
	if (Engine::get_singleton()->is_in_physics_frame()) {
		return;
	}
	r_counter++;
	if ((r_counter % 2048) == 0 && ProjectSettings::get_singleton() && bool(GLOBAL_GET("debug/settings/physics_interpolation/enable_warnings"))) {
		WARN_PRINT("[Physics interpolation] MultiMesh interpolation is being triggered from outside physics process, this might lead to issues (possibly benign).");
	}
}

void _write_transform(float *w, const Transform &p_transform) {
	const Basis &b = p_transform.basis;
	const Vector3 &o = p_transform.origin;
	for (int row = 0; row < 3; row++) {
		w[row * 4 + 0] = b.elements[row][0];
		w[row * 4 + 1] = b.elements[row][1];
		w[row * 4 + 2] = b.elements[row][2];
		w[row * 4 + 3] = o[row];
	}
}

Transform _read_transform(const float *p) {
	Transform t;
	for (int row = 0; row < 3; row++) {
		t.basis.elements[row] = Vector3(p[row * 4 + 0], p[row * 4 + 1], p[row * 4 + 2]);
		t.origin[row] = p[row * 4 + 3];
	}
	return t;
}

// A colour or custom-data part: four floats, or the 32 packed bits of
// Color::to_rgba32 carried as the bit pattern of one float.
void _write_color(float *w, int p_size, const Color &p_color) {
	if (p_size == 4) {
		w[0] = p_color.r;
		w[1] = p_color.g;
		w[2] = p_color.b;
		w[3] = p_color.a;
	} else {
		const uint32_t bits = p_color.to_rgba32();
		memcpy(w, &bits, sizeof(bits));
	}
}

void _blend_linear(const float *a, const float *b, float *r, int p_count, float p_f) {
	for (int i = 0; i < p_count; i++) {
		r[i] = (b[i] - a[i]) * p_f + a[i];
	}
}

// The four bytes of a packed colour, blended as integers by the byte
// weight p_m (0..255).
void _blend_bytes(const float *a, const float *b, float *r, int p_m) {
	uint8_t ab[4], bb[4], rb[4];
	memcpy(ab, a, 4);
	memcpy(bb, b, 4);
	for (int i = 0; i < 4; i++) {
		const int v = int(ab[i]) + ((int(bb[i]) - int(ab[i])) * p_m) / 255;
		rb[i] = uint8_t(CLAMP(v, 0, 255));
	}
	memcpy(r, rb, 4);
}

void _blend_part(const float *a, const float *b, float *r, int p_size, float p_f, int p_m) {
	if (p_size == 4) {
		_blend_linear(a, b, r, 4, p_f);
	} else if (p_size == 1) {
		_blend_bytes(a, b, r, p_m);
	}
}

} // namespace

void RasterizerStorage::InterpolationData::notify_free_multimesh(RID p_rid) {
	LocalVector<RID> *lists[3] = { &interpolate_update_list, &transform_update_lists[0], &transform_update_lists[1] };
	for (LocalVector<RID> *list : lists) {
		for (int64_t i = list->find(p_rid); i >= 0; i = list->find(p_rid, uint32_t(i))) {
			list->remove_unordered(uint32_t(i));
		}
	}
}

void RasterizerStorage::_multimesh_add_to_interpolation_lists(RID p_multimesh, MMInterpolator &r_mmi) {
	if (!r_mmi.on_interpolate_list) {
		r_mmi.on_interpolate_list = true;
		interpolation_data.interpolate_update_list.push_back(p_multimesh);
	}
	if (!r_mmi.on_transform_list) {
		r_mmi.on_transform_list = true;
		interpolation_data.current_transform_update_list->push_back(p_multimesh);
	}
}

RID RasterizerStorage::multimesh_create() {
	return _multimesh_create();
}

void RasterizerStorage::multimesh_allocate(RID p_multimesh, int p_instances, VS::MultimeshTransformFormat p_transform_format, VS::MultimeshColorFormat p_color_format, VS::MultimeshCustomDataFormat p_data_format) {
	MMInterpolator *mmi = _multimesh_get_interpolator(p_multimesh);
	if (mmi) {
		const int xform = p_transform_format == VS::MULTIMESH_TRANSFORM_3D ? 12 : 8;
		const int color = p_color_format == VS::MULTIMESH_COLOR_8BIT ? 1 : (p_color_format == VS::MULTIMESH_COLOR_FLOAT ? 4 : 0);
		const int data = p_data_format == VS::MULTIMESH_CUSTOM_DATA_8BIT ? 1 : (p_data_format == VS::MULTIMESH_CUSTOM_DATA_FLOAT ? 4 : 0);
		const int64_t floats = int64_t(xform + color + data) * p_instances;
		// A count the arrays cannot hold leaves the record as it was; the
		// renderer reports the count itself.
		if (p_instances >= 0 && floats <= INT32_MAX) {
			mmi->_transform_format = p_transform_format;
			mmi->_color_format = p_color_format;
			mmi->_data_format = p_data_format;
			mmi->_num_instances = p_instances;
			mmi->_vf_size_xform = xform;
			mmi->_vf_size_color = color;
			mmi->_vf_size_data = data;
			mmi->_stride = xform + color + data;
			mmi->_data_curr.resize(int(floats));
			mmi->_data_prev.resize(int(floats));
			mmi->_data_interpolated.resize(int(floats));
		}
	}
	_multimesh_allocate(p_multimesh, p_instances, p_transform_format, p_color_format, p_data_format);
}

int RasterizerStorage::multimesh_get_instance_count(RID p_multimesh) const {
	return _multimesh_get_instance_count(p_multimesh);
}

void RasterizerStorage::multimesh_set_mesh(RID p_multimesh, RID p_mesh) {
	_multimesh_set_mesh(p_multimesh, p_mesh);
}

void RasterizerStorage::multimesh_instance_set_transform(RID p_multimesh, int p_index, const Transform &p_transform) {
	MMInterpolator *mmi = _multimesh_get_interpolator(p_multimesh);
	if (mmi && mmi->interpolated) {
		ERR_FAIL_COND(p_index >= mmi->_num_instances);
		ERR_FAIL_COND(mmi->_vf_size_xform != 12);
		// Only the upper bound is the caller's contract; a negative index
		// must still never write before the array.
		ERR_FAIL_COND(p_index < 0);
		const int start = p_index * mmi->_stride;
		ERR_FAIL_COND(start + 12 > mmi->_data_curr.size());
		PoolVector<float>::Write w = mmi->_data_curr.write();
		_write_transform(w.ptr() + start, p_transform);
		_multimesh_add_to_interpolation_lists(p_multimesh, *mmi);

		static uint32_t outside_physics = 0;
		_outside_physics_warning(outside_physics);
		return;
	}
	_multimesh_instance_set_transform(p_multimesh, p_index, p_transform);
}

void RasterizerStorage::multimesh_instance_set_transform_2d(RID p_multimesh, int p_index, const Transform2D &p_transform) {
	_multimesh_instance_set_transform_2d(p_multimesh, p_index, p_transform);
}

void RasterizerStorage::multimesh_instance_set_color(RID p_multimesh, int p_index, const Color &p_color) {
	MMInterpolator *mmi = _multimesh_get_interpolator(p_multimesh);
	if (mmi && mmi->interpolated) {
		ERR_FAIL_COND(p_index >= mmi->_num_instances);
		ERR_FAIL_COND(mmi->_vf_size_color == 0);
		ERR_FAIL_COND(p_index < 0);
		const int start = p_index * mmi->_stride + mmi->_vf_size_xform;
		ERR_FAIL_COND(start + mmi->_vf_size_color > mmi->_data_curr.size());
		PoolVector<float>::Write w = mmi->_data_curr.write();
		_write_color(w.ptr() + start, mmi->_vf_size_color, p_color);
		_multimesh_add_to_interpolation_lists(p_multimesh, *mmi);
		return;
	}
	_multimesh_instance_set_color(p_multimesh, p_index, p_color);
}

void RasterizerStorage::multimesh_instance_set_custom_data(RID p_multimesh, int p_index, const Color &p_color) {
	MMInterpolator *mmi = _multimesh_get_interpolator(p_multimesh);
	if (mmi && mmi->interpolated) {
		ERR_FAIL_COND(p_index >= mmi->_num_instances);
		ERR_FAIL_COND(mmi->_vf_size_data == 0);
		ERR_FAIL_COND(p_index < 0);
		const int start = p_index * mmi->_stride + mmi->_vf_size_xform + mmi->_vf_size_color;
		ERR_FAIL_COND(start + mmi->_vf_size_data > mmi->_data_curr.size());
		PoolVector<float>::Write w = mmi->_data_curr.write();
		_write_color(w.ptr() + start, mmi->_vf_size_data, p_color);
		_multimesh_add_to_interpolation_lists(p_multimesh, *mmi);
		return;
	}
	_multimesh_instance_set_custom_data(p_multimesh, p_index, p_color);
}

RID RasterizerStorage::multimesh_get_mesh(RID p_multimesh) const {
	return _multimesh_get_mesh(p_multimesh);
}

Transform RasterizerStorage::multimesh_instance_get_transform(RID p_multimesh, int p_index) const {
	return _multimesh_instance_get_transform(p_multimesh, p_index);
}

Transform2D RasterizerStorage::multimesh_instance_get_transform_2d(RID p_multimesh, int p_index) const {
	return _multimesh_instance_get_transform_2d(p_multimesh, p_index);
}

Color RasterizerStorage::multimesh_instance_get_color(RID p_multimesh, int p_index) const {
	return _multimesh_instance_get_color(p_multimesh, p_index);
}

Color RasterizerStorage::multimesh_instance_get_custom_data(RID p_multimesh, int p_index) const {
	return _multimesh_instance_get_custom_data(p_multimesh, p_index);
}

void RasterizerStorage::multimesh_set_as_bulk_array(RID p_multimesh, const PoolVector<float> &p_array) {
	MMInterpolator *mmi = _multimesh_get_interpolator(p_multimesh);
	if (mmi && mmi->interpolated) {
		ERR_FAIL_COND_MSG(p_array.size() != mmi->_data_curr.size(), vformat("Array should have %d elements, got %d instead.", mmi->_data_curr.size(), p_array.size()));
		mmi->_data_curr = p_array;
		_multimesh_add_to_interpolation_lists(p_multimesh, *mmi);

		static uint32_t outside_physics = 0;
		_outside_physics_warning(outside_physics);
		return;
	}
	_multimesh_set_as_bulk_array(p_multimesh, p_array);
}

void RasterizerStorage::multimesh_set_as_bulk_array_interpolated(RID p_multimesh, const PoolVector<float> &p_array, const PoolVector<float> &p_array_prev) {
	MMInterpolator *mmi = _multimesh_get_interpolator(p_multimesh);
	if (!mmi) {
		return;
	}
	ERR_FAIL_COND_MSG(p_array.size() != mmi->_data_curr.size(), vformat("Array for current frame should have %d elements, got %d instead.", mmi->_data_curr.size(), p_array.size()));
	ERR_FAIL_COND_MSG(p_array_prev.size() != mmi->_data_prev.size(), vformat("Array for previous frame should have %d elements, got %d instead.", mmi->_data_prev.size(), p_array_prev.size()));
	mmi->_data_prev = p_array_prev;
	mmi->_data_curr = p_array;
	_multimesh_add_to_interpolation_lists(p_multimesh, *mmi);

	static uint32_t outside_physics = 0;
	_outside_physics_warning(outside_physics);
}

void RasterizerStorage::multimesh_set_physics_interpolated(RID p_multimesh, bool p_interpolated) {
	MMInterpolator *mmi = _multimesh_get_interpolator(p_multimesh);
	if (mmi) {
		mmi->interpolated = p_interpolated;
	}
}

void RasterizerStorage::multimesh_set_physics_interpolation_quality(RID p_multimesh, int p_quality) {
	ERR_FAIL_COND((p_quality < 0) || (p_quality > 1));
	MMInterpolator *mmi = _multimesh_get_interpolator(p_multimesh);
	if (mmi) {
		mmi->quality = p_quality;
	}
}

void RasterizerStorage::multimesh_instance_reset_physics_interpolation(RID p_multimesh, int p_index) {
	MMInterpolator *mmi = _multimesh_get_interpolator(p_multimesh);
	if (!mmi) {
		return;
	}
	ERR_FAIL_INDEX(p_index, mmi->_num_instances);
	const int start = p_index * mmi->_stride;
	ERR_FAIL_COND(start + mmi->_stride > mmi->_data_curr.size() || start + mmi->_stride > mmi->_data_prev.size());
	PoolVector<float>::Read r = mmi->_data_curr.read();
	PoolVector<float>::Write w = mmi->_data_prev.write();
	memcpy(w.ptr() + start, r.ptr() + start, sizeof(float) * mmi->_stride);
}

void RasterizerStorage::multimesh_set_visible_instances(RID p_multimesh, int p_visible) {
	_multimesh_set_visible_instances(p_multimesh, p_visible);
}

int RasterizerStorage::multimesh_get_visible_instances(RID p_multimesh) const {
	return _multimesh_get_visible_instances(p_multimesh);
}

AABB RasterizerStorage::multimesh_get_aabb(RID p_multimesh) const {
	return _multimesh_get_aabb(p_multimesh);
}

void RasterizerStorage::update_interpolation_tick(bool p_process) {
	InterpolationData &id = interpolation_data;

	// Multimeshes written during the interval before the one just ended:
	// those not written again have settled and leave the blend.
	LocalVector<RID> &previous = *id.previous_transform_update_list;
	for (uint32_t i = 0; i < previous.size(); i++) {
		const RID rid = previous[i];
		MMInterpolator *mmi = _multimesh_get_interpolator(rid);
		if (mmi && mmi->on_transform_list) {
			continue;
		}
		if (mmi) {
			mmi->on_interpolate_list = false;
			mmi->_data_interpolated = mmi->_data_curr;
			mmi->_data_prev = mmi->_data_curr;
		}
		id.interpolate_update_list.erase(rid);
	}

	if (p_process) {
		LocalVector<RID> &current = *id.current_transform_update_list;
		for (uint32_t i = 0; i < current.size(); i++) {
			MMInterpolator *mmi = _multimesh_get_interpolator(current[i]);
			if (mmi) {
				mmi->on_transform_list = false;
				mmi->_data_prev = mmi->_data_curr;
			}
		}
	}

	SWAP(id.current_transform_update_list, id.previous_transform_update_list);
	id.current_transform_update_list->clear();
}

void RasterizerStorage::update_interpolation_frame(bool p_process) {
	if (!p_process) {
		return;
	}
	const float f = Engine::get_singleton()->get_physics_interpolation_fraction();
	// The byte weight of packed colours; f * 256 can reach 256 (f = 1) and
	// is clamped so that a byte blend ends on the current value.
	const int m = CLAMP(int(f * 256.0f), 0, 255);

	LocalVector<RID> &list = interpolation_data.interpolate_update_list;
	for (uint32_t i = 0; i < list.size(); i++) {
		const RID rid = list[i];
		MMInterpolator *mmi = _multimesh_get_interpolator(rid);
		if (!mmi) {
			continue;
		}
		if (mmi->_data_interpolated.size() < mmi->_data_curr.size()) {
			mmi->_data_interpolated.resize(mmi->_data_curr.size());
		}
		const int stride = mmi->_stride;
		int n = stride ? mmi->_data_curr.size() / stride : 0;
		// The previous array may be shorter after a failed resize; blend
		// only what both hold.
		if (stride && mmi->_data_prev.size() / stride < n) {
			n = mmi->_data_prev.size() / stride;
		}
		{
			PoolVector<float>::Read ra = mmi->_data_prev.read();
			PoolVector<float>::Read rb = mmi->_data_curr.read();
			PoolVector<float>::Write wr = mmi->_data_interpolated.write();
			const int xform = mmi->_vf_size_xform;
			const int color = mmi->_vf_size_color;
			const int data = mmi->_vf_size_data;
			const bool as_transforms = mmi->quality == 1 && xform == 12;
			for (int inst = 0; inst < n; inst++) {
				const float *a = ra.ptr() + inst * stride;
				const float *b = rb.ptr() + inst * stride;
				float *r = wr.ptr() + inst * stride;
				if (as_transforms) {
					Transform result;
					TransformInterpolator::interpolate_transform(_read_transform(a), _read_transform(b), result, f);
					_write_transform(r, result);
				} else {
					_blend_linear(a, b, r, xform, f);
				}
				_blend_part(a + xform, b + xform, r + xform, color, f, m);
				_blend_part(a + xform + color, b + xform + color, r + xform + color, data, f, m);
			}
		}
		_multimesh_set_as_bulk_array(rid, mmi->_data_interpolated);
	}
}

// --- Canvas item records ---

static Rect2 _points_bounds(const Vector<Point2> &p_points) {
	Rect2 r;
	const int n = p_points.size();
	if (n == 0) {
		return r;
	}
	const Point2 *p = p_points.ptr();
	r.position = p[0];
	for (int i = 1; i < n; i++) {
		r.expand_to(p[i]);
	}
	return r;
}

static Rect2 _aabb_xy(const AABB &p_aabb) {
	return Rect2(p_aabb.position.x, p_aabb.position.y, p_aabb.size.x, p_aabb.size.y);
}

// The boxes of the bones a skinned polygon reaches, placed by the bones'
// transforms and merged into one.
static Rect2 _bone_bounds(RID p_skeleton, const RasterizerCanvas::Item::CommandPolygon *p_polygon) {
	RasterizerStorage *storage = RasterizerStorage::base_singleton;
	const int bone_count = storage->skeleton_get_bone_count(p_skeleton);
	if (bone_count <= 0) {
		return Rect2();
	}
	Vector<Rect2> boxes;
	boxes.resize(bone_count);
	Rect2 *bw = boxes.ptrw();
	for (int i = 0; i < bone_count; i++) {
		bw[i].size = Vector2(-1, -1);
	}
	const int pc = p_polygon->points.size();
	if (p_polygon->bones.size() == pc * 4 && p_polygon->weights.size() == p_polygon->bones.size()) {
		const Point2 *pp = p_polygon->points.ptr();
		const int *bones = p_polygon->bones.ptr();
		const float *weights = p_polygon->weights.ptr();
		for (int i = 0; i < pc; i++) {
			for (int j = 0; j < 4; j++) {
				const int bone = bones[i * 4 + j];
				if (weights[i * 4 + j] == 0) {
					continue;
				}
				// A bone index outside the skeleton would address a box that
				// is not there; such a pair is left out of the bounds.
				if (bone < 0 || bone >= bone_count) {
					continue;
				}
				if (bw[bone].size == Vector2(-1, -1)) {
					bw[bone] = Rect2(pp[i], Vector2(0.00001, 0.00001));
				} else {
					bw[bone].expand_to(pp[i]);
				}
			}
		}
	}
	Rect2 merged;
	for (int i = 0; i < bone_count; i++) {
		const Rect2 placed = storage->skeleton_bone_get_transform_2d(p_skeleton, i).xform(bw[i]);
		merged = i == 0 ? placed : merged.merge(placed);
	}
	return merged;
}

const Rect2 &RasterizerCanvas::Item::get_rect() const {
	if (custom_rect) {
		return rect;
	}
	if (!rect_dirty && !update_when_visible) {
		if (skeleton == RID()) {
			return rect;
		}
		const uint32_t revision = RasterizerStorage::base_singleton->skeleton_get_revision(skeleton);
		if (revision == skeleton_revision) {
			return rect;
		}
		skeleton_revision = revision;
	}

	if (commands.empty()) {
		rect = Rect2();
		rect_dirty = false;
		return rect;
	}

	const Transform2D *xf = nullptr;
	bool found = false;
	const int cmd_count = commands.size();
	Command *const *cmds = commands.ptr();
	for (int i = 0; i < cmd_count; i++) {
		const Command *c = cmds[i];
		Rect2 r;
		switch (c->type) {
			case Command::TYPE_LINE: {
				const CommandLine *line = static_cast<const CommandLine *>(c);
				r.position = line->from;
				r.expand_to(line->to);
			} break;
			case Command::TYPE_POLYLINE: {
				const CommandPolyLine *pline = static_cast<const CommandPolyLine *>(c);
				r = _points_bounds(pline->triangles.size() ? pline->triangles : pline->lines);
			} break;
			case Command::TYPE_RECT: {
				r = static_cast<const CommandRect *>(c)->rect;
			} break;
			case Command::TYPE_NINEPATCH: {
				r = static_cast<const CommandNinePatch *>(c)->rect;
			} break;
			case Command::TYPE_PRIMITIVE: {
				r = _points_bounds(static_cast<const CommandPrimitive *>(c)->points);
			} break;
			case Command::TYPE_POLYGON: {
				const CommandPolygon *polygon = static_cast<const CommandPolygon *>(c);
				r = _points_bounds(polygon->points);
				if (skeleton != RID()) {
					r = r.merge(_bone_bounds(skeleton, polygon));
				}
			} break;
			case Command::TYPE_MESH: {
				r = _aabb_xy(RasterizerStorage::base_singleton->mesh_get_aabb(static_cast<const CommandMesh *>(c)->mesh, RID()));
			} break;
			case Command::TYPE_MULTIMESH: {
				r = _aabb_xy(RasterizerStorage::base_singleton->multimesh_get_aabb(static_cast<const CommandMultiMesh *>(c)->multimesh));
			} break;
			case Command::TYPE_PARTICLES: {
				const CommandParticles *particles = static_cast<const CommandParticles *>(c);
				if (particles->particles.is_valid()) {
					r = _aabb_xy(RasterizerStorage::base_singleton->particles_get_aabb(particles->particles));
				}
			} break;
			case Command::TYPE_CIRCLE: {
				const CommandCircle *circle = static_cast<const CommandCircle *>(c);
				r.position = circle->pos - Vector2(circle->radius, circle->radius);
				r.size = Vector2(circle->radius * 2, circle->radius * 2);
			} break;
			case Command::TYPE_TRANSFORM: {
				xf = &static_cast<const CommandTransform *>(c)->xform;
				continue;
			}
			case Command::TYPE_CLIP_IGNORE: {
			} break;
			default:
				continue;
		}
		if (xf) {
			r = xf->xform(r);
		}
		if (found) {
			rect = rect.merge(r);
		} else {
			rect = r;
			found = true;
		}
	}
	rect_dirty = false;
	return rect;
}

void RasterizerCanvas::Item::clear_commands() {
	const int n = commands.size();
	for (int i = 0; i < n; i++) {
		memdelete(commands[i]);
	}
	commands.clear();
}

RasterizerCanvas::Item::~Item() {
	clear_commands();
	if (copy_back_buffer) {
		memdelete(copy_back_buffer);
	}
}
