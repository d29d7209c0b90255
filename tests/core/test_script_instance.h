#ifndef TEST_SCRIPT_INSTANCE_H
#define TEST_SCRIPT_INSTANCE_H

// A script instance for the object tests: it answers for the properties and
// methods a test gives it and writes every question it is asked to a shared
// log, so that tests can check who was asked, in which order.

#include "core/object.h"
#include "core/property_info.h"
#include "core/script_language.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class TestScriptInstance : public ScriptInstance {
public:
	typedef std::function<Variant(const Variant **, int, Variant::CallError &)> Method;

	std::vector<std::string> *log = nullptr;
	RefPtr script;
	// Properties that set and get handle, with their static types.
	std::map<std::string, Variant> properties;
	std::map<std::string, Variant::Type> property_types;
	List<PropertyInfo> property_list;
	std::map<std::string, Method> methods;
	// The fallback hooks accept every name while set.
	bool fallback_accepts = false;
	Variant fallback_value;
	// The text form; none while empty.
	std::string text;
	// Set to true by the destructor.
	bool *destroyed = nullptr;

	void note(const std::string &p_entry) {
		if (log) {
			log->push_back(p_entry);
		}
	}
	static std::string s(const StringName &p_name) { return std::string(String(p_name).utf8().get_data()); }

	virtual bool set(const StringName &p_name, const Variant &p_value) override {
		note("script set " + s(p_name));
		auto it = properties.find(s(p_name));
		if (it == properties.end()) {
			return false;
		}
		it->second = p_value;
		return true;
	}

	virtual bool get(const StringName &p_name, Variant &r_ret) const override {
		const_cast<TestScriptInstance *>(this)->note("script get " + s(p_name));
		auto it = properties.find(s(p_name));
		if (it == properties.end()) {
			return false;
		}
		r_ret = it->second;
		return true;
	}

	virtual void get_property_list(List<PropertyInfo> *p_properties) const override {
		for (const List<PropertyInfo>::Element *E = property_list.front(); E; E = E->next()) {
			p_properties->push_back(E->get());
		}
	}

	virtual Variant::Type get_property_type(const StringName &p_name, bool *r_is_valid) const override {
		auto it = property_types.find(s(p_name));
		if (r_is_valid) {
			*r_is_valid = it != property_types.end();
		}
		return it == property_types.end() ? Variant::NIL : it->second;
	}

	virtual void get_method_list(List<MethodInfo> *p_list) const override {
		for (const auto &m : methods) {
			p_list->push_back(MethodInfo(String(m.first.c_str())));
		}
	}

	virtual bool has_method(const StringName &p_method) const override {
		return methods.count(s(p_method)) != 0;
	}

	using ScriptInstance::call;
	virtual Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		note("script call " + s(p_method));
		auto it = methods.find(s(p_method));
		if (it == methods.end()) {
			r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
			return Variant();
		}
		r_error.error = Variant::CallError::CALL_OK;
		return it->second(p_args, p_argcount, r_error);
	}

	using ScriptInstance::call_multilevel;
	virtual void call_multilevel(const StringName &p_method, const Variant **p_args, int p_argcount) override {
		note("script multilevel " + s(p_method));
		ScriptInstance::call_multilevel(p_method, p_args, p_argcount);
	}

	virtual void call_multilevel_reversed(const StringName &p_method, const Variant **p_args, int p_argcount) override {
		note("script multilevel_reversed " + s(p_method));
		ScriptInstance::call_multilevel_reversed(p_method, p_args, p_argcount);
	}

	virtual void notification(int p_notification) override {
		note("script notification " + std::to_string(p_notification));
	}

	virtual String to_string(bool *r_valid) override {
		if (text.empty()) {
			return ScriptInstance::to_string(r_valid);
		}
		if (r_valid) {
			*r_valid = true;
		}
		return String(text.c_str());
	}

	virtual RefPtr get_script() const override { return script; }

	virtual void property_set_fallback(const StringName &p_name, const Variant &p_value, bool *r_valid) override {
		note("fallback set " + s(p_name));
		if (fallback_accepts) {
			fallback_value = p_value;
		}
		if (r_valid) {
			*r_valid = fallback_accepts;
		}
	}

	virtual Variant property_get_fallback(const StringName &p_name, bool *r_valid) override {
		note("fallback get " + s(p_name));
		if (r_valid) {
			*r_valid = fallback_accepts;
		}
		return fallback_accepts ? fallback_value : Variant();
	}

	virtual ScriptLanguage *get_language() override { return nullptr; }

	virtual ~TestScriptInstance() override {
		if (destroyed) {
			*destroyed = true;
		}
	}
};

#endif // TEST_SCRIPT_INSTANCE_H
