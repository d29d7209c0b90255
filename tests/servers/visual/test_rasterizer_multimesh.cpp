// Multimesh physics interpolation in the storage base: pass-through writes,
// the current-tick array and the update lists, the per-tick catch-up, the
// per-frame blend (floats, packed bytes, whole transforms) and its refusals,
// driven through the raster server over the recording rasterizer.

#include "core/math/transform_interpolator.h"
#include "tests/servers/raster_fixture.h"

#include <cmath>
#include <cstring>

class EngineTestAccess {
public:
	static void set_physics(Engine *p_engine, float p_fraction, bool p_in_physics) {
		p_engine->physics_interpolation_fraction = p_fraction;
		p_engine->in_physics = p_in_physics;
	}
};

namespace {

class MultimeshInterpolationTest : public RasterTest {
protected:
	ErrorCapture errors;
	RasterizerStorage *storage = nullptr;

	void SetUp() override {
		RasterTest::SetUp();
		storage = VSG::storage;
		EngineTestAccess::set_physics(Engine::get_singleton(), 0.0f, true);
		errors.clear(); // What building the server reported is not ours.
	}

	void TearDown() override {
		EngineTestAccess::set_physics(Engine::get_singleton(), 0.0f, false);
		RasterTest::TearDown();
	}

	RasterizerStorage::MMInterpolator &mmi(RID p_rid) { return log->interpolators.at(p_rid); }

	RID make(int p_instances, VS::MultimeshTransformFormat p_xform, VS::MultimeshColorFormat p_color, VS::MultimeshCustomDataFormat p_data, bool p_interpolated = true) {
		RID mm = vs->multimesh_create();
		vs->multimesh_allocate(mm, p_instances, p_xform, p_color, p_data);
		vs->multimesh_set_physics_interpolated(mm, p_interpolated);
		return mm;
	}

	static PoolVector<float> floats(std::initializer_list<float> p_values) {
		PoolVector<float> out;
		for (float v : p_values) {
			out.push_back(v);
		}
		return out;
	}

	std::vector<float> sent(RID p_rid) const {
		auto it = log->bulk_arrays.find(p_rid);
		return it == log->bulk_arrays.end() ? std::vector<float>() : elements(it->second);
	}

	static std::vector<RID> rids(const LocalVector<RID> &p_list) {
		return std::vector<RID>(p_list.ptr(), p_list.ptr() + p_list.size());
	}

	void frame(float p_fraction) {
		EngineTestAccess::set_physics(Engine::get_singleton(), p_fraction, false);
		storage->update_interpolation_frame(true);
		EngineTestAccess::set_physics(Engine::get_singleton(), p_fraction, true);
	}

	// The slot of a packed colour: red in the most significant byte.
	static float packed(uint8_t p_r, uint8_t p_g, uint8_t p_b, uint8_t p_a) {
		const uint32_t bits = (uint32_t(p_r) << 24) | (uint32_t(p_g) << 16) | (uint32_t(p_b) << 8) | p_a;
		float f;
		memcpy(&f, &bits, 4);
		return f;
	}

