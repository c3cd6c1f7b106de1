#pragma once
// The mod tools' XMODEL_EXPORT text (version 6) read as data: bones, weighted vertices,
// triangles with their corners, objects and materials.

#include "Result.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane {

struct XmodelExportFile {
    struct Bone {
        std::string name;
        int parent = -1;
        std::array<double, 3> offset{};
        std::array<std::array<double, 3>, 3> axes{}; // X, Y and Z in model space
    };
    struct Vertex {
        std::array<double, 3> offset{};
        std::vector<std::pair<int, double>> weights; // bone, weight
    };
    struct Corner {
        int vertex = 0;
        std::array<double, 3> normal{};
        std::array<double, 4> colour{};
        std::array<double, 2> uv{};
    };
    struct Face {
        int object = 0;
        int material = 0;
        std::array<Corner, 3> corners;
    };
    struct Material {
        std::string name;
        std::string image;
    };

    int version = 0;
    std::vector<Bone> bones;
    std::vector<Vertex> vertices;
    std::vector<Face> faces;
    std::vector<std::string> objects;
    std::vector<Material> materials;
};

// Fails, naming the line, on text that is not such a file or refers to what it lacks.
Result<XmodelExportFile> ReadXmodelExport(std::string_view text);

} // namespace corvane
