#include "core/class_db.h"
#include "core/error_macros.h"
#include "modules/qnscript/qnscript.h"
#include "modules/qnscript/qnscript_parser.h"
#include "modules/qnscript/qnscript_tokenizer.h"

typedef QNScriptTokenizer QNTok;

// Inside the hint's parentheses line breaks carry no meaning.
void QNScriptParser::_export_advance() {
	tokenizer->advance();
	while (tokenizer->get_token() == QNTok::TK_NEWLINE) {
		tokenizer->advance();
	}
}

int QNScriptParser::_export_more(const char *p_error) {
	if (tokenizer->get_token() == QNTok::TK_PARENTHESIS_CLOSE) {
		return 0;
	}
	if (tokenizer->get_token() != QNTok::TK_COMMA) {
		_set_error(p_error);
		return -1;
	}
	_export_advance();
	return 1;
}

bool QNScriptParser::_export_error(const String &p_error) {
	current_export = PropertyInfo();
	_set_error(p_error);
	return false;
}

bool QNScriptParser::_is_export_identifier(const char *p_name) const {
	return tokenizer->get_token() == QNTok::TK_IDENTIFIER && tokenizer->get_token_identifier() == p_name;
}

bool QNScriptParser::_is_export_string() const {
	return tokenizer->get_token() == QNTok::TK_CONSTANT && tokenizer->get_token_constant().get_type() == Variant::STRING;
}

// A list of strings up to ")": the enumeration and flag names, escaped.
bool QNScriptParser::_parse_export_string_list(const char *p_what) {
	String list;
	while (true) {
		if (!_is_export_string()) {
			return _export_error(String("Expected a string constant in the ") + p_what + " hint.");
		}
		if (!list.empty()) {
			list += ",";
		}
		list += String(tokenizer->get_token_constant()).xml_escape();
		_export_advance();
		if (tokenizer->get_token() == QNTok::TK_PARENTHESIS_CLOSE) {
			break;
		}
		if (tokenizer->get_token() != QNTok::TK_COMMA) {
			return _export_error(String("Expected \")\" or \",\" in the ") + p_what + " hint.");
		}
		_export_advance();
	}
	current_export.hint_string = list;
	return true;
}

// One number of a range: an optional "-" and an int or float constant.
bool QNScriptParser::_parse_export_number(String &r_number) {
	bool negative = false;
	if (tokenizer->get_token() == QNTok::TK_OP_SUB) {
		negative = true;
		_export_advance();
	}
	if (tokenizer->get_token() != QNTok::TK_CONSTANT) {
		return false;
	}
	const Variant &c = tokenizer->get_token_constant();
	if (c.get_type() != Variant::INT && c.get_type() != Variant::REAL) {
		return false;
	}
	double value = c;
	if (negative) {
		value = -value;
	}
	r_number = rtos(value);
	_export_advance();
	return true;
}

bool QNScriptParser::_parse_export_range() {
	String min, max, step;
	if (!_parse_export_number(max)) {
		return _export_error("Expected a range in the numeric hint.");
	}
	if (tokenizer->get_token() == QNTok::TK_PARENTHESIS_CLOSE) {
		current_export.hint_string = "0," + max;
		return true;
	}
	if (tokenizer->get_token() != QNTok::TK_COMMA) {
		return _export_error("Expected \",\" or \")\" in the numeric range hint.");
	}
	_export_advance();
	min = max;
	if (!_parse_export_number(max)) {
		return _export_error("Expected a number as upper bound in the numeric range hint.");
	}
	current_export.hint_string = min + "," + max;
	if (tokenizer->get_token() == QNTok::TK_PARENTHESIS_CLOSE) {
		return true;
	}
	if (tokenizer->get_token() != QNTok::TK_COMMA) {
		return _export_error("Expected \",\" or \")\" in the numeric range hint.");
	}
	_export_advance();
	if (!_parse_export_number(step)) {
		return _export_error("Expected a number as step in the numeric range hint.");
	}
	current_export.hint_string += "," + step;
	return true;
}

