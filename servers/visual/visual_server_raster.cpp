#include "servers/visual/visual_server_raster.h"

#include "core/os/os.h"
#include "servers/visual/visual_server_canvas.h"
#include "servers/visual/visual_server_viewport.h"

int VisualServerRaster::changes[2] = { 0, 0 };

// --- Frame ---

void VisualServerRaster::black_bars_set_margins(int p_left, int p_top, int p_right, int p_bottom) {
	black_margin[MARGIN_LEFT] = p_left;
	black_margin[MARGIN_TOP] = p_top;
	black_margin[MARGIN_RIGHT] = p_right;
	black_margin[MARGIN_BOTTOM] = p_bottom;
}

void VisualServerRaster::black_bars_set_images(RID p_left, RID p_top, RID p_right, RID p_bottom) {
	black_image[MARGIN_LEFT] = p_left;
	black_image[MARGIN_TOP] = p_top;
	black_image[MARGIN_RIGHT] = p_right;
	black_image[MARGIN_BOTTOM] = p_bottom;
}

void VisualServerRaster::_draw_margins() {
	VSG::canvas_render->draw_window_margins(black_margin, black_image);
}

void VisualServerRaster::free(RID p_rid) {
	if (VSG::storage->free(p_rid)) {
		return;
	}
	if (VSG::canvas->free(p_rid)) {
		return;
	}
	if (VSG::viewport->free(p_rid)) {
		return;
	}
	// Stand-in until 3D scene server: offer the RID to VSG::scene->free() before the scene renderer.
	VSG::scene_render->free(p_rid);
}

void VisualServerRaster::request_frame_drawn_callback(Object *p_where, const StringName &p_method, const Variant &p_userdata) {
	ERR_FAIL_NULL(p_where);
	FrameDrawnCallback fdc;
	fdc.object = p_where->get_instance_id();
	fdc.method = p_method;
	fdc.param = p_userdata;
	frame_drawn_callbacks.push_back(fdc);
}

void VisualServerRaster::draw(bool p_swap_buffers, double frame_step) {
	VisualServer::get_singleton()->emit_signal("frame_pre_draw");

	changes[0] = 0;
	changes[1] = 0;

	VSG::rasterizer->begin_frame(frame_step);

	// Stand-in until 3D scene server: VSG::scene->update_dirty_instances(), which first lets the storage update its dirty resources.
	VSG::viewport->draw_viewports();
	// Stand-in until 3D scene server: VSG::scene->render_probes().
	_draw_margins();
	VSG::rasterizer->end_frame(p_swap_buffers);

	while (frame_drawn_callbacks.front()) {
		Object *obj = ObjectDB::get_instance(frame_drawn_callbacks.front()->get().object);
		if (obj) {
			Variant::CallError ce;
			const Variant *v = &frame_drawn_callbacks.front()->get().param;
			obj->call(frame_drawn_callbacks.front()->get().method, &v, 1, ce);
			if (ce.error != Variant::CallError::CALL_OK) {
				String err = Variant::get_call_error_text(obj, frame_drawn_callbacks.front()->get().method, &v, 1, ce);
				ERR_PRINT("Error calling frame drawn function: " + err);
			}
		}
		frame_drawn_callbacks.pop_front();
	}

	VisualServer::get_singleton()->emit_signal("frame_post_draw");
}

void VisualServerRaster::sync() {
}

bool VisualServerRaster::has_changed(ChangedPriority p_priority) const {
	switch (p_priority) {
		case CHANGED_PRIORITY_LOW:
			return changes[0] > 0;
		case CHANGED_PRIORITY_HIGH:
			return changes[1] > 0;
		default:
			return changes[0] > 0 || changes[1] > 0;
	}
}

void VisualServerRaster::init() {
	VSG::rasterizer->initialize();
}

void VisualServerRaster::finish() {
	if (test_cube.is_valid()) {
		free(test_cube);
	}
	VSG::rasterizer->finalize();
}

void VisualServerRaster::tick() {
	// Stand-in until 3D scene server: VSG::scene->tick().
}

void VisualServerRaster::pre_draw(bool p_will_draw) {
	// Stand-in until 3D scene server: VSG::scene->pre_draw(p_will_draw).
}

uint64_t VisualServerRaster::get_render_info(RenderInfo p_info) {
	return VSG::storage->get_render_info(p_info);
}

String VisualServerRaster::get_video_adapter_name() const {
	return VSG::storage->get_video_adapter_name();
}

String VisualServerRaster::get_video_adapter_vendor() const {
	return VSG::storage->get_video_adapter_vendor();
}

RID VisualServerRaster::get_test_cube() {
	if (!test_cube.is_valid()) {
		test_cube = _make_test_cube();
	}
	return test_cube;
}

void VisualServerRaster::set_boot_image(const Ref<Image> &p_image, const Color &p_color, bool p_scale, bool p_use_filter) {
	redraw_request(true);
	VSG::rasterizer->set_boot_image(p_image, p_color, p_scale, p_use_filter);
}

void VisualServerRaster::set_default_clear_color(const Color &p_color) {
	VSG::viewport->set_default_clear_color(p_color);
}

void VisualServerRaster::set_shader_time_scale(float p_scale) {
	VSG::rasterizer->set_shader_time_scale(p_scale);
}

bool VisualServerRaster::has_feature(Features p_feature) const {
	return false;
}

bool VisualServerRaster::has_os_feature(const String &p_feature) const {
	return VSG::storage->has_os_feature(p_feature);
}

void VisualServerRaster::set_debug_generate_wireframes(bool p_generate) {
	VSG::storage->set_debug_generate_wireframes(p_generate);
}

void VisualServerRaster::call_set_use_vsync(bool p_enable) {
	OS::get_singleton()->_set_use_vsync(p_enable);
}

bool VisualServerRaster::is_low_end() const {
	return VSG::rasterizer->is_low_end();
}

VisualServerRaster::VisualServerRaster() {
	VSG::canvas = memnew(VisualServerCanvas);
	VSG::viewport = memnew(VisualServerViewport);
	// Stand-in until 3D scene server: VSG::scene = memnew(VisualServerScene).
	VSG::rasterizer = Rasterizer::create();
	if (VSG::rasterizer) {
		VSG::storage = VSG::rasterizer->get_storage();
		VSG::canvas_render = VSG::rasterizer->get_canvas();
		VSG::scene_render = VSG::rasterizer->get_scene();
	}
}

VisualServerRaster::~VisualServerRaster() {
	memdelete(VSG::canvas);
	memdelete(VSG::viewport);
	if (VSG::rasterizer) {
		memdelete(VSG::rasterizer);
	}
	frame_drawn_callbacks.clear();
}

// --- Forwarded operations: state changes count a high-priority change ---

RID VisualServerRaster::texture_create() {
	return VSG::storage->texture_create();
}

void VisualServerRaster::texture_allocate(RID p_texture, int p_width, int p_height, int p_depth_3d, Image::Format p_format, TextureType p_type, uint32_t p_flags) {
	changes[1]++;
	VSG::storage->texture_allocate(p_texture, p_width, p_height, p_depth_3d, p_format, p_type, p_flags);
}

void VisualServerRaster::texture_set_data(RID p_texture, const Ref<Image> &p_image, int p_layer) {
	changes[1]++;
	VSG::storage->texture_set_data(p_texture, p_image, p_layer);
}

void VisualServerRaster::texture_set_data_partial(RID p_texture, const Ref<Image> &p_image, int p_src_x, int p_src_y, int p_src_w, int p_src_h, int p_dst_x, int p_dst_y, int p_dst_mip, int p_layer) {
	changes[1]++;
	VSG::storage->texture_set_data_partial(p_texture, p_image, p_src_x, p_src_y, p_src_w, p_src_h, p_dst_x, p_dst_y, p_dst_mip, p_layer);
}

Ref<Image> VisualServerRaster::texture_get_data(RID p_texture, int p_cube_side) const {
	return VSG::storage->texture_get_data(p_texture, p_cube_side);
}

void VisualServerRaster::texture_set_flags(RID p_texture, uint32_t p_flags) {
	changes[1]++;
	VSG::storage->texture_set_flags(p_texture, p_flags);
}

uint32_t VisualServerRaster::texture_get_flags(RID p_texture) const {
	return VSG::storage->texture_get_flags(p_texture);
}

Image::Format VisualServerRaster::texture_get_format(RID p_texture) const {
	return VSG::storage->texture_get_format(p_texture);
}

VS::TextureType VisualServerRaster::texture_get_type(RID p_texture) const {
	return VSG::storage->texture_get_type(p_texture);
}

uint32_t VisualServerRaster::texture_get_texid(RID p_texture) const {
	return VSG::storage->texture_get_texid(p_texture);
}

uint32_t VisualServerRaster::texture_get_width(RID p_texture) const {
	return VSG::storage->texture_get_width(p_texture);
}

uint32_t VisualServerRaster::texture_get_height(RID p_texture) const {
	return VSG::storage->texture_get_height(p_texture);
}

uint32_t VisualServerRaster::texture_get_depth(RID p_texture) const {
	return VSG::storage->texture_get_depth(p_texture);
}

void VisualServerRaster::texture_set_size_override(RID p_texture, int p_width, int p_height, int p_depth) {
	changes[1]++;
	VSG::storage->texture_set_size_override(p_texture, p_width, p_height, p_depth);
}

void VisualServerRaster::texture_bind(RID p_texture, uint32_t p_texture_no) {
	changes[1]++;
	VSG::storage->texture_bind(p_texture, p_texture_no);
}

void VisualServerRaster::texture_set_path(RID p_texture, const String &p_path) {
	changes[1]++;
	VSG::storage->texture_set_path(p_texture, p_path);
}

String VisualServerRaster::texture_get_path(RID p_texture) const {
	return VSG::storage->texture_get_path(p_texture);
}

void VisualServerRaster::texture_set_shrink_all_x2_on_set_data(bool p_enable) {
	changes[1]++;
	VSG::storage->texture_set_shrink_all_x2_on_set_data(p_enable);
}

void VisualServerRaster::texture_set_detect_3d_callback(RID p_texture, TextureDetectCallback p_callback, void *p_userdata) {
	changes[1]++;
	VSG::storage->texture_set_detect_3d_callback(p_texture, p_callback, p_userdata);
}

void VisualServerRaster::texture_set_detect_srgb_callback(RID p_texture, TextureDetectCallback p_callback, void *p_userdata) {
	changes[1]++;
	VSG::storage->texture_set_detect_srgb_callback(p_texture, p_callback, p_userdata);
}

void VisualServerRaster::texture_set_detect_normal_callback(RID p_texture, TextureDetectCallback p_callback, void *p_userdata) {
	changes[1]++;
	VSG::storage->texture_set_detect_normal_callback(p_texture, p_callback, p_userdata);
}

void VisualServerRaster::texture_debug_usage(List<TextureInfo> *r_info) {
	changes[1]++;
	VSG::storage->texture_debug_usage(r_info);
}

void VisualServerRaster::textures_keep_original(bool p_enable) {
	changes[1]++;
	VSG::storage->textures_keep_original(p_enable);
}

