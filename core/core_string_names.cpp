#include "core/core_string_names.h"

#include "core/os/memory.h"

CoreStringNames *CoreStringNames::singleton = nullptr;

void CoreStringNames::create() {
	singleton = memnew(CoreStringNames);
}

void CoreStringNames::destroy() {
	if (singleton) {
		memdelete(singleton);
		singleton = nullptr;
	}
}

CoreStringNames::CoreStringNames()
    : free(StaticCString::create("free")),
      changed(StaticCString::create("changed")),
      meta(StaticCString::create("__meta__")),
      script(StaticCString::create("script")),
      script_changed(StaticCString::create("script_changed")),
      pdcdata(StaticCString::create("___pdcdata")),
      getvar(StaticCString::create("__getvar")),
      iter_init(StaticCString::create("_iter_init")),
      iter_next(StaticCString::create("_iter_next")),
      iter_get(StaticCString::create("_iter_get")),
      get_rid(StaticCString::create("get_rid")),
      to_string(StaticCString::create("_to_string")),
      sections_unfolded(StaticCString::create("_sections_unfolded")),
      custom_features(StaticCString::create("_custom_features")),
      x(StaticCString::create("x")),
      y(StaticCString::create("y")),
      z(StaticCString::create("z")),
      w(StaticCString::create("w")),
      r(StaticCString::create("r")),
      g(StaticCString::create("g")),
      b(StaticCString::create("b")),
      a(StaticCString::create("a")),
      position(StaticCString::create("position")),
      size(StaticCString::create("size")),
      end(StaticCString::create("end")),
      basis(StaticCString::create("basis")),
      origin(StaticCString::create("origin")),
      normal(StaticCString::create("normal")),
      d(StaticCString::create("d")),
      h(StaticCString::create("h")),
      s(StaticCString::create("s")),
      v(StaticCString::create("v")),
      r8(StaticCString::create("r8")),
      g8(StaticCString::create("g8")),
      b8(StaticCString::create("b8")),
      a8(StaticCString::create("a8")) {
}
