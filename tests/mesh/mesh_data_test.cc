// Mesh data: slots, indices, messages, copying, appending and immediate building.
#include "mesh_probe.h"

using MeshData = GLTest;

// EXPECT_FLOAT_EQ allows a few units of rounding and doesn't stop the test. All four components
// are compared because reads also fill in the ones a slot doesn't store.
static void expect_vec4(const Vector4 &v, float x, float y, float z, float w)
{
	EXPECT_FLOAT_EQ(v.x, x);
	EXPECT_FLOAT_EQ(v.y, y);
	EXPECT_FLOAT_EQ(v.z, z);
	EXPECT_FLOAT_EQ(v.w, w);
}

// a triangle per three vertices, positions (i, 10 i, 100 i)
static void fill_positions(Mesh &m, unsigned int count, float base = 0)
{
	// Without a data pointer the call returns the new array, which is filled in place. With base 3
	// and count 4 the x values run 3, 4, 5, 6, so a second mesh can carry on where a first one of
	// three vertices ended.
	float *v = m.set_attrib_data(MESH_ATTR_VERTEX, 3, count);
	for(unsigned int i = 0; i < count; i++) {
		v[i * 3] = base + i;
		v[i * 3 + 1] = (base + i) * 10;
		v[i * 3 + 2] = (base + i) * 100;
	}
}

TEST_F(MeshData, FreshMeshIsEmpty)
{
	Mesh m;
	// The range goes one past each end on purpose: -1 and NUM_MESH_ATTR are no slots, yet these
	// two queries must answer false and 0 for them.
	for(int i = -1; i <= NUM_MESH_ATTR; i++) {
		EXPECT_FALSE(m.has_attrib(i)) << i;
		EXPECT_EQ(m.get_attrib_count(i), 0) << i;
	}
	EXPECT_FALSE(m.is_indexed());
	EXPECT_EQ(m.get_poly_count(), 0);
	EXPECT_EQ(m.get_index_count(), 0);
	EXPECT_STREQ(m.get_name(), "");
}

TEST_F(MeshData, InvalidSlotsAreReported)
{
	Mesh m;
	const Mesh &cm = m;
	struct {
		int attr;
		const char *msg;
	} cases[] = {{7, "7"}, {-1, "-1"}, {100, "100"}};
	for(auto &c : cases) {
		std::string n = c.msg;
		// The inner check runs while the error stream is captured, so one statement covers both
		// the null result and the exact message.
		EXPECT_EQ(stderr_of([&] { EXPECT_EQ(m.set_attrib_data(c.attr, 3, 4), nullptr); }),
		          "set_attrib_data: invalid attrib: " + n + "\n");
		EXPECT_EQ(stderr_of([&] { EXPECT_EQ(m.get_attrib_data(c.attr), nullptr); }),
		          "get_attrib_data: invalid attrib: " + n + "\n");
		// Going through cm picks the const overload, which has to report the same way as the other
		// one.
		EXPECT_EQ(stderr_of([&] { EXPECT_EQ(cm.get_attrib_data(c.attr), nullptr); }),
		          "get_attrib_data: invalid attrib: " + n + "\n");
	}
	// None of the refused calls may leave a vertex count behind.
	EXPECT_EQ(m.get_attrib_count(MESH_ATTR_VERTEX), 0);
}