void VisualServerRaster::texture_set_proxy(RID p_proxy, RID p_base) {
	changes[1]++;
	VSG::storage->texture_set_proxy(p_proxy, p_base);
}

void VisualServerRaster::texture_set_force_redraw_if_visible(RID p_texture, bool p_enable) {
	changes[1]++;
	VSG::storage->texture_set_force_redraw_if_visible(p_texture, p_enable);
}

RID VisualServerRaster::sky_create() {
	return VSG::storage->sky_create();
}

void VisualServerRaster::sky_set_texture(RID p_sky, RID p_cube_map, int p_radiance_size) {
	changes[1]++;
	VSG::storage->sky_set_texture(p_sky, p_cube_map, p_radiance_size);
}

RID VisualServerRaster::shader_create() {
	return VSG::storage->shader_create();
}

void VisualServerRaster::shader_set_code(RID p_shader, const String &p_code) {
	changes[1]++;
	VSG::storage->shader_set_code(p_shader, p_code);
}

String VisualServerRaster::shader_get_code(RID p_shader) const {
	return VSG::storage->shader_get_code(p_shader);
}

void VisualServerRaster::shader_get_param_list(RID p_shader, List<PropertyInfo> *p_param_list) const {
	VSG::storage->shader_get_param_list(p_shader, p_param_list);
}

void VisualServerRaster::shader_set_default_texture_param(RID p_shader, const StringName &p_name, RID p_texture) {
	changes[1]++;
	VSG::storage->shader_set_default_texture_param(p_shader, p_name, p_texture);
}

RID VisualServerRaster::shader_get_default_texture_param(RID p_shader, const StringName &p_name) const {
	return VSG::storage->shader_get_default_texture_param(p_shader, p_name);
}

void VisualServerRaster::shader_add_custom_define(RID p_shader, const String &p_define) {
	changes[1]++;
	VSG::storage->shader_add_custom_define(p_shader, p_define);
}

void VisualServerRaster::shader_get_custom_defines(RID p_shader, Vector<String> *p_defines) const {
	VSG::storage->shader_get_custom_defines(p_shader, p_defines);
}

void VisualServerRaster::shader_remove_custom_define(RID p_shader, const String &p_define) {
	changes[1]++;
	VSG::storage->shader_remove_custom_define(p_shader, p_define);
}

void VisualServerRaster::set_shader_async_hidden_forbidden(bool p_forbidden) {
	changes[1]++;
	VSG::storage->set_shader_async_hidden_forbidden(p_forbidden);
}

RID VisualServerRaster::material_create() {
	return VSG::storage->material_create();
}

void VisualServerRaster::material_set_shader(RID p_shader_material, RID p_shader) {
	changes[1]++;
	VSG::storage->material_set_shader(p_shader_material, p_shader);
}

RID VisualServerRaster::material_get_shader(RID p_shader_material) const {
	return VSG::storage->material_get_shader(p_shader_material);
}

void VisualServerRaster::material_set_param(RID p_material, const StringName &p_param, const Variant &p_value) {
	changes[1]++;
	VSG::storage->material_set_param(p_material, p_param, p_value);
}

Variant VisualServerRaster::material_get_param(RID p_material, const StringName &p_param) const {
	return VSG::storage->material_get_param(p_material, p_param);
}

Variant VisualServerRaster::material_get_param_default(RID p_material, const StringName &p_param) const {
	return VSG::storage->material_get_param_default(p_material, p_param);
}

void VisualServerRaster::material_set_render_priority(RID p_material, int p_priority) {
	changes[1]++;
	VSG::storage->material_set_render_priority(p_material, p_priority);
}

void VisualServerRaster::material_set_line_width(RID p_material, float p_width) {
	changes[1]++;
	VSG::storage->material_set_line_width(p_material, p_width);
}

void VisualServerRaster::material_set_next_pass(RID p_material, RID p_next_material) {
	changes[1]++;
	VSG::storage->material_set_next_pass(p_material, p_next_material);
}

RID VisualServerRaster::mesh_create() {
	return VSG::storage->mesh_create();
}

void VisualServerRaster::mesh_add_surface(RID p_mesh, uint32_t p_format, PrimitiveType p_primitive, const PoolVector<uint8_t> &p_array, int p_vertex_count, const PoolVector<uint8_t> &p_index_array, int p_index_count, const AABB &p_aabb, const Vector<PoolVector<uint8_t>> &p_blend_shapes, const Vector<AABB> &p_bone_aabbs) {
	changes[1]++;
	VSG::storage->mesh_add_surface(p_mesh, p_format, p_primitive, p_array, p_vertex_count, p_index_array, p_index_count, p_aabb, p_blend_shapes, p_bone_aabbs);
}

void VisualServerRaster::mesh_set_blend_shape_count(RID p_mesh, int p_amount) {
	changes[1]++;
	VSG::storage->mesh_set_blend_shape_count(p_mesh, p_amount);
}

int VisualServerRaster::mesh_get_blend_shape_count(RID p_mesh) const {
	return VSG::storage->mesh_get_blend_shape_count(p_mesh);
}

void VisualServerRaster::mesh_set_blend_shape_mode(RID p_mesh, BlendShapeMode p_mode) {
	changes[1]++;
	VSG::storage->mesh_set_blend_shape_mode(p_mesh, p_mode);
}

VS::BlendShapeMode VisualServerRaster::mesh_get_blend_shape_mode(RID p_mesh) const {
	return VSG::storage->mesh_get_blend_shape_mode(p_mesh);
}

void VisualServerRaster::mesh_surface_update_region(RID p_mesh, int p_surface, int p_offset, const PoolVector<uint8_t> &p_data) {
	changes[1]++;
	VSG::storage->mesh_surface_update_region(p_mesh, p_surface, p_offset, p_data);
}

void VisualServerRaster::mesh_surface_set_material(RID p_mesh, int p_surface, RID p_material) {
	changes[1]++;
	VSG::storage->mesh_surface_set_material(p_mesh, p_surface, p_material);
}

RID VisualServerRaster::mesh_surface_get_material(RID p_mesh, int p_surface) const {
	return VSG::storage->mesh_surface_get_material(p_mesh, p_surface);
}

int VisualServerRaster::mesh_surface_get_array_len(RID p_mesh, int p_surface) const {
	return VSG::storage->mesh_surface_get_array_len(p_mesh, p_surface);
}

int VisualServerRaster::mesh_surface_get_array_index_len(RID p_mesh, int p_surface) const {
	return VSG::storage->mesh_surface_get_array_index_len(p_mesh, p_surface);
}

PoolVector<uint8_t> VisualServerRaster::mesh_surface_get_array(RID p_mesh, int p_surface) const {
	return VSG::storage->mesh_surface_get_array(p_mesh, p_surface);
}

PoolVector<uint8_t> VisualServerRaster::mesh_surface_get_index_array(RID p_mesh, int p_surface) const {
	return VSG::storage->mesh_surface_get_index_array(p_mesh, p_surface);
}

uint32_t VisualServerRaster::mesh_surface_get_format(RID p_mesh, int p_surface) const {
	return VSG::storage->mesh_surface_get_format(p_mesh, p_surface);
}

VS::PrimitiveType VisualServerRaster::mesh_surface_get_primitive_type(RID p_mesh, int p_surface) const {
	return VSG::storage->mesh_surface_get_primitive_type(p_mesh, p_surface);
}

AABB VisualServerRaster::mesh_surface_get_aabb(RID p_mesh, int p_surface) const {
	return VSG::storage->mesh_surface_get_aabb(p_mesh, p_surface);
}

Vector<PoolVector<uint8_t>> VisualServerRaster::mesh_surface_get_blend_shapes(RID p_mesh, int p_surface) const {
	return VSG::storage->mesh_surface_get_blend_shapes(p_mesh, p_surface);
}

Vector<AABB> VisualServerRaster::mesh_surface_get_skeleton_aabb(RID p_mesh, int p_surface) const {
	return VSG::storage->mesh_surface_get_skeleton_aabb(p_mesh, p_surface);
}

void VisualServerRaster::mesh_remove_surface(RID p_mesh, int p_index) {
	changes[1]++;
	VSG::storage->mesh_remove_surface(p_mesh, p_index);
}

int VisualServerRaster::mesh_get_surface_count(RID p_mesh) const {
	return VSG::storage->mesh_get_surface_count(p_mesh);
}

void VisualServerRaster::mesh_set_custom_aabb(RID p_mesh, const AABB &p_aabb) {
	changes[1]++;
	VSG::storage->mesh_set_custom_aabb(p_mesh, p_aabb);
}

AABB VisualServerRaster::mesh_get_custom_aabb(RID p_mesh) const {
	return VSG::storage->mesh_get_custom_aabb(p_mesh);
}

void VisualServerRaster::mesh_clear(RID p_mesh) {
	changes[1]++;
	VSG::storage->mesh_clear(p_mesh);
}

RID VisualServerRaster::multimesh_create() {
	return VSG::storage->multimesh_create();
}

void VisualServerRaster::multimesh_allocate(RID p_multimesh, int p_instances, MultimeshTransformFormat p_transform_format, MultimeshColorFormat p_color_format, MultimeshCustomDataFormat p_data_format) {
	changes[1]++;
	VSG::storage->multimesh_allocate(p_multimesh, p_instances, p_transform_format, p_color_format, p_data_format);
}

int VisualServerRaster::multimesh_get_instance_count(RID p_multimesh) const {
	return VSG::storage->multimesh_get_instance_count(p_multimesh);
}

void VisualServerRaster::multimesh_set_mesh(RID p_multimesh, RID p_mesh) {
	changes[1]++;
	VSG::storage->multimesh_set_mesh(p_multimesh, p_mesh);
}

void VisualServerRaster::multimesh_instance_set_transform(RID p_multimesh, int p_index, const Transform &p_transform) {
	changes[1]++;
	VSG::storage->multimesh_instance_set_transform(p_multimesh, p_index, p_transform);
}

void VisualServerRaster::multimesh_instance_set_transform_2d(RID p_multimesh, int p_index, const Transform2D &p_transform) {
	changes[1]++;
	VSG::storage->multimesh_instance_set_transform_2d(p_multimesh, p_index, p_transform);
}

void VisualServerRaster::multimesh_instance_set_color(RID p_multimesh, int p_index, const Color &p_color) {
	changes[1]++;
	VSG::storage->multimesh_instance_set_color(p_multimesh, p_index, p_color);
}

void VisualServerRaster::multimesh_instance_set_custom_data(RID p_multimesh, int p_index, const Color &p_color) {
	changes[1]++;
	VSG::storage->multimesh_instance_set_custom_data(p_multimesh, p_index, p_color);
}

RID VisualServerRaster::multimesh_get_mesh(RID p_multimesh) const {
	return VSG::storage->multimesh_get_mesh(p_multimesh);
}

AABB VisualServerRaster::multimesh_get_aabb(RID p_multimesh) const {
	return VSG::storage->multimesh_get_aabb(p_multimesh);
}

Transform VisualServerRaster::multimesh_instance_get_transform(RID p_multimesh, int p_index) const {
	return VSG::storage->multimesh_instance_get_transform(p_multimesh, p_index);
}

