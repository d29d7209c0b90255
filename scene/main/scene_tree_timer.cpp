#include "scene/main/scene_tree.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "scene/animation/scene_tree_tween.h"

void SceneTreeTimer::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_time_left", "time"), &SceneTreeTimer::set_time_left);
	ClassDB::bind_method(D_METHOD("get_time_left"), &SceneTreeTimer::get_time_left);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "time_left"), "set_time_left", "get_time_left");

	ADD_SIGNAL(MethodInfo("timeout"));
}

// Nothing connected to the timer is called once the run ends, even while a
// script still holds the timer.
void SceneTreeTimer::release_connections() {
	List<Connection> connections;
	get_all_signal_connections(&connections);
	for (List<Connection>::Element *E = connections.front(); E; E = E->next()) {
		const Connection &c = E->get();
		_disconnect(c.signal, c.target, c.method, true);
	}
}

Ref<SceneTreeTimer> SceneTree::create_timer(float p_delay_sec, bool p_process_pause) {
	Ref<SceneTreeTimer> stt;
	stt.instance();
	stt->set_pause_mode_process(p_process_pause);
	stt->set_time_left(p_delay_sec);
	timers.push_back(stt);
	return stt;
}

// Timers made by a "timeout" handler join behind the remembered last element
// and start counting at the next frame step.
void SceneTree::_process_timers(float p_time) {
	List<Ref<SceneTreeTimer>>::Element *L = timers.back();
	List<Ref<SceneTreeTimer>>::Element *E = timers.front();
	while (E) {
		List<Ref<SceneTreeTimer>>::Element *N = E->next();
		const bool last = E == L;
		if (!paused || E->get()->is_pause_mode_process()) {
			float time_left = E->get()->get_time_left();
			if (E->get()->is_ignore_time_scale()) {
				time_left -= Engine::get_singleton()->get_frame_step();
			} else {
				time_left -= p_time;
			}
			E->get()->set_time_left(time_left);
			if (time_left < 0) {
				E->get()->emit_signal("timeout");
				timers.erase(E);
			}
		}
		if (last) {
			break;
		}
		E = N;
	}
}

Ref<SceneTreeTween> SceneTree::create_tween() {
	Ref<SceneTreeTween> tween = memnew(SceneTreeTween(true));
	tweens.push_back(tween);
	return tween;
}

Array SceneTree::get_processed_tweens() {
	Array out;
	out.resize(tweens.size());
	int i = 0;
	for (List<Ref<SceneTreeTween>>::Element *E = tweens.front(); E; E = E->next()) {
		out[i++] = Variant(RefPtr(E->get()));
	}
	return out;
}

// Tweens made while the walk runs wait for the next pass. A tween whose step
// reports it done is cleared (which breaks its cycle with its tweeners) and
// dropped.
void SceneTree::process_tweens(float p_delta, bool p_physics) {
	List<Ref<SceneTreeTween>>::Element *L = tweens.back();
	List<Ref<SceneTreeTween>>::Element *E = tweens.front();
	while (E) {
		List<Ref<SceneTreeTween>>::Element *N = E->next();
		const bool last = E == L;
		SceneTreeTween *tween = E->get().ptr();
		const bool idle_mode = tween->get_process_mode() == Tween::TWEEN_PROCESS_IDLE;
		if (idle_mode != p_physics && tween->can_process(paused)) {
			if (!tween->step(p_delta)) {
				tween->clear();
				tweens.erase(E);
			}
		}
		if (last) {
			break;
		}
		E = N;
	}
}

void SceneTree::_clear_tweens() {
	for (List<Ref<SceneTreeTween>>::Element *E = tweens.front(); E; E = E->next()) {
		E->get()->clear();
	}
	tweens.clear();
}
