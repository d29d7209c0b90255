#ifndef VIEWPORT_TEXTURE_H
#define VIEWPORT_TEXTURE_H

#include "core/node_path.h"
#include "scene/resources/texture.h"

class Viewport;

// A texture that shows what a Viewport renders. It finds the viewport by a
// path relative to its local scene and owns a proxy server texture that
// forwards to the viewport's render target.
class ViewportTexture : public Texture {
	QNCLASS(ViewportTexture, Texture);

	friend class Viewport;

	NodePath viewport_path;
	// Not owned; the viewport clears it when it is destroyed.
	Viewport *bound_viewport = nullptr;
	uint32_t flags = 0;
	RID proxy;

	// Leaves the bound viewport's set and stops forwarding to its render
	// target, so that nothing draws through the proxy a texture that may go.
	void _unbind();

protected:
	static void _bind_methods();

public:
	void set_viewport_path_in_scene(const NodePath &p_path);
	NodePath get_viewport_path_in_scene() const { return viewport_path; }

	virtual void setup_local_to_scene() override;

	virtual int get_width() const override;
	virtual int get_height() const override;
	virtual Size2 get_size() const override;
	virtual RID get_rid() const override { return proxy; }

	virtual bool has_alpha() const override { return false; }

	virtual void set_flags(uint32_t p_flags) override;
	virtual uint32_t get_flags() const override { return flags; }

	virtual Ref<Image> get_data() const override;

	// The viewport the texture shows, or null.
	Viewport *get_bound_viewport() const { return bound_viewport; }

	ViewportTexture();
	~ViewportTexture();
};

#endif // VIEWPORT_TEXTURE_H
