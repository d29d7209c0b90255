#ifndef QNSCRIPT_TEST_UTILS_H
#define QNSCRIPT_TEST_UTILS_H

// Shared by the QNScript runtime tests: a fixture that owns the language
// singleton, a small assembler that writes bytecode words and fills a
// function record's tables by hand (no compiler needed), and a script
// instance that carries member values for the interpreter.

#include "core/class_db.h"
#include "core/project_settings.h"
#include "core/script_debugger.h"
#include "modules/qnscript/qnscript.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace qnscript_test {

typedef QNScriptFunction F;

inline int addr(int p_kind, int p_index = 0) {
	return (p_kind << F::ADDR_BITS) | p_index;
}
inline int stk(int p_index) {
	return addr(F::ADDR_TYPE_STACK, p_index);
}
inline int var(int p_index) {
	return addr(F::ADDR_TYPE_STACK_VARIABLE, p_index);
}
inline int member(int p_index) {
	return addr(F::ADDR_TYPE_MEMBER, p_index);
}
const int SELF = 0;

// A counted reference as a value.
template <class T>
Variant v(const Ref<T> &p_ref) {
	return Variant(RefPtr(p_ref));
}
const int NIL_ADDR = F::ADDR_TYPE_NIL << F::ADDR_BITS;

// Builds one function record: code words, constants and names.
class Asm {
public:
	F *f;
	std::vector<int> words;

	explicit Asm(const char *p_name = "f") {
		f = memnew(F);
		f->name = p_name;
	}

	// The address of a new local constant.
	int k(const Variant &p_value) {
		f->constants.push_back(p_value);
		return addr(F::ADDR_TYPE_LOCAL_CONSTANT, f->constants.size() - 1);
	}
	// The index of a name in the global names.
	int name(const char *p_name) {
		f->global_names.push_back(StringName(p_name));
		return f->global_names.size() - 1;
	}
	int pos() const { return int(words.size()); }
	Asm &w(std::initializer_list<int> p_words) {
		words.insert(words.end(), p_words);
		return *this;
	}
	Asm &line(int p_line) { return w({ F::OPCODE_LINE, p_line }); }
	Asm &ret(int p_address) { return w({ F::OPCODE_RETURN, p_address }); }
	Asm &end() { return w({ F::OPCODE_END }); }

	// Takes over the words; the record is ready to call.
	F *done(int p_stack_size, int p_argcount = 0, int p_call_size = 0) {
		f->code.clear();
		for (int word : words) {
			f->code.push_back(word);
		}
		f->_stack_size = p_stack_size;
		f->_argument_count = p_argcount;
		f->_call_size = p_call_size;
		f->_update_tables();
		return f;
	}
};

// A script instance with member values and neutral answers elsewhere.
class TestInstance : public QNScriptInstance {
public:
	virtual bool set(const StringName &p_name, const Variant &p_value) override { return false; }
	virtual bool get(const StringName &p_name, Variant &r_ret) const override { return false; }
	virtual void get_property_list(List<PropertyInfo> *p_properties) const override {}
	virtual Variant::Type get_property_type(const StringName &p_name, bool *r_is_valid = nullptr) const override { return Variant::NIL; }
	virtual void get_method_list(List<MethodInfo> *p_list) const override {}
	virtual bool has_method(const StringName &p_method) const override { return false; }
	using ScriptInstance::call;
	virtual Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
		return Variant();
	}
	virtual void notification(int p_notification) override {}
};

// Gives p_owner an instance of p_script with p_members member values.
inline TestInstance *attach(Object *p_owner, const Ref<QNScript> &p_script, int p_members = 0) {
	TestInstance *si = memnew(TestInstance);
	si->owner = p_owner;
	si->script = p_script;
	si->member_values.resize(p_members);
	p_owner->set_script_instance(si);
	return si;
}

