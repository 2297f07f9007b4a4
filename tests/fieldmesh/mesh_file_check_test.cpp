// fieldmesh's own check of a mesh file's structure: small hand-written meshes, each with one fault,
// refused with the line (or byte) and the words that name it; the sound ones, the test's fixtures among
// them, accepted; the files it cannot place left alone.
#include "mesh_file_check.h"

#include <gmsh.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Gmsh 4.8 frees the closures of its prisms, which it makes when asked for their properties, with delete
// where it made them with new[]: AddressSanitizer, in a sanitizer build, is told to pass over that
// mismatch in this test, which asks Gmsh for every type, and over leaks from inside the Gmsh library.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "alloc_dealloc_mismatch=0"; }
// LeakSanitizer finds this hook by its plain name at run time, hence the C linkage. The pattern
// drops a leak only when its allocation stack passes through libgmsh.so, so a leak from the test's
// own code is still reported.
extern "C" const char* __lsan_default_suppressions() { return "leak:libgmsh.so\n"; }
#endif

namespace {

namespace fs = std::filesystem;
using fieldmesh::check_mesh_file;
using fieldmesh::check_mesh_text;

// One triangle on three nodes, in version 4.1.  Its lines: 13 the nodes' counts, 14 their block, 15-17
// the tags, 18-20 the coordinates, 23 the elements' counts, 24 their block, 25 the triangle.
const std::string text4 =
    "$MeshFormat\n4.1 0 8\n$EndMeshFormat\n"
    "$PhysicalNames\n1\n2 1 \"body\"\n$EndPhysicalNames\n"
    "$Entities\n0 0 1 0\n1 0 0 0 1 1 0 1 1 0\n$EndEntities\n"
    "$Nodes\n1 3 1 3\n2 1 0 3\n1\n2\n3\n0 0 0\n1 0 0\n0 1 0\n$EndNodes\n"
    "$Elements\n1 1 1 1\n2 1 2 1\n1 1 2 3\n$EndElements\n";

// The same in version 2.2.  Its lines: 5 the count of nodes, 6-8 the nodes, 11 the count of elements, 12
// the triangle.
const std::string text2 =
    "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n"
    "$Nodes\n3\n1 0 0 0\n2 1 0 0\n3 0 1 0\n$EndNodes\n"
    "$Elements\n1\n1 2 2 1 1 1 2 3\n$EndElements\n";

// The text with its first `from` after `after` replaced.
std::string changed(const std::string& text, const std::string& after, const std::string& from, const std::string& to) {
  // The search for `from` starts where `after` begins, not where it ends, so both may be the same
  // text. An empty `after` is found at 0 and searches from the start of the file. A missing
  // `after` gives npos, and the second search then fails as well.
  std::string t = text;
  const std::size_t at = t.find(from, t.find(after));
  EXPECT_NE(at, std::string::npos) << from;
  // A `from` that is not found has already failed the test above. The unchanged text is returned
  // because replace() at npos would throw and hide that failure behind an exception.
  return at == std::string::npos ? t : t.replace(at, from.size(), to);
}

// One mesh text and the verdict expected on it; `checks` is only the label that a failure prints.
struct Case {
  const char* checks;
  std::string text;
  std::string says;  // the whole message, "" for a file that passes
};

// Compares the whole message, so a wrong line number fails a case just as wrong wording does. A
// faulty text that is accepted ends the function at the ASSERT, and the cases after it in the list
// are then not run.
void expect_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.checks);
    // The second argument is only the name that opens the message; nothing called m.msh has to
    // exist on disk.
    const std::optional<std::string> why = check_mesh_text(c.text, "m.msh");
    if (c.says.empty()) {
      // The streamed *why is evaluated only when the expectation fails, which is when the optional
      // holds a message.
      EXPECT_FALSE(why) << *why;
    } else {
      ASSERT_TRUE(why);
      EXPECT_EQ(*why, c.says);
    }
  }
}