Transform2D VisualServerRaster::multimesh_instance_get_transform_2d(RID p_multimesh, int p_index) const {
	return VSG::storage->multimesh_instance_get_transform_2d(p_multimesh, p_index);
}

Color VisualServerRaster::multimesh_instance_get_color(RID p_multimesh, int p_index) const {
	return VSG::storage->multimesh_instance_get_color(p_multimesh, p_index);
}

Color VisualServerRaster::multimesh_instance_get_custom_data(RID p_multimesh, int p_index) const {
	return VSG::storage->multimesh_instance_get_custom_data(p_multimesh, p_index);
}

void VisualServerRaster::multimesh_set_as_bulk_array(RID p_multimesh, const PoolVector<float> &p_array) {
	changes[1]++;
	VSG::storage->multimesh_set_as_bulk_array(p_multimesh, p_array);
}

void VisualServerRaster::multimesh_set_as_bulk_array_interpolated(RID p_multimesh, const PoolVector<float> &p_array, const PoolVector<float> &p_array_prev) {
	changes[1]++;
	VSG::storage->multimesh_set_as_bulk_array_interpolated(p_multimesh, p_array, p_array_prev);
}

void VisualServerRaster::multimesh_set_physics_interpolated(RID p_multimesh, bool p_interpolated) {
	changes[1]++;
	VSG::storage->multimesh_set_physics_interpolated(p_multimesh, p_interpolated);
}

void VisualServerRaster::multimesh_set_physics_interpolation_quality(RID p_multimesh, int p_quality) {
	changes[1]++;
	VSG::storage->multimesh_set_physics_interpolation_quality(p_multimesh, p_quality);
}

void VisualServerRaster::multimesh_instance_reset_physics_interpolation(RID p_multimesh, int p_index) {
	changes[1]++;
	VSG::storage->multimesh_instance_reset_physics_interpolation(p_multimesh, p_index);
}

void VisualServerRaster::multimesh_set_visible_instances(RID p_multimesh, int p_visible) {
	changes[1]++;
	VSG::storage->multimesh_set_visible_instances(p_multimesh, p_visible);
}

int VisualServerRaster::multimesh_get_visible_instances(RID p_multimesh) const {
	return VSG::storage->multimesh_get_visible_instances(p_multimesh);
}

RID VisualServerRaster::immediate_create() {
	return VSG::storage->immediate_create();
}

void VisualServerRaster::immediate_begin(RID p_immediate, PrimitiveType p_primitive, RID p_texture) {
	changes[1]++;
	VSG::storage->immediate_begin(p_immediate, p_primitive, p_texture);
}

void VisualServerRaster::immediate_vertex(RID p_immediate, const Vector3 &p_vertex) {
	changes[1]++;
	VSG::storage->immediate_vertex(p_immediate, p_vertex);
}

void VisualServerRaster::immediate_normal(RID p_immediate, const Vector3 &p_normal) {
	changes[1]++;
	VSG::storage->immediate_normal(p_immediate, p_normal);
}

void VisualServerRaster::immediate_tangent(RID p_immediate, const Plane &p_tangent) {
	changes[1]++;
	VSG::storage->immediate_tangent(p_immediate, p_tangent);
}

void VisualServerRaster::immediate_color(RID p_immediate, const Color &p_color) {
	changes[1]++;
	VSG::storage->immediate_color(p_immediate, p_color);
}

void VisualServerRaster::immediate_uv(RID p_immediate, const Vector2 &tex_uv) {
	changes[1]++;
	VSG::storage->immediate_uv(p_immediate, tex_uv);
}

void VisualServerRaster::immediate_uv2(RID p_immediate, const Vector2 &tex_uv) {
	changes[1]++;
	VSG::storage->immediate_uv2(p_immediate, tex_uv);
}

void VisualServerRaster::immediate_end(RID p_immediate) {
	changes[1]++;
	VSG::storage->immediate_end(p_immediate);
}

void VisualServerRaster::immediate_clear(RID p_immediate) {
	changes[1]++;
	VSG::storage->immediate_clear(p_immediate);
}

void VisualServerRaster::immediate_set_material(RID p_immediate, RID p_material) {
	changes[1]++;
	VSG::storage->immediate_set_material(p_immediate, p_material);
}

RID VisualServerRaster::immediate_get_material(RID p_immediate) const {
	return VSG::storage->immediate_get_material(p_immediate);
}

RID VisualServerRaster::skeleton_create() {
	return VSG::storage->skeleton_create();
}

void VisualServerRaster::skeleton_allocate(RID p_skeleton, int p_bones, bool p_2d_skeleton) {
	changes[1]++;
	VSG::storage->skeleton_allocate(p_skeleton, p_bones, p_2d_skeleton);
}

int VisualServerRaster::skeleton_get_bone_count(RID p_skeleton) const {
	return VSG::storage->skeleton_get_bone_count(p_skeleton);
}

void VisualServerRaster::skeleton_bone_set_transform(RID p_skeleton, int p_bone, const Transform &p_transform) {
	changes[1]++;
	VSG::storage->skeleton_bone_set_transform(p_skeleton, p_bone, p_transform);
}

Transform VisualServerRaster::skeleton_bone_get_transform(RID p_skeleton, int p_bone) const {
	return VSG::storage->skeleton_bone_get_transform(p_skeleton, p_bone);
}

void VisualServerRaster::skeleton_bone_set_transform_2d(RID p_skeleton, int p_bone, const Transform2D &p_transform) {
	changes[1]++;
	VSG::storage->skeleton_bone_set_transform_2d(p_skeleton, p_bone, p_transform);
}

Transform2D VisualServerRaster::skeleton_bone_get_transform_2d(RID p_skeleton, int p_bone) const {
	return VSG::storage->skeleton_bone_get_transform_2d(p_skeleton, p_bone);
}

void VisualServerRaster::skeleton_set_base_transform_2d(RID p_skeleton, const Transform2D &p_base_transform) {
	changes[1]++;
	VSG::storage->skeleton_set_base_transform_2d(p_skeleton, p_base_transform);
}

RID VisualServerRaster::directional_light_create() {
	return VSG::storage->light_create(LIGHT_DIRECTIONAL);
}

RID VisualServerRaster::omni_light_create() {
	return VSG::storage->light_create(LIGHT_OMNI);
}

RID VisualServerRaster::spot_light_create() {
	return VSG::storage->light_create(LIGHT_SPOT);
}

void VisualServerRaster::light_set_color(RID p_light, const Color &p_color) {
	changes[1]++;
	VSG::storage->light_set_color(p_light, p_color);
}

void VisualServerRaster::light_set_param(RID p_light, LightParam p_param, float p_value) {
	changes[1]++;
	VSG::storage->light_set_param(p_light, p_param, p_value);
}

void VisualServerRaster::light_set_shadow(RID p_light, bool p_enabled) {
	changes[1]++;
	VSG::storage->light_set_shadow(p_light, p_enabled);
}

void VisualServerRaster::light_set_shadow_color(RID p_light, const Color &p_color) {
	changes[1]++;
	VSG::storage->light_set_shadow_color(p_light, p_color);
}

void VisualServerRaster::light_set_projector(RID p_light, RID p_texture) {
	changes[1]++;
	VSG::storage->light_set_projector(p_light, p_texture);
}

void VisualServerRaster::light_set_negative(RID p_light, bool p_enable) {
	changes[1]++;
	VSG::storage->light_set_negative(p_light, p_enable);
}

void VisualServerRaster::light_set_cull_mask(RID p_light, uint32_t p_mask) {
	changes[1]++;
	VSG::storage->light_set_cull_mask(p_light, p_mask);
}

void VisualServerRaster::light_set_reverse_cull_face_mode(RID p_light, bool p_enabled) {
	changes[1]++;
	VSG::storage->light_set_reverse_cull_face_mode(p_light, p_enabled);
}

void VisualServerRaster::light_set_use_gi(RID p_light, bool p_enabled) {
	changes[1]++;
	VSG::storage->light_set_use_gi(p_light, p_enabled);
}

void VisualServerRaster::light_set_bake_mode(RID p_light, LightBakeMode p_bake_mode) {
	changes[1]++;
	VSG::storage->light_set_bake_mode(p_light, p_bake_mode);
}

void VisualServerRaster::light_omni_set_shadow_mode(RID p_light, LightOmniShadowMode p_mode) {
	changes[1]++;
	VSG::storage->light_omni_set_shadow_mode(p_light, p_mode);
}

void VisualServerRaster::light_omni_set_shadow_detail(RID p_light, LightOmniShadowDetail p_detail) {
	changes[1]++;
	VSG::storage->light_omni_set_shadow_detail(p_light, p_detail);
}

void VisualServerRaster::light_directional_set_shadow_mode(RID p_light, LightDirectionalShadowMode p_mode) {
	changes[1]++;
	VSG::storage->light_directional_set_shadow_mode(p_light, p_mode);
}

void VisualServerRaster::light_directional_set_blend_splits(RID p_light, bool p_enable) {
	changes[1]++;
	VSG::storage->light_directional_set_blend_splits(p_light, p_enable);
}

void VisualServerRaster::light_directional_set_shadow_depth_range_mode(RID p_light, LightDirectionalShadowDepthRangeMode p_range_mode) {
	changes[1]++;
	VSG::storage->light_directional_set_shadow_depth_range_mode(p_light, p_range_mode);
}

RID VisualServerRaster::reflection_probe_create() {
	return VSG::storage->reflection_probe_create();
}

void VisualServerRaster::reflection_probe_set_update_mode(RID p_probe, ReflectionProbeUpdateMode p_mode) {
	changes[1]++;
	VSG::storage->reflection_probe_set_update_mode(p_probe, p_mode);
}

void VisualServerRaster::reflection_probe_set_intensity(RID p_probe, float p_intensity) {
	changes[1]++;
	VSG::storage->reflection_probe_set_intensity(p_probe, p_intensity);
}

void VisualServerRaster::reflection_probe_set_interior_ambient(RID p_probe, const Color &p_color) {
	changes[1]++;
	VSG::storage->reflection_probe_set_interior_ambient(p_probe, p_color);
}

void VisualServerRaster::reflection_probe_set_interior_ambient_energy(RID p_probe, float p_energy) {
	changes[1]++;
	VSG::storage->reflection_probe_set_interior_ambient_energy(p_probe, p_energy);
}

void VisualServerRaster::reflection_probe_set_interior_ambient_probe_contribution(RID p_probe, float p_contrib) {
	changes[1]++;
	VSG::storage->reflection_probe_set_interior_ambient_probe_contribution(p_probe, p_contrib);
}

void VisualServerRaster::reflection_probe_set_max_distance(RID p_probe, float p_distance) {
	changes[1]++;
	VSG::storage->reflection_probe_set_max_distance(p_probe, p_distance);
}

void VisualServerRaster::reflection_probe_set_extents(RID p_probe, const Vector3 &p_extents) {
	changes[1]++;
	VSG::storage->reflection_probe_set_extents(p_probe, p_extents);
}

