#include "core/rid.h"

// Zero until init_rid(): ids taken before that are 0.
SafeRefCount RID_OwnerBase::refcount;

static SafeNumeric<uint32_t> rid_validator_counter;

uint32_t RID_Data::_next_validator() {
	uint32_t v = rid_validator_counter.increment();
	while (v == 0) { // 0 is the empty handle's; skip it on wrap.
		v = rid_validator_counter.increment();
	}
	return v;
}

RID_Data::~RID_Data() {
}

void RID_OwnerBase::init_rid() {
	refcount.init(1);
}
