#include "core/class_db.h"
#include "core/io/resource_loader.h"
#include "core/project_settings.h"
#include "core/script_language.h"
#include "modules/qnscript/qnscript.h"
#include "modules/qnscript/qnscript_parser.h"
#include "modules/qnscript/qnscript_tokenizer.h"

typedef QNScriptTokenizer QNTok;

// A loaded resource taken as a script of this language; null otherwise.
static Ref<QNScript> _as_qnscript(const Variant &p_value) {
	if (p_value.get_type() != Variant::OBJECT) {
		return Ref<QNScript>();
	}
	return Ref<QNScript>(Object::cast_to<QNScript>(p_value.operator Object *()));
}

static Ref<QNScript> _load_qnscript(const String &p_path) {
	RES res = ResourceLoader::load(p_path, "");
	return Ref<QNScript>(Object::cast_to<QNScript>(res.ptr()));
}

// The path of the autoload registered under p_name, with the singleton mark
// dropped; empty when there is none. With p_last the last such setting wins.
// Identifier typing looks autoloads up the same way.
String _qnscript_autoload_path(const StringName &p_name, bool p_last);
String _qnscript_autoload_path(const StringName &p_name, bool p_last) {
	ProjectSettings *ps = ProjectSettings::get_singleton();
	if (!ps) {
		return String();
	}
	String found;
	List<PropertyInfo> props;
	ps->get_property_list(&props);
	for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		const String &s = E->get().name;
		if (!s.begins_with("autoload/") || s.get_slice("/", 1) != String(p_name)) {
			continue;
		}
		String path = ps->get_setting(s);
		if (path.begins_with("*")) {
			path = path.right(1);
		}
		if (!path.begins_with("res://")) {
			path = "res://" + path;
		}
		found = path;
		if (!p_last) {
			break;
		}
	}
	return found;
}

void QNScriptParser::_parse_extends(ClassNode *p_class) {
	if (p_class->extends_used) {
		_set_error("\"extends\" can only be present once per script.");
		return;
	}
	if (!p_class->constant_expressions.empty() || p_class->subclasses.size() || p_class->functions.size() || p_class->variables.size()) {
		_set_error("\"extends\" must be used before anything else.");
		return;
	}

	p_class->extends_used = true;
	tokenizer->advance();

	if (tokenizer->get_token() == QNTok::TK_BUILT_IN_TYPE && tokenizer->get_token_type() == Variant::OBJECT) {
		p_class->extends_class.push_back(Variant::get_type_name(Variant::OBJECT));
		tokenizer->advance();
		return;
	}

	if (tokenizer->get_token() == QNTok::TK_CONSTANT) {
		const Variant constant = tokenizer->get_token_constant();
		if (constant.get_type() != Variant::STRING) {
			_set_error("\"extends\" constant must be a string.");
			return;
		}
		p_class->extends_file = constant.operator String();
		tokenizer->advance();

		String dependency = constant;
		if (dependency.is_rel_path()) {
			dependency = base_path.plus_file(dependency).simplify_path();
		}
		dependencies.push_back(dependency);

		if (tokenizer->get_token() != QNTok::TK_PERIOD) {
			return;
		}
		tokenizer->advance();
	}

	// Names and periods in any order; the determination later reads only
	// the names.
	while (true) {
		switch (tokenizer->get_token()) {
			case QNTok::TK_IDENTIFIER:
				p_class->extends_class.push_back(tokenizer->get_token_identifier());
				break;
			case QNTok::TK_PERIOD:
			case QNTok::TK_CURSOR:
				break;
			default:
				_set_error("Invalid \"extends\" syntax, expected string constant (path) and/or identifier (parent class).");
				return;
		}
		tokenizer->advance();

		switch (tokenizer->get_token()) {
			case QNTok::TK_IDENTIFIER:
			case QNTok::TK_PERIOD:
				continue;
			case QNTok::TK_CURSOR:
				_set_completion_point(COMPLETION_EXTENDS);
				return;
			default:
				return;
		}
	}
}

