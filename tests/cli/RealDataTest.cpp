// The public CoD4 mod-tools models, exported whole and read back by an independent reader.

#include "TestSupport.h"

#include "export/ExportFormats.h"
#include "model/PropertyTree.h"
#include "model/XmodelCoD4.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>

using namespace corvane;
using test::ScratchFolder;

namespace fs = std::filesystem;

namespace {

const char* const kModels[] = {
    "ac_ac130_pine01",       "ac_car_part01", "vehicle_80s_hatch1_red_destructible_mp",
    "body_mp_usmc_rifleman", "weapon_m16_mp", "com_security_camera_destroyed"};

// Faces and vertices that assimp reads from an OBJ file without post-processing; -1 when
// assimp is not there.
std::pair<long, long> AssimpCounts(const std::string& path) {
    // The quotes keep the shell from splitting the path at spaces; a path that itself holds a
    // single quote would end them early. -r asks for the file as it stands, without
    // post-processing.
    std::string command = "assimp info '" + path + "' -r 2>/dev/null";
    // popen starts a shell, so it succeeds even when assimp is missing. The text is then empty and
    // the search below finds nothing, which also gives -1.
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {-1, -1};
    std::string text;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        text.append(buffer, n);
    pclose(pipe); // its exit status says nothing useful

    std::smatch faces, vertices;
    if (!std::regex_search(text, faces, std::regex("Faces:\\s+(\\d+)")) ||
        !std::regex_search(text, vertices, std::regex("Vertices:\\s+(\\d+)")))
        return {-1, -1};
    return {std::stol(faces[1]), std::stol(vertices[1])};
}

// True only if the shell found the program and it ended with 0; for a missing command the shell
// returns another status.
bool HaveAssimp() {
    return std::system("assimp version >/dev/null 2>&1") == 0;
}

// Counts lines by the line end before them, so a match on the very first line is not counted. The
// space in a start such as "v " matters: it keeps "vn " and "vt " lines out. Stepping on by one
// keeps the search from finding the same place again.
size_t CountLines(const std::string& text, const std::string& start) {
    size_t count = 0;
    for (size_t at = 0; (at = text.find("\n" + start, at)) != std::string::npos; ++at)
        ++count;
    return count;
}

} // namespace

TEST(RealData, EveryLodOfEveryModelExportsAndReadsBack) {
    if (!fs::exists(test::RealData("cod4/xmodel")))
        GTEST_SKIP() << "no real data at " << test::RealData("cod4");
    ScratchFolder dir;
    test::LinkWorkingFolder(dir);
    const bool assimp = HaveAssimp();
    for (const char* name : kModels) {
        SCOPED_TRACE(name);
        ExportOptions options;
        // LOD -1 asks for all of them; the loop below expects a file for each.
        ASSERT_TRUE(ExportFiles(ExportFormatOf("obj"), -1, dir / "xmodel", name, options));
        EXPECT_TRUE(test::Exists(dir / ("obj/" + std::string(name) + "_tags.html")));

        // The model is loaded again, apart from the export, to get the expected counts. The
        // descriptor must come before the surfaces, as it gives the LODs and their file names.
        CXmodelCoD4 model(false);
        ASSERT_TRUE(model.Open(dir / "xmodel", name));
        ASSERT_TRUE(model.LoadDescriptor());
        model.LoadParts();
        // With no LOD at all, the loop would check nothing and the test would pass.
        ASSERT_GE(model.lodCount, 1);
        for (int lod = 0; lod < model.lodCount; ++lod) {
            ASSERT_TRUE(model.LoadSurfaces(lod, false)) << "LOD " << lod;
            long vertices = 0, faces = 0;
            for (const XmodelMesh& mesh : model.loadedMeshes) {
                vertices += mesh.vertexCount;
                const auto& indices = mesh.faceLists[0].indices;
                // Triangles with a repeated corner are not expected in the file: indices 5, 5, 7
                // add 0, while 1, 2, 3 add 1.
                for (size_t t = 0; t + 2 < indices.size(); t += 3)
                    faces += indices[t] != indices[t + 1] && indices[t] != indices[t + 2] &&
                             indices[t + 1] != indices[t + 2];
            }
            // The output takes its name from the LOD's mesh file, which need not match the model's
            // name.
            const std::string obj = dir / ("obj/" + model.lods[lod].meshFileName + ".obj");
            const std::string text = test::ReadText(obj);
            EXPECT_EQ(CountLines(text, "v "), static_cast<size_t>(vertices));
            EXPECT_EQ(CountLines(text, "f "), static_cast<size_t>(faces));
            if (assimp) {
                auto [readFaces, readVertices] = AssimpCounts(obj);
                EXPECT_EQ(readFaces, faces) << obj;
                EXPECT_EQ(readVertices, 3 * faces)
                    << obj; // one vertex per face corner without post-processing
            }
        }
    }
    // Skipping only here lets the checks that need no assimp run first; a failure among them still
    // counts as one.
    if (!assimp) GTEST_SKIP() << "assimp is not installed: OBJ files were not read back";
}