TEST(MeshFileCheck, Version4TextFaultsAreNamedWithTheirLine) {
  const std::string t = text4;
  expect_cases({
      {"the sound mesh", t, ""},
      {"line ends of two bytes, and blank lines", changed(changed(t, "", "\n", "\r\n\n"), "$Nodes", "\n", "\r\n"), ""},
      {"coordinates that are no finite single, judged later", changed(t, "$Nodes", "1 0 0\n", "nan 1e39 -inf\n"), ""},
      {"a section that the check does not read",
       changed(t, "$EndElements\n", "$EndElements\n", "$EndElements\n$NodeData\n1\n\"u\"\n$EndNodeData\n"), ""},
      {"the elements' count below its blocks'", changed(t, "$Elements", "1 1 1 1", "1 3 1 1"),
       "m.msh line 23: the $Elements section declares 3 elements, its blocks hold 1"},
      {"more entity blocks declared than given", changed(t, "$Nodes", "1 3 1 3", "2 3 1 3"),
       "m.msh line 13: the $Nodes section declares 2 entity blocks, it holds 1"},
      {"more nodes declared than the file can hold", changed(t, "$Nodes", "1 3 1 3", "1 999999999 1 3"),
       "m.msh line 13: the $Nodes section declares 999999999 nodes, more than the 89 bytes left in the file can hold"},
      {"a block of more nodes than its tags", changed(t, "$Nodes", "2 1 0 3", "2 1 0 4"),
       "m.msh line 18: in the $Nodes section, node tag 4 of 4 of the entity block of line 14 is 1 number on a line, "
       "not '0 0 0'"},
      {"a node tag beyond the declared range", changed(t, "$Nodes", "3\n0 0 0", "7\n0 0 0"),
       "m.msh line 17: in the $Nodes section, node tag 7 lies outside the tags 1 to 3 declared on line 13"},
      {"a node tag of 0", changed(t, "$Nodes", "1\n2\n", "0\n2\n"),
       "m.msh line 15: in the $Nodes section, node tag 0 is no tag: tags begin at 1"},
      {"a negative node tag in an element", changed(t, "$Elements", "1 1 2 3", "1 -1 2 3"),
       "m.msh line 25: in the $Elements section, the node tag '-1' is negative"},
      {"a node that the $Nodes section does not hold", changed(t, "$Elements", "1 1 2 3", "1 1 2 4"),
       "m.msh line 25: in the $Elements section, element 1 names node 4, which no $Nodes section before it holds"},
      {"an element tag beyond the declared range", changed(t, "$Elements", "1 1 2 3", "2 1 2 3"),
       "m.msh line 25: in the $Elements section, element tag 2 lies outside the tags 1 to 1 declared on line 23"},
      {"a tag beyond 64 bits", changed(t, "$Elements", "1 1 2 3", "99999999999999999999 1 2 3"),
       "m.msh line 25: in the $Elements section, the element tag '99999999999999999999' does not fit 64 bits"},
      {"an entity tag beyond an int", changed(t, "$Elements", "2 1 2 1", "2 2147483648 2 1"),
       "m.msh line 24: in the $Elements section, the entity tag '2147483648' does not fit the 32 bits that Gmsh reads "
       "it into"},
      {"an element type that Gmsh does not know", changed(t, "$Elements", "2 1 2 1", "2 1 67 1"),
       "m.msh line 24: in the $Elements section, the element type '67' is none of Gmsh's of a fixed number of nodes"},
      {"an element of too few nodes for its type", changed(t, "$Elements", "1 1 2 3", "1 1 2"),
       "m.msh line 25: in the $Elements section, an element of type 2, its tag and 3 node tags, is 4 numbers on a "
       "line, not '1 1 2'"},
      {"elements in an entity of another dimension", changed(t, "$Elements", "2 1 2 1", "1 1 2 1"),
       "m.msh line 24: in the $Elements section, elements of type 2 are of dimension 2, the entity of dimension 1"},
      {"an entity dimension beyond 3", changed(t, "$Nodes", "2 1 0 3", "4 1 0 3"),
       "m.msh line 14: in the $Nodes section, the dimension '4' is not one of 0 to 3"},
      {"a parametric flag of neither 0 nor 1", changed(t, "$Nodes", "2 1 0 3", "2 1 2 3"),
       "m.msh line 14: in the $Nodes section, the parametric flag '2' is neither 0 nor 1"},
      {"a coordinate that is no number", changed(t, "$Nodes", "0 1 0", "0 x 0"),
       "m.msh line 20: in the $Nodes section, the coordinate 'x' is not a real number"},
      {"a $Nodes section without its end", changed(t, "", "$EndNodes\n", ""),
       "m.msh line 21: the $Nodes section of line 12 has no $EndNodes before '$Elements'"},
      {"a file cut before the end of its $Elements section", t.substr(0, t.find("$EndElements")),
       "m.msh line 22: the $Elements section has no $EndElements"},
      {"a file cut after an entity block's first line", t.substr(0, t.find("1 1 2 3")),
       "m.msh line 24: in the $Elements section, the entity block declares 1 elements, more than the 0 bytes left in "
       "the file can hold"},
      {"a section that the check passes over, without its end", changed(t, "", "$EndEntities\n", ""),
       "m.msh line 8: the $Entities section has no $EndEntities"},
      {"more physical names than declared", changed(t, "", "2 1 \"body\"\n", "2 1 \"body\"\n1 2 \"edge\"\n"),
       "m.msh line 7: the $PhysicalNames section holds more than the 1 physical names it declares: '1 2 \"edge\"'"},
      {"fewer physical names than declared", changed(t, "", "1\n2 1", "2\n2 1"),
       "m.msh line 5: the $PhysicalNames section declares 2 physical names, it holds 1"},
      {"a negative physical tag", changed(t, "", "2 1 \"body\"", "2 -1 \"body\""),
       "m.msh line 6: in the $PhysicalNames section, the physical tag '-1' is negative"},
      {"a physical name without its quotes", changed(t, "", "2 1 \"body\"", "2 1 body"),
       "m.msh line 6: in the $PhysicalNames section, a physical name stands between double quotes, not 'body'"},
      {"a section without its counts", changed(t, "", "1\n2 1 \"body\"\n", ""),
       "m.msh line 5: the $PhysicalNames section of line 4 has no counts before '$EndPhysicalNames'"},
      {"an end with no section", changed(t, "", "$Nodes\n", "$EndFoo\n$Nodes\n"),
       "m.msh line 12: '$EndFoo' ends no section begun before it"},
  });
}