void VisualServerRaster::reflection_probe_set_origin_offset(RID p_probe, const Vector3 &p_offset) {
	changes[1]++;
	VSG::storage->reflection_probe_set_origin_offset(p_probe, p_offset);
}

void VisualServerRaster::reflection_probe_set_as_interior(RID p_probe, bool p_enable) {
	changes[1]++;
	VSG::storage->reflection_probe_set_as_interior(p_probe, p_enable);
}

void VisualServerRaster::reflection_probe_set_enable_box_projection(RID p_probe, bool p_enable) {
	changes[1]++;
	VSG::storage->reflection_probe_set_enable_box_projection(p_probe, p_enable);
}

void VisualServerRaster::reflection_probe_set_enable_shadows(RID p_probe, bool p_enable) {
	changes[1]++;
	VSG::storage->reflection_probe_set_enable_shadows(p_probe, p_enable);
}

void VisualServerRaster::reflection_probe_set_cull_mask(RID p_probe, uint32_t p_layers) {
	changes[1]++;
	VSG::storage->reflection_probe_set_cull_mask(p_probe, p_layers);
}

void VisualServerRaster::reflection_probe_set_resolution(RID p_probe, int p_resolution) {
	changes[1]++;
	VSG::storage->reflection_probe_set_resolution(p_probe, p_resolution);
}

RID VisualServerRaster::gi_probe_create() {
	return VSG::storage->gi_probe_create();
}

void VisualServerRaster::gi_probe_set_bounds(RID p_probe, const AABB &p_bounds) {
	changes[1]++;
	VSG::storage->gi_probe_set_bounds(p_probe, p_bounds);
}

AABB VisualServerRaster::gi_probe_get_bounds(RID p_probe) const {
	return VSG::storage->gi_probe_get_bounds(p_probe);
}

void VisualServerRaster::gi_probe_set_cell_size(RID p_probe, float p_range) {
	changes[1]++;
	VSG::storage->gi_probe_set_cell_size(p_probe, p_range);
}

float VisualServerRaster::gi_probe_get_cell_size(RID p_probe) const {
	return VSG::storage->gi_probe_get_cell_size(p_probe);
}

void VisualServerRaster::gi_probe_set_to_cell_xform(RID p_probe, const Transform &p_xform) {
	changes[1]++;
	VSG::storage->gi_probe_set_to_cell_xform(p_probe, p_xform);
}

Transform VisualServerRaster::gi_probe_get_to_cell_xform(RID p_probe) const {
	return VSG::storage->gi_probe_get_to_cell_xform(p_probe);
}

void VisualServerRaster::gi_probe_set_dynamic_data(RID p_probe, const PoolVector<int> &p_data) {
	changes[1]++;
	VSG::storage->gi_probe_set_dynamic_data(p_probe, p_data);
}

PoolVector<int> VisualServerRaster::gi_probe_get_dynamic_data(RID p_probe) const {
	return VSG::storage->gi_probe_get_dynamic_data(p_probe);
}

void VisualServerRaster::gi_probe_set_dynamic_range(RID p_probe, int p_range) {
	changes[1]++;
	VSG::storage->gi_probe_set_dynamic_range(p_probe, p_range);
}

int VisualServerRaster::gi_probe_get_dynamic_range(RID p_probe) const {
	return VSG::storage->gi_probe_get_dynamic_range(p_probe);
}

void VisualServerRaster::gi_probe_set_energy(RID p_probe, float p_energy) {
	changes[1]++;
	VSG::storage->gi_probe_set_energy(p_probe, p_energy);
}

float VisualServerRaster::gi_probe_get_energy(RID p_probe) const {
	return VSG::storage->gi_probe_get_energy(p_probe);
}

void VisualServerRaster::gi_probe_set_bias(RID p_probe, float p_bias) {
	changes[1]++;
	VSG::storage->gi_probe_set_bias(p_probe, p_bias);
}

float VisualServerRaster::gi_probe_get_bias(RID p_probe) const {
	return VSG::storage->gi_probe_get_bias(p_probe);
}

void VisualServerRaster::gi_probe_set_normal_bias(RID p_probe, float p_bias) {
	changes[1]++;
	VSG::storage->gi_probe_set_normal_bias(p_probe, p_bias);
}

float VisualServerRaster::gi_probe_get_normal_bias(RID p_probe) const {
	return VSG::storage->gi_probe_get_normal_bias(p_probe);
}

void VisualServerRaster::gi_probe_set_propagation(RID p_probe, float p_range) {
	changes[1]++;
	VSG::storage->gi_probe_set_propagation(p_probe, p_range);
}

float VisualServerRaster::gi_probe_get_propagation(RID p_probe) const {
	return VSG::storage->gi_probe_get_propagation(p_probe);
}

void VisualServerRaster::gi_probe_set_interior(RID p_probe, bool p_enable) {
	changes[1]++;
	VSG::storage->gi_probe_set_interior(p_probe, p_enable);
}

bool VisualServerRaster::gi_probe_is_interior(RID p_probe) const {
	return VSG::storage->gi_probe_is_interior(p_probe);
}

void VisualServerRaster::gi_probe_set_compress(RID p_probe, bool p_enable) {
	changes[1]++;
	VSG::storage->gi_probe_set_compress(p_probe, p_enable);
}

bool VisualServerRaster::gi_probe_is_compressed(RID p_probe) const {
	return VSG::storage->gi_probe_is_compressed(p_probe);
}

RID VisualServerRaster::lightmap_capture_create() {
	return VSG::storage->lightmap_capture_create();
}

void VisualServerRaster::lightmap_capture_set_bounds(RID p_capture, const AABB &p_bounds) {
	changes[1]++;
	VSG::storage->lightmap_capture_set_bounds(p_capture, p_bounds);
}

AABB VisualServerRaster::lightmap_capture_get_bounds(RID p_capture) const {
	return VSG::storage->lightmap_capture_get_bounds(p_capture);
}

void VisualServerRaster::lightmap_capture_set_octree(RID p_capture, const PoolVector<uint8_t> &p_octree) {
	changes[1]++;
	VSG::storage->lightmap_capture_set_octree(p_capture, p_octree);
}

void VisualServerRaster::lightmap_capture_set_octree_cell_transform(RID p_capture, const Transform &p_xform) {
	changes[1]++;
	VSG::storage->lightmap_capture_set_octree_cell_transform(p_capture, p_xform);
}

Transform VisualServerRaster::lightmap_capture_get_octree_cell_transform(RID p_capture) const {
	return VSG::storage->lightmap_capture_get_octree_cell_transform(p_capture);
}

void VisualServerRaster::lightmap_capture_set_octree_cell_subdiv(RID p_capture, int p_subdiv) {
	changes[1]++;
	VSG::storage->lightmap_capture_set_octree_cell_subdiv(p_capture, p_subdiv);
}

int VisualServerRaster::lightmap_capture_get_octree_cell_subdiv(RID p_capture) const {
	return VSG::storage->lightmap_capture_get_octree_cell_subdiv(p_capture);
}

PoolVector<uint8_t> VisualServerRaster::lightmap_capture_get_octree(RID p_capture) const {
	return VSG::storage->lightmap_capture_get_octree(p_capture);
}

void VisualServerRaster::lightmap_capture_set_energy(RID p_capture, float p_energy) {
	changes[1]++;
	VSG::storage->lightmap_capture_set_energy(p_capture, p_energy);
}

float VisualServerRaster::lightmap_capture_get_energy(RID p_capture) const {
	return VSG::storage->lightmap_capture_get_energy(p_capture);
}

void VisualServerRaster::lightmap_capture_set_interior(RID p_capture, bool p_interior) {
	changes[1]++;
	VSG::storage->lightmap_capture_set_interior(p_capture, p_interior);
}

bool VisualServerRaster::lightmap_capture_is_interior(RID p_capture) const {
	return VSG::storage->lightmap_capture_is_interior(p_capture);
}

RID VisualServerRaster::particles_create() {
	return VSG::storage->particles_create();
}

void VisualServerRaster::particles_set_emitting(RID p_particles, bool p_emitting) {
	changes[1]++;
	VSG::storage->particles_set_emitting(p_particles, p_emitting);
}

bool VisualServerRaster::particles_get_emitting(RID p_particles) {
	return VSG::storage->particles_get_emitting(p_particles);
}

void VisualServerRaster::particles_set_amount(RID p_particles, int p_amount) {
	changes[1]++;
	VSG::storage->particles_set_amount(p_particles, p_amount);
}

void VisualServerRaster::particles_set_lifetime(RID p_particles, float p_lifetime) {
	changes[1]++;
	VSG::storage->particles_set_lifetime(p_particles, p_lifetime);
}

void VisualServerRaster::particles_set_one_shot(RID p_particles, bool p_one_shot) {
	changes[1]++;
	VSG::storage->particles_set_one_shot(p_particles, p_one_shot);
}

void VisualServerRaster::particles_set_pre_process_time(RID p_particles, float p_time) {
	changes[1]++;
	VSG::storage->particles_set_pre_process_time(p_particles, p_time);
}

void VisualServerRaster::particles_set_explosiveness_ratio(RID p_particles, float p_ratio) {
	changes[1]++;
	VSG::storage->particles_set_explosiveness_ratio(p_particles, p_ratio);
}

void VisualServerRaster::particles_set_randomness_ratio(RID p_particles, float p_ratio) {
	changes[1]++;
	VSG::storage->particles_set_randomness_ratio(p_particles, p_ratio);
}

void VisualServerRaster::particles_set_custom_aabb(RID p_particles, const AABB &p_aabb) {
	changes[1]++;
	VSG::storage->particles_set_custom_aabb(p_particles, p_aabb);
}

void VisualServerRaster::particles_set_speed_scale(RID p_particles, float p_scale) {
	changes[1]++;
	VSG::storage->particles_set_speed_scale(p_particles, p_scale);
}

void VisualServerRaster::particles_set_use_local_coordinates(RID p_particles, bool p_enable) {
	changes[1]++;
	VSG::storage->particles_set_use_local_coordinates(p_particles, p_enable);
}

void VisualServerRaster::particles_set_process_material(RID p_particles, RID p_material) {
	changes[1]++;
	VSG::storage->particles_set_process_material(p_particles, p_material);
}

void VisualServerRaster::particles_set_fixed_fps(RID p_particles, int p_fps) {
	changes[1]++;
	VSG::storage->particles_set_fixed_fps(p_particles, p_fps);
}

void VisualServerRaster::particles_set_fractional_delta(RID p_particles, bool p_enable) {
	changes[1]++;
	VSG::storage->particles_set_fractional_delta(p_particles, p_enable);
}

bool VisualServerRaster::particles_is_inactive(RID p_particles) {
	return VSG::storage->particles_is_inactive(p_particles);
}

void VisualServerRaster::particles_request_process(RID p_particles) {
	changes[1]++;
	VSG::storage->particles_request_process(p_particles);
}

void VisualServerRaster::particles_restart(RID p_particles) {
	changes[1]++;
	VSG::storage->particles_restart(p_particles);
}

