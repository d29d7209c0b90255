#ifndef CONTAINER_H
#define CONTAINER_H

#include "scene/gui/control.h"

// The base of every layout container: any change that can alter the layout
// of its child controls queues one deferred sort, which derived containers
// answer in NOTIFICATION_SORT_CHILDREN by placing each child with
// `fit_child_in_rect`.
class Container : public Control {
	QNCLASS(Container, Control);

	bool pending_sort = false;

	void _sort_children();
	void _child_minsize_changed();

protected:
	void queue_sort();
	void add_child_notify(Node *p_child) override;
	void move_child_notify(Node *p_child) override;
	void remove_child_notify(Node *p_child) override;

	void _notification(int p_what);
	static void _bind_methods();

public:
	enum {
		NOTIFICATION_SORT_CHILDREN = 50
	};

	void fit_child_in_rect(Control *p_child, const Rect2 &p_rect);

	String get_configuration_warning() const override;

	Container();
};

#endif // CONTAINER_H