	static std::vector<int> bytes(float p_slot) {
		uint8_t b[4];
		memcpy(b, &p_slot, 4);
		return { b[0], b[1], b[2], b[3] };
	}
};

TEST_F(MultimeshInterpolationTest, AllocationSizesTheRecordAndForwards) {
	RID mm = make(3, VS::MULTIMESH_TRANSFORM_3D, VS::MULTIMESH_COLOR_8BIT, VS::MULTIMESH_CUSTOM_DATA_FLOAT, false);
	const RasterizerStorage::MMInterpolator &m = mmi(mm);
	EXPECT_EQ(m._vf_size_xform, 12);
	EXPECT_EQ(m._vf_size_color, 1);
	EXPECT_EQ(m._vf_size_data, 4);
	EXPECT_EQ(m._stride, 17);
	EXPECT_EQ(m._num_instances, 3);
	EXPECT_EQ(m._data_curr.size(), 51);
	EXPECT_EQ(m._data_prev.size(), 51);
	EXPECT_EQ(m._data_interpolated.size(), 51);
	EXPECT_EQ(log->count("_multimesh_allocate"), 1);

	RID mm2 = make(2, VS::MULTIMESH_TRANSFORM_2D, VS::MULTIMESH_COLOR_FLOAT, VS::MULTIMESH_CUSTOM_DATA_NONE, false);
	EXPECT_EQ(mmi(mm2)._stride, 12);
	EXPECT_EQ(mmi(mm2)._data_curr.size(), 24);

	// A count the arrays cannot hold leaves the record unchanged.
	vs->multimesh_allocate(mm2, -1, VS::MULTIMESH_TRANSFORM_3D, VS::MULTIMESH_COLOR_NONE, VS::MULTIMESH_CUSTOM_DATA_NONE);
	vs->multimesh_allocate(mm2, 0x7fffffff, VS::MULTIMESH_TRANSFORM_3D, VS::MULTIMESH_COLOR_NONE, VS::MULTIMESH_CUSTOM_DATA_NONE);
	EXPECT_EQ(mmi(mm2)._stride, 12);
	EXPECT_EQ(mmi(mm2)._data_curr.size(), 24);
	EXPECT_EQ(log->count("_multimesh_allocate"), 4);
}

TEST_F(MultimeshInterpolationTest, WritesPassStraightThroughWithoutInterpolation) {
	RID mm = make(2, VS::MULTIMESH_TRANSFORM_3D, VS::MULTIMESH_COLOR_FLOAT, VS::MULTIMESH_CUSTOM_DATA_FLOAT, false);
	log->clear();
	vs->multimesh_instance_set_transform(mm, 1, Transform());
	vs->multimesh_instance_set_color(mm, 1, Color(1, 0, 0));
	vs->multimesh_instance_set_custom_data(mm, 0, Color(0, 1, 0));
	vs->multimesh_set_as_bulk_array(mm, PoolVector<float>());
	EXPECT_EQ(log->count("_multimesh_instance_set_transform"), 1);
	EXPECT_EQ(log->count("_multimesh_instance_set_color"), 1);
	EXPECT_EQ(log->count("_multimesh_instance_set_custom_data"), 1);
	EXPECT_EQ(log->count("_multimesh_set_as_bulk_array"), 1);
	EXPECT_EQ(storage->interpolation_data.interpolate_update_list.size(), 0u);
	EXPECT_TRUE(errors.records.empty());
}

TEST_F(MultimeshInterpolationTest, InterpolatedWritesFillTheCurrentTickArray) {
	RID mm = make(2, VS::MULTIMESH_TRANSFORM_3D, VS::MULTIMESH_COLOR_8BIT, VS::MULTIMESH_CUSTOM_DATA_FLOAT);
	log->clear();
	Transform t(Basis(1, 2, 3, 4, 5, 6, 7, 8, 9), Vector3(10, 11, 12));
	vs->multimesh_instance_set_transform(mm, 1, t);
	vs->multimesh_instance_set_color(mm, 1, Color(1, 0, 0.2, 1));
	vs->multimesh_instance_set_custom_data(mm, 0, Color(0.5, 0.25, 0.125, 1));
	vs->multimesh_instance_set_transform_2d(mm, 0, Transform2D());
	vs->multimesh_instance_get_transform(mm, 1);

	// Only the 2D write and the read reach the renderer: the read gives the
	// renderer's older value, not the one just written.
	EXPECT_EQ(log->texts({ "_multimesh_instance_set_transform", "_multimesh_instance_set_color", "_multimesh_instance_set_custom_data", "_multimesh_instance_set_transform_2d", "_multimesh_instance_get_transform" }),
	    (std::vector<std::string>{ "_multimesh_instance_set_transform_2d(#" + std::to_string(mm.get_id()) + ", 0, [(1, 0), (0, 1), (0, 0)])", "_multimesh_instance_get_transform(#" + std::to_string(mm.get_id()) + ", 1)" }));

	const std::vector<float> curr = elements(mmi(mm)._data_curr);
	ASSERT_EQ(curr.size(), 34u);
	// Instance 0: custom data after the transform and the packed colour.
	EXPECT_EQ(std::vector<float>(curr.begin() + 13, curr.begin() + 17), (std::vector<float>{ 0.5f, 0.25f, 0.125f, 1.0f }));
	// Instance 1: basis rows, each followed by one origin coordinate.
	EXPECT_EQ(std::vector<float>(curr.begin() + 17, curr.begin() + 29), (std::vector<float>{ 1, 2, 3, 10, 4, 5, 6, 11, 7, 8, 9, 12 }));
	EXPECT_EQ(bytes(curr[29]), bytes(packed(255, 0, 51, 255)));

	// Listed once in each list however often it is written.
	EXPECT_EQ(rids(storage->interpolation_data.interpolate_update_list), std::vector<RID>{ mm });
	EXPECT_EQ(rids(*storage->interpolation_data.current_transform_update_list), std::vector<RID>{ mm });
	EXPECT_TRUE(mmi(mm).on_interpolate_list);
	EXPECT_TRUE(mmi(mm).on_transform_list);
	EXPECT_TRUE(errors.records.empty());
}

TEST_F(MultimeshInterpolationTest, FrameBlendsFloatsAndPackedBytes) {
	RID mm = make(1, VS::MULTIMESH_TRANSFORM_3D, VS::MULTIMESH_COLOR_8BIT, VS::MULTIMESH_CUSTOM_DATA_FLOAT);
	PoolVector<float> prev = floats({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, packed(0, 255, 100, 7), 0, 0, 1, -1 });
	PoolVector<float> curr = floats({ 4, 3, 2, 1, 0, -1, -2, -3, -4, -5, -6, -7, packed(255, 0, 100, 8), 1, 2, 1, 1 });
	vs->multimesh_set_as_bulk_array_interpolated(mm, curr, prev);

	struct Case {
		float f;
		std::vector<int> color_bytes; // In the slot's memory order.
	};
	const Case cases[] = {
		{ 0.5f, bytes(packed(128, 127, 100, 7)) }, // Byte weight 128.
		{ 0.25f, bytes(packed(64, 191, 100, 7)) },
		{ 1.0f, bytes(packed(255, 0, 100, 8)) }, // Weight clamped to 255: lands on the current bytes.
		{ 0.0f, bytes(packed(0, 255, 100, 7)) },
	};
	const std::vector<float> a = elements(prev), b = elements(curr);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.f);
		frame(c.f);
		const std::vector<float> r = sent(mm);
		ASSERT_EQ(r.size(), 17u);
		for (int i : { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16 }) {
			EXPECT_EQ(r[i], (b[i] - a[i]) * c.f + a[i]) << i;
		}
		EXPECT_EQ(bytes(r[12]), c.color_bytes);
	}
	EXPECT_EQ(sent(mm)[0], 0.0f);
	frame(0.25f);
	EXPECT_EQ(sent(mm)[0], 1.0f);
	EXPECT_EQ(sent(mm)[16], -0.5f);

	// A frame that will not be drawn sends nothing.
	log->clear();
	storage->update_interpolation_frame(false);
	EXPECT_EQ(log->count("_multimesh_set_as_bulk_array"), 0);
}