void VisualServerRaster::particles_set_draw_order(RID p_particles, ParticlesDrawOrder p_order) {
	changes[1]++;
	VSG::storage->particles_set_draw_order(p_particles, p_order);
}

void VisualServerRaster::particles_set_draw_passes(RID p_particles, int p_count) {
	changes[1]++;
	VSG::storage->particles_set_draw_passes(p_particles, p_count);
}

void VisualServerRaster::particles_set_draw_pass_mesh(RID p_particles, int p_pass, RID p_mesh) {
	changes[1]++;
	VSG::storage->particles_set_draw_pass_mesh(p_particles, p_pass, p_mesh);
}

AABB VisualServerRaster::particles_get_current_aabb(RID p_particles) {
	return VSG::storage->particles_get_current_aabb(p_particles);
}

void VisualServerRaster::particles_set_emission_transform(RID p_particles, const Transform &p_transform) {
	changes[1]++;
	VSG::storage->particles_set_emission_transform(p_particles, p_transform);
}

RID VisualServerRaster::camera_create() {
	// Stand-in until 3D scene server: VSG::scene->camera_create().
	return RID();
}

void VisualServerRaster::camera_set_perspective(RID p_camera, float p_fovy_degrees, float p_z_near, float p_z_far) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->camera_set_perspective().
}

void VisualServerRaster::camera_set_orthogonal(RID p_camera, float p_size, float p_z_near, float p_z_far) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->camera_set_orthogonal().
}

void VisualServerRaster::camera_set_frustum(RID p_camera, float p_size, Vector2 p_offset, float p_z_near, float p_z_far) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->camera_set_frustum().
}

void VisualServerRaster::camera_set_transform(RID p_camera, const Transform &p_transform) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->camera_set_transform().
}

void VisualServerRaster::camera_set_interpolated(RID p_camera, bool p_interpolated) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->camera_set_interpolated().
}

void VisualServerRaster::camera_reset_physics_interpolation(RID p_camera) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->camera_reset_physics_interpolation().
}

void VisualServerRaster::camera_set_cull_mask(RID p_camera, uint32_t p_layers) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->camera_set_cull_mask().
}

void VisualServerRaster::camera_set_environment(RID p_camera, RID p_env) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->camera_set_environment().
}

void VisualServerRaster::camera_set_use_vertical_aspect(RID p_camera, bool p_enable) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->camera_set_use_vertical_aspect().
}

RID VisualServerRaster::viewport_create() {
	return VSG::viewport->viewport_create();
}

void VisualServerRaster::viewport_set_use_arvr(RID p_viewport, bool p_use_arvr) {
	changes[1]++;
	VSG::viewport->viewport_set_use_arvr(p_viewport, p_use_arvr);
}

void VisualServerRaster::viewport_set_size(RID p_viewport, int p_width, int p_height) {
	changes[1]++;
	VSG::viewport->viewport_set_size(p_viewport, p_width, p_height);
}

void VisualServerRaster::viewport_set_active(RID p_viewport, bool p_active) {
	changes[1]++;
	VSG::viewport->viewport_set_active(p_viewport, p_active);
}

void VisualServerRaster::viewport_set_parent_viewport(RID p_viewport, RID p_parent_viewport) {
	changes[1]++;
	VSG::viewport->viewport_set_parent_viewport(p_viewport, p_parent_viewport);
}

void VisualServerRaster::viewport_attach_to_screen(RID p_viewport, const Rect2 &p_rect, int p_screen) {
	changes[1]++;
	VSG::viewport->viewport_attach_to_screen(p_viewport, p_rect, p_screen);
}

void VisualServerRaster::viewport_set_render_direct_to_screen(RID p_viewport, bool p_enable) {
	changes[1]++;
	VSG::viewport->viewport_set_render_direct_to_screen(p_viewport, p_enable);
}

void VisualServerRaster::viewport_detach(RID p_viewport) {
	changes[1]++;
	VSG::viewport->viewport_detach(p_viewport);
}

void VisualServerRaster::viewport_set_update_mode(RID p_viewport, ViewportUpdateMode p_mode) {
	changes[1]++;
	VSG::viewport->viewport_set_update_mode(p_viewport, p_mode);
}

void VisualServerRaster::viewport_set_vflip(RID p_viewport, bool p_enable) {
	changes[1]++;
	VSG::viewport->viewport_set_vflip(p_viewport, p_enable);
}

void VisualServerRaster::viewport_set_clear_mode(RID p_viewport, ViewportClearMode p_clear_mode) {
	changes[1]++;
	VSG::viewport->viewport_set_clear_mode(p_viewport, p_clear_mode);
}

RID VisualServerRaster::viewport_get_texture(RID p_viewport) const {
	return VSG::viewport->viewport_get_texture(p_viewport);
}

void VisualServerRaster::viewport_set_hide_scenario(RID p_viewport, bool p_hide) {
	changes[1]++;
	VSG::viewport->viewport_set_hide_scenario(p_viewport, p_hide);
}

void VisualServerRaster::viewport_set_hide_canvas(RID p_viewport, bool p_hide) {
	changes[1]++;
	VSG::viewport->viewport_set_hide_canvas(p_viewport, p_hide);
}

void VisualServerRaster::viewport_set_disable_environment(RID p_viewport, bool p_disable) {
	changes[1]++;
	VSG::viewport->viewport_set_disable_environment(p_viewport, p_disable);
}

void VisualServerRaster::viewport_set_disable_3d(RID p_viewport, bool p_disable) {
	changes[1]++;
	VSG::viewport->viewport_set_disable_3d(p_viewport, p_disable);
}

void VisualServerRaster::viewport_set_keep_3d_linear(RID p_viewport, bool p_keep_3d_linear) {
	changes[1]++;
	VSG::viewport->viewport_set_keep_3d_linear(p_viewport, p_keep_3d_linear);
}

void VisualServerRaster::viewport_attach_camera(RID p_viewport, RID p_camera) {
	changes[1]++;
	VSG::viewport->viewport_attach_camera(p_viewport, p_camera);
}

void VisualServerRaster::viewport_set_scenario(RID p_viewport, RID p_scenario) {
	changes[1]++;
	VSG::viewport->viewport_set_scenario(p_viewport, p_scenario);
}

void VisualServerRaster::viewport_attach_canvas(RID p_viewport, RID p_canvas) {
	changes[1]++;
	VSG::viewport->viewport_attach_canvas(p_viewport, p_canvas);
}

void VisualServerRaster::viewport_remove_canvas(RID p_viewport, RID p_canvas) {
	changes[1]++;
	VSG::viewport->viewport_remove_canvas(p_viewport, p_canvas);
}

void VisualServerRaster::viewport_set_canvas_transform(RID p_viewport, RID p_canvas, const Transform2D &p_offset) {
	changes[1]++;
	VSG::viewport->viewport_set_canvas_transform(p_viewport, p_canvas, p_offset);
}

void VisualServerRaster::viewport_set_transparent_background(RID p_viewport, bool p_enabled) {
	changes[1]++;
	VSG::viewport->viewport_set_transparent_background(p_viewport, p_enabled);
}

void VisualServerRaster::viewport_set_global_canvas_transform(RID p_viewport, const Transform2D &p_transform) {
	changes[1]++;
	VSG::viewport->viewport_set_global_canvas_transform(p_viewport, p_transform);
}

void VisualServerRaster::viewport_set_canvas_stacking(RID p_viewport, RID p_canvas, int p_layer, int p_sublayer) {
	changes[1]++;
	VSG::viewport->viewport_set_canvas_stacking(p_viewport, p_canvas, p_layer, p_sublayer);
}

void VisualServerRaster::viewport_set_shadow_atlas_size(RID p_viewport, int p_size) {
	changes[1]++;
	VSG::viewport->viewport_set_shadow_atlas_size(p_viewport, p_size);
}

void VisualServerRaster::viewport_set_shadow_atlas_quadrant_subdivision(RID p_viewport, int p_quadrant, int p_subdiv) {
	changes[1]++;
	VSG::viewport->viewport_set_shadow_atlas_quadrant_subdivision(p_viewport, p_quadrant, p_subdiv);
}

void VisualServerRaster::viewport_set_msaa(RID p_viewport, ViewportMSAA p_msaa) {
	changes[1]++;
	VSG::viewport->viewport_set_msaa(p_viewport, p_msaa);
}

void VisualServerRaster::viewport_set_use_fxaa(RID p_viewport, bool p_fxaa) {
	changes[1]++;
	VSG::viewport->viewport_set_use_fxaa(p_viewport, p_fxaa);
}

void VisualServerRaster::viewport_set_use_debanding(RID p_viewport, bool p_debanding) {
	changes[1]++;
	VSG::viewport->viewport_set_use_debanding(p_viewport, p_debanding);
}

void VisualServerRaster::viewport_set_sharpen_intensity(RID p_viewport, float p_intensity) {
	changes[1]++;
	VSG::viewport->viewport_set_sharpen_intensity(p_viewport, p_intensity);
}

void VisualServerRaster::viewport_set_hdr(RID p_viewport, bool p_enabled) {
	changes[1]++;
	VSG::viewport->viewport_set_hdr(p_viewport, p_enabled);
}

void VisualServerRaster::viewport_set_use_32_bpc_depth(RID p_viewport, bool p_enabled) {
	changes[1]++;
	VSG::viewport->viewport_set_use_32_bpc_depth(p_viewport, p_enabled);
}

void VisualServerRaster::viewport_set_usage(RID p_viewport, ViewportUsage p_usage) {
	changes[1]++;
	VSG::viewport->viewport_set_usage(p_viewport, p_usage);
}

int VisualServerRaster::viewport_get_render_info(RID p_viewport, ViewportRenderInfo p_info) {
	return VSG::viewport->viewport_get_render_info(p_viewport, p_info);
}

void VisualServerRaster::viewport_set_debug_draw(RID p_viewport, ViewportDebugDraw p_draw) {
	changes[1]++;
	VSG::viewport->viewport_set_debug_draw(p_viewport, p_draw);
}

RID VisualServerRaster::environment_create() {
	return VSG::scene_render->environment_create();
}

void VisualServerRaster::environment_set_background(RID p_env, EnvironmentBG p_bg) {
	changes[1]++;
	VSG::scene_render->environment_set_background(p_env, p_bg);
}

void VisualServerRaster::environment_set_sky(RID p_env, RID p_sky) {
	changes[1]++;
	VSG::scene_render->environment_set_sky(p_env, p_sky);
}

void VisualServerRaster::environment_set_sky_custom_fov(RID p_env, float p_scale) {
	changes[1]++;
	VSG::scene_render->environment_set_sky_custom_fov(p_env, p_scale);
}

void VisualServerRaster::environment_set_sky_orientation(RID p_env, const Basis &p_orientation) {
	changes[1]++;
	VSG::scene_render->environment_set_sky_orientation(p_env, p_orientation);
}

void VisualServerRaster::environment_set_bg_color(RID p_env, const Color &p_color) {
	changes[1]++;
	VSG::scene_render->environment_set_bg_color(p_env, p_color);
}

void VisualServerRaster::environment_set_bg_energy(RID p_env, float p_energy) {
	changes[1]++;
	VSG::scene_render->environment_set_bg_energy(p_env, p_energy);
}