// Runs p_func; returns its result and the call error.
inline Variant run(F *p_func, std::initializer_list<Variant> p_args = {}, Variant::CallError *r_err = nullptr, QNScriptInstance *p_instance = nullptr) {
	std::vector<Variant> args(p_args);
	std::vector<const Variant *> ptrs;
	for (const Variant &v : args) {
		ptrs.push_back(&v);
	}
	Variant::CallError err;
	Variant ret = p_func->call(p_instance, ptrs.empty() ? nullptr : ptrs.data(), int(ptrs.size()), err);
	if (r_err) {
		*r_err = err;
	}
	return ret;
}

// The script error lines (function, file, line, text) of a capture.
struct ScriptError {
	std::string function;
	std::string file;
	int line;
	std::string text;
	bool operator==(const ScriptError &p_other) const {
		return function == p_other.function && file == p_other.file && line == p_other.line && text == p_other.text;
	}
};
inline std::ostream &operator<<(std::ostream &p_out, const ScriptError &p_err) {
	return p_out << p_err.function << " @ " << p_err.file << ":" << p_err.line << ": " << p_err.text;
}
inline std::vector<ScriptError> script_errors(const ErrorCapture &p_capture) {
	std::vector<ScriptError> out;
	for (const ErrorRecord &r : p_capture.records) {
		if (r.type == ERR_HANDLER_SCRIPT) {
			out.push_back({ r.function, r.file, r.line, r.error });
		}
	}
	return out;
}
// The engine error lines (not script errors) of a capture.
inline std::vector<std::string> engine_errors(const ErrorCapture &p_capture) {
	std::vector<std::string> out;
	for (const ErrorRecord &r : p_capture.records) {
		if (r.type != ERR_HANDLER_SCRIPT) {
			out.push_back(r.message.empty() ? r.error : r.error + " | " + r.message);
		}
	}
	return out;
}

// A debugger that takes every call and does nothing.
class NullDebugger : public ScriptDebugger {
public:
	virtual void debug(ScriptLanguage *p_script, bool p_can_continue, bool p_is_error_breakpoint) override {}
	virtual void send_message(const String &p_message, const Array &p_args) override {}
	virtual void send_error(const String &p_func, const String &p_file, int p_line, const String &p_err, const String &p_descr, ErrorHandlerType p_type, const Vector<ScriptLanguage::StackInfo> &p_stack_info) override {}
	virtual bool is_profiling() const override { return false; }
	virtual void add_profiling_frame_data(const StringName &p_name, const Array &p_data) override {}
	virtual void profiling_start() override {}
	virtual void profiling_end() override {}
	virtual void profiling_set_frame_times(float p_frame_time, float p_idle_time, float p_physics_time, float p_physics_frame_time) override {}
};

// Owns the language singleton (and a settings store) for each test.
class QNScriptTest : public ::testing::Test {
protected:
	ProjectSettings *settings = nullptr;
	QNScriptLanguage *lang = nullptr;
	std::vector<F *> functions;

	// Makes the language; a max_call_stack value below INT_MIN means the
	// default.
	void make_language(int p_max_call_stack = -0x7fffffff - 1) {
		// Functions link into the language that exists when they are made.
		for (F *f : functions) {
			memdelete(f);
		}
		functions.clear();
		if (lang) {
			memdelete(lang);
		}
		if (p_max_call_stack != -0x7fffffff - 1) {
			settings->set_setting("debug/settings/qnscript/max_call_stack", p_max_call_stack);
		}
		lang = memnew(QNScriptLanguage);
	}

	void SetUp() override {
		ClassDB::register_class<QNScript>();
		settings = memnew(ProjectSettings);
		make_language();
	}
	void TearDown() override {
		for (F *f : functions) {
			memdelete(f);
		}
		if (lang) {
			memdelete(lang);
		}
		memdelete(settings);
	}

	// Keeps a function for deletion at the end of the test.
	F *keep(F *p_func) {
		functions.push_back(p_func);
		return p_func;
	}
};

} // namespace qnscript_test

#endif // QNSCRIPT_TEST_UTILS_H