// The hint after "<type>,"; false after an error.
bool QNScriptParser::_parse_export_type_hint(ClassNode *p_class) {
	switch (current_export.type) {
		case Variant::INT: {
			if (_is_export_identifier("FLAGS")) {
				_export_advance();
				if (tokenizer->get_token() == QNTok::TK_PARENTHESIS_CLOSE) {
					static bool deprecation_shown = false;
					if (!deprecation_shown) {
						_err_print_error("_parse_class", __FILE__, __LINE__, "This method has been deprecated and will be removed in the future.", "Exporting bit flags hint requires string constants.", ERR_HANDLER_WARNING);
						deprecation_shown = true;
					}
					return true;
				}
				if (tokenizer->get_token() != QNTok::TK_COMMA) {
					_set_error("Expected \",\" in the bit flags hint.");
					return false;
				}
				current_export.hint = PROPERTY_HINT_FLAGS;
				_export_advance();
				return _parse_export_string_list("named bit flags");
			}
			static const struct {
				const char *name;
				PropertyHint hint;
				const char *what;
			} layers[] = {
				{ "LAYERS_2D_RENDER", PROPERTY_HINT_LAYERS_2D_RENDER, "2D render" },
				{ "LAYERS_2D_PHYSICS", PROPERTY_HINT_LAYERS_2D_PHYSICS, "2D physics" },
				{ "LAYERS_2D_NAVIGATION", PROPERTY_HINT_LAYERS_2D_NAVIGATION, "2D navigation" },
				{ "LAYERS_3D_RENDER", PROPERTY_HINT_LAYERS_3D_RENDER, "3D render" },
				{ "LAYERS_3D_PHYSICS", PROPERTY_HINT_LAYERS_3D_PHYSICS, "3D physics" },
				{ "LAYERS_3D_NAVIGATION", PROPERTY_HINT_LAYERS_3D_NAVIGATION, "3D navigation" },
			};
			for (const auto &layer : layers) {
				if (_is_export_identifier(layer.name)) {
					_export_advance();
					if (tokenizer->get_token() != QNTok::TK_PARENTHESIS_CLOSE) {
						_set_error(String("Expected \")\" in the layers ") + layer.what + " hint.");
						return false;
					}
					current_export.hint = layer.hint;
					return true;
				}
			}
			if (_is_export_string()) {
				current_export.hint = PROPERTY_HINT_ENUM;
				return _parse_export_string_list("enumeration");
			}
			return _parse_export_float_hint();
		}
		case Variant::REAL:
			return _parse_export_float_hint();
		case Variant::STRING: {
			if (_is_export_string()) {
				current_export.hint = PROPERTY_HINT_ENUM;
				return _parse_export_string_list("enumeration");
			}
			if (_is_export_identifier("DIR")) {
				_export_advance();
				current_export.hint = PROPERTY_HINT_DIR;
				const int more = _export_more("Expected \")\" or \",\" in the hint.");
				if (more <= 0) {
					return more == 0;
				}
				if (!_is_export_identifier("GLOBAL")) {
					_set_error("Expected \"GLOBAL\" after comma in the directory hint.");
					return false;
				}
				if (!p_class->tool) {
					_set_error("Global filesystem hints may only be used in tool scripts.");
					return false;
				}
				current_export.hint = PROPERTY_HINT_GLOBAL_DIR;
				_export_advance();
				if (tokenizer->get_token() != QNTok::TK_PARENTHESIS_CLOSE) {
					_set_error("Expected \")\" in the hint.");
					return false;
				}
				return true;
			}
			if (_is_export_identifier("FILE")) {
				current_export.hint = PROPERTY_HINT_FILE;
				_export_advance();
				if (tokenizer->get_token() == QNTok::TK_COMMA) {
					_export_advance();
					if (_is_export_identifier("GLOBAL")) {
						if (!p_class->tool) {
							_set_error("Global filesystem hints may only be used in tool scripts.");
							return false;
						}
						current_export.hint = PROPERTY_HINT_GLOBAL_FILE;
						_export_advance();
						const int more = _export_more("Expected \")\" or \",\" in the hint.");
						if (more <= 0) {
							return more == 0;
						}
						if (!_is_export_string()) {
							_set_error("Expected string constant with filter.");
							return false;
						}
					} else if (!_is_export_string()) {
						_set_error("Expected \"GLOBAL\" or string constant with filter.");
						return false;
					}
					current_export.hint_string = tokenizer->get_token_constant();
					_export_advance();
				}
				if (tokenizer->get_token() != QNTok::TK_PARENTHESIS_CLOSE) {
					_set_error("Expected \")\" in the hint.");
					return false;
				}
				return true;
			}
			if (_is_export_identifier("MULTILINE")) {
				_export_advance();
				if (tokenizer->get_token() != QNTok::TK_PARENTHESIS_CLOSE) {
					_set_error("Expected \")\" in the hint.");
					return false;
				}
				current_export.hint = PROPERTY_HINT_MULTILINE_TEXT;
				return true;
			}
			// Nothing read: the closing step reports what stands here.
			return true;
		}
		case Variant::COLOR: {
			if (_is_export_identifier("RGB")) {
				current_export.hint = PROPERTY_HINT_COLOR_NO_ALPHA;
			} else if (!_is_export_identifier("RGBA")) {
				return _export_error("Color type hint expects RGB or RGBA as hints.");
			}
			_export_advance();
			return true;
		}
		default: {
			const Variant::Type type = current_export.type;
			return _export_error("Type \"" + Variant::get_type_name(type) + "\" can't take hints.");
		}
	}
}

