#include "core/math/geometry.h"

#include <string.h>

// Wrapping a triangle soup in a voxel hull. The outside flood fill
// (Geometry::_mark_outside) and the mesh separation live in geometry.cpp.

// Cells per axis at most, whatever the size of the input.
static const int _MAX_CELLS = 20;

// Marks solid every cell of the box (x, y, z, len_x, len_y, len_z) that the
// triangle touches, halving the box on every axis longer than one cell.
static void _plot_face(uint8_t ***p_cell_status, int x, int y, int z, int len_x, int len_y, int len_z, const Vector3 &p_voxelsize, const Face3 &p_face) {
	AABB aabb(Vector3(x, y, z), Vector3(len_x, len_y, len_z));
	aabb.position *= p_voxelsize;
	aabb.size *= p_voxelsize;

	if (!p_face.intersects_aabb(aabb)) {
		return;
	}

	if (len_x == 1 && len_y == 1 && len_z == 1) {
		p_cell_status[x][y][z] = 1; // Solid.
		return;
	}

	const int div_x = len_x > 1 ? 2 : 1;
	const int div_y = len_y > 1 ? 2 : 1;
	const int div_z = len_z > 1 ? 2 : 1;

	for (int i = 0; i < div_x; i++) {
		const int nx = i == 0 ? x : x + len_x / 2;
		const int nlen_x = div_x == 1 ? len_x : (i == 0 ? len_x / 2 : len_x - len_x / 2);

		for (int j = 0; j < div_y; j++) {
			const int ny = j == 0 ? y : y + len_y / 2;
			const int nlen_y = div_y == 1 ? len_y : (j == 0 ? len_y / 2 : len_y - len_y / 2);

			for (int k = 0; k < div_z; k++) {
				const int nz = k == 0 ? z : z + len_z / 2;
				const int nlen_z = div_z == 1 ? len_z : (k == 0 ? len_z / 2 : len_z - len_z / 2);

				_plot_face(p_cell_status, nx, ny, nz, nlen_x, nlen_y, nlen_z, p_voxelsize, p_face);
			}
		}
	}
}

// Appends the sides of cell (x, y, z) that face the outside, in cell units.
static void _build_faces(uint8_t ***p_cell_status, int x, int y, int z, int len_x, int len_y, int len_z, LocalVector<Face3> &r_faces) {
	if (p_cell_status[x][y][z] & 2) {
		return; // Outside.
	}

	// Per side: the step to the neighbour and the corners, clockwise as seen
	// from outside. Corner c is (x + bit 2, y + bit 1, z + bit 0).
	static const int sides[6][3] = {
		{ 1, 0, 0 },
		{ 0, 1, 0 },
		{ 0, 0, 1 },
		{ -1, 0, 0 },
		{ 0, -1, 0 },
		{ 0, 0, -1 },
	};
	static const int corners[6][4] = {
		{ 7, 6, 4, 5 },
		{ 7, 3, 2, 6 },
		{ 7, 5, 1, 3 },
		{ 0, 2, 3, 1 },
		{ 0, 1, 5, 4 },
		{ 0, 4, 6, 2 },
	};

	for (int s = 0; s < 6; s++) {
		const int nx = x + sides[s][0];
		const int ny = y + sides[s][1];
		const int nz = z + sides[s][2];

		const bool neighbour_in_grid = nx >= 0 && nx < len_x && ny >= 0 && ny < len_y && nz >= 0 && nz < len_z;
		if (neighbour_in_grid && !(p_cell_status[nx][ny][nz] & 2)) {
			continue;
		}

		Vector3 q[4];
		for (int c = 0; c < 4; c++) {
			const int corner = corners[s][c];
			q[c] = Vector3(x + ((corner >> 2) & 1), y + ((corner >> 1) & 1), z + (corner & 1));
		}

		r_faces.push_back(Face3(q[0], q[1], q[2]));
		r_faces.push_back(Face3(q[2], q[3], q[0]));
	}
}

// The grid as an array of len_x arrays of len_y arrays of len_z bytes, all
// zero; null (after the allocator's error line) when memory runs out.
static uint8_t ***_alloc_cells(int p_len_x, int p_len_y, int p_len_z) {
	uint8_t ***cells = memnew_arr(uint8_t **, p_len_x);
	if (!cells) {
		return nullptr;
	}
	for (int i = 0; i < p_len_x; i++) {
		cells[i] = nullptr;
	}

	for (int i = 0; i < p_len_x; i++) {
		cells[i] = memnew_arr(uint8_t *, p_len_y);
		if (!cells[i]) {
			return cells; // The caller frees what was made.
		}
		for (int j = 0; j < p_len_y; j++) {
			cells[i][j] = memnew_arr(uint8_t, p_len_z);
			if (cells[i][j]) {
				memset(cells[i][j], 0, p_len_z);
			}
		}
	}
	return cells;
}