TEST_F(MultimeshInterpolationTest, HighQualityBlendsTransformsAsTransforms) {
	RID mm = make(1, VS::MULTIMESH_TRANSFORM_3D, VS::MULTIMESH_COLOR_FLOAT, VS::MULTIMESH_CUSTOM_DATA_NONE);
	Transform from;
	// A quarter turn about y, exact in every float.
	Transform to(Basis(0, 0, 1, 0, 1, 0, -1, 0, 0), Vector3(2, 0, 0));
	vs->multimesh_instance_set_transform(mm, 0, from);
	storage->update_interpolation_tick(true); // The previous tick catches up.
	vs->multimesh_instance_set_transform(mm, 0, to);
	vs->multimesh_instance_set_color(mm, 0, Color(1, 1, 1, 1));

	// Fast: every float on its own line, so the basis shrinks half-way.
	frame(0.5f);
	std::vector<float> r = sent(mm);
	ASSERT_EQ(r.size(), 16u);
	EXPECT_EQ(std::vector<float>(r.begin(), r.begin() + 12), (std::vector<float>{ 0.5f, 0, 0.5f, 1, 0, 1, 0, 0, -0.5f, 0, 0.5f, 0 }));
	EXPECT_EQ(std::vector<float>(r.begin() + 12, r.end()), (std::vector<float>{ 0.5f, 0.5f, 0.5f, 0.5f }));

	// High: the transform interpolator's result, a 45 degree turn; the
	// colour part still blends linearly.
	vs->multimesh_set_physics_interpolation_quality(mm, 1);
	frame(0.5f);
	r = sent(mm);
	Transform expected;
	TransformInterpolator::interpolate_transform(from, to, expected, 0.5f);
	EXPECT_NEAR(expected.basis.elements[0][0], std::sqrt(0.5), 1e-5);
	for (int row = 0; row < 3; row++) {
		for (int col = 0; col < 3; col++) {
			EXPECT_EQ(r[row * 4 + col], expected.basis.elements[row][col]) << row << "," << col;
		}
		EXPECT_EQ(r[row * 4 + 3], expected.origin[row]) << row;
	}
	EXPECT_EQ(std::vector<float>(r.begin() + 12, r.end()), (std::vector<float>{ 0.5f, 0.5f, 0.5f, 0.5f }));
}