bool QNScriptParser::_parse_export_float_hint() {
	if (_is_export_identifier("EASE")) {
		_export_advance();
		if (tokenizer->get_token() != QNTok::TK_PARENTHESIS_CLOSE) {
			_set_error("Expected \")\" in the hint.");
			return false;
		}
		current_export.hint = PROPERTY_HINT_EXP_EASING;
		return true;
	}
	if (_is_export_identifier("EXP")) {
		_export_advance();
		current_export.hint = PROPERTY_HINT_EXP_RANGE;
		const int more = _export_more("Expected \")\" or \",\" in the exponential range hint.");
		if (more <= 0) {
			return more == 0;
		}
		return _parse_export_range();
	}
	current_export.hint = PROPERTY_HINT_RANGE;
	return _parse_export_range();
}

// A hint given as a constant expression: a named enumeration or a resource
// class. Returns 1 when done, 0 after an error, -1 when a completion point
// dropped the statement.
int QNScriptParser::_parse_export_expression_hint(ClassNode *p_class, int p_parenthesis) {
	parenthesis++;
	Node *node = _parse_expression(p_class, true, false, true);
	if (node) {
		node = _reduce_expression(node, true);
	}
	if (!node || error_set) {
		if (_recover_from_completion()) {
			parenthesis = p_parenthesis;
			return -1;
		}
		return 0;
	}
	parenthesis--;

	if (node->type != Node::TYPE_CONSTANT) {
		_export_error("Expected a constant expression.");
		return 0;
	}
	const Variant &value = static_cast<ConstantNode *>(node)->value;

	if (value.get_type() == Variant::DICTIONARY) {
		current_export.hint = PROPERTY_HINT_ENUM;
		if (tokenizer->get_token() == QNTok::TK_COMMA) {
			_export_advance();
			if (!_is_export_identifier("FLAGS")) {
				_export_error("Expected \"FLAGS\" after comma.");
				return 0;
			}
			_export_advance();
			current_export.hint = PROPERTY_HINT_FLAGS;
		}
		current_export.type = Variant::INT;
		current_export.usage |= PROPERTY_USAGE_SCRIPT_VARIABLE;

		const Dictionary enum_values = value;
		const Array keys = enum_values.keys();
		String hint_string;
		bool first = true;
		for (int i = 0; i < keys.size(); i++) {
			const Variant &v = enum_values[keys[i]];
			if (v.get_type() != Variant::INT) {
				continue;
			}
			if (!first) {
				hint_string += ",";
			}
			first = false;
			hint_string += String(keys[i]).capitalize().xml_escape();
			if (current_export.hint == PROPERTY_HINT_ENUM) {
				hint_string += ":" + String(v).xml_escape();
			}
		}
		current_export.hint_string = hint_string;
		return 1;
	}

	if (value.get_type() == Variant::OBJECT) {
		QNScriptNativeClass *native = Object::cast_to<QNScriptNativeClass>(value.operator Object *());
		if (!native || !ClassDB::is_parent_class(native->get_name(), "Resource")) {
			_export_error("The export hint isn't a resource type.");
			return 0;
		}
		current_export.type = Variant::OBJECT;
		current_export.usage |= PROPERTY_USAGE_SCRIPT_VARIABLE;
		current_export.hint = PROPERTY_HINT_RESOURCE_TYPE;
		current_export.hint_string = native->get_name();
		current_export.class_name = native->get_name();
		return 1;
	}

	_export_error("Expected type for export.");
	return 0;
}