void VisualServerRaster::environment_set_canvas_max_layer(RID p_env, int p_max_layer) {
	changes[1]++;
	VSG::scene_render->environment_set_canvas_max_layer(p_env, p_max_layer);
}

void VisualServerRaster::environment_set_ambient_light(RID p_env, const Color &p_color, float p_energy, float p_sky_contribution) {
	changes[1]++;
	VSG::scene_render->environment_set_ambient_light(p_env, p_color, p_energy, p_sky_contribution);
}

void VisualServerRaster::environment_set_camera_feed_id(RID p_env, int p_camera_feed_id) {
	changes[1]++;
	VSG::scene_render->environment_set_camera_feed_id(p_env, p_camera_feed_id);
}

void VisualServerRaster::environment_set_dof_blur_near(RID p_env, bool p_enable, float p_distance, float p_transition, float p_far_amount, EnvironmentDOFBlurQuality p_quality) {
	changes[1]++;
	VSG::scene_render->environment_set_dof_blur_near(p_env, p_enable, p_distance, p_transition, p_far_amount, p_quality);
}

void VisualServerRaster::environment_set_dof_blur_far(RID p_env, bool p_enable, float p_distance, float p_transition, float p_far_amount, EnvironmentDOFBlurQuality p_quality) {
	changes[1]++;
	VSG::scene_render->environment_set_dof_blur_far(p_env, p_enable, p_distance, p_transition, p_far_amount, p_quality);
}

void VisualServerRaster::environment_set_glow(RID p_env, bool p_enable, int p_level_flags, float p_intensity, float p_strength, float p_bloom_threshold, EnvironmentGlowBlendMode p_blend_mode, float p_hdr_bleed_threshold, float p_hdr_bleed_scale, float p_hdr_luminance_cap, bool p_bicubic_upscale, bool p_high_quality) {
	changes[1]++;
	VSG::scene_render->environment_set_glow(p_env, p_enable, p_level_flags, p_intensity, p_strength, p_bloom_threshold, p_blend_mode, p_hdr_bleed_threshold, p_hdr_bleed_scale, p_hdr_luminance_cap, p_bicubic_upscale, p_high_quality);
}

void VisualServerRaster::environment_set_tonemap(RID p_env, EnvironmentToneMapper p_tone_mapper, float p_exposure, float p_white, bool p_auto_exposure, float p_min_luminance, float p_max_luminance, float p_auto_exp_speed, float p_auto_exp_grey) {
	changes[1]++;
	VSG::scene_render->environment_set_tonemap(p_env, p_tone_mapper, p_exposure, p_white, p_auto_exposure, p_min_luminance, p_max_luminance, p_auto_exp_speed, p_auto_exp_grey);
}

void VisualServerRaster::environment_set_adjustment(RID p_env, bool p_enable, float p_brightness, float p_contrast, float p_saturation, RID p_ramp) {
	changes[1]++;
	VSG::scene_render->environment_set_adjustment(p_env, p_enable, p_brightness, p_contrast, p_saturation, p_ramp);
}

void VisualServerRaster::environment_set_ssr(RID p_env, bool p_enable, int p_max_steps, float p_fade_in, float p_fade_out, float p_depth_tolerance, bool p_roughness) {
	changes[1]++;
	VSG::scene_render->environment_set_ssr(p_env, p_enable, p_max_steps, p_fade_in, p_fade_out, p_depth_tolerance, p_roughness);
}

void VisualServerRaster::environment_set_ssao(RID p_env, bool p_enable, float p_radius, float p_intensity, float p_radius2, float p_intensity2, float p_bias, float p_light_affect, float p_ao_channel_affect, const Color &p_color, EnvironmentSSAOQuality p_quality, EnvironmentSSAOBlur p_blur, float p_bilateral_sharpness) {
	changes[1]++;
	VSG::scene_render->environment_set_ssao(p_env, p_enable, p_radius, p_intensity, p_radius2, p_intensity2, p_bias, p_light_affect, p_ao_channel_affect, p_color, p_quality, p_blur, p_bilateral_sharpness);
}

void VisualServerRaster::environment_set_fog(RID p_env, bool p_enable, const Color &p_color, const Color &p_sun_color, float p_sun_amount) {
	changes[1]++;
	VSG::scene_render->environment_set_fog(p_env, p_enable, p_color, p_sun_color, p_sun_amount);
}

void VisualServerRaster::environment_set_fog_depth(RID p_env, bool p_enable, float p_depth_begin, float p_depth_end, float p_depth_curve, bool p_transmit, float p_transmit_curve) {
	changes[1]++;
	VSG::scene_render->environment_set_fog_depth(p_env, p_enable, p_depth_begin, p_depth_end, p_depth_curve, p_transmit, p_transmit_curve);
}

void VisualServerRaster::environment_set_fog_height(RID p_env, bool p_enable, float p_min_height, float p_max_height, float p_height_curve) {
	changes[1]++;
	VSG::scene_render->environment_set_fog_height(p_env, p_enable, p_min_height, p_max_height, p_height_curve);
}

void VisualServerRaster::set_physics_interpolation_enabled(bool p_enabled) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->set_physics_interpolation_enabled().
}

RID VisualServerRaster::scenario_create() {
	// Stand-in until 3D scene server: VSG::scene->scenario_create().
	return RID();
}

void VisualServerRaster::scenario_set_debug(RID p_scenario, ScenarioDebugMode p_debug_mode) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->scenario_set_debug().
}

void VisualServerRaster::scenario_set_environment(RID p_scenario, RID p_environment) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->scenario_set_environment().
}

void VisualServerRaster::scenario_set_reflection_atlas_size(RID p_scenario, int p_size, int p_subdiv) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->scenario_set_reflection_atlas_size().
}

void VisualServerRaster::scenario_set_fallback_environment(RID p_scenario, RID p_environment) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->scenario_set_fallback_environment().
}

RID VisualServerRaster::instance_create() {
	// Stand-in until 3D scene server: VSG::scene->instance_create().
	return RID();
}

void VisualServerRaster::instance_set_base(RID p_instance, RID p_base) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->instance_set_base().
}

void VisualServerRaster::instance_set_scenario(RID p_instance, RID p_scenario) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->instance_set_scenario().
}

void VisualServerRaster::instance_set_layer_mask(RID p_instance, uint32_t p_mask) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->instance_set_layer_mask().
}

void VisualServerRaster::instance_set_pivot_data(RID p_instance, float p_sorting_offset, bool p_use_aabb_center) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->instance_set_pivot_data().
}

void VisualServerRaster::instance_set_transform(RID p_instance, const Transform &p_transform) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->instance_set_transform().
}

void VisualServerRaster::instance_set_interpolated(RID p_instance, bool p_interpolated) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->instance_set_interpolated().
}

void VisualServerRaster::instance_reset_physics_interpolation(RID p_instance) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->instance_reset_physics_interpolation().
}

void VisualServerRaster::instance_attach_object_instance_id(RID p_instance, ObjectID p_id) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->instance_attach_object_instance_id().
}

void VisualServerRaster::instance_set_blend_shape_weight(RID p_instance, int p_shape, float p_weight) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->instance_set_blend_shape_weight().
}

void VisualServerRaster::instance_set_surface_material(RID p_instance, int p_surface, RID p_material) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->instance_set_surface_material().
}

void VisualServerRaster::instance_set_visible(RID p_instance, bool p_visible) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->instance_set_visible().
}

void VisualServerRaster::instance_set_use_lightmap(RID p_instance, RID p_lightmap_instance, RID p_lightmap, int p_lightmap_slice, const Rect2 &p_lightmap_uv_rect) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->instance_set_use_lightmap().
}

void VisualServerRaster::instance_set_custom_aabb(RID p_instance, AABB p_aabb) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->instance_set_custom_aabb().
}

void VisualServerRaster::instance_attach_skeleton(RID p_instance, RID p_skeleton) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->instance_attach_skeleton().
}

void VisualServerRaster::instance_set_exterior(RID p_instance, bool p_enabled) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->instance_set_exterior().
}

void VisualServerRaster::instance_set_extra_visibility_margin(RID p_instance, float p_margin) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->instance_set_extra_visibility_margin().
}

void VisualServerRaster::instance_set_portal_mode(RID p_instance, InstancePortalMode p_mode) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->instance_set_portal_mode().
}

RID VisualServerRaster::ghost_create() {
	// Stand-in until 3D scene server: VSG::scene->ghost_create().
	return RID();
}

void VisualServerRaster::ghost_set_scenario(RID p_ghost, RID p_scenario, ObjectID p_id, const AABB &p_aabb) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->ghost_set_scenario().
}

void VisualServerRaster::ghost_update(RID p_ghost, const AABB &p_aabb) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->ghost_update().
}

RID VisualServerRaster::portal_create() {
	// Stand-in until 3D scene server: VSG::scene->portal_create().
	return RID();
}

void VisualServerRaster::portal_set_scenario(RID p_portal, RID p_scenario) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->portal_set_scenario().
}

void VisualServerRaster::portal_set_geometry(RID p_portal, const Vector<Vector3> &p_points, float p_margin) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->portal_set_geometry().
}

void VisualServerRaster::portal_link(RID p_portal, RID p_room_from, RID p_room_to, bool p_two_way) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->portal_link().
}

void VisualServerRaster::portal_set_active(RID p_portal, bool p_active) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->portal_set_active().
}

RID VisualServerRaster::roomgroup_create() {
	// Stand-in until 3D scene server: VSG::scene->roomgroup_create().
	return RID();
}

void VisualServerRaster::roomgroup_prepare(RID p_roomgroup, ObjectID p_roomgroup_object_id) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->roomgroup_prepare().
}

void VisualServerRaster::roomgroup_set_scenario(RID p_roomgroup, RID p_scenario) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->roomgroup_set_scenario().
}

void VisualServerRaster::roomgroup_add_room(RID p_roomgroup, RID p_room) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->roomgroup_add_room().
}

RID VisualServerRaster::occluder_instance_create() {
	// Stand-in until 3D scene server: VSG::scene->occluder_instance_create().
	return RID();
}

void VisualServerRaster::occluder_instance_set_scenario(RID p_occluder_instance, RID p_scenario) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->occluder_instance_set_scenario().
}

void VisualServerRaster::occluder_instance_link_resource(RID p_occluder_instance, RID p_occluder_resource) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->occluder_instance_link_resource().
}

void VisualServerRaster::occluder_instance_set_transform(RID p_occluder_instance, const Transform &p_xform) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->occluder_instance_set_transform().
}

void VisualServerRaster::occluder_instance_set_active(RID p_occluder_instance, bool p_active) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->occluder_instance_set_active().
}

RID VisualServerRaster::occluder_resource_create() {
	// Stand-in until 3D scene server: VSG::scene->occluder_resource_create().
	return RID();
}

void VisualServerRaster::occluder_resource_prepare(RID p_occluder_resource, OccluderType p_type) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->occluder_resource_prepare().
}

void VisualServerRaster::occluder_resource_spheres_update(RID p_occluder_resource, const Vector<Plane> &p_spheres) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->occluder_resource_spheres_update().
}

