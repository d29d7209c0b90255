#include "servers/visual/rasterizer.h"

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

RID RasterizerStorage::multimesh_create() {
	return _multimesh_create();
}

void RasterizerStorage::multimesh_allocate(RID p_multimesh, int p_instances, VS::MultimeshTransformFormat p_transform_format, VS::MultimeshColorFormat p_color_format, VS::MultimeshCustomDataFormat p_data_format) {
	_multimesh_allocate(p_multimesh, p_instances, p_transform_format, p_color_format, p_data_format);
}

int RasterizerStorage::multimesh_get_instance_count(RID p_multimesh) const {
	return _multimesh_get_instance_count(p_multimesh);
}

void RasterizerStorage::multimesh_set_mesh(RID p_multimesh, RID p_mesh) {
	_multimesh_set_mesh(p_multimesh, p_mesh);
}

void RasterizerStorage::multimesh_instance_set_transform(RID p_multimesh, int p_index, const Transform &p_transform) {
	_multimesh_instance_set_transform(p_multimesh, p_index, p_transform);
}

void RasterizerStorage::multimesh_instance_set_transform_2d(RID p_multimesh, int p_index, const Transform2D &p_transform) {
	_multimesh_instance_set_transform_2d(p_multimesh, p_index, p_transform);
}

void RasterizerStorage::multimesh_instance_set_color(RID p_multimesh, int p_index, const Color &p_color) {
	_multimesh_instance_set_color(p_multimesh, p_index, p_color);
}

void RasterizerStorage::multimesh_instance_set_custom_data(RID p_multimesh, int p_index, const Color &p_color) {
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
	_multimesh_set_as_bulk_array(p_multimesh, p_array);
}

// Without the interpolation layer the current array is the one drawn.
void RasterizerStorage::multimesh_set_as_bulk_array_interpolated(RID p_multimesh, const PoolVector<float> &p_array, const PoolVector<float> &p_array_prev) {
	_multimesh_set_as_bulk_array(p_multimesh, p_array);
}

void RasterizerStorage::multimesh_set_physics_interpolated(RID p_multimesh, bool p_interpolated) {
	MMInterpolator *mmi = _multimesh_get_interpolator(p_multimesh);
	if (mmi) {
		mmi->interpolated = p_interpolated;
	}
}

void RasterizerStorage::multimesh_set_physics_interpolation_quality(RID p_multimesh, int p_quality) {
	MMInterpolator *mmi = _multimesh_get_interpolator(p_multimesh);
	if (mmi) {
		mmi->quality = p_quality;
	}
}

void RasterizerStorage::multimesh_instance_reset_physics_interpolation(RID p_multimesh, int p_index) {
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