bool QNScriptParser::_parse_export(ClassNode *p_class) {
	const int outer_parenthesis = parenthesis;
	tokenizer->advance();

	if (tokenizer->get_token() == QNTok::TK_PARENTHESIS_OPEN) {
		_export_advance();
		parenthesis++;

		String array_prefix;
		bool arrayed = false;
		while (tokenizer->get_token() == QNTok::TK_BUILT_IN_TYPE && tokenizer->get_token_type() == Variant::ARRAY && tokenizer->get_token(1) == QNTok::TK_COMMA) {
			tokenizer->advance(2);
			if (arrayed) {
				array_prefix += itos(Variant::ARRAY) + ":";
			}
			arrayed = true;
		}

		if (tokenizer->get_token() == QNTok::TK_BUILT_IN_TYPE) {
			const Variant::Type type = tokenizer->get_token_type();
			if (type == Variant::OBJECT) {
				_set_error("Can't export raw object type.");
				return false;
			}
			if (type == Variant::NIL) {
				_set_error("Can't export null type.");
				return false;
			}
			current_export.type = type;
			current_export.usage |= PROPERTY_USAGE_SCRIPT_VARIABLE;
			_export_advance();
			if (tokenizer->get_token() == QNTok::TK_COMMA) {
				_export_advance();
				if (!_parse_export_type_hint(p_class)) {
					return false;
				}
			}
		} else {
			const int done = _parse_export_expression_hint(p_class, outer_parenthesis);
			if (done <= 0) {
				return done < 0;
			}
		}

		if (tokenizer->get_token() != QNTok::TK_PARENTHESIS_CLOSE) {
			return _export_error("Expected \")\" or \",\" after the export hint.");
		}
		tokenizer->advance();
		parenthesis--;

		if (arrayed) {
			String hint_prefix = itos(current_export.type);
			if (current_export.hint != PROPERTY_HINT_NONE) {
				hint_prefix += "/" + itos(current_export.hint);
			}
			current_export.hint_string = array_prefix + hint_prefix + ":" + current_export.hint_string;
			current_export.hint = PROPERTY_HINT_TYPE_STRING;
			current_export.type = Variant::ARRAY;
		}
	}

	const QNTok::Token next = tokenizer->get_token();
	if (next == QNTok::TK_VAR || next == QNTok::TK_ONREADY || _is_rpc_keyword(next)) {
		return true;
	}
	return _export_error("Expected \"var\", \"onready\", \"remote\", \"master\", \"puppet\", \"sync\", \"remotesync\", \"mastersync\", \"puppetsync\".");
}
