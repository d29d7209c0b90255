#ifndef IP_UNIX_H
#define IP_UNIX_H

#include "core/io/ip.h"

// The resolver's platform half over getaddrinfo and getifaddrs.
class IP_Unix : public IP {
	QNCLASS(IP_Unix, IP);

	static IP *_create_unix();

public:
	void _resolve_hostname(List<IP_Address> &r_addresses, const String &p_hostname, Type p_type = TYPE_ANY) const override;
	void get_local_interfaces(Map<String, Interface_Info> *r_interfaces) const override;

	static void make_default();

	IP_Unix() {}
	~IP_Unix() override;
};

#endif // IP_UNIX_H
