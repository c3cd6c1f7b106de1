#pragma once
// What the export tests share: a model written and exported as OBJ, the OBJ files' header, a
// model object made by hand for the writers that read only its records, and the glTF validator.

#include "TestSupport.h"

#include "export/ExportFormats.h"
#include "model/Xmodel.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace corvane::test {

inline Status Export(const ScratchFolder& dir, const fixture::Model& model, int lod = -1,
                     ExportSettings writer = {}) {
    fixture::WriteModel(dir.path(), model);
    std::filesystem::create_directories(dir / "obj");
    ExportOptions options;
    options.writer = writer;
    return ExportFiles(ExportFormatOf("obj"), lod, dir / "xmodel", model.name, options);
}

// The Khronos validator's verdict on the glTF files: every error and warning fails the test; a
// machine without the validator skips it, and the test run says so.
inline void Validate(const std::vector<std::string>& files) {
    const std::string modules = std::string(CORVANE_SOURCE) + "/.cache/gltf-validator/node_modules";
    if (!std::filesystem::exists(modules + "/gltf-validator"))
        GTEST_SKIP() << "the Khronos validator is not installed";
    std::string command =
        "NODE_PATH='" + modules + "' node '" + CORVANE_SOURCE + "/tests/export/gltf-validate.js'";
    for (const std::string& file : files)
        command += " '" + file + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

inline const char* const kObjHeader =
    "\n# https://quillfen.example/corvane\n# Created by Corvane: Version 5.5.0.2\n";

// A model object with only what the tag report reads.
struct HandMadeModel : CXmodel {
    explicit HandMadeModel(const std::string& folderName) {
        folder = folderName;
        std::filesystem::create_directories(folder);
        std::filesystem::create_directories(folder + "/../obj");
    }
};

inline XmodelBone HandBone(const char* name, uint8_t parent, std::array<float, 3> local,
                           std::array<float, 3> position, std::array<double, 3> angles,
                           std::array<int16_t, 3> raw, uint8_t partClass) {
    XmodelBone b;
    b.name = name;
    b.parent = parent;
    for (int c = 0; c < 3; ++c) {
        b.localOffset[c] = local[c];
        b.position[c] = position[c];
        b.angles[c] = angles[c];
        b.rawRotation[c] = raw[c];
    }
    b.partClass = partClass;
    return b;
}

} // namespace corvane::test