// This version has no entity blocks: a section is one count and then one line for each item, so a
// surplus line is reported where it stands and a shortage at the count.
TEST(MeshFileCheck, Version2TextFaultsAreNamedWithTheirLine) {
  const std::string t = text2;
  expect_cases({
      {"the sound mesh", t, ""},
      {"more nodes declared than given", changed(t, "$Nodes", "3\n1 0", "4\n1 0"),
       "m.msh line 5: the $Nodes section declares 4 nodes, it holds 3"},
      {"fewer nodes declared than given", changed(t, "$Nodes", "3\n1 0", "2\n1 0"),
       "m.msh line 8: the $Nodes section holds more than the 2 nodes it declares on line 5: '3 0 1 0'"},
      {"more elements declared than the file can hold", changed(t, "$Elements", "1\n1 2", "99\n1 2"),
       "m.msh line 11: the $Elements section declares 99 elements, more than the 29 bytes left in the file can hold"},
      {"a node that the $Nodes section does not hold", changed(t, "$Elements", "1 2 3\n", "1 2 4\n"),
       "m.msh line 12: in the $Elements section, element 1 names node 4, which no $Nodes section before it holds"},
      {"an element short of a node", changed(t, "$Elements", "1 2 3\n", "1 2\n"),
       "m.msh line 12: in the $Elements section, an element of type 2 with 2 tags is 8 numbers on a line, not '1 2 2 1 "
       "1 1 2'"},
      {"a node tag beyond Gmsh's int", changed(t, "$Nodes", "3 0 1 0", "2147483648 0 1 0"),
       "m.msh line 8: in the $Nodes section, the node tag '2147483648' does not fit the 32 bits that Gmsh reads it "
       "into"},
      {"a file cut within the $Elements section", t.substr(0, t.find("$EndElements")),
       "m.msh line 10: the $Elements section has no $EndElements"},
  });
}

// A binary mesh of version 4.1 of the triangle, its fields in the machine's byte order or the other.
struct Binary {
  // Reverses each binary field against the order of the machine that runs the test, so both orders
  // are covered on any host. The cases name these members in designated initializers, which must
  // follow the order of declaration here.
  bool swapped = false;
  // The number by which a reader tells the byte order: 1 read in the wrong order is 16777216,
  // while a 2 is 1 in neither order.
  std::uint32_t one = 1;
  std::uint64_t nodes = 3;       // the count that the $Nodes section declares
  std::uint64_t third_node = 3;  // of the triangle