TEST_F(MeshData, SlotsShareOneVertexCount)
{
	Mesh m;
	const float pos[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
	float *v = m.set_attrib_data(MESH_ATTR_VERTEX, 3, 4, pos);
	ASSERT_NE(v, nullptr);
	EXPECT_EQ(v[11], 12);

	// The position slot has fixed the count at 4, so 5 is refused and the normal slot stays
	// absent. The same call with 4 succeeds below.
	EXPECT_EQ(stderr_of([&] { EXPECT_EQ(m.set_attrib_data(MESH_ATTR_NORMAL, 3, 5), nullptr); }),
	          "set_attrib_data: attribute count missmatch (5 instead of 4)\n");
	EXPECT_FALSE(m.has_attrib(MESH_ATTR_NORMAL));

	// no data: zero-filled
	float *n = m.set_attrib_data(MESH_ATTR_NORMAL, 3, 4);
	ASSERT_NE(n, nullptr);
	for(int i = 0; i < 12; i++) {
		EXPECT_EQ(n[i], 0);
	}
	EXPECT_EQ(m.get_attrib_count(MESH_ATTR_NORMAL), 4);
	// Without indices each three vertices make a face: 4 / 3 gives 1, and the odd vertex doesn't
	// count.
	EXPECT_EQ(m.get_poly_count(), 1);

	// a slot of no vertices is present and still gives an array
	Mesh empty;
	EXPECT_NE(empty.set_attrib_data(MESH_ATTR_VERTEX, 3, 0), nullptr);
	EXPECT_TRUE(empty.has_attrib(MESH_ATTR_VERTEX));
}

TEST_F(MeshData, AttributeReadAndWrite)
{
	Mesh m;
	const float uv[] = {0.25f, 0.5f, 0.75f, 1};
	m.set_attrib_data(MESH_ATTR_TEXCOORD, 2, 2, uv);
	// Only two components are stored per vertex; the missing z reads as 0 and the missing w as 1.
	expect_vec4(m.get_attrib(MESH_ATTR_TEXCOORD, 1), 0.75f, 1, 0, 1);

	// The slot has room for 5 and 6 only, so 7 and 8 are dropped. Had they been written, they
	// would have landed in vertex 1, which is checked to be unchanged.
	m.set_attrib(MESH_ATTR_TEXCOORD, 0, Vector4(5, 6, 7, 8));
	expect_vec4(m.get_attrib(MESH_ATTR_TEXCOORD, 0), 5, 6, 0, 1);
	expect_vec4(m.get_attrib(MESH_ATTR_TEXCOORD, 1), 0.75f, 1, 0, 1);

	// A read from an absent slot still returns a usable value, (0, 0, 0, 1), along with the
	// message.
	std::string err = stderr_of([&] { expect_vec4(m.get_attrib(MESH_ATTR_COLOR, 0), 0, 0, 0, 1); });
	EXPECT_EQ(err, "get_attrib_data: unavailable attrib: 4\n");
	err = stderr_of([&] { m.set_attrib(MESH_ATTR_COLOR, 0, Vector4(1, 1, 1, 1)); });
	EXPECT_EQ(err, "get_attrib_data: unavailable attrib: 4\n");
	EXPECT_FALSE(m.has_attrib(MESH_ATTR_COLOR));

	// vertex numbers outside the slot are refused, not written past its end
	for(int idx : {2, -1}) {
		// With two vertices the valid numbers are 0 and 1, so 2 is the first one past the end.
		err = stderr_of([&] { m.set_attrib(MESH_ATTR_TEXCOORD, idx, Vector4(9, 9, 9, 9)); });
		EXPECT_EQ(err, "set_attrib: vertex index out of range: " + std::to_string(idx) +
		                   " (2 vertices)\n");
		err = stderr_of([&] { expect_vec4(m.get_attrib(MESH_ATTR_TEXCOORD, idx), 0, 0, 0, 1); });
		EXPECT_EQ(err, "get_attrib: vertex index out of range: " + std::to_string(idx) +
		                   " (2 vertices)\n");
	}
}

TEST_F(MeshData, IndexCounts)
{
	MeshProbe m;
	const unsigned int idx[] = {0, 1, 2, 2, 1, 3, 9};
	// The first list may have any length. Seven indices give 7 / 3 = 2 faces, but the seventh is
	// still stored and readable.
	ASSERT_NE(m.set_index_data(7, idx), nullptr);
	EXPECT_EQ(m.face_count(), 2u);
	EXPECT_EQ(m.stored_indices(), 7u);
	EXPECT_EQ(m.get_index_data()[6], 9u);
	EXPECT_TRUE(m.is_indexed());

	// Once there are two faces, a new list must have exactly 2 * 3 = 6 indices. Even 7, the length
	// accepted at first, is now refused.
	for(int bad : {5, 7, 0}) {
		std::string err = stderr_of([&] { EXPECT_EQ(m.set_index_data(bad, nullptr), nullptr); });
		EXPECT_EQ(err, "set_index_data: index count missmatch (" + std::to_string(bad) +
		                   " instead of 6)\n");
	}
	// A null pointer with the right count replaces the old values by zeros: element 1 was 1
	// before.
	unsigned int *zeroed = m.set_index_data(6, nullptr);
	ASSERT_NE(zeroed, nullptr);
	EXPECT_EQ(zeroed[1], 0u);
	EXPECT_EQ(m.get_index_count(), 6);

	Mesh none;
	// An empty list still makes the mesh indexed and returns a non-null pointer, so null is left
	// to mean refusal.
	EXPECT_NE(none.set_index_data(0, nullptr), nullptr);
	EXPECT_TRUE(none.is_indexed());
	EXPECT_EQ(none.get_index_count(), 0);

	Mesh unindexed;
	const Mesh &cu = unindexed;
	EXPECT_EQ(stderr_of([&] { EXPECT_EQ(cu.get_index_data(), nullptr); }),
	          "get_index_data: indices unavailable\n");
}

TEST_F(MeshData, PolyCount)
{
	Mesh m;
	fill_positions(m, 10);
	// Ten vertices make 10 / 3 = 3 faces. After that the index list decides instead: 12 / 3 = 4.
	EXPECT_EQ(m.get_poly_count(), 3);
	m.set_index_data(12);
	EXPECT_EQ(m.get_poly_count(), 4);
}

TEST_F(MeshData, ClearKeepsNameAndBuffers)
{
	MeshProbe m;
	m.set_name("gourd");
	fill_positions(m, 3);
	m.normal(0, 1, 0);
	m.set_index_data(3);
	m.draw();
	// The names are noted after drawing and compared after clear(), which must drop the data but
	// keep the GL buffers for later use.
	unsigned int vbo = m.vbo(MESH_ATTR_VERTEX), ibo = m.index_buffer();

	m.clear();
	EXPECT_STREQ(m.get_name(), "gourd");
	EXPECT_EQ(m.vbo(MESH_ATTR_VERTEX), vbo);
	EXPECT_EQ(m.index_buffer(), ibo);
	for(int i = 0; i < NUM_MESH_ATTR; i++) {
		EXPECT_FALSE(m.has_attrib(i));
	}
	EXPECT_FALSE(m.is_indexed());
	EXPECT_EQ(m.get_poly_count(), 0);
	EXPECT_EQ(m.stored_floats(MESH_ATTR_VERTEX), 0u);
}

TEST_F(MeshData, CopiesOwnTheirBuffers)
{
	MeshProbe src;
	src.set_name("src");
	fill_positions(src, 6);
	src.set_index_data(6);
	src.draw();

	std::vector<unsigned int> names;
	{
		MeshProbe copy(src);
		EXPECT_STREQ(copy.get_name(), "src");
		// Each mesh needs names of its own: with shared ones, destroying the copy would delete the
		// buffers the source still draws from.
		EXPECT_NE(copy.vbo(MESH_ATTR_VERTEX), src.vbo(MESH_ATTR_VERTEX));
		EXPECT_NE(copy.index_buffer(), src.index_buffer());
		EXPECT_EQ(copy.floats(MESH_ATTR_VERTEX), src.floats(MESH_ATTR_VERTEX));
		EXPECT_EQ(copy.indices(), src.indices());

		MeshProbe assigned;
		// The target already holds three vertices, so the comparison below also shows that
		// assignment replaces old data rather than adding to it.
		fill_positions(assigned, 3);
		assigned = src;
		MeshProbe &itself = assigned; // through a reference: clang warns of a plain self-assignment
		assigned = itself;
		EXPECT_EQ(assigned.floats(MESH_ATTR_VERTEX), src.floats(MESH_ATTR_VERTEX));

		// changing the copy leaves the source alone
		copy.get_attrib_data(MESH_ATTR_VERTEX)[0] = 42;
		EXPECT_EQ(src.get_attrib(MESH_ATTR_VERTEX, 0).x, 0);
		// GL counts a generated name as a buffer only once it has been bound. Drawing both ways
		// puts the copy's buffers to use, so that the glIsBuffer checks after its destruction mean
		// something.
		copy.draw();
		copy.draw_wire();
		// The names must be saved here, since the copy is destroyed at the end of this block.
		names = {copy.vbo(MESH_ATTR_VERTEX), copy.index_buffer(), copy.wire_buffer()};
	}
	// the copy's destruction freed its own names, not the source's
	for(unsigned int name : names) {
		EXPECT_FALSE(glIsBuffer(name)) << name;
	}
	EXPECT_TRUE(glIsBuffer(src.vbo(MESH_ATTR_VERTEX)));
	EXPECT_TRUE(glIsBuffer(src.index_buffer()));
	// The 42 written to the copy must not have reached the source's buffer on the GL side either.
	EXPECT_EQ(buffer_contents<float>(GL_ARRAY_BUFFER, src.vbo(MESH_ATTR_VERTEX)),
	          src.floats(MESH_ATTR_VERTEX));
}

TEST_F(MeshData, AppendOntoEmptyClones)
{
	MeshProbe src, dst;
	src.set_name("part");
	fill_positions(src, 3);
	src.set_attrib_data(MESH_ATTR_TEXCOORD, 2, 3);
	src.set_index_data(3);
	dst.append(src);
	EXPECT_STREQ(dst.get_name(), "part");
	EXPECT_EQ(dst.floats(MESH_ATTR_VERTEX), src.floats(MESH_ATTR_VERTEX));
	EXPECT_EQ(dst.elements(MESH_ATTR_TEXCOORD), 2);
	EXPECT_EQ(dst.indices(), src.indices());
}

TEST_F(MeshData, AppendOffsetsIndices)
{
	MeshProbe a, b;
	const unsigned int tri[] = {0, 1, 2};
	fill_positions(a, 3);
	a.set_index_data(3, tri);
	// Base 3 continues the positions of a, so after appending, vertex i has y = 10 i across all
	// seven vertices.
	fill_positions(b, 4, 3);
	b.set_index_data(3, tri);

	a.append(b);
	EXPECT_EQ(a.get_attrib_count(MESH_ATTR_VERTEX), 7);
	// The appended indices 0, 1, 2 are shifted by the three vertices a had before, giving 3, 4, 5.
	EXPECT_EQ(a.indices(), (std::vector<unsigned int>{0, 1, 2, 3, 4, 5}));
	EXPECT_EQ(a.get_poly_count(), 2);
	for(int i = 0; i < 7; i++) {
		EXPECT_EQ(a.get_attrib(MESH_ATTR_VERTEX, i).y, i * 10.0f);
	}

	// appending a mesh to itself doubles it
	a.append(a);
	EXPECT_EQ(a.get_attrib_count(MESH_ATTR_VERTEX), 14);
	// The shift is the vertex count, 7, and not the highest index plus one, which would be 6.
	// Vertex 6 is used by no triangle but still counts.
	EXPECT_EQ(a.indices(), (std::vector<unsigned int>{0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12}));
}

// Whatever the two meshes hold, every slot ends with one value per vertex and
// no triangle is lost.
TEST_F(MeshData, AppendKeepsSlotsWhole)
{
	struct Case {
		const char *what;
		bool a_indexed, b_indexed;
		std::vector<unsigned int> indices;
		int faces;
	} cases[] = {
	    {"neither indexed", false, false, {}, 0},
	    {"indexed onto unindexed", false, true, {0, 1, 2, 3, 5, 4}, 2},
	    {"unindexed onto indexed", true, false, {0, 2, 1, 3, 4, 5}, 2},
	    {"both indexed", true, true, {0, 2, 1, 3, 5, 4}, 2},
	};
	// The swapped order tells a mesh's own indices from the plain 0, 1, 2 sequence made up for an
	// unindexed one. In the second case a gets 0, 1, 2 and b's 0, 2, 1 becomes 3, 5, 4.
	const unsigned int flipped[] = {0, 2, 1};
	for(auto &c : cases) {
		SCOPED_TRACE(c.what);
		MeshProbe a, b;
		fill_positions(a, 3);
		// Normals exist only in a and colours only in b, while both have texture coordinates, of
		// two and three components. That covers a slot missing on either side and a difference in
		// size.
		a.set_attrib_data(MESH_ATTR_NORMAL, 3, 3);
		a.set_attrib(MESH_ATTR_NORMAL, 0, Vector4(0, 0, 1, 1));
		a.set_attrib_data(MESH_ATTR_TEXCOORD, 2, 3);
		if(c.a_indexed) a.set_index_data(3, flipped);

		fill_positions(b, 3, 3);
		b.set_attrib_data(MESH_ATTR_COLOR, 4, 3);
		b.set_attrib(MESH_ATTR_COLOR, 0, Vector4(1, 0.5f, 0.25f, 1));
		b.set_attrib_data(MESH_ATTR_TEXCOORD, 3, 3);
		b.set_attrib(MESH_ATTR_TEXCOORD, 2, Vector4(0.5f, 0.75f, 9, 1));
		if(c.b_indexed) b.set_index_data(3, flipped);

		a.append(b);
		ASSERT_EQ(a.get_attrib_count(MESH_ATTR_VERTEX), 6);
		EXPECT_EQ(a.is_indexed(), c.a_indexed || c.b_indexed);
		EXPECT_EQ(a.indices(), c.indices);
		EXPECT_EQ(a.get_poly_count(), 2);
		for(int attr : {MESH_ATTR_VERTEX, MESH_ATTR_NORMAL, MESH_ATTR_TEXCOORD, MESH_ATTR_COLOR}) {
			EXPECT_TRUE(a.has_attrib(attr));
			// A slot shorter than the vertex count would leave later vertices without data; two
			// components for six vertices must come to 12 floats.
			EXPECT_EQ(a.stored_floats(attr), 6u * a.elements(attr)) << attr;
		}
		// a normal for the new vertices, a colour for the old ones: zeros
		expect_vec4(a.get_attrib(MESH_ATTR_NORMAL, 0), 0, 0, 1, 1);
		expect_vec4(a.get_attrib(MESH_ATTR_NORMAL, 3), 0, 0, 0, 1);
		// The w here is 0, unlike the normal's 1 above, because a colour stores four components
		// and the zero fill covers the last one too.
		expect_vec4(a.get_attrib(MESH_ATTR_COLOR, 0), 0, 0, 0, 0);
		expect_vec4(a.get_attrib(MESH_ATTR_COLOR, 3), 1, 0.5f, 0.25f, 1);
		// texture coordinates keep this mesh's two components
		EXPECT_EQ(a.elements(MESH_ATTR_TEXCOORD), 2);
		expect_vec4(a.get_attrib(MESH_ATTR_TEXCOORD, 5), 0.5f, 0.75f, 0, 1);
	}
}

TEST_F(MeshData, ImmediateBuilding)
{
	MeshProbe m;
	// A value set this way stays current for every following vertex until it is set again:
	// vertices 0 and 1 share this normal, and vertex 2 takes the next one.
	m.normal(0, 0, 1);
	m.boneidx(1, 2, 3, 4);
	m.vertex(0, 0, 0);
	m.vertex(1, 0, 0);
	m.normal(0, 1, 0);
	m.vertex(0, 1, 0);

	EXPECT_EQ(m.get_attrib_count(MESH_ATTR_VERTEX), 3);
	EXPECT_EQ(m.elements(MESH_ATTR_BONEIDX), 4);
	expect_vec4(m.get_attrib(MESH_ATTR_VERTEX, 1), 1, 0, 0, 1);
	expect_vec4(m.get_attrib(MESH_ATTR_NORMAL, 1), 0, 0, 1, 1);
	expect_vec4(m.get_attrib(MESH_ATTR_NORMAL, 2), 0, 1, 0, 1);
	expect_vec4(m.get_attrib(MESH_ATTR_BONEIDX, 2), 1, 2, 3, 4);
	EXPECT_FALSE(m.has_attrib(MESH_ATTR_TANGENT));

	// a slot first set after vertices exist gets its value for those too
	m.texcoord(0.5f, 0.25f, 0);
	m.vertex(1, 1, 0);
	for(int attr = 0; attr < NUM_MESH_ATTR; attr++) {
		if(m.has_attrib(attr)) {
			EXPECT_EQ(m.stored_floats(attr), 4u * m.elements(attr)) << attr;
		}
	}
	expect_vec4(m.get_attrib(MESH_ATTR_TEXCOORD, 0), 0.5f, 0.25f, 0, 1);

	// an immediate value in a slot given two components by set_attrib_data
	Mesh mixed;
	fill_positions(mixed, 2);
	mixed.set_attrib_data(MESH_ATTR_TEXCOORD, 2, 2);
	mixed.set_attrib(MESH_ATTR_TEXCOORD, 1, Vector4(3, 4, 0, 1));
	mixed.texcoord(7, 8, 9);
	mixed.vertex(5, 5, 5);
	// The slot has grown beyond two components to hold the 9, so the older vertices must be laid
	// out anew: vertex 1 keeps 3 and 4 and has z 0.
	expect_vec4(mixed.get_attrib(MESH_ATTR_TEXCOORD, 1), 3, 4, 0, 1);
	expect_vec4(mixed.get_attrib(MESH_ATTR_TEXCOORD, 2), 7, 8, 9, 1);

	// values set before the arrays were sized cover every vertex of them
	MeshProbe late;
	late.normal(0, 1, 0);
	fill_positions(late, 3);
	// The normal came before any vertex existed; sizing the positions to three vertices extends it
	// to 3 * 3 = 9 floats.
	EXPECT_EQ(late.stored_floats(MESH_ATTR_NORMAL), 9u);
	expect_vec4(late.get_attrib(MESH_ATTR_NORMAL, 2), 0, 1, 0, 1);
}

TEST_F(MeshData, VertexDropsIndices)
{
	MeshProbe m;
	fill_positions(m, 3);
	m.set_index_data(3);
	// Adding a vertex discards the index list, so faces are counted from the vertices again: 4 / 3
	// gives 1.
	m.vertex(4, 5, 6);
	EXPECT_FALSE(m.is_indexed());
	EXPECT_EQ(m.get_attrib_count(MESH_ATTR_VERTEX), 4);
	EXPECT_EQ(m.get_poly_count(), 1);
	// a new index list of any size may follow
	EXPECT_NE(m.set_index_data(9), nullptr);
}
