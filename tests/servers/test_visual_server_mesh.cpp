// Mesh surface packing: byte layouts, encodings, bounding boxes, the checks
// on the arrays, and unpacking back to arrays.

#include "tests/servers/visual_server_fixture.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

Array surface_arrays() {
	Array a;
	a.resize(VS::ARRAY_MAX);
	return a;
}

PoolVector<Vector3> points3(int p_count) {
	PoolVector<Vector3> out;
	for (int i = 0; i < p_count; i++) {
		out.push_back(Vector3(i, i * 2, -i));
	}
	return out;
}

template <class T>
T read_at(const PoolVector<uint8_t> &p_buffer, int p_offset) {
	T v;
	PoolVector<uint8_t>::Read r = p_buffer.read();
	memcpy(&v, r.ptr() + p_offset, sizeof(T));
	return v;
}

class MeshPackingTest : public VisualServerTest {
protected:
	RecordingVisualServer *server = nullptr;
	RID mesh;

	void SetUp() override {
		VisualServerTest::SetUp();
		server = make_server();
		mesh = server->mesh_create();
	}

	// The surface the last packing added, or null.
	const RecordingVisualServer::Surface *last() {
		const Vector<RecordingVisualServer::Surface> &s = server->meshes[mesh];
		return s.size() ? &s[s.size() - 1] : nullptr;
	}
};

// --- Layout queries ---

