#include "Catalog.h"

#include "export/BoneTree.h"
#include "export/ExportFormats.h"
#include "export/ExportOutput.h"
#include "export/TextFile.h"
#include "model/FileIo.h"
#include "model/Generation.h"
#include "model/Xmodel.h"

#include "model/Text.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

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
input { font-size: 1em; padding: 0.3em; width: 20em; }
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
<label>Search: <input id="search" type="search" placeholder="part of a name" autofocus></label>
<span id="count"></span>
<div class="grid" id="grid">
)";

const char* const kPageEnd = R"(</div>
<script>
const models = Array.from(document.querySelectorAll('.model'));
const search = document.getElementById('search');
const count = document.getElementById('count');
function filter() {
  const text = search.value.toLowerCase();
  let shown = 0;
  for (const model of models) {
    const match = model.dataset.name.includes(text);
    model.style.display = match ? '' : 'none';
    if (match) ++shown;
  }
  count.textContent = shown + ' of ' + models.length + ' models';
}
search.addEventListener('input', filter);
filter();
</script>
</body>
</html>
)";

} // namespace

std::string CatalogFolderOf(const std::string& modelFolder) {
    return ObjFolderOf(modelFolder) + "/catalog";
}

void ReadCatalogFacts(const CXmodel& model, CatalogEntry& entry) {
    entry.name = model.fileName;
    entry.bones = static_cast<int>(model.skeleton.bones.size());
    entry.lods = static_cast<int>(model.lods.size());
    const int lod = model.loadedMeshes.empty() ? -1 : model.loadedMeshes[0].lod;
    if (lod < 0 || lod >= entry.lods) return;
    for (const CMaterial& material : model.lods[lod].materials)
        entry.materials.push_back(material.name);
    const bool strips = GenerationOrNone(model.version).triangleStrips;
    for (const XmodelMesh& mesh : model.loadedMeshes)
        for (const XmodelFaceList& list : mesh.faceLists) {
            const long long indices = static_cast<long long>(list.indices.size());
            entry.triangles += strips ? std::max(0LL, indices - 2) : indices / 3;
        }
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
    for (const CatalogEntry& entry : entries) {
        page += "<div class=\"model\" data-name=\"" + Text(AsciiLowercase(entry.name)) + "\">";
        const std::string picture =
            entry.picture.empty() ? "<div class=\"none\">" +
                                        Text(entry.problem.empty() ? "no picture" : entry.problem) + "</div>"
                                  : "<img src=\"" + Link(entry.picture) + "\" alt=\"" + Text(entry.name) +
                                        "\" loading=\"lazy\">";
        page += entry.tagReport.empty() ? picture
                                        : "<a href=\"" + Link(entry.tagReport) + "\">" + picture + "</a>";
        page += "\n<div class=\"name\">" + Text(entry.name) + "</div>";
        if (entry.lods > 0)
            page += "<div class=\"facts\">" + std::to_string(entry.bones) + " bones &middot; " +
                    std::to_string(entry.triangles) + " triangles &middot; " + std::to_string(entry.lods) +
                    (entry.lods == 1 ? " LOD" : " LODs") + "</div>";
        std::string materials;
        for (const std::string& material : entry.materials)
            materials += (materials.empty() ? "" : ", ") + material;
        if (!materials.empty()) page += "<div class=\"materials\">" + Text(materials) + "</div>";
        page += "</div>\n";
    }
    page += kPageEnd;
    out.Write(page);
    return FinishOutput(out, options.writer);
}

} // namespace corvane