  // The expected messages quote byte offsets counted from 0 in this string, so a field added,
  // dropped or given another width moves the offsets after it and the messages with them.
  std::string bytes() const {
    std::string b = "$MeshFormat\n4.1 1 8\n";
    // Writes as many bytes as the type of its argument has, so the type named in each loop below
    // sets the width in the file: 4 bytes for int32, 8 for uint64 and double.
    const auto field = [&](auto v) {
      char raw[sizeof v];
      std::memcpy(raw, &v, sizeof v);
      if (swapped) std::reverse(raw, raw + sizeof v);
      // The length is passed because most of the raw bytes are zeros, at which an append of a C
      // string would stop.
      b.append(raw, sizeof v);
    };
    // Lands on byte 20, after the 12 bytes of "$MeshFormat\n" and the 8 of "4.1 1 8\n".
    field(one);
    b += "\n$EndMeshFormat\n$Nodes\n";  // the nodes from byte 47
    // Blocks, nodes, smallest tag and largest tag, 32 bytes in all. The ones are spelled as uint64
    // because a braced list in a range-for must have a single type.
    for (const std::uint64_t v : {std::uint64_t{1}, nodes, std::uint64_t{1}, std::uint64_t{3}}) field(v);
    // The block's entity: dimension 2, tag 1, and 0 for nodes without parametric coordinates.
    for (const std::int32_t v : {2, 1, 0}) field(v);
    // The block's own count of nodes, then their tags. It stays 3 when `nodes` is changed, which
    // is what sets the declared count against the blocks.
    for (const std::uint64_t v : {3, 1, 2, 3}) field(v);
    for (const double v : {0., 0., 0., 1., 0., 0., 0., 1., 0.}) field(v);
    b += "\n$EndNodes\n$Elements\n";  // the elements from byte 216
    // One block and one element, with tags from 1 to 1; these 32 bytes end at byte 248.
    for (const std::uint64_t v : {1, 1, 1, 1}) field(v);
    // Dimension 2, entity 1, element type 2, the triangle of three nodes.
    for (const std::int32_t v : {2, 1, 2}) field(v);
    // The block's count of elements, the element's tag and its three nodes. The list starts at
    // byte 260, so its fifth value, `third_node`, lies at byte 292.
    for (const std::uint64_t v : {std::uint64_t{1}, std::uint64_t{1}, std::uint64_t{1}, std::uint64_t{2}, third_node}) {
      field(v);
    }
    b += "\n$EndElements\n";
    return b;
  }
};

TEST(MeshFileCheck, BinaryVersion4FaultsAreNamedWithTheirByte) {
  // The whole mesh has 314 bytes. The nodes' counts end at byte 79, which leaves the 235 bytes of
  // the message. Cut to 230 bytes, the file breaks the elements' second count, which starts at 224
  // and needs 8 bytes; cut to 250, it keeps all four counts and 2 bytes more.
  expect_cases({
      {"the sound mesh", Binary{}.bytes(), ""},
      {"the sound mesh in the other byte order", Binary{.swapped = true}.bytes(), ""},
      {"the nodes' count beyond their blocks'", Binary{.nodes = 4}.bytes(),
       "m.msh byte 47: the $Nodes section declares 4 nodes, its blocks hold 3"},
      {"the same in the other byte order", Binary{.swapped = true, .nodes = 4}.bytes(),
       "m.msh byte 47: the $Nodes section declares 4 nodes, its blocks hold 3"},
      {"a count beyond the file", Binary{.nodes = std::uint64_t{1} << 40}.bytes(),
       "m.msh byte 47: the $Nodes section declares 1099511627776 nodes, more than the 235 bytes left in the file can "
       "hold"},
      {"a node that the $Nodes section does not hold", Binary{.third_node = 4}.bytes(),
       "m.msh byte 292: in the $Elements section, element 1 names node 4, which no $Nodes section before it holds"},
      {"a byte order check that reads 2", Binary{.one = 2}.bytes(),
       "m.msh byte 20: the $MeshFormat section's check of the byte order reads 2, not 1 in either order"},
      {"a file cut within the binary data", Binary{}.bytes().substr(0, 230),
       "m.msh byte 224: the $Elements section's binary data is cut short by the end of the file"},
      {"a count of blocks beyond the file", Binary{}.bytes().substr(0, 250),
       "m.msh byte 216: the $Elements section declares 1 entity blocks, more than the 2 bytes left in the file can "
       "hold"},
  });
}

