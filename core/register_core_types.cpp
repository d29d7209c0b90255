#include "core/register_core_types.h"

#include "core/bind/core_bind.h"
#include "core/class_db.h"
#include "core/compressed_translation.h"
#include "core/core_string_names.h"
#include "core/crypto/aes_context.h"
#include "core/crypto/crypto.h"
#include "core/crypto/hashing_context.h"
#include "core/engine.h"
#include "core/error_macros.h"
#include "core/func_ref.h"
#include "core/global_constants.h"
#include "core/image.h"
#include "core/input_map.h"
#include "core/io/config_file.h"
#include "core/io/dtls_server.h"
#include "core/io/http_client.h"
#include "core/io/image_loader.h"
#include "core/io/ip.h"
#include "core/io/json.h"
#include "core/io/marshalls.h"
#include "core/io/multiplayer_api.h"
#include "core/io/networked_multiplayer_custom.h"
#include "core/io/networked_multiplayer_peer.h"
#include "core/io/packet_peer.h"
#include "core/io/packet_peer_dtls.h"
#include "core/io/packet_peer_stream.h"
#include "core/io/packet_peer_udp.h"
#include "core/io/pck_packer.h"
#include "core/io/resource_format_binary.h"
#include "core/io/resource_importer.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/io/stream_peer.h"
#include "core/io/stream_peer_buffer.h"
#include "core/io/stream_peer_ssl.h"
#include "core/io/stream_peer_tcp.h"
#include "core/io/tcp_server.h"
#include "core/io/translation_loader_po.h"
#include "core/io/udp_server.h"
#include "core/io/xml_parser.h"
#include "core/math/a_star.h"
#include "core/math/expression.h"
#include "core/math/random_number_generator.h"
#include "core/math/triangle_mesh.h"
#include "core/object.h"
#include "core/os/input.h"
#include "core/os/input_event.h"
#include "core/os/main_loop.h"
#include "core/os/time.h"
#include "core/packed_data_container.h"
#include "core/pool_vector.h"
#include "core/project_settings.h"
#include "core/reference.h"
#include "core/resource.h"
#include "core/script_language.h"
#include "core/string_name.h"
#include "core/translation.h"
#include "core/undo_redo.h"
#include "core/variant_call.h"

// The core resource formats. Each is held here and by its loader or saver
// list; unregister_core_types takes it off the list and releases it.
static Ref<TranslationLoaderPO> po_translation_loader;
static Ref<ResourceFormatSaverBinary> binary_saver;
static Ref<ResourceFormatLoaderBinary> binary_loader;
static Ref<ResourceFormatImporter> import_loader;
static Ref<ResourceFormatLoaderImage> image_format_loader;
static Ref<ResourceFormatSaverCrypto> crypto_saver;
static Ref<ResourceFormatLoaderCrypto> crypto_loader;

// The script-facing service objects that register_core_types makes and
// unregister_core_types deletes.
static _ResourceLoader *core_resource_loader = nullptr;
static _ResourceSaver *core_resource_saver = nullptr;
static _OS *core_os = nullptr;
static _Engine *core_engine = nullptr;
static _ClassDB *core_class_db = nullptr;
static _Marshalls *core_marshalls = nullptr;
static _Geometry *core_geometry = nullptr;
static _JSON *core_json = nullptr;
// The host resolver; null when the platform installed no resolver.
static IP *core_ip = nullptr;

template <class T>
static void _install_loader(Ref<T> &r_handle) {
	r_handle.instance();
	Ref<ResourceFormatLoader> base = r_handle;
	ResourceLoader::add_resource_format_loader(base);
}

template <class T>
static void _install_saver(Ref<T> &r_handle) {
	r_handle.instance();
	Ref<ResourceFormatSaver> base = r_handle;
	ResourceSaver::add_resource_format_saver(base);
}

template <class T>
static void _remove_loader(Ref<T> &r_handle) {
	if (r_handle.is_valid()) {
		Ref<ResourceFormatLoader> base = r_handle;
		ResourceLoader::remove_resource_format_loader(base);
	}
	r_handle.unref();
}

template <class T>
static void _remove_saver(Ref<T> &r_handle) {
	if (r_handle.is_valid()) {
		Ref<ResourceFormatSaver> base = r_handle;
		ResourceSaver::remove_resource_format_saver(base);
	}
	r_handle.unref();
}