void VisualServerRaster::occluder_resource_mesh_update(RID p_occluder_resource, const Geometry::OccluderMeshData &p_mesh_data) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->occluder_resource_mesh_update().
}

void VisualServerRaster::set_use_occlusion_culling(bool p_enable) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->set_use_occlusion_culling().
}

Geometry::MeshData VisualServerRaster::occlusion_debug_get_current_polys(RID p_scenario) const {
	// Stand-in until 3D scene server: VSG::scene->occlusion_debug_get_current_polys().
	return Geometry::MeshData();
}

RID VisualServerRaster::room_create() {
	// Stand-in until 3D scene server: VSG::scene->room_create().
	return RID();
}

void VisualServerRaster::room_set_scenario(RID p_room, RID p_scenario) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->room_set_scenario().
}

void VisualServerRaster::room_add_instance(RID p_room, RID p_instance, const AABB &p_aabb, const Vector<Vector3> &p_object_pts) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->room_add_instance().
}

void VisualServerRaster::room_add_ghost(RID p_room, ObjectID p_object_id, const AABB &p_aabb) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->room_add_ghost().
}

void VisualServerRaster::room_set_bound(RID p_room, ObjectID p_room_object_id, const Vector<Plane> &p_convex, const AABB &p_aabb, const Vector<Vector3> &p_verts) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->room_set_bound().
}

void VisualServerRaster::room_prepare(RID p_room, int32_t p_priority) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->room_prepare().
}

void VisualServerRaster::rooms_and_portals_clear(RID p_scenario) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->rooms_and_portals_clear().
}

void VisualServerRaster::rooms_unload(RID p_scenario, String p_reason) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->rooms_unload().
}

void VisualServerRaster::rooms_finalize(RID p_scenario, bool p_generate_pvs, bool p_cull_using_pvs, bool p_use_secondary_pvs, bool p_use_signals, String p_pvs_filename, bool p_use_simple_pvs, bool p_log_pvs_generation) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->rooms_finalize().
}

void VisualServerRaster::rooms_override_camera(RID p_scenario, bool p_override, const Vector3 &p_point, const Vector<Plane> *p_convex) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->rooms_override_camera().
}

void VisualServerRaster::rooms_set_active(RID p_scenario, bool p_active) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->rooms_set_active().
}

void VisualServerRaster::rooms_set_params(RID p_scenario, int p_portal_depth_limit, real_t p_roaming_expansion_margin) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->rooms_set_params().
}

void VisualServerRaster::rooms_set_debug_feature(RID p_scenario, RoomsDebugFeature p_feature, bool p_active) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->rooms_set_debug_feature().
}

void VisualServerRaster::rooms_update_gameplay_monitor(RID p_scenario, const Vector<Vector3> &p_camera_positions) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->rooms_update_gameplay_monitor().
}

bool VisualServerRaster::rooms_is_loaded(RID p_scenario) const {
	// Stand-in until 3D scene server: VSG::scene->rooms_is_loaded().
	return false;
}

void VisualServerRaster::callbacks_register(VisualServerCallbacks *p_callbacks) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->callbacks_register().
}

Vector<ObjectID> VisualServerRaster::instances_cull_aabb(const AABB &p_aabb, RID p_scenario) const {
	// Stand-in until 3D scene server: VSG::scene->instances_cull_aabb().
	return Vector<ObjectID>();
}

Vector<ObjectID> VisualServerRaster::instances_cull_ray(const Vector3 &p_from, const Vector3 &p_to, RID p_scenario) const {
	// Stand-in until 3D scene server: VSG::scene->instances_cull_ray().
	return Vector<ObjectID>();
}

Vector<ObjectID> VisualServerRaster::instances_cull_convex(const Vector<Plane> &p_convex, RID p_scenario) const {
	// Stand-in until 3D scene server: VSG::scene->instances_cull_convex().
	return Vector<ObjectID>();
}

void VisualServerRaster::instance_geometry_set_flag(RID p_instance, InstanceFlags p_flags, bool p_enabled) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->instance_geometry_set_flag().
}

void VisualServerRaster::instance_geometry_set_cast_shadows_setting(RID p_instance, ShadowCastingSetting p_shadow_casting_setting) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->instance_geometry_set_cast_shadows_setting().
}

void VisualServerRaster::instance_geometry_set_material_override(RID p_instance, RID p_material) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->instance_geometry_set_material_override().
}

void VisualServerRaster::instance_geometry_set_material_overlay(RID p_instance, RID p_material) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->instance_geometry_set_material_overlay().
}

void VisualServerRaster::instance_geometry_set_draw_range(RID p_instance, float p_min, float p_max, float p_min_margin, float p_max_margin) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->instance_geometry_set_draw_range().
}

void VisualServerRaster::instance_geometry_set_as_instance_lod(RID p_instance, RID p_as_lod_of_instance) {
	changes[1]++;
	// Stand-in until 3D scene server: VSG::scene->instance_geometry_set_as_instance_lod().
}

RID VisualServerRaster::canvas_create() {
	return VSG::canvas->canvas_create();
}

void VisualServerRaster::canvas_set_item_mirroring(RID p_canvas, RID p_item, const Point2 &p_mirroring) {
	changes[1]++;
	VSG::canvas->canvas_set_item_mirroring(p_canvas, p_item, p_mirroring);
}

void VisualServerRaster::canvas_set_modulate(RID p_canvas, const Color &p_color) {
	changes[1]++;
	VSG::canvas->canvas_set_modulate(p_canvas, p_color);
}

void VisualServerRaster::canvas_set_parent(RID p_canvas, RID p_parent, float p_scale) {
	changes[1]++;
	VSG::canvas->canvas_set_parent(p_canvas, p_parent, p_scale);
}

void VisualServerRaster::canvas_set_disable_scale(bool p_disable) {
	changes[1]++;
	VSG::canvas->canvas_set_disable_scale(p_disable);
}

RID VisualServerRaster::canvas_item_create() {
	return VSG::canvas->canvas_item_create();
}

void VisualServerRaster::canvas_item_set_parent(RID p_item, RID p_parent) {
	changes[1]++;
	VSG::canvas->canvas_item_set_parent(p_item, p_parent);
}

void VisualServerRaster::canvas_item_set_visible(RID p_item, bool p_visible) {
	changes[1]++;
	VSG::canvas->canvas_item_set_visible(p_item, p_visible);
}

void VisualServerRaster::canvas_item_set_light_mask(RID p_item, int p_mask) {
	changes[1]++;
	VSG::canvas->canvas_item_set_light_mask(p_item, p_mask);
}

void VisualServerRaster::canvas_item_set_update_when_visible(RID p_item, bool p_update) {
	changes[1]++;
	VSG::canvas->canvas_item_set_update_when_visible(p_item, p_update);
}

void VisualServerRaster::canvas_item_set_transform(RID p_item, const Transform2D &p_transform) {
	changes[1]++;
	VSG::canvas->canvas_item_set_transform(p_item, p_transform);
}

void VisualServerRaster::canvas_item_set_clip(RID p_item, bool p_clip) {
	changes[1]++;
	VSG::canvas->canvas_item_set_clip(p_item, p_clip);
}

void VisualServerRaster::canvas_item_set_distance_field_mode(RID p_item, bool p_enable) {
	changes[1]++;
	VSG::canvas->canvas_item_set_distance_field_mode(p_item, p_enable);
}

void VisualServerRaster::canvas_item_set_custom_rect(RID p_item, bool p_custom_rect, const Rect2 &p_rect) {
	changes[1]++;
	VSG::canvas->canvas_item_set_custom_rect(p_item, p_custom_rect, p_rect);
}

void VisualServerRaster::canvas_item_set_modulate(RID p_item, const Color &p_color) {
	changes[1]++;
	VSG::canvas->canvas_item_set_modulate(p_item, p_color);
}

void VisualServerRaster::canvas_item_set_self_modulate(RID p_item, const Color &p_color) {
	changes[1]++;
	VSG::canvas->canvas_item_set_self_modulate(p_item, p_color);
}

void VisualServerRaster::canvas_item_set_draw_behind_parent(RID p_item, bool p_enable) {
	changes[1]++;
	VSG::canvas->canvas_item_set_draw_behind_parent(p_item, p_enable);
}

void VisualServerRaster::canvas_item_add_line(RID p_item, const Point2 &p_from, const Point2 &p_to, const Color &p_color, float p_width, bool p_antialiased) {
	changes[1]++;
	VSG::canvas->canvas_item_add_line(p_item, p_from, p_to, p_color, p_width, p_antialiased);
}

void VisualServerRaster::canvas_item_add_polyline(RID p_item, const Vector<Point2> &p_points, const Vector<Color> &p_colors, float p_width, bool p_antialiased) {
	changes[1]++;
	VSG::canvas->canvas_item_add_polyline(p_item, p_points, p_colors, p_width, p_antialiased);
}

void VisualServerRaster::canvas_item_add_multiline(RID p_item, const Vector<Point2> &p_points, const Vector<Color> &p_colors, float p_width, bool p_antialiased) {
	changes[1]++;
	VSG::canvas->canvas_item_add_multiline(p_item, p_points, p_colors, p_width, p_antialiased);
}

void VisualServerRaster::canvas_item_add_rect(RID p_item, const Rect2 &p_rect, const Color &p_color) {
	changes[1]++;
	VSG::canvas->canvas_item_add_rect(p_item, p_rect, p_color);
}

void VisualServerRaster::canvas_item_add_circle(RID p_item, const Point2 &p_pos, float p_radius, const Color &p_color) {
	changes[1]++;
	VSG::canvas->canvas_item_add_circle(p_item, p_pos, p_radius, p_color);
}

void VisualServerRaster::canvas_item_add_texture_rect(RID p_item, const Rect2 &p_rect, RID p_texture, bool p_tile, const Color &p_modulate, bool p_transpose, RID p_normal_map) {
	changes[1]++;
	VSG::canvas->canvas_item_add_texture_rect(p_item, p_rect, p_texture, p_tile, p_modulate, p_transpose, p_normal_map);
}

void VisualServerRaster::canvas_item_add_texture_rect_region(RID p_item, const Rect2 &p_rect, RID p_texture, const Rect2 &p_src_rect, const Color &p_modulate, bool p_transpose, RID p_normal_map, bool p_clip_uv) {
	changes[1]++;
	VSG::canvas->canvas_item_add_texture_rect_region(p_item, p_rect, p_texture, p_src_rect, p_modulate, p_transpose, p_normal_map, p_clip_uv);
}

void VisualServerRaster::canvas_item_add_nine_patch(RID p_item, const Rect2 &p_rect, const Rect2 &p_source, RID p_texture, const Vector2 &p_topleft, const Vector2 &p_bottomright, NinePatchAxisMode p_x_axis_mode, NinePatchAxisMode p_y_axis_mode, bool p_draw_center, const Color &p_modulate, RID p_normal_map) {
	changes[1]++;
	VSG::canvas->canvas_item_add_nine_patch(p_item, p_rect, p_source, p_texture, p_topleft, p_bottomright, p_x_axis_mode, p_y_axis_mode, p_draw_center, p_modulate, p_normal_map);
}

