#ifndef VISUAL_SERVER_GLOBALS_H
#define VISUAL_SERVER_GLOBALS_H

// The components of the raster server reach one another through these
// process-wide pointers rather than through references kept in every
// record. The raster front sets them once, when it is constructed, before
// any operation can run; everything else only reads them, on the one thread
// that drives the server.

class RasterizerStorage;
class RasterizerCanvas;
class RasterizerScene;
class Rasterizer;
class VisualServerCanvas;
class VisualServerViewport;
class VisualServerScene;

class VisualServerGlobals {
public:
	static RasterizerStorage *storage;
	static RasterizerCanvas *canvas_render;
	static RasterizerScene *scene_render;
	static Rasterizer *rasterizer;

	static VisualServerCanvas *canvas;
	static VisualServerViewport *viewport;
	static VisualServerScene *scene;
};

#define VSG VisualServerGlobals

#endif // VISUAL_SERVER_GLOBALS_H