void register_core_types() {
	MemoryPool::setup(65536);
	StringName::setup();
	register_global_constants();
	register_variant_methods();
	CoreStringNames::create();

	// Appended in this order, which is the order the lists are searched in.
	_install_loader(po_translation_loader);
	_install_saver(binary_saver);
	_install_loader(binary_loader);
	_install_loader(import_loader);
	_install_loader(image_format_loader);

	ClassDB::register_class<Object>();
	ClassDB::register_virtual_class<Script>();
	ClassDB::register_class<Reference>();
	ClassDB::register_class<WeakRef>();
	ClassDB::register_class<Resource>();
	ClassDB::register_class<Image>();
	register_input_event_classes();
	ClassDB::register_class<FuncRef>();
	ClassDB::register_virtual_class<StreamPeer>();
	ClassDB::register_class<StreamPeerBuffer>();
	ClassDB::register_class<StreamPeerTCP>();
	ClassDB::register_class<TCP_Server>();
	ClassDB::register_class<PacketPeerUDP>();
	ClassDB::register_class<UDPServer>();
	// The crypto and TLS interfaces are made through their creation hooks,
	// which the TLS module fills; until it does, scripts get null.
	ClassDB::register_custom_instance_class<PacketPeerDTLS>();
	ClassDB::register_custom_instance_class<DTLSServer>();
	ClassDB::register_class<HashingContext>();
	ClassDB::register_class<AESContext>();
	ClassDB::register_custom_instance_class<X509Certificate>();
	ClassDB::register_custom_instance_class<CryptoKey>();
	ClassDB::register_custom_instance_class<HMACContext>();
	ClassDB::register_custom_instance_class<Crypto>();
	ClassDB::register_custom_instance_class<StreamPeerSSL>();
	_install_saver(crypto_saver);
	_install_loader(crypto_loader);

	ClassDB::register_virtual_class<IP>();
	ClassDB::register_virtual_class<PacketPeer>();
	ClassDB::register_class<PacketPeerStream>();
	ClassDB::register_virtual_class<NetworkedMultiplayerPeer>();
	ClassDB::register_class<NetworkedMultiplayerCustom>();
	ClassDB::register_class<MultiplayerAPI>();

	ClassDB::register_class<MainLoop>();
	ClassDB::register_class<Translation>();
	ClassDB::register_class<PHashTranslation>();
	ClassDB::register_class<UndoRedo>();
	ClassDB::register_class<HTTPClient>();
	ClassDB::register_class<TriangleMesh>();
	ClassDB::register_virtual_class<ResourceInteractiveLoader>();
	ClassDB::register_class<ResourceFormatLoader>();
	ClassDB::register_class<ResourceFormatSaver>();
	ClassDB::register_class<_File>();
	ClassDB::register_class<_Directory>();
	ClassDB::register_class<_Thread>();
	ClassDB::register_class<_Mutex>();
	ClassDB::register_class<_Semaphore>();
	ClassDB::register_class<XMLParser>();
	ClassDB::register_class<ConfigFile>();
	ClassDB::register_class<PCKPacker>();
	ClassDB::register_class<PackedDataContainer>();
	ClassDB::register_virtual_class<PackedDataContainerRef>();
	ClassDB::register_class<AStar>();
	ClassDB::register_class<AStar2D>();
	ClassDB::register_class<EncodedObjectAsID>();
	ClassDB::register_class<RandomNumberGenerator>();
	ClassDB::register_class<JSONParseResult>();
	ClassDB::register_virtual_class<ResourceImporter>();

	core_ip = IP::create();

	core_geometry = memnew(_Geometry);
	core_resource_loader = memnew(_ResourceLoader);
	core_resource_saver = memnew(_ResourceSaver);
	core_os = memnew(_OS);
	core_engine = memnew(_Engine);
	core_class_db = memnew(_ClassDB);
	core_marshalls = memnew(_Marshalls);
	core_json = memnew(_JSON);
}

void register_core_settings() {
	ProjectSettings *ps = ProjectSettings::get_singleton();
	ERR_FAIL_NULL_MSG(ps, "The project settings must exist before the core settings are defined.");

	struct CoreSetting {
		const char *name;
		Variant value;
		bool restart_if_changed;
		PropertyHint hint;
		const char *hint_string;
	};
	const CoreSetting settings[] = {
		{ "network/limits/tcp/connect_timeout_seconds", 30, false, PROPERTY_HINT_RANGE, "1,1800,1" },
		{ "network/limits/packet_peer_stream/max_buffer_po2", 16, true, PROPERTY_HINT_RANGE, "0,64,1,or_greater" },
		{ "network/ssl/certificates", "", false, PROPERTY_HINT_FILE, "*.crt" },
	};
	for (const CoreSetting &setting : settings) {
		_GLOBAL_DEF(setting.name, setting.value, setting.restart_if_changed);
		ps->set_custom_property_info(setting.name, PropertyInfo(setting.value.get_type(), setting.name, setting.hint, setting.hint_string));
	}
}