TEST_F(MultimeshInterpolationTest, TicksSettleAMultimeshAndDropIt) {
	RID mm = make(1, VS::MULTIMESH_TRANSFORM_3D, VS::MULTIMESH_COLOR_NONE, VS::MULTIMESH_CUSTOM_DATA_NONE);
	RasterizerStorage::InterpolationData &id = storage->interpolation_data;
	vs->multimesh_instance_set_transform(mm, 0, Transform(Basis(), Vector3(8, 0, 0)));

	// Moving: blends from the old data (all zero) to the new.
	frame(0.25f);
	EXPECT_EQ(sent(mm)[3], 2.0f);

	// The tick: the previous array catches up; settling, still sent.
	storage->update_interpolation_tick(true);
	EXPECT_FALSE(mmi(mm).on_transform_list);
	EXPECT_TRUE(mmi(mm).on_interpolate_list);
	EXPECT_EQ(elements(mmi(mm)._data_prev)[3], 8.0f);
	EXPECT_EQ(rids(*id.previous_transform_update_list), std::vector<RID>{ mm });
	EXPECT_TRUE(id.current_transform_update_list->empty());
	frame(0.25f);
	EXPECT_EQ(sent(mm)[3], 8.0f);

	// The tick after, not written again: it leaves the blend.
	storage->update_interpolation_tick(true);
	EXPECT_FALSE(mmi(mm).on_interpolate_list);
	EXPECT_TRUE(id.interpolate_update_list.empty());
	EXPECT_EQ(elements(mmi(mm)._data_interpolated)[3], 8.0f);
	log->clear();
	frame(0.5f);
	EXPECT_EQ(log->count("_multimesh_set_as_bulk_array"), 0);

	// Written again in every interval, it stays listed.
	vs->multimesh_instance_set_transform(mm, 0, Transform());
	storage->update_interpolation_tick(true);
	vs->multimesh_instance_set_transform(mm, 0, Transform());
	storage->update_interpolation_tick(true);
	EXPECT_EQ(rids(id.interpolate_update_list), std::vector<RID>{ mm });
}

TEST_F(MultimeshInterpolationTest, BulkArraysAndResets) {
	RID mm = make(2, VS::MULTIMESH_TRANSFORM_2D, VS::MULTIMESH_COLOR_NONE, VS::MULTIMESH_CUSTOM_DATA_NONE, false);
	const PoolVector<float> eight = floats({ 1, 2, 3, 4, 5, 6, 7, 8 });
	PoolVector<float> sixteen;
	sixteen.resize(16);
	{
		PoolVector<float>::Write w = sixteen.write();
		for (int i = 0; i < 16; i++) {
			w[i] = float(i);
		}
	}
	// Interpolation off: the interpolated form still stores both arrays and
	// starts the blend; it never reaches the renderer itself.
	log->clear();
	vs->multimesh_set_as_bulk_array_interpolated(mm, sixteen, sixteen);
	EXPECT_EQ(log->count("_multimesh_set_as_bulk_array"), 0);
	EXPECT_EQ(rids(storage->interpolation_data.interpolate_update_list), std::vector<RID>{ mm });

	vs->multimesh_set_as_bulk_array_interpolated(mm, eight, sixteen);
	vs->multimesh_set_as_bulk_array_interpolated(mm, sixteen, eight);
	vs->multimesh_set_physics_interpolated(mm, true);
	vs->multimesh_set_as_bulk_array(mm, eight);
	vs->multimesh_set_physics_interpolation_quality(mm, 2);
	vs->multimesh_instance_reset_physics_interpolation(mm, -1);
	vs->multimesh_instance_reset_physics_interpolation(mm, 2);
	vs->multimesh_instance_set_transform(mm, 2, Transform());
	vs->multimesh_instance_set_transform(mm, 0, Transform()); // A 2D layout has no 12 floats.
	vs->multimesh_instance_set_color(mm, 0, Color());
	vs->multimesh_instance_set_custom_data(mm, -1, Color());
	EXPECT_EQ(lines(errors), (ErrorLines{
	                             { "Condition \"p_array.size() != mmi->_data_curr.size()\" is true.", "Array for current frame should have 16 elements, got 8 instead." },
	                             { "Condition \"p_array_prev.size() != mmi->_data_prev.size()\" is true.", "Array for previous frame should have 16 elements, got 8 instead." },
	                             { "Condition \"p_array.size() != mmi->_data_curr.size()\" is true.", "Array should have 16 elements, got 8 instead." },
	                             { "Condition \"(p_quality < 0) || (p_quality > 1)\" is true.", "" },
	                             { "Index p_index = -1 is out of bounds (mmi->_num_instances = 2).", "" },
	                             { "Index p_index = 2 is out of bounds (mmi->_num_instances = 2).", "" },
	                             { "Condition \"p_index >= mmi->_num_instances\" is true.", "" },
	                             { "Condition \"mmi->_vf_size_xform != 12\" is true.", "" },
	                             { "Condition \"mmi->_vf_size_color == 0\" is true.", "" },
	                             { "Condition \"mmi->_vf_size_data == 0\" is true.", "" },
	                         }));
	EXPECT_EQ(mmi(mm).quality, 0);
	EXPECT_EQ(elements(mmi(mm)._data_curr), elements(sixteen));

	// A reset copies one instance's current floats over its previous ones.
	PoolVector<float> zeros;
	zeros.resize(16);
	vs->multimesh_set_as_bulk_array_interpolated(mm, sixteen, zeros);
	vs->multimesh_instance_reset_physics_interpolation(mm, 1);
	const std::vector<float> prev = elements(mmi(mm)._data_prev);
	EXPECT_EQ(std::vector<float>(prev.begin(), prev.begin() + 8), std::vector<float>(8, 0.0f));
	EXPECT_EQ(std::vector<float>(prev.begin() + 8, prev.end()), (std::vector<float>{ 8, 9, 10, 11, 12, 13, 14, 15 }));
	// The caller's array is shared, not written through.
	EXPECT_EQ(elements(zeros), std::vector<float>(16, 0.0f));
}