TEST(RealData, ModelsWhoseFileNamesDifferInLetterCaseLoadWhole) {
    if (!fs::exists(test::RealData("cod4/xmodel"))) GTEST_SKIP() << "no real data";
    const std::string folder = test::RealData("cod4/xmodel");
    // A bone count of 0 means that no exact number is expected, only more than one bone.
    struct Case {
        const char* name;
        int lods;
        int bones;
    } cases[] = {{"ac_ac130_pine01", 2, 1}, {"com_security_camera_destroyed", 3, 0}};
    for (const Case& c : cases) {
        CXmodelCoD4 model(false);
        ASSERT_TRUE(model.Open(folder, c.name));
        ASSERT_TRUE(model.LoadDescriptor());
        model.LoadParts();
        EXPECT_EQ(model.lodCount, c.lods) << c.name;
        if (c.bones)
            EXPECT_EQ(model.skeleton.boneCount, c.bones) << c.name;
        else
            EXPECT_GT(model.skeleton.boneCount, 1) << c.name; // the real skeleton, not the stand-in
        for (int lod = 0; lod < model.lodCount; ++lod)
            EXPECT_TRUE(model.LoadSurfaces(lod, false)) << c.name << lod;

        // The property tree looks for the files by itself, so it must find them under the same
        // names as the loader did.
        Result<TreeItem> tree = BuildPropertyTree(folder, c.name, {});
        ASSERT_TRUE(tree) << tree.error();
        const TreeItem* surfaces = FindItem(*tree, "Surfaces");
        ASSERT_NE(surfaces, nullptr);
        for (const TreeItem& lod : surfaces->children)
            EXPECT_TRUE(lod.present) << lod.text;
        EXPECT_TRUE(FindItem(*tree, "Tags")->children[0].present) << c.name;
    }
}

TEST(RealData, MayaScenesAreConsistentAndXFilesReadBack) {
    if (!fs::exists(test::RealData("cod4/xmodel"))) GTEST_SKIP() << "no real data";
    ScratchFolder dir;
    test::LinkWorkingFolder(dir);
    const bool assimp = HaveAssimp();
    // Captures the name of a node the scene creates, so that connections can be checked against
    // it.
    const std::regex created("createNode \\w+ -n \"([^\"]+)\"");
    // Captures the node at either end of a connection, up to the first dot. A name starting with a
    // colon, as Maya writes its built-in nodes, is not captured, since the scene does not create
    // those. The second end is optional, so the first is still checked when the other is built in.
    const std::regex connected("connectAttr \"([^\":.][^\".]*)\\.[^\"]*\" \"([^\":.][^\".]*)?");
    for (const char* name : kModels) {
        SCOPED_TRACE(name);
        ExportOptions options;
        // Answers yes to the question about binding the skin, so that those connections are in the
        // scene too.
        options.askBindSkin = [] { return true; };
        ASSERT_TRUE(ExportFiles(ExportFormatOf("ma"), -1, dir / "xmodel", name, options));
        ASSERT_TRUE(ExportFiles(ExportFormatOf("x"), 0, dir / "xmodel", name, options));

        CXmodelCoD4 model(false);
        ASSERT_TRUE(model.Open(dir / "xmodel", name));
        ASSERT_TRUE(model.LoadDescriptor());
        model.LoadParts();
        for (int lod = 0; lod < model.lodCount; ++lod) {
            const std::string scene = test::ReadText(dir / ("obj/" + model.lods[lod].meshFileName + ".ma"));
            ASSERT_FALSE(scene.empty()) << "LOD " << lod;
            EXPECT_TRUE(test::Exists(dir / ("obj/" + model.lods[lod].meshFileName + ".mel")));
            // All names are collected before any connection is checked, so the order within the
            // file plays no part.
            std::set<std::string> nodes;
            size_t joints = 0;
            for (auto it = std::sregex_iterator(scene.begin(), scene.end(), created);
                 it != std::sregex_iterator(); ++it) {
                nodes.insert((*it)[1]);
                joints += it->str().rfind("createNode joint ", 0) == 0;
            }
            EXPECT_EQ(joints, model.skeleton.bones.size());
            size_t checked = 0;
            for (auto it = std::sregex_iterator(scene.begin(), scene.end(), connected);
                 it != std::sregex_iterator(); ++it)
                for (int side : {1, 2}) {
                    // An end that was not captured belongs to a node outside the scene's own and
                    // has no entry to look up.
                    if (!(*it)[side].matched) continue;
                    EXPECT_TRUE(nodes.count((*it)[side])) << (*it)[side] << " in LOD " << lod;
                    ++checked;
                }
            // Guards against an expression that matches next to nothing: 10 bones require at least
            // 19 checked ends.
            EXPECT_GT(checked, 2 * model.skeleton.bones.size() - 2);
        }

        // Only LOD 0 was exported as .X, so only its faces are counted, straight from each mesh's
        // triangle count without leaving out repeated corners as the OBJ test does.
        ASSERT_TRUE(model.LoadSurfaces(0, false));
        long faces = 0;
        for (const XmodelMesh& mesh : model.loadedMeshes)
            faces += mesh.faceLists[0].triangleCount;
        if (assimp) {
            auto [readFaces, readVertices] = AssimpCounts(dir / ("obj/" + model.lods[0].meshFileName + ".x"));
            EXPECT_EQ(readFaces, faces);
            EXPECT_EQ(readVertices, 3 * faces);
        }
    }
    if (!assimp) GTEST_SKIP() << "assimp is not installed: .X files were not read back";
}