void VisualServerRaster::canvas_item_add_primitive(RID p_item, const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs, RID p_texture, float p_width, RID p_normal_map) {
	changes[1]++;
	VSG::canvas->canvas_item_add_primitive(p_item, p_points, p_colors, p_uvs, p_texture, p_width, p_normal_map);
}

void VisualServerRaster::canvas_item_add_polygon(RID p_item, const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs, RID p_texture, RID p_normal_map, bool p_antialiased) {
	changes[1]++;
	VSG::canvas->canvas_item_add_polygon(p_item, p_points, p_colors, p_uvs, p_texture, p_normal_map, p_antialiased);
}

void VisualServerRaster::canvas_item_add_triangle_array(RID p_item, const Vector<int> &p_indices, const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs, const Vector<int> &p_bones, const Vector<float> &p_weights, RID p_texture, int p_count, RID p_normal_map, bool p_antialiased, bool p_antialiasing_use_indices) {
	changes[1]++;
	VSG::canvas->canvas_item_add_triangle_array(p_item, p_indices, p_points, p_colors, p_uvs, p_bones, p_weights, p_texture, p_count, p_normal_map, p_antialiased, p_antialiasing_use_indices);
}

void VisualServerRaster::canvas_item_add_mesh(RID p_item, const RID &p_mesh, const Transform2D &p_transform, const Color &p_modulate, RID p_texture, RID p_normal_map) {
	changes[1]++;
	VSG::canvas->canvas_item_add_mesh(p_item, p_mesh, p_transform, p_modulate, p_texture, p_normal_map);
}

void VisualServerRaster::canvas_item_add_multimesh(RID p_item, RID p_mesh, RID p_texture, RID p_normal_map) {
	changes[1]++;
	VSG::canvas->canvas_item_add_multimesh(p_item, p_mesh, p_texture, p_normal_map);
}

void VisualServerRaster::canvas_item_add_particles(RID p_item, RID p_particles, RID p_texture, RID p_normal_map) {
	changes[1]++;
	VSG::canvas->canvas_item_add_particles(p_item, p_particles, p_texture, p_normal_map);
}

void VisualServerRaster::canvas_item_add_set_transform(RID p_item, const Transform2D &p_transform) {
	changes[1]++;
	VSG::canvas->canvas_item_add_set_transform(p_item, p_transform);
}

void VisualServerRaster::canvas_item_add_clip_ignore(RID p_item, bool p_ignore) {
	changes[1]++;
	VSG::canvas->canvas_item_add_clip_ignore(p_item, p_ignore);
}

void VisualServerRaster::canvas_item_set_sort_children_by_y(RID p_item, bool p_enable) {
	changes[1]++;
	VSG::canvas->canvas_item_set_sort_children_by_y(p_item, p_enable);
}

void VisualServerRaster::canvas_item_set_z_index(RID p_item, int p_z) {
	changes[1]++;
	VSG::canvas->canvas_item_set_z_index(p_item, p_z);
}

void VisualServerRaster::canvas_item_set_z_as_relative_to_parent(RID p_item, bool p_enable) {
	changes[1]++;
	VSG::canvas->canvas_item_set_z_as_relative_to_parent(p_item, p_enable);
}

void VisualServerRaster::canvas_item_set_copy_to_backbuffer(RID p_item, bool p_enable, const Rect2 &p_rect) {
	changes[1]++;
	VSG::canvas->canvas_item_set_copy_to_backbuffer(p_item, p_enable, p_rect);
}

void VisualServerRaster::canvas_item_attach_skeleton(RID p_item, RID p_skeleton) {
	changes[1]++;
	VSG::canvas->canvas_item_attach_skeleton(p_item, p_skeleton);
}

void VisualServerRaster::canvas_item_clear(RID p_item) {
	changes[1]++;
	VSG::canvas->canvas_item_clear(p_item);
}

void VisualServerRaster::canvas_item_set_draw_index(RID p_item, int p_index) {
	changes[1]++;
	VSG::canvas->canvas_item_set_draw_index(p_item, p_index);
}

void VisualServerRaster::canvas_item_set_material(RID p_item, RID p_material) {
	changes[1]++;
	VSG::canvas->canvas_item_set_material(p_item, p_material);
}

void VisualServerRaster::canvas_item_set_use_parent_material(RID p_item, bool p_enable) {
	changes[1]++;
	VSG::canvas->canvas_item_set_use_parent_material(p_item, p_enable);
}

RID VisualServerRaster::canvas_light_create() {
	return VSG::canvas->canvas_light_create();
}

void VisualServerRaster::canvas_light_attach_to_canvas(RID p_light, RID p_canvas) {
	changes[1]++;
	VSG::canvas->canvas_light_attach_to_canvas(p_light, p_canvas);
}

void VisualServerRaster::canvas_light_set_enabled(RID p_light, bool p_enabled) {
	changes[1]++;
	VSG::canvas->canvas_light_set_enabled(p_light, p_enabled);
}

void VisualServerRaster::canvas_light_set_scale(RID p_light, float p_scale) {
	changes[1]++;
	VSG::canvas->canvas_light_set_scale(p_light, p_scale);
}

void VisualServerRaster::canvas_light_set_transform(RID p_light, const Transform2D &p_transform) {
	changes[1]++;
	VSG::canvas->canvas_light_set_transform(p_light, p_transform);
}

void VisualServerRaster::canvas_light_set_texture(RID p_light, RID p_texture) {
	changes[1]++;
	VSG::canvas->canvas_light_set_texture(p_light, p_texture);
}

void VisualServerRaster::canvas_light_set_texture_offset(RID p_light, const Vector2 &p_offset) {
	changes[1]++;
	VSG::canvas->canvas_light_set_texture_offset(p_light, p_offset);
}

void VisualServerRaster::canvas_light_set_color(RID p_light, const Color &p_color) {
	changes[1]++;
	VSG::canvas->canvas_light_set_color(p_light, p_color);
}

void VisualServerRaster::canvas_light_set_height(RID p_light, float p_height) {
	changes[1]++;
	VSG::canvas->canvas_light_set_height(p_light, p_height);
}

void VisualServerRaster::canvas_light_set_energy(RID p_light, float p_energy) {
	changes[1]++;
	VSG::canvas->canvas_light_set_energy(p_light, p_energy);
}

void VisualServerRaster::canvas_light_set_z_range(RID p_light, int p_min_z, int p_max_z) {
	changes[1]++;
	VSG::canvas->canvas_light_set_z_range(p_light, p_min_z, p_max_z);
}

void VisualServerRaster::canvas_light_set_layer_range(RID p_light, int p_min_layer, int p_max_layer) {
	changes[1]++;
	VSG::canvas->canvas_light_set_layer_range(p_light, p_min_layer, p_max_layer);
}

void VisualServerRaster::canvas_light_set_item_cull_mask(RID p_light, int p_mask) {
	changes[1]++;
	VSG::canvas->canvas_light_set_item_cull_mask(p_light, p_mask);
}

void VisualServerRaster::canvas_light_set_item_shadow_cull_mask(RID p_light, int p_mask) {
	changes[1]++;
	VSG::canvas->canvas_light_set_item_shadow_cull_mask(p_light, p_mask);
}

void VisualServerRaster::canvas_light_set_mode(RID p_light, CanvasLightMode p_mode) {
	changes[1]++;
	VSG::canvas->canvas_light_set_mode(p_light, p_mode);
}

void VisualServerRaster::canvas_light_set_shadow_enabled(RID p_light, bool p_enabled) {
	changes[1]++;
	VSG::canvas->canvas_light_set_shadow_enabled(p_light, p_enabled);
}

void VisualServerRaster::canvas_light_set_shadow_buffer_size(RID p_light, int p_size) {
	changes[1]++;
	VSG::canvas->canvas_light_set_shadow_buffer_size(p_light, p_size);
}

void VisualServerRaster::canvas_light_set_shadow_gradient_length(RID p_light, float p_length) {
	changes[1]++;
	VSG::canvas->canvas_light_set_shadow_gradient_length(p_light, p_length);
}

void VisualServerRaster::canvas_light_set_shadow_filter(RID p_light, CanvasLightShadowFilter p_filter) {
	changes[1]++;
	VSG::canvas->canvas_light_set_shadow_filter(p_light, p_filter);
}

void VisualServerRaster::canvas_light_set_shadow_color(RID p_light, const Color &p_color) {
	changes[1]++;
	VSG::canvas->canvas_light_set_shadow_color(p_light, p_color);
}

void VisualServerRaster::canvas_light_set_shadow_smooth(RID p_light, float p_smooth) {
	changes[1]++;
	VSG::canvas->canvas_light_set_shadow_smooth(p_light, p_smooth);
}

RID VisualServerRaster::canvas_light_occluder_create() {
	return VSG::canvas->canvas_light_occluder_create();
}

void VisualServerRaster::canvas_light_occluder_attach_to_canvas(RID p_occluder, RID p_canvas) {
	changes[1]++;
	VSG::canvas->canvas_light_occluder_attach_to_canvas(p_occluder, p_canvas);
}

void VisualServerRaster::canvas_light_occluder_set_enabled(RID p_occluder, bool p_enabled) {
	changes[1]++;
	VSG::canvas->canvas_light_occluder_set_enabled(p_occluder, p_enabled);
}

void VisualServerRaster::canvas_light_occluder_set_polygon(RID p_occluder, RID p_polygon) {
	changes[1]++;
	VSG::canvas->canvas_light_occluder_set_polygon(p_occluder, p_polygon);
}

void VisualServerRaster::canvas_light_occluder_set_transform(RID p_occluder, const Transform2D &p_xform) {
	changes[1]++;
	VSG::canvas->canvas_light_occluder_set_transform(p_occluder, p_xform);
}

void VisualServerRaster::canvas_light_occluder_set_light_mask(RID p_occluder, int p_mask) {
	changes[1]++;
	VSG::canvas->canvas_light_occluder_set_light_mask(p_occluder, p_mask);
}

RID VisualServerRaster::canvas_occluder_polygon_create() {
	return VSG::canvas->canvas_occluder_polygon_create();
}

void VisualServerRaster::canvas_occluder_polygon_set_shape(RID p_occluder_polygon, const PoolVector<Vector2> &p_shape, bool p_closed) {
	changes[1]++;
	VSG::canvas->canvas_occluder_polygon_set_shape(p_occluder_polygon, p_shape, p_closed);
}

void VisualServerRaster::canvas_occluder_polygon_set_shape_as_lines(RID p_occluder_polygon, const PoolVector<Vector2> &p_shape) {
	changes[1]++;
	VSG::canvas->canvas_occluder_polygon_set_shape_as_lines(p_occluder_polygon, p_shape);
}

void VisualServerRaster::canvas_occluder_polygon_set_cull_mode(RID p_occluder_polygon, CanvasOccluderPolygonCullMode p_mode) {
	changes[1]++;
	VSG::canvas->canvas_occluder_polygon_set_cull_mode(p_occluder_polygon, p_mode);
}