TEST_F(MeshPackingTest, OffsetsAndStridesFollowTheFormatWord) {
	struct Case {
		const char *name;
		uint32_t format;
		int vertices;
		std::vector<uint32_t> offsets;
		std::vector<uint32_t> strides;
	};
	const uint32_t V = VS::ARRAY_FORMAT_VERTEX, N = VS::ARRAY_FORMAT_NORMAL, T = VS::ARRAY_FORMAT_TANGENT, C = VS::ARRAY_FORMAT_COLOR;
	const uint32_t UV = VS::ARRAY_FORMAT_TEX_UV, B = VS::ARRAY_FORMAT_BONES, W = VS::ARRAY_FORMAT_WEIGHTS, I = VS::ARRAY_FORMAT_INDEX;
	const Case cases[] = {
		{ "plain", V | N | T | C | UV | B | W | I, 10, { 0, 12, 24, 40, 56, 0, 64, 68, 2 }, { 84, 84, 84, 84, 84, 84, 84, 84, 2 } },
		{ "default compression, normal and tangent", V | N | T | UV | VS::ARRAY_COMPRESS_DEFAULT, 10, { 0, 12, 14, 0, 16, 0, 0, 0, 0 }, { 20, 20, 20, 20, 20, 20, 20, 20, 0 } },
		{ "octahedral normal without tangent", V | N | VS::ARRAY_COMPRESS_DEFAULT, 10, { 0, 12, 0, 0, 0, 0, 0, 0, 0 }, { 16, 16, 16, 16, 16, 16, 16, 16, 0 } },
		{ "octahedral tangent without normal", V | T | VS::ARRAY_COMPRESS_DEFAULT, 10, { 0, 0, 12, 0, 0, 0, 0, 0, 0 }, { 16, 16, 16, 16, 16, 16, 16, 16, 0 } },
		{ "compressed, not octahedral", V | N | T | C | W | VS::ARRAY_COMPRESS_NORMAL | VS::ARRAY_COMPRESS_TANGENT | VS::ARRAY_COMPRESS_COLOR | VS::ARRAY_COMPRESS_WEIGHTS, 3, { 0, 12, 16, 20, 0, 0, 0, 24, 0 }, { 32, 32, 32, 32, 32, 32, 32, 32, 0 } },
		{ "half 3D position", V | UV | VS::ARRAY_COMPRESS_VERTEX, 3, { 0, 0, 0, 0, 8, 0, 0, 0, 0 }, { 16, 16, 16, 16, 16, 16, 16, 16, 0 } },
		{ "half 2D position", V | VS::ARRAY_COMPRESS_VERTEX | VS::ARRAY_FLAG_USE_2D_VERTICES, 3, { 0, 0, 0, 0, 0, 0, 0, 0, 0 }, { 4, 4, 4, 4, 4, 4, 4, 4, 0 } },
		{ "float 2D position, 16-bit bones", V | B | VS::ARRAY_FLAG_USE_2D_VERTICES | VS::ARRAY_FLAG_USE_16_BIT_BONES, 3, { 0, 0, 0, 0, 0, 0, 8, 0, 0 }, { 16, 16, 16, 16, 16, 16, 16, 16, 0 } },
		{ "65535 vertices: 16-bit indices", V | I, 65535, { 0, 0, 0, 0, 0, 0, 0, 0, 2 }, { 12, 12, 12, 12, 12, 12, 12, 12, 2 } },
		{ "65536 vertices: 32-bit indices", V | I, 65536, { 0, 0, 0, 0, 0, 0, 0, 0, 4 }, { 12, 12, 12, 12, 12, 12, 12, 12, 4 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		uint32_t offsets[VS::ARRAY_MAX];
		uint32_t strides[VS::ARRAY_MAX];
		server->mesh_surface_make_offsets_from_format(c.format, c.vertices, 6, offsets, strides);
		EXPECT_EQ(std::vector<uint32_t>(offsets, offsets + VS::ARRAY_MAX), c.offsets);
		EXPECT_EQ(std::vector<uint32_t>(strides, strides + VS::ARRAY_MAX), c.strides);
		for (int i = 0; i < VS::ARRAY_MAX; i++) {
			EXPECT_EQ(server->mesh_surface_get_format_offset(c.format, c.vertices, 6, i), c.offsets[i]);
			EXPECT_EQ(server->mesh_surface_get_format_stride(c.format, c.vertices, 6, i), c.strides[i]);
		}
	}
}

TEST_F(MeshPackingTest, SplitStreamPutsPositionsFirst) {
	settings->set_setting("rendering/misc/mesh_storage/split_stream", true);
	const uint32_t format = VS::ARRAY_FORMAT_VERTEX | VS::ARRAY_FORMAT_NORMAL | VS::ARRAY_FORMAT_TEX_UV;
	EXPECT_EQ(server->mesh_surface_get_format_offset(format, 7, 0, VS::ARRAY_NORMAL), 84u);
	EXPECT_EQ(server->mesh_surface_get_format_offset(format, 7, 0, VS::ARRAY_TEX_UV), 96u);
	EXPECT_EQ(server->mesh_surface_get_format_stride(format, 7, 0, VS::ARRAY_VERTEX), 12u);
	EXPECT_EQ(server->mesh_surface_get_format_stride(format, 7, 0, VS::ARRAY_NORMAL), 20u);
	// A dynamic buffer is never split.
	EXPECT_EQ(server->mesh_surface_get_format_offset(format | VS::ARRAY_FLAG_USE_DYNAMIC_BUFFER, 7, 0, VS::ARRAY_NORMAL), 12u);

	// Packing and unpacking follow the split layout.
	Array a = surface_arrays();
	a[VS::ARRAY_VERTEX] = points3(7);
	PoolVector<Vector3> normals;
	for (int i = 0; i < 7; i++) {
		normals.push_back(Vector3(0, 0, 1));
	}
	a[VS::ARRAY_NORMAL] = normals;
	server->mesh_add_surface_from_arrays(mesh, VS::PRIMITIVE_POINTS, a, Array(), 0);
	ASSERT_TRUE(last());
	EXPECT_EQ(read_at<float>(last()->vertex, 12), 1.0f);     // second position's x
	EXPECT_EQ(read_at<float>(last()->vertex, 84 + 8), 1.0f); // first normal's z
	const Array back = server->mesh_surface_get_arrays(mesh, 0);
	EXPECT_EQ(text(back[VS::ARRAY_VERTEX]), text(a[VS::ARRAY_VERTEX]));
}

TEST_F(MeshPackingTest, LayoutQueriesRefuseAnArrayIndexOutOfRange) {
	for (int index : { 9, -1 }) {
		ErrorCapture errors;
		EXPECT_EQ(server->mesh_surface_get_format_offset(VS::ARRAY_FORMAT_VERTEX, 3, 0, index), 0u);
		EXPECT_EQ(server->mesh_surface_get_format_stride(VS::ARRAY_FORMAT_VERTEX, 3, 0, index), 0u);
		ASSERT_EQ(errors.count(), 2u);
		EXPECT_EQ(errors.records[0].error, "Index p_array_index = " + std::to_string(index) + " is out of bounds (ARRAY_MAX = 9).");
	}
}

// --- Encodings ---

TEST_F(MeshPackingTest, CompressedAttributesQuantiseAndClamp) {
	Array a = surface_arrays();
	PoolVector<Vector2> positions;
	positions.push_back(Vector2(1, -2));
	positions.push_back(Vector2(70000, 0.00001f));
	a[VS::ARRAY_VERTEX] = positions;
	PoolVector<Color> colors;
	colors.push_back(Color(1.5, -0.2, 0.5, 1));
	colors.push_back(Color(NAN, 0, 0, 0));
	a[VS::ARRAY_COLOR] = colors;
	PoolVector<real_t> weights;
	for (float w : { 1.0f, 0.5f, -1.0f, 2.0f, 0.0f, 0.0f, 0.0f, 0.0f }) {
		weights.push_back(w);
	}
	a[VS::ARRAY_WEIGHTS] = weights;
	PoolVector<Vector2> uvs;
	uvs.push_back(Vector2(-0.00001f, 1));
	uvs.push_back(Vector2(NAN, -70000));
	a[VS::ARRAY_TEX_UV] = uvs;

	const uint32_t compress = VS::ARRAY_COMPRESS_VERTEX | VS::ARRAY_COMPRESS_COLOR | VS::ARRAY_COMPRESS_WEIGHTS | VS::ARRAY_COMPRESS_TEX_UV;
	server->mesh_add_surface_from_arrays(mesh, VS::PRIMITIVE_POINTS, a, Array(), compress);
	ASSERT_TRUE(last());
	const RecordingVisualServer::Surface &s = *last();
	// The 2D flag follows the position array's type.
	EXPECT_TRUE(s.format & VS::ARRAY_FLAG_USE_2D_VERTICES);
	// Position 4 + colour 4 + UV 4 + weights 8.
	ASSERT_EQ(s.vertex.size(), 2 * 20);
	const std::vector<uint8_t> bytes = elements(s.vertex);
	const std::vector<uint8_t> first(bytes.begin(), bytes.begin() + 20);
	EXPECT_EQ(first, (std::vector<uint8_t>{
	                     0x00, 0x3c, 0x00, 0xc0,                         // 1.0, -2.0 as halves
	                     255, 0, 127, 255,                               // colour clamped
	                     0x00, 0x00, 0x00, 0x3c,                         // -0.00001 becomes +0
	                     0xff, 0xff, 0xff, 0x7f, 0x00, 0x00, 0xff, 0xff, // weights
	                 }));
	EXPECT_EQ(read_at<uint16_t>(s.vertex, 20), 0x7c00); // 70000: infinity
	EXPECT_EQ(read_at<uint16_t>(s.vertex, 22), 0x0000); // below the smallest half
	EXPECT_EQ(read_at<uint32_t>(s.vertex, 24), 0u);     // NaN colour packs as 0
	EXPECT_EQ(read_at<uint16_t>(s.vertex, 28), 0x7fff); // NaN stays NaN
	EXPECT_EQ(read_at<uint16_t>(s.vertex, 30), 0xfc00); // -infinity
	EXPECT_EQ(text(s.aabb.position), "1, -2, 0");
	EXPECT_FLOAT_EQ(s.aabb.size.x, 69999.0f);
	EXPECT_EQ(s.aabb.size.z, 0);
}

TEST_F(MeshPackingTest, OctahedralNormalsAndTangents) {
	EXPECT_EQ(text(VS::norm_to_oct(Vector3(0, 0, 1))), "0, 0");
	EXPECT_EQ(text(VS::norm_to_oct(Vector3(1, 0, 0))), "1, 0");
	EXPECT_EQ(text(VS::norm_to_oct(Vector3(0, 0, -1))), "1, 1");
	EXPECT_EQ(text(VS::oct_to_norm(Vector2(1, 1))), "0, 0, -1");
	float sign = 0;
	EXPECT_EQ(text(VS::oct_to_tangent(VS::tangent_to_oct(Vector3(0, 1, 0), -1, true), &sign)), "0, 1, 0");
	EXPECT_EQ(sign, -1);

	Array a = surface_arrays();
	a[VS::ARRAY_VERTEX] = points3(3);
	PoolVector<Vector3> normals;
	normals.push_back(Vector3(1, 0, 0));
	normals.push_back(Vector3(0, 0, -1));
	normals.push_back(Vector3(0, 0, 0));
	a[VS::ARRAY_NORMAL] = normals;
	PoolVector<real_t> tangents;
	for (float t : { 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f, 0.0f }) {
		tangents.push_back(t);
	}
	a[VS::ARRAY_TANGENT] = tangents;

	ErrorCapture errors;
	server->mesh_add_surface_from_arrays(mesh, VS::PRIMITIVE_POINTS, a);
	ASSERT_TRUE(last());
	// Both present and compressed: two signed bytes each after 12 bytes of
	// position.
	EXPECT_EQ(last()->vertex.size(), 3 * 16);
	EXPECT_EQ(read_at<int8_t>(last()->vertex, 12), 127);
	EXPECT_EQ(read_at<int8_t>(last()->vertex, 13), 0);
	EXPECT_EQ(read_at<int8_t>(last()->vertex, 16 + 12), 127);
	EXPECT_EQ(read_at<int8_t>(last()->vertex, 16 + 13), 127);
	// The zero normal warns only once per process (perhaps before this test).
	EXPECT_LE(errors.count(), 1u);
	if (errors.count()) {
		EXPECT_EQ(errors.records[0].function, "norm_to_oct");
		EXPECT_EQ(errors.records[0].error, "Octahedral compression cannot be used to compress a zero-length vector, please use normalized normal values or disable octahedral compression");
	}

	const Array back = server->mesh_surface_get_arrays(mesh, 0);
	const PoolVector<Vector3> n = back[VS::ARRAY_NORMAL];
	EXPECT_EQ(text(n[0]), "1, 0, 0");
	EXPECT_EQ(text(n[1]), "0, 0, -1");
	EXPECT_EQ(text(n[2]), "0, 0, 1");
	const PoolVector<real_t> t = back[VS::ARRAY_TANGENT];
	EXPECT_EQ(t[3], 1);
	EXPECT_EQ(t[7], -1);
	// A sign of 0 comes back as +1 under octahedral compression.
	EXPECT_EQ(t[11], 1);
}

// --- Checks on the arrays ---

TEST_F(MeshPackingTest, BadSurfacesAddNothingAndSayWhy) {
	struct Case {
		const char *name;
		std::function<void(Array &, Array &)> edit;
		ErrorLines expected;
	};
	PoolVector<int> too_big;
	too_big.push_back(0);
	too_big.push_back(3);
	too_big.push_back(1);
	const Case cases[] = {
		{ "no position", [](Array &a, Array &) { a[VS::ARRAY_VERTEX] = Variant(); }, { { "Condition \"(format & VisualServer::ARRAY_FORMAT_VERTEX) == 0\" is true.", "" } } },
		{ "empty position", [](Array &a, Array &) { a[VS::ARRAY_VERTEX] = PoolVector<Vector3>(); }, { { "Condition \"array_len == 0\" is true.", "" } } },
		{ "wrong normal type", [](Array &a, Array &) { a[VS::ARRAY_NORMAL] = PoolVector<Vector2>(); }, { { "Condition \"p_arrays[ai].get_type() != Variant::POOL_VECTOR3_ARRAY\" is true. Returned: ERR_INVALID_PARAMETER", "" }, { "Condition \"err\" is true.", "Invalid array format for surface." } } },
		{ "short tangents", [](Array &a, Array &) { PoolVector<real_t> t; t.push_back(1); a[VS::ARRAY_TANGENT] = t; }, { { "Condition \"array.size() != p_vertex_array_len * 4\" is true. Returned: ERR_INVALID_PARAMETER", "" }, { "Condition \"err\" is true.", "Invalid array format for surface." } } },
		{ "empty index array", [](Array &a, Array &) { a[VS::ARRAY_INDEX] = PoolVector<int>(); }, { { "index_array_len==NO_INDEX_ARRAY", "" }, { "Condition \"p_index_array_len <= 0\" is true. Returned: ERR_INVALID_DATA", "" }, { "Condition \"err\" is true.", "Invalid array format for surface." } } },
		{ "index past the vertices", [&](Array &a, Array &) { a[VS::ARRAY_INDEX] = too_big; }, { { "Index index = 3 is out of bounds (p_vertex_array_len = 3).", "" }, { "Condition \"err\" is true.", "Invalid array format for surface." } } },
		{ "blend shape with indices", [](Array &a, Array &b) { Array s = surface_arrays(); s[VS::ARRAY_VERTEX] = points3(3); s[VS::ARRAY_INDEX] = PoolVector<int>(); b.push_back(s); }, { { "Condition \"(bsformat) != (format & (VisualServer::ARRAY_FORMAT_INDEX - 1))\" is true.", "" } } },
		{ "short blend shape", [](Array &, Array &b) { Array s = surface_arrays(); s[VS::ARRAY_VERTEX] = points3(2); b.push_back(s); }, { { "Condition \"array.size() != p_vertex_array_len\" is true. Returned: ERR_INVALID_PARAMETER", "" }, { "Condition \"err2 != OK\" is true.", "Invalid blend shape array format for surface." } } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Array a = surface_arrays();
		a[VS::ARRAY_VERTEX] = points3(3);
		Array blend;
		c.edit(a, blend);
		ErrorCapture errors;
		server->mesh_add_surface_from_arrays(mesh, VS::PRIMITIVE_TRIANGLES, a, blend);
		EXPECT_EQ(lines(errors), c.expected);
		EXPECT_EQ(server->meshes[mesh].size(), 0);
	}

	ErrorCapture errors;
	Array eight;
	eight.resize(8);
	server->mesh_add_surface_from_arrays(mesh, VS::PRIMITIVE_TRIANGLES, eight);
	server->mesh_add_surface_from_arrays(mesh, VS::PRIMITIVE_MAX, surface_arrays());
	EXPECT_EQ(lines(errors), (ErrorLines{ { "Condition \"p_arrays.size() != VisualServer::ARRAY_MAX\" is true.", "" }, { "Index p_primitive = 7 is out of bounds (VisualServer::PRIMITIVE_MAX = 7).", "" } }));
}

// --- Indices, bones, boxes ---

TEST_F(MeshPackingTest, IndexWidthFollowsTheVertexCount) {
	for (int count : { 65535, 65536 }) {
		SCOPED_TRACE(count);
		Array a = surface_arrays();
		PoolVector<Vector3> positions;
		positions.resize(count);
		a[VS::ARRAY_VERTEX] = positions;
		PoolVector<int> indices;
		indices.push_back(0);
		indices.push_back(count - 1);
		indices.push_back(1);
		a[VS::ARRAY_INDEX] = indices;
		server->mesh_add_surface_from_arrays(mesh, VS::PRIMITIVE_TRIANGLES, a, Array(), 0);
		ASSERT_TRUE(last());
		const int width = count < 65536 ? 2 : 4;
		ASSERT_EQ(last()->index.size(), 3 * width);
		if (width == 2) {
			EXPECT_EQ(read_at<uint16_t>(last()->index, 2), 65534);
		} else {
			EXPECT_EQ(read_at<uint32_t>(last()->index, 4), 65535u);
		}
		const Array back = server->mesh_surface_get_arrays(mesh, server->meshes[mesh].size() - 1);
		EXPECT_EQ(text(back[VS::ARRAY_INDEX]), text(Variant(indices)));
	}
}

TEST_F(MeshPackingTest, BonesWidenAndBoxTheirWeightedVertices) {
	Array a = surface_arrays();
	a[VS::ARRAY_VERTEX] = points3(2);
	PoolVector<int> bones;
	for (int b : { 0, 2, -5, 1, 2, 2, 2, 2 }) {
		bones.push_back(b);
	}
	PoolVector<real_t> weights;
	for (float w : { 0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f }) {
		weights.push_back(w);
	}
	a[VS::ARRAY_BONES] = bones;
	a[VS::ARRAY_WEIGHTS] = weights;

	// The caller's wide-bones flag is dropped when every index fits a byte.
	server->mesh_add_surface_from_arrays(mesh, VS::PRIMITIVE_POINTS, a, Array(), VS::ARRAY_FLAG_USE_16_BIT_BONES);
	ASSERT_TRUE(last());
	EXPECT_FALSE(last()->format & VS::ARRAY_FLAG_USE_16_BIT_BONES);
	EXPECT_EQ(read_at<uint32_t>(last()->vertex, 12), 0x01000200u); // -5 stored as 0
	ASSERT_EQ(last()->bone_aabbs.size(), 3);
	EXPECT_EQ(text(last()->bone_aabbs[0].position), "0, 0, 0");
	EXPECT_LT(last()->bone_aabbs[1].size.x, 0); // no weighted vertex
	EXPECT_EQ(text(last()->bone_aabbs[2].position), "0, 0, -1");
	EXPECT_FLOAT_EQ(last()->bone_aabbs[2].size.y, 2.0f);
	const Array boxes = server->_mesh_surface_get_skeleton_aabb_bind(mesh, 0);
	ASSERT_EQ(boxes.size(), 3);
	EXPECT_EQ(boxes[2].get_type(), Variant::AABB);
	EXPECT_EQ(text(AABB(boxes[2]).position), "0, 0, -1");

	// One index above 255 widens the whole surface.
	bones.set(7, 256);
	a[VS::ARRAY_BONES] = bones;
	server->mesh_add_surface_from_arrays(mesh, VS::PRIMITIVE_POINTS, a, Array(), 0);
	EXPECT_TRUE(last()->format & VS::ARRAY_FLAG_USE_16_BIT_BONES);
	// Vertex 1, fourth bone: stride 12 + 8 + 16.
	EXPECT_EQ(read_at<uint16_t>(last()->vertex, 36 + 12 + 6), 256);

	// A negative bone with a weight is refused.
	weights.set(2, 0.25f);
	a[VS::ARRAY_WEIGHTS] = weights;
	ErrorCapture errors;
	server->mesh_add_surface_from_arrays(mesh, VS::PRIMITIVE_POINTS, a, Array(), 0);
	EXPECT_EQ(lines(errors), (ErrorLines{ { "Index idx = -5 is out of bounds (total_bones = 65532).", "" }, { "Condition \"err\" is true.", "Invalid array format for surface." } }));
	EXPECT_EQ(server->meshes[mesh].size(), 2);

	// Bones without any weight leave no boxes at all.
	PoolVector<real_t> zero;
	zero.resize(8);
	for (int i = 0; i < 8; i++) {
		zero.set(i, 0);
	}
	a[VS::ARRAY_WEIGHTS] = zero;
	server->mesh_add_surface_from_arrays(mesh, VS::PRIMITIVE_POINTS, a, Array(), 0);
	EXPECT_EQ(last()->bone_aabbs.size(), 0);
}

TEST_F(MeshPackingTest, OneVertexBoxHasTheStartingSize) {
	Array a = surface_arrays();
	PoolVector<Vector3> one;
	one.push_back(Vector3(3, 4, 5));
	a[VS::ARRAY_VERTEX] = one;
	server->mesh_add_surface_from_arrays(mesh, VS::PRIMITIVE_POINTS, a);
	ASSERT_TRUE(last());
	EXPECT_EQ(text(last()->aabb.position), "3, 4, 5");
	EXPECT_FLOAT_EQ(last()->aabb.size.x, 0.00001f);
}

// --- Round trips ---

TEST_F(MeshPackingTest, PackThenUnpackGivesTheSameValues) {
	Array a = surface_arrays();
	a[VS::ARRAY_VERTEX] = points3(4);
	PoolVector<Vector3> normals;
	PoolVector<real_t> tangents;
	PoolVector<Color> colors;
	PoolVector<Vector3> uvs;
	PoolVector<Vector2> uv2s;
	PoolVector<real_t> bones;
	PoolVector<real_t> weights;
	for (int i = 0; i < 4; i++) {
		normals.push_back(Vector3(0, 1, 0));
		for (float t : { 1.0f, 0.0f, 0.0f, -1.0f }) {
			tangents.push_back(t);
		}
		colors.push_back(Color(0.25, 0.5, 1, 0));
		uvs.push_back(Vector3(0.5, 0.25, 9));
		uv2s.push_back(Vector2(i, -i));
		for (int k = 0; k < 4; k++) {
			bones.push_back(k + i);
			weights.push_back(k == 0 ? 1 : 0);
		}
	}
	a[VS::ARRAY_NORMAL] = normals;
	a[VS::ARRAY_TANGENT] = tangents;
	a[VS::ARRAY_COLOR] = colors;
	a[VS::ARRAY_TEX_UV] = uvs;
	a[VS::ARRAY_TEX_UV2] = uv2s;
	a[VS::ARRAY_BONES] = bones;
	a[VS::ARRAY_WEIGHTS] = weights;
	PoolVector<int> indices;
	for (int i : { 0, 1, 2, 2, 3, 0 }) {
		indices.push_back(i);
	}
	a[VS::ARRAY_INDEX] = indices;

	Array shape = surface_arrays();
	for (int i = 0; i < VS::ARRAY_INDEX; i++) {
		shape[i] = a[i];
	}
	PoolVector<Vector3> moved;
	moved.push_back(Vector3(-10, 0, 0));
	moved.push_back(Vector3(0, 0, 0));
	moved.push_back(Vector3(0, 0, 0));
	moved.push_back(Vector3(0, 0, 20));
	shape[VS::ARRAY_VERTEX] = moved;
	Array shapes;
	shapes.push_back(shape);

	for (uint32_t compress : { uint32_t(0), uint32_t(VS::ARRAY_COMPRESS_DEFAULT) }) {
		SCOPED_TRACE(compress);
		server->mesh_add_surface_from_arrays(mesh, VS::PRIMITIVE_TRIANGLES, a, shapes, compress);
		const int surface = server->meshes[mesh].size() - 1;
		ASSERT_EQ(surface, compress ? 1 : 0);
		// The box covers the blend shape's positions too.
		EXPECT_EQ(text(last()->aabb.position), "-10, 0, -3");

		const Array back = server->mesh_surface_get_arrays(mesh, surface);
		EXPECT_EQ(text(back[VS::ARRAY_VERTEX]), text(a[VS::ARRAY_VERTEX]));
		EXPECT_EQ(text(back[VS::ARRAY_NORMAL]), text(a[VS::ARRAY_NORMAL]));
		// Compression loses what its quantisation drops, no more.
		const float tangent_error = compress ? 0.01f : 0;
		const PoolVector<real_t> tangents_back = back[VS::ARRAY_TANGENT];
		ASSERT_EQ(tangents_back.size(), tangents.size());
		for (int i = 0; i < tangents.size(); i++) {
			EXPECT_NEAR(tangents_back[i], tangents[i], tangent_error);
		}
		const float color_error = compress ? 1.0f / 255 : 0;
		const PoolVector<Color> colors_back = back[VS::ARRAY_COLOR];
		ASSERT_EQ(colors_back.size(), colors.size());
		for (int i = 0; i < colors.size(); i++) {
			for (int k = 0; k < 4; k++) {
				EXPECT_NEAR(colors_back[i].components[k], colors[i].components[k], color_error);
			}
		}
		EXPECT_EQ(back[VS::ARRAY_TEX_UV].get_type(), Variant::POOL_VECTOR2_ARRAY);
		EXPECT_EQ(text(back[VS::ARRAY_TEX_UV]), "[(0.5, 0.25), (0.5, 0.25), (0.5, 0.25), (0.5, 0.25)]");
		EXPECT_EQ(text(back[VS::ARRAY_TEX_UV2]), text(a[VS::ARRAY_TEX_UV2]));
		EXPECT_EQ(back[VS::ARRAY_BONES].get_type(), Variant::POOL_INT_ARRAY);
		EXPECT_EQ(text(back[VS::ARRAY_BONES]), text(a[VS::ARRAY_BONES]));
		EXPECT_EQ(text(back[VS::ARRAY_WEIGHTS]), text(a[VS::ARRAY_WEIGHTS]));
		EXPECT_EQ(text(back[VS::ARRAY_INDEX]), text(a[VS::ARRAY_INDEX]));

		const Array shapes_back = server->mesh_surface_get_blend_shape_arrays(mesh, surface);
		ASSERT_EQ(shapes_back.size(), 1);
		const Array shape_back = shapes_back[0];
		EXPECT_EQ(text(shape_back[VS::ARRAY_VERTEX]), text(moved));
		// The surface's indices come along with each shape.
		EXPECT_EQ(text(shape_back[VS::ARRAY_INDEX]), text(a[VS::ARRAY_INDEX]));
	}
}

TEST_F(MeshPackingTest, GettersOnASurfaceWithoutData) {
	ErrorCapture errors;
	EXPECT_EQ(server->mesh_surface_get_arrays(mesh, 0).size(), 0);
	EXPECT_EQ(server->mesh_surface_get_blend_shape_arrays(mesh, 0).size(), 0);
	EXPECT_EQ(lines(errors), (ErrorLines{ { "Condition \"vertex_data.size() == 0\" is true. Returned: Array()", "" } }));
}

TEST_F(MeshPackingTest, UnpackingRefusesBuffersShorterThanTheFormat) {
	PoolVector<uint8_t> vertex;
	vertex.resize(20);
	ErrorCapture errors;
	const Array back = server->_get_array_from_surface(VS::ARRAY_FORMAT_VERTEX | VS::ARRAY_FORMAT_NORMAL, vertex, 2, PoolVector<uint8_t>(), 0);
	EXPECT_EQ(back.size(), VS::ARRAY_MAX);
	EXPECT_EQ(back[VS::ARRAY_VERTEX].get_type(), Variant::NIL);
	ASSERT_EQ(errors.count(), 1u);
}

} // namespace
