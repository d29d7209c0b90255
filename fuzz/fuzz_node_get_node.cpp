// Resolves arbitrary paths over a small tree of nodes with owners and unique
// names, relative from every node. A result must be a node of the tree, and
// for a relative path from a node the path back from it must lead to the
// same place; renaming with the text must keep names valid and unique.

#include "core/class_db.h"
#include "core/node_path.h"
#include "core/string_name.h"
#include "fuzz/fuzz_common.h"
#include "scene/main/node.h"
#include "scene/register_scene_types.h"

#include <stdint.h>

#include <vector>

static Node *_named(const char *p_name) {
	Node *n = memnew(Node);
	n->set_name(p_name);
	return n;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool initialised = false;
	if (!initialised) {
		fuzz_silence_engine();
		StringName::setup();
		MemoryPool::setup();
		register_scene_types();
		initialised = true;
	}
	if (p_size > 1024) {
		return 0;
	}

	// Scene { A { B, %C { D } }, E }, with E's own scene owning F.
	Node *scene = _named("Scene");
	Node *a = _named("A");
	Node *b = _named("B");
	Node *c = _named("C");
	Node *d = _named("D");
	Node *e = _named("E");
	Node *f = _named("F");
	scene->add_child(a);
	a->add_child(b);
	a->add_child(c);
	c->add_child(d);
	scene->add_child(e);
	e->add_child(f);
	for (Node *n : { a, b, c, d, e }) {
		n->set_owner(scene);
	}
	f->set_owner(e);
	c->set_unique_name_in_owner(true);
	f->set_unique_name_in_owner(true);
	const std::vector<Node *> nodes = { scene, a, b, c, d, e, f };

	String text;
	text.parse_utf8((const char *)p_data, int(p_size));
	const NodePath path(text);

	for (Node *from : nodes) {
		Node *found = from->get_node_or_null(path);
		if (found) {
			bool known = false;
			for (Node *n : nodes) {
				known = known || n == found;
			}
			FUZZ_CHECK(known);
			FUZZ_CHECK(from->has_node(path));
			const NodePath back = found->get_path_to(from);
			FUZZ_CHECK(found->get_node_or_null(back) == from);
		}
	}

	// The same text as a name: refused or made valid, and kept unique among
	// the siblings.
	b->set_name(text);
	const String name = b->get_name();
	FUZZ_CHECK(!name.empty());
	FUZZ_CHECK(name.find("/") < 0 && name.find(":") < 0 && name.find(".") < 0 && name.find("%") < 0);
	FUZZ_CHECK(a->get_child(0)->get_name() != a->get_child(1)->get_name());
	FUZZ_CHECK(a->_get_child_by_name(b->get_name()) == b);

	memdelete(scene);
	return 0;
}