void register_core_singletons() {
	// The one store exists already; scripts reach it as the singleton and
	// cannot make another, so its class is registered without a creator.
	ClassDB::register_virtual_class<ProjectSettings>();
	ClassDB::register_virtual_class<IP>();
	ClassDB::register_class<_Geometry>();
	ClassDB::register_class<_ResourceLoader>();
	ClassDB::register_class<_ResourceSaver>();
	ClassDB::register_class<_OS>();
	ClassDB::register_class<_Engine>();
	ClassDB::register_class<_ClassDB>();
	ClassDB::register_class<_Marshalls>();
	ClassDB::register_class<TranslationServer>();
	ClassDB::register_virtual_class<Input>();
	ClassDB::register_class<InputMap>();
	ClassDB::register_class<_JSON>();
	ClassDB::register_class<Expression>();
	ClassDB::register_class<Time>();

	Engine *engine = Engine::get_singleton();
	ERR_FAIL_NULL_MSG(engine, "The Engine object must exist before the core singletons are published.");
	engine->add_singleton(Engine::Singleton(StringName("ProjectSettings"), ProjectSettings::get_singleton()));
	engine->add_singleton(Engine::Singleton(StringName("IP"), IP::get_singleton()));
	engine->add_singleton(Engine::Singleton(StringName("Geometry"), _Geometry::get_singleton()));
	engine->add_singleton(Engine::Singleton(StringName("ResourceLoader"), _ResourceLoader::get_singleton()));
	engine->add_singleton(Engine::Singleton(StringName("ResourceSaver"), _ResourceSaver::get_singleton()));
	engine->add_singleton(Engine::Singleton(StringName("OS"), _OS::get_singleton()));
	engine->add_singleton(Engine::Singleton(StringName("Engine"), _Engine::get_singleton()));
	engine->add_singleton(Engine::Singleton(StringName("ClassDB"), core_class_db));
	engine->add_singleton(Engine::Singleton(StringName("Marshalls"), _Marshalls::get_singleton()));
	engine->add_singleton(Engine::Singleton(StringName("TranslationServer"), TranslationServer::get_singleton()));
	engine->add_singleton(Engine::Singleton(StringName("Input"), Input::get_singleton()));
	engine->add_singleton(Engine::Singleton(StringName("InputMap"), InputMap::get_singleton()));
	engine->add_singleton(Engine::Singleton(StringName("JSON"), _JSON::get_singleton()));
	engine->add_singleton(Engine::Singleton(StringName("Time"), Time::get_singleton()));
}

// Deletes a script singleton made by register_core_types; cleared so that a
// second shut-down cannot delete it again.
template <class T>
static void _delete_singleton(T *&r_object) {
	if (r_object) {
		memdelete(r_object);
		r_object = nullptr;
	}
}

void unregister_core_types() {
	_delete_singleton(core_resource_loader);
	_delete_singleton(core_resource_saver);
	_delete_singleton(core_os);
	_delete_singleton(core_engine);
	_delete_singleton(core_class_db);
	_delete_singleton(core_marshalls);
	_delete_singleton(core_json);
	_delete_singleton(core_geometry);

	// Not the mirror of the installation order: the image loader goes
	// first and the catalogue loader last.
	_remove_loader(image_format_loader);
	_remove_saver(binary_saver);
	_remove_loader(binary_loader);
	_remove_loader(import_loader);
	_remove_loader(po_translation_loader);
	_remove_saver(crypto_saver);
	_remove_loader(crypto_loader);

	if (core_ip) {
		memdelete(core_ip);
		core_ip = nullptr;
	}

	ResourceLoader::finalize();
	ClassDB::cleanup_defaults();
	ObjectDB::cleanup();
	unregister_variant_methods();
	unregister_global_constants();
	ClassDB::cleanup();
	ResourceCache::clear();
	CoreStringNames::destroy();
	StringName::cleanup();
	MemoryPool::cleanup();
}
