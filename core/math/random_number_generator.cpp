#include "core/math/random_number_generator.h"

#include "core/class_db.h"

int RandomNumberGenerator::randi_range(int p_from, int p_to) {
	const uint32_t r = generator.randi();
	// In 32-bit two's complement: the span of the two extreme int32 values
	// wraps to 0, and then the draw itself is added, so every int32 can come
	// out.
	const uint32_t lo = uint32_t(p_from < p_to ? p_from : p_to);
	const uint32_t span = uint32_t(p_to > p_from ? uint32_t(p_to) - uint32_t(p_from) : uint32_t(p_from) - uint32_t(p_to)) + 1u;
	const uint32_t offset = span == 0 ? r : r % span;
	return int(lo + offset);
}

void RandomNumberGenerator::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_seed", "seed"), &RandomNumberGenerator::set_seed);
	ClassDB::bind_method(D_METHOD("get_seed"), &RandomNumberGenerator::get_seed);

	ClassDB::bind_method(D_METHOD("set_state", "state"), &RandomNumberGenerator::set_state);
	ClassDB::bind_method(D_METHOD("get_state"), &RandomNumberGenerator::get_state);

	ClassDB::bind_method(D_METHOD("randi"), &RandomNumberGenerator::randi);
	ClassDB::bind_method(D_METHOD("randf"), &RandomNumberGenerator::randf);
	ClassDB::bind_method(D_METHOD("randfn", "mean", "deviation"), &RandomNumberGenerator::randfn, DEFVAL(0.0), DEFVAL(1.0));
	ClassDB::bind_method(D_METHOD("randf_range", "from", "to"), &RandomNumberGenerator::randf_range);
	ClassDB::bind_method(D_METHOD("randi_range", "from", "to"), &RandomNumberGenerator::randi_range);
	ClassDB::bind_method(D_METHOD("randomize"), &RandomNumberGenerator::randomize);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "seed"), "set_seed", "get_seed");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "state"), "set_state", "get_state");
	// What the class reports as the properties' defaults; a new object's
	// actual seed and state differ.
	ClassDB::set_property_default_value(get_class_static(), "seed", 0);
	ClassDB::set_property_default_value(get_class_static(), "state", 0);
}
