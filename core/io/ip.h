#ifndef IP_H
#define IP_H

#include "core/array.h"
#include "core/io/ip_address.h"
#include "core/list.h"
#include "core/map.h"
#include "core/object.h"
#include "core/type_info.h"

struct _IP_ResolverPrivate;

// The host-name resolver and the source of the machine's own addresses: a
// blocking lookup, a queue of asynchronous lookups served by one thread, a
// cache shared by both, and the local interface lists. Name resolution and
// interface listing are the platform's (a subclass installed through
// `_create`); scripts reach the one instance as the singleton "IP".
class IP : public Object {
	QNCLASS(IP, Object);

public:
	enum ResolverStatus : int {
		RESOLVER_STATUS_NONE,
		RESOLVER_STATUS_WAITING,
		RESOLVER_STATUS_DONE,
		RESOLVER_STATUS_ERROR,
	};

	enum Type : int {
		TYPE_NONE = 0,
		TYPE_IPV4 = 1,
		TYPE_IPV6 = 2,
		TYPE_ANY = 3,
	};

	enum {
		RESOLVER_MAX_QUERIES = 256,
		RESOLVER_INVALID_ID = -1
	};

	typedef int ResolverID;

	struct Interface_Info {
		String name;
		String friendly;
		String index;
		List<IP_Address> ip_addresses;
	};

	// Successful lookups kept at most; the oldest entry makes room.
	static const int CACHE_MAX_ENTRIES = 1024;

private:
	_IP_ResolverPrivate *resolver = nullptr;

protected:
	static IP *singleton;
	static void _bind_methods();

	Array _get_local_addresses() const;
	Array _get_local_interfaces() const;

	static IP *(*_create)();

	// Ends the resolver thread. The thread calls the platform's
	// _resolve_hostname, so a platform subclass calls this first thing in
	// its destructor, while its half of the object still exists.
	void _stop_resolver();

public:
	IP_Address resolve_hostname(const String &p_hostname, Type p_type = TYPE_ANY);
	Array resolve_hostname_addresses(const String &p_hostname, Type p_type = TYPE_ANY);
	// The lowest free query id, or RESOLVER_INVALID_ID when all are in use.
	ResolverID resolve_hostname_queue_item(const String &p_hostname, Type p_type = TYPE_ANY);
	ResolverStatus get_resolve_item_status(ResolverID p_id) const;
	IP_Address get_resolve_item_address(ResolverID p_id) const;
	Array get_resolve_item_addresses(ResolverID p_id) const;
	void erase_resolve_item(ResolverID p_id);

	virtual void get_local_addresses(List<IP_Address> *r_addresses) const;
	// Appends the addresses found for the name, each once; nothing when it
	// does not resolve.
	virtual void _resolve_hostname(List<IP_Address> &r_addresses, const String &p_hostname, Type p_type = TYPE_ANY) const = 0;
	virtual void get_local_interfaces(Map<String, Interface_Info> *r_interfaces) const = 0;

	void clear_cache(const String &p_hostname = "");

	static IP *get_singleton();

	static IP *create();

	IP();
	~IP() override;
};

VARIANT_ENUM_CAST(IP::Type)
VARIANT_ENUM_CAST(IP::ResolverStatus)

#endif // IP_H