void QNScriptParser::_determine_inheritance(ClassNode *p_class, bool p_recursive) {
	if (!p_class->base_type.has_type) {
		const int line = p_class->line;
		Ref<QNScript> script;
		StringName native;
		ClassNode *base_class = nullptr;

		if (!p_class->extends_used) {
			native = "Reference";
		} else if (p_class->extends_file != StringName()) {
			String path = p_class->extends_file;
			if (path.is_rel_path()) {
				if (base_path.empty() || base_path.is_rel_path()) {
					_set_error("Couldn't resolve relative path for the parent class: " + path, line);
					return;
				}
				path = base_path.plus_file(path).simplify_path();
			}
			script = _load_qnscript(path);
			if (script.is_null()) {
				_set_error("Couldn't load the base class: " + path, line);
				return;
			}
			if (!script->is_valid()) {
				_set_error("Script isn't fully loaded (cyclic preload?): " + path, line);
				return;
			}
			for (int i = 0; i < p_class->extends_class.size(); i++) {
				const StringName &sub = p_class->extends_class[i];
				const Map<StringName, Ref<QNScript>>::Element *E = script->subclasses.find(sub);
				if (!E) {
					_set_error("Couldn't find the subclass: " + String(sub), line);
					return;
				}
				script = E->get();
			}
		} else if (p_class->extends_class.size()) {
			StringName base = p_class->extends_class[0];
			ClassNode *p = p_class->owner;
			int i = 1;

			if (ScriptServer::is_global_class(base)) {
				script = _load_qnscript(ScriptServer::get_global_class_path(base));
				if (script.is_null()) {
					_set_error("The class \"" + String(base) + "\" couldn't be fully loaded (script error or cyclic dependency).", line);
					return;
				}
				p = nullptr;
			} else {
				const String autoload = _qnscript_autoload_path(base, true);
				if (!autoload.empty()) {
					script = _load_qnscript(autoload);
					if (script.is_null()) {
						_set_error("Class '" + String(base) + "' could not be fully loaded (script error or cyclic inheritance).", line);
						return;
					}
					p = nullptr;
				}
			}

			while (p) {
				ClassNode *found = nullptr;
				for (int j = 0; j < p->subclasses.size(); j++) {
					if (p->subclasses[j]->name == base) {
						found = p->subclasses[j];
						break;
					}
				}
				if (found) {
					for (ClassNode *c = found; c;) {
						if (c == p_class) {
							_set_error("Cyclic inheritance.", line);
							return;
						}
						c = c->base_type.kind == DataType::CLASS ? c->base_type.class_type : nullptr;
					}
					base_class = found;
					if (i < p_class->extends_class.size()) {
						base = p_class->extends_class[i];
						i++;
						p = found;
						continue;
					}
					break;
				}
				const Map<StringName, ClassNode::Constant>::Element *C = p->constant_expressions.find(base);
				if (C) {
					if (!C->get().expression || C->get().expression->type != Node::TYPE_CONSTANT) {
						_set_error("Couldn't resolve the constant \"" + String(base) + "\".", line);
						return;
					}
					script = _as_qnscript(static_cast<ConstantNode *>(C->get().expression)->value);
					if (script.is_null()) {
						_set_error("Constant isn't a class: " + String(base), line);
						return;
					}
					break;
				}
				p = p->owner;
				if (!p) {
					// The outward search ran out: an inner class met on an
					// earlier level does not name the whole chain.
					base_class = nullptr;
				}
			}

			if (script.is_null()) {
				if (base_class) {
					p_class->base_type.has_type = true;
					p_class->base_type.kind = DataType::CLASS;
					p_class->base_type.class_type = base_class;
				} else if (p_class->extends_class.size() > 1) {
					_set_error("Invalid inheritance (unknown class + subclasses).", line);
					return;
				} else if (QNScriptLanguage::get_singleton() && QNScriptLanguage::get_singleton()->get_global_map().has(base)) {
					native = base;
				} else {
					_set_error("Unknown class: \"" + String(base) + "\"", line);
					return;
				}
			} else {
				String shown = base;
				for (; i < p_class->extends_class.size(); i++) {
					const StringName &sub = p_class->extends_class[i];
					shown += "." + String(sub);
					const Map<StringName, Ref<QNScript>>::Element *E = script->subclasses.find(sub);
					if (E) {
						script = E->get();
						continue;
					}
					const Map<StringName, Variant>::Element *K = script->constants.find(sub);
					if (!K) {
						_set_error("Couldn't find the subclass: " + shown, line);
						return;
					}
					script = _as_qnscript(K->get());
					if (script.is_null()) {
						_set_error("Constant isn't a class: " + shown, line);
						return;
					}
				}
			}
		} else {
			ERR_PRINT("Method failed.");
			_set_error("Parser bug: undecidable inheritance.", line);
			return;
		}

		if (script.is_valid()) {
			p_class->base_type.has_type = true;
			p_class->base_type.kind = DataType::QNSCRIPT;
			p_class->base_type.script_type = script;
			p_class->base_type.native_type = script->get_instance_base_type();
		} else if (native != StringName()) {
			p_class->base_type.has_type = true;
			p_class->base_type.kind = DataType::NATIVE;
			p_class->base_type.native_type = native;
		} else if (!p_class->base_type.has_type) {
			_set_error("Couldn't determine inheritance.", line);
			return;
		}
	}

	if (p_recursive) {
		for (int i = 0; i < p_class->subclasses.size(); i++) {
			_determine_inheritance(p_class->subclasses[i], true);
		}
	}
}

