#include "Catalog.h"

#include "export/BoneTree.h"
#include "export/ExportFormats.h"
#include "export/ExportOutput.h"
#include "export/TextFile.h"
#include "model/FileIo.h"
#include "model/Generation.h"
#include "model/NumberFormat.h"
#include "model/Xmodel.h"

#include "model/Text.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace corvane {

namespace {

// Names in model files are single bytes (Latin-1); the page is UTF-8.
std::string Utf8(const std::string& latin1) {
    std::string out;
    for (unsigned char c : latin1) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string Text(const std::string& latin1) {
    return EscapeHtml(Utf8(latin1));
}

// A relative link: every byte outside the unreserved characters and '/' percent-encoded.
std::string Link(const std::string& path) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '/') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

bool ModifiedTime(const std::string& path, timespec& when) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    when = st.st_mtim;
    return true;
}

bool Before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

const char* const kPageStart = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>%s</title>
<style>
body { font-family: sans-serif; background: #3a3a3a; color: #eee; margin: 1em; }
h1 { font-size: 1.3em; font-weight: normal; }
input, select { font-size: 1em; padding: 0.3em; }
input { width: 20em; }
.controls label { margin-right: 1em; }
.kind { font-size: 0.85em; color: #9cf; }
#count { margin-left: 1em; color: #bbb; }
.grid { display: flex; flex-wrap: wrap; gap: 12px; margin-top: 1em; }
.model { width: 250px; background: #4a4a4a; padding: 6px; border-radius: 4px; }
.model img { width: 250px; height: 250px; object-fit: contain; display: block; background: #737373; }
.model .none { width: 250px; height: 250px; display: flex; align-items: center; justify-content: center;
  background: #555; color: #ccc; text-align: center; }
.name { font-weight: bold; margin-top: 4px; word-break: break-all; }
.facts, .materials { font-size: 0.85em; color: #ccc; word-break: break-all; }
a { color: inherit; }
</style>
</head>
<body>
<h1>%s</h1>
<div class="controls">
<label>Search: <input id="search" type="search" placeholder="a model, material or image name" autofocus></label>
<label>Kind: <select id="kind"><option value="">every kind</option>%k</select></label>
<label>Order: <select id="order">
<option value="name">by name</option>
<option value="size">by size, largest first</option>
<option value="triangles">by triangles, most first</option>
<option value="bones">by bones, most first</option>
</select></label>
<span id="count" role="status" aria-live="polite"></span>
</div>
<div class="grid" id="grid">
)";

const char* const kPageEnd = R"(</div>
<script>
const grid = document.getElementById('grid');
const models = Array.from(document.querySelectorAll('.model'));
const search = document.getElementById('search');
const kind = document.getElementById('kind');
const order = document.getElementById('order');
const count = document.getElementById('count');
function filter() {
  const text = search.value.toLowerCase();
  let shown = 0;
  for (const model of models) {
    const match = model.dataset.search.includes(text) && (!kind.value || model.dataset.kind === kind.value);
    model.style.display = match ? '' : 'none';
    if (match) ++shown;
  }
  count.textContent = shown + ' of ' + models.length + (models.length === 1 ? ' model' : ' models') + ' shown';
}
function sort() {
  const by = order.value;
  const sorted = models.slice().sort((a, b) => {
    if (by !== 'name') {
      const d = Number(b.dataset[by]) - Number(a.dataset[by]);
      if (d !== 0) return d;
    }
    return a.dataset.name < b.dataset.name ? -1 : a.dataset.name > b.dataset.name ? 1 : 0;
  });
  for (const model of sorted) grid.appendChild(model);
}
search.addEventListener('input', filter);
kind.addEventListener('change', filter);
order.addEventListener('change', sort);
sort();
filter();
</script>
</body>
</html>
)";

} // namespace

std::string CatalogFolderOf(const std::string& modelFolder) {
    return ObjFolderOf(modelFolder) + "/catalog";
}

std::string ModelKind(const std::string& name, const std::vector<std::string>& boneNames) {
    const std::string lower = AsciiLowercase(name);
    const auto starts = [&lower](const char* prefix) { return lower.rfind(prefix, 0) == 0; };
    const auto holds = [&lower](const char* part) { return lower.find(part) != std::string::npos; };
    const auto hasBone = [&boneNames](const char* prefix) {
        return std::any_of(boneNames.begin(), boneNames.end(), [prefix](const std::string& bone) {
            return AsciiLowercase(bone).rfind(prefix, 0) == 0;
        });
    };
    if (starts("viewmodel_") || starts("viewhands_") || hasBone("tag_view")) return "viewmodel";
    if (holds("gib")) return "gib";
    if (starts("weapon_") || hasBone("tag_flash") || hasBone("tag_brass")) return "weapon";
    if (starts("head_") || holds("_head") || (hasBone("j_head") && !hasBone("j_spine") && !hasBone("j_hip")))
        return "character head";
    if (starts("body_") || holds("_body") || starts("char_") || (hasBone("j_spine") && hasBone("j_knee")))
        return "character body";
    if (starts("vehicle_") || hasBone("tag_wheel")) return "vehicle";
    for (const char* plant : {"foliage", "tree", "bush", "grass", "plant", "fern", "palm", "hedge", "shrub"})
        if (holds(plant)) return "foliage";
    if (starts("fx_") || holds("_fx")) return "effect";
    return "prop";
}

void ReadCatalogFacts(const CXmodel& model, CatalogEntry& entry) {
    entry.name = model.fileName;
    entry.bones = static_cast<int>(model.skeleton.bones.size());
    entry.lods = static_cast<int>(model.lods.size());
    std::vector<std::string> boneNames;
    for (const XmodelBone& bone : model.skeleton.bones)
        boneNames.push_back(bone.name);
    entry.kind = ModelKind(model.fileName, boneNames);
    const int lod = model.loadedMeshes.empty() ? -1 : model.loadedMeshes[0].lod;
    if (lod < 0 || lod >= entry.lods) return;
    for (const CMaterial& material : model.lods[lod].materials) {
        const bool listed =
            std::any_of(entry.materials.begin(), entry.materials.end(),
                        [&material](const CatalogEntry::Material& m) { return m.name == material.name; });
        if (!listed) entry.materials.push_back({material.name, material.GetColorMap()});
    }
    const bool strips = GenerationOrNone(model.version).triangleStrips;
    double low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
    bool any = false;
    for (const XmodelMesh& mesh : model.loadedMeshes) {
        for (const XmodelFaceList& list : mesh.faceLists) {
            const long long indices = static_cast<long long>(list.indices.size());
            entry.triangles += strips ? std::max(0LL, indices - 2) : indices / 3;
            for (uint16_t i : list.indices) {
                if (i >= mesh.vertices.size()) continue;
                const float* p = mesh.vertices[i].position;
                if (!std::isfinite(p[0] + p[1] + p[2])) continue;
                for (int a = 0; a < 3; ++a) {
                    low[a] = any ? std::min(low[a], double(p[a])) : p[a];
                    high[a] = any ? std::max(high[a], double(p[a])) : p[a];
                }
                any = true;
            }
        }
    }
    constexpr double kMetresPerInch = 0.0254;
    if (any)
        for (int a = 0; a < 3; ++a)
            entry.size[a] = (high[a] - low[a]) * kMetresPerInch;
}

bool OutdatedBy(const std::string& path, const CXmodel& model, int lod) {
    timespec made;
    if (!ModifiedTime(path, made)) return true;
    std::vector<std::string> sources = {model.path};
    if (lod >= 0 && lod < static_cast<int>(model.lods.size())) {
        sources.push_back(ResolveAssetPath(SurfsFolder(model) + "/" + model.lods[lod].meshFileName));
        sources.push_back(ResolveAssetPath(PartsFolder(model) + model.lods[0].meshFileName));
    }
    for (const std::string& source : sources) {
        timespec changed;
        if (ModifiedTime(source, changed) && Before(made, changed)) return true;
    }
    return false;
}

Status WriteCatalogPage(const std::string& folder, const std::vector<CatalogEntry>& entries,
                        const ExportOptions& options) {
    TextFile out;
    if (Status opened = out.Open(folder + "/index.html", options.writer.writtenLater); !opened) return opened;
    const std::string title = "Models (" + std::to_string(entries.size()) + ")";
    std::string page = kPageStart;
    for (size_t at; (at = page.find("%s")) != std::string::npos;)
        page.replace(at, 2, title);
    std::vector<std::string> kinds;
    for (const CatalogEntry& entry : entries)
        if (!entry.kind.empty() && std::find(kinds.begin(), kinds.end(), entry.kind) == kinds.end())
            kinds.push_back(entry.kind);
    std::sort(kinds.begin(), kinds.end());
    std::string kindOptions;
    for (const std::string& kind : kinds)
        kindOptions += "<option value=\"" + Text(kind) + "\">" + Text(kind) + "</option>";
    page.replace(page.find("%k"), 2, kindOptions);
    for (const CatalogEntry& entry : entries) {
        // What the search finds a model by: its name, its materials and their images.
        std::string searched = entry.name;
        for (const CatalogEntry::Material& material : entry.materials)
            searched += " " + material.name + " " + material.colourMap;
        const double largest = std::max({entry.size[0], entry.size[1], entry.size[2], 0.0});
        page += "<div class=\"model\" data-name=\"" + Text(AsciiLowercase(entry.name)) + "\" data-search=\"" +
                Text(AsciiLowercase(searched)) + "\" data-kind=\"" + Text(entry.kind) + "\" data-size=\"" +
                Format("%.4f", largest) + "\" data-triangles=\"" + std::to_string(entry.triangles) +
                "\" data-bones=\"" + std::to_string(entry.bones) + "\">";
        const std::string picture =
            entry.picture.empty() ? "<div class=\"none\">" +
                                        Text(entry.problem.empty() ? "no picture" : entry.problem) + "</div>"
                                  : "<img src=\"" + Link(entry.picture) + "\" alt=\"" + Text(entry.name) +
                                        "\" loading=\"lazy\">";
        page += entry.tagReport.empty() ? picture
                                        : "<a href=\"" + Link(entry.tagReport) + "\">" + picture + "</a>";
        page += "\n<div class=\"name\">" + Text(entry.name) + "</div>";
        if (!entry.kind.empty()) page += "<div class=\"kind\">" + Text(entry.kind) + "</div>";
        if (entry.lods > 0) {
            page += "<div class=\"facts\">";
            if (entry.size[0] >= 0)
                page += Format("%.2f", entry.size[0]) + " &times; " + Format("%.2f", entry.size[1]) +
                        " &times; " + Format("%.2f", entry.size[2]) + " m &middot; ";
            page += std::to_string(entry.bones) + (entry.bones == 1 ? " bone" : " bones") + " &middot; " +
                    std::to_string(entry.triangles) + (entry.triangles == 1 ? " triangle" : " triangles") +
                    " &middot; " + std::to_string(entry.lods) + (entry.lods == 1 ? " LOD" : " LODs") +
                    "</div>";
        }
        std::string materials;
        for (const CatalogEntry::Material& material : entry.materials) {
            if (!materials.empty()) materials += "<br>";
            materials += Text(material.name);
            if (!material.colourMap.empty()) materials += " (" + Text(material.colourMap) + ")";
        }
        if (!materials.empty()) page += "<div class=\"materials\">" + materials + "</div>";
        page += "</div>\n";
    }
    page += kPageEnd;
    out.Write(page);
    return FinishOutput(out, options.writer);
}

} // namespace corvane
