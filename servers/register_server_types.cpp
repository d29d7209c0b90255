#include "servers/register_server_types.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "servers/visual_server.h"

void register_server_types() {
	ClassDB::register_virtual_class<VisualServer>();
}

void unregister_server_types() {
}

void register_server_singletons() {
	// Only a server that was made can be published.
	if (VisualServer::get_singleton()) {
		Engine::get_singleton()->add_singleton(Engine::Singleton("VisualServer", VisualServer::get_singleton()));
	}
}