bool QNScriptParser::_load_type_script(const String &p_path, const String &p_missing_error, const String &p_invalid_error, int p_line, DataType &r_type) {
	Ref<Script> scr = ResourceLoader::load(p_path, "");
	if (scr.is_null()) {
		_set_error(p_missing_error, p_line);
		return false;
	}
	if (Object::cast_to<QNScript>(scr.ptr())) {
		// A script still being loaded further up the chain is not valid yet.
		if (!scr->is_valid()) {
			_set_error(p_invalid_error, p_line);
			return false;
		}
		r_type.kind = DataType::QNSCRIPT;
	} else {
		r_type.kind = DataType::SCRIPT;
	}
	r_type.script_type = scr;
	return true;
}

QNScriptParser::DataType QNScriptParser::_resolve_type(const DataType &p_source, int p_line) {
	if (!p_source.has_type || p_source.kind != DataType::UNRESOLVED) {
		return p_source;
	}
	const Vector<String> parts = String(p_source.native_type).split(".", false);
	DataType result;
	result.has_type = true;

	for (int k = 0; k < parts.size(); k++) {
		const StringName id = parts[k];
		DataType base = result;
		bool found = false;

		if (k == 0) {
			if (ScriptServer::is_global_class(id)) {
				const String path = ScriptServer::get_global_class_path(id);
				if (path == self_path) {
					result.kind = DataType::CLASS;
					result.class_type = static_cast<ClassNode *>(head);
				} else if (!_load_type_script(path, "The class \"" + String(id) + "\" was found in global scope, but its script couldn't be loaded.", "The class \"" + String(id) + "\" couldn't be fully loaded (script error or cyclic dependency).", p_line, result)) {
					return DataType();
				}
				continue;
			}
			const String autoload = _qnscript_autoload_path(id, false);
			if (!autoload.empty()) {
				if (!_load_type_script(autoload, "Couldn't fully load singleton script '" + String(id) + "' (possible cyclic reference or parse error).", "Class '" + String(id) + "' could not be fully loaded (script error or cyclic inheritance).", p_line, result)) {
					return DataType();
				}
				continue;
			}
		}

		ClassNode *p = nullptr;
		if (k == 0) {
			p = current_class;
		} else if (base.kind == DataType::CLASS) {
			p = base.class_type;
		}
		while (p) {
			const Map<StringName, ClassNode::Constant>::Element *C = p->constant_expressions.find(id);
			if (C) {
				if (!C->get().expression || C->get().expression->type != Node::TYPE_CONSTANT) {
					ERR_PRINT("Method failed. Returning: result");
					_set_error("Parser bug: unresolved constant.", p_line);
					return result;
				}
				const Variant &value = static_cast<ConstantNode *>(C->get().expression)->value;
				Ref<Script> scr = value.get_type() == Variant::OBJECT ? Ref<Script>(Object::cast_to<Script>(value.operator Object *())) : Ref<Script>();
				if (scr.is_valid()) {
					result.kind = Object::cast_to<QNScript>(scr.ptr()) ? DataType::QNSCRIPT : DataType::SCRIPT;
					result.script_type = scr;
					found = true;
				}
				break;
			}

			for (ClassNode *outer = p; outer && !found; outer = outer->owner) {
				if (outer->name == id) {
					result.kind = DataType::CLASS;
					result.class_type = outer;
					found = true;
					break;
				}
				for (int j = 0; j < outer->subclasses.size(); j++) {
					if (outer->subclasses[j] != p && outer->subclasses[j]->name == id) {
						result.kind = DataType::CLASS;
						result.class_type = outer->subclasses[j];
						found = true;
						break;
					}
				}
			}
			if (found) {
				base = p->base_type;
				break;
			}
			if (p->base_type.kind == DataType::CLASS) {
				p = p->base_type.class_type;
			} else {
				base = p->base_type;
				break;
			}
		}

		if (!found && (base.kind == DataType::SCRIPT || base.kind == DataType::QNSCRIPT)) {
			Ref<Script> scr = base.script_type;
			ERR_FAIL_COND_V(scr.is_null(), result);
			for (; scr.is_valid() && !found; scr = scr->get_base_script()) {
				Map<StringName, Variant> constants;
				scr->get_constants(&constants);
				const Map<StringName, Variant>::Element *E = constants.find(id);
				if (!E || E->get().get_type() != Variant::OBJECT) {
					continue;
				}
				Object *obj = E->get().operator Object *();
				if (Object::cast_to<QNScript>(obj)) {
					result.kind = DataType::QNSCRIPT;
				} else if (Object::cast_to<Script>(obj)) {
					result.kind = DataType::SCRIPT;
				} else {
					continue;
				}
				result.script_type = Ref<Script>(Object::cast_to<Script>(obj));
				found = true;
			}
		}

		if (!found && !for_completion) {
			const String shown = k == 0 ? String("self") : result.to_string();
			_set_error("The identifier \"" + String(id) + "\" isn't a valid type (not a script or class), or couldn't be found on base \"" + shown + "\".", p_line);
			return DataType();
		}
	}
	return result;
}