TEST_F(MultimeshInterpolationTest, FreeingLeavesEveryList) {
	RID a = make(1, VS::MULTIMESH_TRANSFORM_3D, VS::MULTIMESH_COLOR_NONE, VS::MULTIMESH_CUSTOM_DATA_NONE);
	RID b = make(1, VS::MULTIMESH_TRANSFORM_3D, VS::MULTIMESH_COLOR_NONE, VS::MULTIMESH_CUSTOM_DATA_NONE);
	RID c = make(1, VS::MULTIMESH_TRANSFORM_3D, VS::MULTIMESH_COLOR_NONE, VS::MULTIMESH_CUSTOM_DATA_NONE);
	vs->multimesh_instance_set_transform(a, 0, Transform());
	vs->multimesh_instance_set_transform(b, 0, Transform());
	storage->update_interpolation_tick(true);
	vs->multimesh_instance_set_transform(a, 0, Transform());
	vs->multimesh_instance_set_transform(c, 0, Transform());

	vs->free(a);
	const RasterizerStorage::InterpolationData &id = storage->interpolation_data;
	// Each removal moves the list's last element into the freed place.
	EXPECT_EQ(rids(id.interpolate_update_list), (std::vector<RID>{ c, b }));
	EXPECT_EQ(rids(*id.previous_transform_update_list), std::vector<RID>{ b });
	EXPECT_EQ(rids(*id.current_transform_update_list), std::vector<RID>{ c });
	storage->update_interpolation_tick(true);
	frame(0.5f);
	EXPECT_EQ(log->bulk_arrays.count(a), 0u);
	EXPECT_TRUE(errors.records.empty());
}

TEST_F(MultimeshInterpolationTest, WritesOutsidePhysicsWarnEvery2048th) {
	settings->set("debug/settings/physics_interpolation/enable_warnings", true);
	RID mm = make(1, VS::MULTIMESH_TRANSFORM_3D, VS::MULTIMESH_COLOR_NONE, VS::MULTIMESH_CUSTOM_DATA_NONE);
	// Inside a physics frame nothing counts.
	for (int i = 0; i < 2048; i++) {
		vs->multimesh_instance_set_transform(mm, 0, Transform());
	}
	EXPECT_TRUE(errors.records.empty());

	// The counter lives as long as the process: find where it stands by its
	// next warning, then the following one comes exactly 2048 writes later.
	EngineTestAccess::set_physics(Engine::get_singleton(), 0.0f, false);
	int writes = 0;
	while (errors.records.empty() && writes < 2048) {
		vs->multimesh_instance_set_transform(mm, 0, Transform());
		writes++;
	}
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().message, "");
	EXPECT_EQ(errors.last().error, "[Physics interpolation] MultiMesh interpolation is being triggered from outside physics process, this might lead to issues (possibly benign).");
	EXPECT_EQ(errors.last().type, ERR_HANDLER_WARNING);
	errors.clear();
	for (int i = 0; i < 2047; i++) {
		vs->multimesh_instance_set_transform(mm, 0, Transform());
	}
	EXPECT_TRUE(errors.records.empty());
	settings->set("debug/settings/physics_interpolation/enable_warnings", false);
	vs->multimesh_instance_set_transform(mm, 0, Transform());
	EXPECT_TRUE(errors.records.empty());
}

} // namespace
