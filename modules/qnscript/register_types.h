#ifndef QNSCRIPT_REGISTER_TYPES_H
#define QNSCRIPT_REGISTER_TYPES_H

void register_qnscript_types();
void unregister_qnscript_types();

#endif // QNSCRIPT_REGISTER_TYPES_H
