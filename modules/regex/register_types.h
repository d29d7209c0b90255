#ifndef REGEX_REGISTER_TYPES_H
#define REGEX_REGISTER_TYPES_H

void register_regex_types();
void unregister_regex_types();

#endif // REGEX_REGISTER_TYPES_H