static bool _cells_complete(uint8_t ***p_cells, int p_len_x, int p_len_y) {
	if (!p_cells) {
		return false;
	}
	for (int i = 0; i < p_len_x; i++) {
		if (!p_cells[i]) {
			return false;
		}
		for (int j = 0; j < p_len_y; j++) {
			if (!p_cells[i][j]) {
				return false;
			}
		}
	}
	return true;
}

static void _free_cells(uint8_t ***p_cells, int p_len_x, int p_len_y) {
	if (!p_cells) {
		return;
	}
	for (int i = 0; i < p_len_x; i++) {
		if (!p_cells[i]) {
			continue;
		}
		for (int j = 0; j < p_len_y; j++) {
			memdelete_arr(p_cells[i][j]);
		}
		memdelete_arr(p_cells[i]);
	}
	memdelete_arr(p_cells);
}

PoolVector<Face3> Geometry::wrap_geometry(PoolVector<Face3> p_array, real_t *r_error) {
	const int face_count = p_array.size();
	PoolVector<Face3>::Read faces_read = p_array.read();
	const Face3 *faces = faces_read.ptr();

	AABB global_aabb;
	for (int i = 0; i < face_count; i++) {
		if (i == 0) {
			global_aabb = faces[i].get_aabb();
		} else {
			global_aabb.merge_with(faces[i].get_aabb());
		}
	}

	// A margin, so that no triangle lies exactly on the grid's border.
	global_aabb.position -= Vector3(0.01f, 0.01f, 0.01f);
	global_aabb.size += Vector3(0.02f, 0.02f, 0.02f);

	// Written so that NaN or infinite sizes take the largest grid instead of
	// converting an unrepresentable value to int.
	int div[3];
	for (int a = 0; a < 3; a++) {
		const real_t size = global_aabb.size[a];
		div[a] = size < _MAX_CELLS ? int(size) + 1 : _MAX_CELLS;
		if (div[a] < 1) {
			div[a] = 1; // Only reachable with a negative size.
		}
	}
	const int div_x = div[0];
	const int div_y = div[1];
	const int div_z = div[2];

	const Vector3 voxelsize = global_aabb.size / Vector3(div_x, div_y, div_z);

	uint8_t ***cell_status = _alloc_cells(div_x, div_y, div_z);
	if (!_cells_complete(cell_status, div_x, div_y)) {
		_free_cells(cell_status, div_x, div_y);
		return PoolVector<Face3>();
	}

	for (int i = 0; i < face_count; i++) {
		Face3 f = faces[i];
		for (int j = 0; j < 3; j++) {
			f.vertex[j] -= global_aabb.position;
		}
		_plot_face(cell_status, 0, 0, 0, div_x, div_y, div_z, voxelsize, f);
	}

	// Flood the outside from every cell of the six outer layers.
	for (int i = 0; i < div_x; i++) {
		for (int j = 0; j < div_y; j++) {
			_mark_outside(cell_status, i, j, 0, div_x, div_y, div_z);
			_mark_outside(cell_status, i, j, div_z - 1, div_x, div_y, div_z);
		}
	}
	for (int i = 0; i < div_z; i++) {
		for (int j = 0; j < div_y; j++) {
			_mark_outside(cell_status, 0, j, i, div_x, div_y, div_z);
			_mark_outside(cell_status, div_x - 1, j, i, div_x, div_y, div_z);
		}
	}
	for (int i = 0; i < div_x; i++) {
		for (int j = 0; j < div_z; j++) {
			_mark_outside(cell_status, i, 0, j, div_x, div_y, div_z);
			_mark_outside(cell_status, i, div_y - 1, j, div_x, div_y, div_z);
		}
	}

	LocalVector<Face3> wrapped;
	for (int i = 0; i < div_x; i++) {
		for (int j = 0; j < div_y; j++) {
			for (int k = 0; k < div_z; k++) {
				_build_faces(cell_status, i, j, k, div_x, div_y, div_z, wrapped);
			}
		}
	}

	_free_cells(cell_status, div_x, div_y);

	PoolVector<Face3> result;
	if (result.resize(int(wrapped.size())) != OK) {
		return PoolVector<Face3>();
	}
	{
		PoolVector<Face3>::Write w = result.write();
		for (uint32_t i = 0; i < wrapped.size(); i++) {
			Face3 f = wrapped[i];
			for (int j = 0; j < 3; j++) {
				f.vertex[j] = f.vertex[j] * voxelsize + global_aabb.position;
			}
			w[i] = f;
		}
	}

	if (r_error) {
		*r_error = voxelsize.length();
	}

	return result;
}