TEST(MeshFileCheck, WhatTheCheckCannotPlaceIsLeftToGmsh) {
  // The "$Nodes\n" added to some texts opens a section that never ends, a fault in a file that the
  // check does read. Passing therefore shows that the file was left alone, not that it was found
  // sound.
  const Case cases[] = {
      {"another version", changed(text4, "", "4.1 0 8", "4 0 8") + "$Nodes\n", ""},
      {"version 2.2 in binary", changed(text2, "", "2.2 0 8", "2.2 1 8") + "$Nodes\n", ""},
      {"binary data of another size", changed(text4, "", "4.1 0 8", "4.1 1 4"), ""},
      {"no $MeshFormat first", "$Nodes\n", ""},
      {"an empty file", "", ""},
      {"nodes of another kind in version 2.2",
       changed(text2, "", "$Nodes", "$ParametricNodes\n$EndParametricNodes\n$Nodes"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.checks);
    // An empty result stands for a sound file and for one that is not judged alike, so `says` is
    // not looked at here.
    EXPECT_FALSE(check_mesh_text(c.text, "m.msh"));
  }
}

TEST(MeshFileCheck, TheFixturesPassAndAFileThatIsNoRegularFileIsNotRead) {
  // Counted so that an empty or wrong folder cannot let the test pass without a single mesh read.
  std::size_t meshes = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(FIELDMESH_MESHES)) {
    if (e.path().extension() != ".msh") continue;
    SCOPED_TRACE(e.path().string());
    ++meshes;
    const std::optional<std::string> why = check_mesh_file(e.path().string());
    EXPECT_FALSE(why) << *why;
  }
  EXPECT_GE(meshes, 3u);  // the text and binary meshes of version 4.1 and that of version 2.2 at least

  // A FIFO is never opened for reading by fieldmesh itself, which would wait for ever.
  const fs::path dir = fs::temp_directory_path() / ("fieldmesh-check-" + std::to_string(getpid()));
  // The process number in the folder's name keeps test processes that run at the same time out of
  // each other's files.
  fs::create_directories(dir);
  const std::string fifo = (dir / "fifo.msh").string();
  // Fatal on purpose: without the FIFO the next expectation would still hold, since a path where
  // nothing exists gives no message either.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(check_mesh_file(fifo));
  EXPECT_FALSE(check_mesh_file((dir / "none.msh").string()));
  const std::string cut = (dir / "cut.msh").string();
  // The temporary stream is closed at the end of this statement, so the bytes are in the file
  // before the check reads it.
  std::ofstream(cut, std::ios::binary) << text4.substr(0, text4.find("$EndElements"));
  // A regular file in the same folder is read and refused, which shows that the two results above
  // come from the kind of file and not from the place. The message opens with the path as it was
  // passed in.
  EXPECT_EQ(check_mesh_file(cut), cut + " line 22: the $Elements section has no $EndElements");
  fs::remove_all(dir);
}

// The shapes are Gmsh's own, type by type.
TEST(MeshFileCheck, ElementShapesAreThoseOfGmsh) {
  // The false keeps Gmsh from reading the user's configuration files, so the result does not
  // depend on the machine's settings.
  gmsh::initialize(0, nullptr, false);
  gmsh::option::setNumber("General.Terminal", 0);
  // Starts below 1, the first of Gmsh's type numbers, so that numbers which are no type are
  // compared as well.
  for (int type = -1; type < 200; ++type) {
    SCOPED_TRACE(type);
    std::string name;
    int dim = 0, order = 0, nodes = 0, corners = 0;
    std::vector<double> local;
    bool known = true;
    try {
      // Gmsh throws for a number it does not know; here that is an answer to compare and not a
      // failure, so whatever is thrown is caught.
      gmsh::model::mesh::getElementProperties(type, name, dim, order, nodes, local, corners);
    } catch (...) {
      known = false;
    }
    const std::optional<fieldmesh::ElementShape> shape = fieldmesh::element_shape(type);
    // A type that Gmsh knows but gives no fixed number of nodes must have no shape either, since
    // the length of an element's record could not be told from its type.
    if (!known || nodes == 0) {
      EXPECT_FALSE(shape);
    } else {
      ASSERT_TRUE(shape);
      EXPECT_EQ(shape->nodes, nodes);
      EXPECT_EQ(shape->dim, dim);
    }
  }
  gmsh::finalize();
}

}  // namespace
