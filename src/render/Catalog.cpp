/*
 * Turns a folder's models into one static HTML page that can be searched, filtered, sorted and
 * viewed in 3D without a server. ReadCatalogFacts fills an entry from a model whose pictured LOD
 * is loaded, taking its kind from ModelKind, and WriteModelView wraps a glTF file in a script the
 * page can load. WriteCatalogPage comes last, since it puts into the page just what the entries
 * hold by then. The steps share no state but the entries and the files on disk, whose modification
 * times decide what is made again. Names stay raw bytes until the page is built, where Text and
 * Link encode them.
 */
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
#include <filesystem>

namespace corvane {

namespace {

// Names in model files are single bytes (Latin-1); the page is UTF-8.
std::string Utf8(const std::string& latin1) {
    // Latin-1 codes equal the first 256 Unicode code points, so each byte converts on its own and
    // no input can fail. The byte 0xE9 (é) becomes 0xC3 0xA9.
    std::string out;
    for (unsigned char c : latin1) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // Codes 0x80 to 0xFF need two bytes in UTF-8: the top two bits go into the lead byte,
            // the low six into the continuation byte.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The bytes are converted first and escaped second, so what goes into the page is UTF-8 as its
// charset line declares. Used for element text and for attribute values alike.
std::string Text(const std::string& latin1) {
    return EscapeHtml(Utf8(latin1));
}

// A relative link: every byte outside the unreserved characters and '/' percent-encoded.
std::string Link(const std::string& path) {
    // Works on the raw bytes and not on their UTF-8 form, so that a link decodes to the same bytes
    // the file's name has on disk. A space becomes %20 and a percent sign %25. Quotes, ampersands
    // and '|' are encoded too, so the result can stand in an attribute or in a list separated by
    // '|' without further escaping.
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        // The character must be unsigned here: std::isalnum is undefined for negative values,
        // which a plain char above 0x7F could give.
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

// Answers false when stat fails, as for a missing file, and then leaves the time as it was;
// callers must not read it in that case.
bool ModifiedTime(const std::string& path, timespec& when) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    when = st.st_mtim;
    return true;
}

// Strictly earlier, so equal times answer false and a file as old as its source counts as up to
// date. The nanoseconds order two files written within the same second.
bool Before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// A template but not a printf format, as the CSS holds percent signs of its own. WriteCatalogPage
// replaces each %s with the title and the single %k with the options of the kind filter. The
// option values "size", "triangles" and "bones" double as names of the cards' data attributes, by
// which the script sorts.
const char* const kPageStart = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>%s</title>
<style>
body { font-family: sans-serif; background: #3a3a3a; color: #eee; margin: 1em; }
h1 { font-size: 1.3em; font-weight: normal; }
input, select { font-size: 1em; padding: 0.3em; }
input[type=search] { width: 20em; }
.controls label { margin-right: 1em; }
.kind { font-size: 0.85em; color: #9cf; }
#count { margin-left: 1em; color: #bbb; white-space: nowrap; }
.grid { display: flex; flex-wrap: wrap; gap: 12px; margin-top: 1em; }
.model { width: 250px; background: #4a4a4a; padding: 6px; border-radius: 4px; }
.model img { width: 250px; height: 250px; object-fit: contain; display: block; background: #737373; }
.model .none { width: 250px; height: 250px; display: flex; align-items: center; justify-content: center;
  background: #555; color: #ccc; text-align: center; }
.name { font-weight: bold; margin-top: 4px; word-break: break-all; }
.facts, .materials { font-size: 0.85em; color: #ccc; overflow-wrap: anywhere; }
a { color: inherit; }
button { font-size: 0.9em; margin-top: 4px; }
#viewer { position: fixed; inset: 0; background: rgba(20, 20, 20, 0.96); display: flex; flex-direction: column; }
#viewer[hidden] { display: none; }
#viewer .bar { padding: 0.5em; display: flex; gap: 0.6em; align-items: center; flex-wrap: wrap; }
#viewer canvas { flex: 1; min-height: 0; width: 100%; }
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

// Closes the grid and brings the script, which works from the cards' data attributes alone.
// Sorting compares numbers from high to low and settles ties by name; filtering only hides cards.
// A 3D view loads the three.js scripts one after another, as the loader and the controls extend
// the THREE object, then the LOD's script. That script calls corvaneView, which stores the base64
// text under name#lod, so a LOD shown again isn't loaded twice. The name in the call must
// therefore equal the card's data-model.
const char* const kPageEnd = R"(</div>
<div id="viewer" hidden role="dialog" aria-label="The model in 3D">
<div class="bar"><strong id="viewerName"></strong><span id="viewerLods"></span>
<label><input type="checkbox" id="viewerSkeleton"> skeleton</label>
<span id="viewerStatus" role="status"></span>
<button id="viewerClose">Close (Esc)</button></div>
<canvas id="viewerCanvas"></canvas>
</div>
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

// The 3D view: three.js and each LOD's glTF come as scripts, which a page opened from the file
// system may load where it may not fetch files.
const viewer = document.getElementById('viewer');
const viewerStatus = document.getElementById('viewerStatus');
const skeletonBox = document.getElementById('viewerSkeleton');
let view = null, threeReady = null, opener = null;
const arrived = {};
function loadScript(src) {
  return new Promise((ok, fail) => {
    const script = document.createElement('script');
    script.src = src;
    script.onload = () => { script.remove(); ok(); };
    script.onerror = () => { script.remove(); fail(new Error('cannot load ' + src)); };
    document.head.appendChild(script);
  });
}
window.corvaneView = function(name, lod, base64) { arrived[name + '#' + lod] = base64; };
function ensureThree() {
  if (!threeReady)
    threeReady = loadScript('three/three.min.js')
      .then(() => loadScript('three/GLTFLoader.js'))
      .then(() => loadScript('three/OrbitControls.js'));
  return threeReady;
}
function makeView() {
  const canvas = document.getElementById('viewerCanvas');
  const renderer = new THREE.WebGLRenderer({canvas: canvas, antialias: true});
  renderer.setPixelRatio(window.devicePixelRatio || 1);
  renderer.outputEncoding = THREE.sRGBEncoding;
  const scene = new THREE.Scene();
  scene.background = new THREE.Color(0x737373);
  scene.add(new THREE.HemisphereLight(0xffffff, 0x444444, 0.9));
  const sun = new THREE.DirectionalLight(0xffffff, 0.8);
  sun.position.set(-1, 2, 1.5);
  scene.add(sun);
  const camera = new THREE.PerspectiveCamera(30, 1, 0.01, 1000);
  const controls = new THREE.OrbitControls(camera, canvas);
  const v = {renderer: renderer, scene: scene, camera: camera, controls: controls, model: null, skeleton: null};
  (function frame() {
    requestAnimationFrame(frame);
    if (viewer.hidden) return;
    const w = canvas.clientWidth, h = canvas.clientHeight;
    if (canvas.width !== Math.floor(w * renderer.getPixelRatio()) || canvas.height !== Math.floor(h * renderer.getPixelRatio())) {
      renderer.setSize(w, h, false);
      camera.aspect = w / Math.max(h, 1);
      camera.updateProjectionMatrix();
    }
    controls.update();
    renderer.render(scene, camera);
  })();
  return v;
}
function show(card, lod) {
  const name = card.dataset.model, key = name + '#' + lod;
  viewerStatus.textContent = 'Loading LOD ' + lod + '...';
  const got = arrived[key] ? Promise.resolve() : loadScript(card.dataset.views.split('|')[lod]);
  return got.then(() => new Promise((ok, fail) => {
    const text = atob(arrived[key]);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
    new THREE.GLTFLoader().parse(bytes.buffer, '', ok, fail);
  })).then(gltf => {
    if (!view) view = makeView();
    if (view.model) { view.scene.remove(view.model); view.scene.remove(view.skeleton); }
    view.model = gltf.scene;
    view.scene.add(view.model);
    view.skeleton = new THREE.SkeletonHelper(view.model);
    view.skeleton.visible = skeletonBox.checked;
    view.scene.add(view.skeleton);
    const box = new THREE.Box3().setFromObject(view.model);
    const centre = box.getCenter(new THREE.Vector3()), size = box.getSize(new THREE.Vector3()).length() || 1;
    view.camera.near = size / 100;
    view.camera.far = size * 100;
    view.camera.position.copy(centre).add(new THREE.Vector3(-0.6, 0.45, 0.8).multiplyScalar(size * 1.9));
    view.camera.updateProjectionMatrix();
    view.controls.target.copy(centre);
    view.controls.update();
    viewerStatus.textContent = 'LOD ' + lod + ': drag to turn, wheel to zoom, right drag to move';
    for (const b of document.querySelectorAll('#viewerLods button')) b.setAttribute('aria-pressed', b.dataset.lod == lod);
  }).catch(e => { viewerStatus.textContent = 'The 3D view cannot be shown: ' + e.message; });
}
function open3d(card) {
  opener = document.activeElement;
  viewer.hidden = false;
  document.getElementById('viewerName').textContent = card.dataset.model;
  const lods = document.getElementById('viewerLods');
  lods.textContent = '';
  card.dataset.views.split('|').forEach((src, lod) => {
    const b = document.createElement('button');
    b.textContent = 'LOD ' + lod;
    b.dataset.lod = lod;
    b.addEventListener('click', () => show(card, lod));
    lods.appendChild(b);
  });
  document.getElementById('viewerClose').focus();
  ensureThree().then(() => show(card, 0)).catch(e => { viewerStatus.textContent = 'The 3D view cannot be shown: ' + e.message; });
}
function close3d() {
  viewer.hidden = true;
  if (opener) opener.focus();
}
for (const button of document.querySelectorAll('.view3d'))
  button.addEventListener('click', () => open3d(button.closest('.model')));
document.getElementById('viewerClose').addEventListener('click', close3d);
skeletonBox.addEventListener('change', () => { if (view && view.skeleton) view.skeleton.visible = skeletonBox.checked; });
document.addEventListener('keydown', e => { if (e.key === 'Escape' && !viewer.hidden) close3d(); });
</script>
</body>
</html>
)";

} // namespace

std::string CatalogFolderOf(const std::string& modelFolder) {
    return ObjFolderOf(modelFolder) + "/catalog";
}

// The tests run from the most telling to the vaguest and the first match wins, so their order is
// part of the result. Names and bones are compared in lower case.
std::string ModelKind(const std::string& name, const std::vector<std::string>& boneNames) {
    const std::string lower = AsciiLowercase(name);
    // With 0 as its last position, rfind can match only at the start and doesn't search the rest
    // of the string.
    const auto starts = [&lower](const char* prefix) { return lower.rfind(prefix, 0) == 0; };
    const auto holds = [&lower](const char* part) { return lower.find(part) != std::string::npos; };
    const auto hasBone = [&boneNames](const char* prefix) {
        return std::any_of(boneNames.begin(), boneNames.end(), [prefix](const std::string& bone) {
            return AsciiLowercase(bone).rfind(prefix, 0) == 0;
        });
    };
    // Comes before the weapon test, since a model with both tag_view and tag_flash bones would
    // otherwise be called a weapon.
    if (starts("viewmodel_") || starts("viewhands_") || hasBone("tag_view")) return "viewmodel";
    // Comes before the head and body tests, so that a name such as "head_gib" gives "gib".
    if (holds("gib")) return "gib";
    if (starts("weapon_") || hasBone("tag_flash") || hasBone("tag_brass")) return "weapon";
    // A j_head bone alone marks a separate head. With a j_spine or j_hip bone beside it the
    // skeleton reaches further down, and the model is left to the body test.
    if (starts("head_") || holds("_head") || (hasBone("j_head") && !hasBone("j_spine") && !hasBone("j_hip")))
        return "character head";
    if (starts("body_") || holds("_body") || starts("char_") || (hasBone("j_spine") && hasBone("j_knee")))
        return "character body";
    if (starts("vehicle_") || hasBone("tag_wheel")) return "vehicle";
    // These words match anywhere in the name, which makes this a loose test; it runs after those
    // for characters, weapons and vehicles so that it can't take their models.
    for (const char* plant : {"foliage", "tree", "bush", "grass", "plant", "fern", "palm", "hedge", "shrub",
                              "pine", "birch", "ivy", "flower", "leaves", "weed", "cactus"})
        if (holds(plant)) return "foliage";
    if (starts("fx_") || holds("_fx")) return "effect";
    return "prop";
}

// Expects a fresh entry: triangles are added to the count already there and materials to the list.
// The name, kind, bones and LOD count are set even when no mesh is loaded, while the rest then
// keeps its defaults.
void ReadCatalogFacts(const CXmodel& model, CatalogEntry& entry) {
    entry.name = model.fileName;
    entry.bones = static_cast<int>(model.skeleton.bones.size());
    entry.lods = static_cast<int>(model.lods.size());
    std::vector<std::string> boneNames;
    for (const XmodelBone& bone : model.skeleton.bones)
        boneNames.push_back(bone.name);
    entry.kind = ModelKind(model.fileName, boneNames);
    // The first loaded mesh tells which LOD is pictured; the others are taken to belong to the
    // same one. With nothing loaded, or a number outside the model's LODs, there is nothing to
    // measure.
    const int lod = model.loadedMeshes.empty() ? -1 : model.loadedMeshes[0].lod;
    if (lod < 0 || lod >= entry.lods) return;
    for (const CMaterial& material : model.lods[lod].materials) {
        // Several meshes may use one material, so a name already listed is skipped. The first
        // one's colour map is kept.
        const bool listed =
            std::any_of(entry.materials.begin(), entry.materials.end(),
                        [&material](const CatalogEntry::Material& m) { return m.name == material.name; });
        if (!listed) entry.materials.push_back({material.name, material.GetColorMap()});
    }
    // Whether the index lists are strips or separate triangles depends on the model's version, and
    // the count below differs greatly between the two.
    const bool strips = GenerationOrNone(model.version).triangleStrips;
    double low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
    bool any = false;
    for (const XmodelMesh& mesh : model.loadedMeshes) {
        for (const XmodelFaceList& list : mesh.faceLists) {
            const long long indices = static_cast<long long>(list.indices.size());
            // A strip of 5 indices makes 3 triangles, since each index after the second adds one;
            // as a plain list the same 5 make 1. The max keeps a strip shorter than two from
            // lowering the total.
            entry.triangles += strips ? std::max(0LL, indices - 2) : indices / 3;
            // Going through the indices and not the vertices leaves points that no face uses out
            // of the size.
            for (uint16_t i : list.indices) {
                // An index beyond the mesh's vertices would read past the array, so it is passed
                // over.
                if (i >= mesh.vertices.size()) continue;
                const float* p = mesh.vertices[i].position;
                // One NaN or infinite coordinate makes the sum non-finite, so a single test covers
                // all three. Such a point would spoil the whole box.
                if (!std::isfinite(p[0] + p[1] + p[2])) continue;
                for (int a = 0; a < 3; ++a) {
                    // The first point sets both bounds. Starting from the zeros would always take
                    // the origin in: points at x = 10 and x = 20 would measure 20 instead of 10.
                    low[a] = any ? std::min(low[a], double(p[a])) : p[a];
                    high[a] = any ? std::max(high[a], double(p[a])) : p[a];
                }
                // Set only after all three axes, as each of them must still see the first point as
                // the first.
                any = true;
            }
        }
    }
    constexpr double kMetresPerInch = 0.0254;
    // Without a usable point the size stays at -1, which the page takes as "no size". An extent of
    // 100 inches becomes 2.54 m.
    if (any)
        for (int a = 0; a < 3; ++a)
            entry.size[a] = (high[a] - low[a]) * kMetresPerInch;
}

// Works on modification times alone and opens no file, so it is cheap enough to ask before each
// picture is drawn.
bool OutdatedBy(const std::string& path, const CXmodel& model, int lod) {
    timespec made;
    if (!ModifiedTime(path, made)) return true;
    std::vector<std::string> sources = {model.path};
    // With a LOD outside the model's range only the descriptor is compared. The skeleton file goes
    // by the name of LOD 0's mesh file, whichever LOD is asked for.
    if (lod >= 0 && lod < static_cast<int>(model.lods.size())) {
        sources.push_back(ResolveAssetPath(SurfsFolder(model) + "/" + model.lods[lod].meshFileName));
        sources.push_back(ResolveAssetPath(PartsFolder(model) + model.lods[0].meshFileName));
    }
    for (const std::string& source : sources) {
        timespec changed;
        // A source whose time can't be read is passed over; counting it as newer would have the
        // file made again on each run.
        if (ModifiedTime(source, changed) && Before(made, changed)) return true;
    }
    return false;
}

namespace {

// The page's copy of three.js and the two of its examples the 3D view uses, in folder/three,
// made again when the system's differ in size or are newer.
void CopyThree(const std::string& folder, const ExportOptions& options) {
    // Each pair is the path below the system's three.js folder and the flat name the page's script
    // loads from "three/".
    const std::pair<const char*, const char*> files[] = {
        {"three.min.js", "three.min.js"},
        {"examples/js/loaders/GLTFLoader.js", "GLTFLoader.js"},
        {"examples/js/controls/OrbitControls.js", "OrbitControls.js"},
    };
    std::error_code error;
    std::filesystem::create_directories(folder + "/three", error);
    for (const auto& [from, to] : files) {
        const std::string source = std::string(kThreeFolder) + "/" + from, copy = folder + "/three/" + to;
        timespec made, changed;
        // The size is compared as well as the time, because an installed file may carry an old
        // date: another release can differ and still look older than the copy.
        if (ModifiedTime(copy, made) && ModifiedTime(source, changed) && !Before(made, changed) &&
            std::filesystem::file_size(copy, error) == std::filesystem::file_size(source, error))
            continue;
        // Reads at most 16 MiB. A script that is missing or can't be read is skipped without an
        // error, and an earlier copy stays in place: the page is still useful without its 3D view.
        auto bytes = ReadFileBytes(source, uint64_t(16) << 20);
        if (!bytes) continue;
        TextFile out;
        if (!out.Open(copy, nullptr)) continue;
        out.WriteRaw(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
        (void)FinishOutput(out, options.writer);
    }
}

// Three bytes become four digits of six bits each, with '=' filling up the last group. "Man" gives
// "TWFu", and "M" alone gives "TQ==". Empty input gives an empty string.
std::string Base64(const std::vector<uint8_t>& bytes) {
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // The exact length, with the number of groups rounded up: 4 bytes make (4 + 2) / 3 = 2 groups,
    // so 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // Missing bytes of the last group count as zero, which leaves the unused low bits of its
        // last digit clear.
        const uint32_t n = uint32_t(bytes[i]) << 16 |
                           (i + 1 < bytes.size() ? uint32_t(bytes[i + 1]) << 8 : 0) |
                           (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        out += kDigits[n >> 18];
        out += kDigits[(n >> 12) & 63];
        // The third digit holds bits of the second byte and the fourth those of the third, so each
        // turns into '=' when its byte isn't there.
        out += i + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
    }
    return out;
}

} // namespace

// The glTF file must exist before the call. The relative path is answered both when the script is
// written and when the one on disk is still good, so the caller can put it into the entry's views
// either way.
Result<std::string> WriteModelView(const std::string& catalogFolder, const std::string& glbPath,
                                   const std::string& name, int lod, const ExportOptions& options) {
    const std::string relative = "3d/" + name + "_lod" + std::to_string(lod) + ".js";
    const std::string path = catalogFolder + "/" + relative;
    timespec made, changed;
    if (!ModifiedTime(glbPath, changed)) return Fail("The glTF file " + Printable(glbPath) + " is missing.");
    // The name and the LOD are part of the path, so the times are all that is left to compare.
    if (ModifiedTime(path, made) && !Before(made, changed)) return relative;
    auto glb = ReadFileBytes(glbPath, kMaxMeshFileSize);
    if (!glb) return Fail(glb.error());
    std::error_code error;
    std::filesystem::create_directories(catalogFolder + "/3d", error);
    TextFile out;
    if (!IsSafeOutputName(name)) return OutputNameRefused(name + ".js", "the catalog folder");
    if (Status opened = out.Open(path, options.writer.writtenLater); !opened) return Fail(opened.error());
    // The script is a single call, such as corvaneView("crate",0,"..."), and runs as soon as the
    // page loads it. The page must have defined the function by then, which it does before any
    // button can be pressed.
    std::string call = "corvaneView(";
    AppendJsonString(call, name);
    call += "," + std::to_string(lod) + ",\"";
    out.WriteRaw(call);
    // Base64 digits include neither quotes nor backslashes, so they can stand between the quotes
    // as they are. The page turns them back into bytes with atob.
    out.WriteRaw(Base64(*glb));
    out.WriteRaw("\");\n");
    if (Status written = FinishOutput(out, options.writer); !written) return Fail(written.error());
    return relative;
}

// Builds the whole page in memory and writes it at the end. The cards are in the order of the
// entries, but the page's script sorts them by name when it opens.
Status WriteCatalogPage(const std::string& folder, const std::vector<CatalogEntry>& entries,
                        const ExportOptions& options) {
    // The three.js files are copied only when at least one model has a 3D view to show.
    if (std::any_of(entries.begin(), entries.end(), [](const CatalogEntry& e) { return !e.views.empty(); }))
        CopyThree(folder, options);
    TextFile out;
    if (Status opened = out.Open(folder + "/index.html", options.writer.writtenLater); !opened) return opened;
    const std::string title = "Models (" + std::to_string(entries.size()) + ")";
    std::string page = kPageStart;
    // Ends because the title holds only a fixed word and a number, so that no replacement brings
    // in a new %s.
    for (size_t at; (at = page.find("%s")) != std::string::npos;)
        page.replace(at, 2, title);
    // Only kinds that occur are offered, each once, so that no choice in the filter leads to an
    // empty grid.
    std::vector<std::string> kinds;
    for (const CatalogEntry& entry : entries)
        if (!entry.kind.empty() && std::find(kinds.begin(), kinds.end(), entry.kind) == kinds.end())
            kinds.push_back(entry.kind);
    std::sort(kinds.begin(), kinds.end());
    std::string kindOptions;
    for (const std::string& kind : kinds)
        kindOptions += "<option value=\"" + Text(kind) + "\">" + Text(kind) + "</option>";
    // Done before any card is added, so a model whose name contains "%k" or "%s" is left alone.
    page.replace(page.find("%k"), 2, kindOptions);
    for (const CatalogEntry& entry : entries) {
        // What the search finds a model by: its name, its materials and their images.
        std::string searched = entry.name;
        for (const CatalogEntry::Material& material : entry.materials)
            searched += " " + material.name + " " + material.colourMap;
        // The 0.0 turns the -1 of an unmeasured model into 0, which sorts it last by size. A model
        // of 0.3 x 1.2 x 0.5 m sorts by 1.2.
        const double largest = std::max({entry.size[0], entry.size[1], entry.size[2], 0.0});
        // The search text is in lower case because the page lowers what is typed before comparing.
        // data-model keeps the name's own case, as it is both shown in the viewer and used as the
        // key of the loaded scripts.
        page += "<div class=\"model\" data-name=\"" + Text(AsciiLowercase(entry.name)) + "\" data-search=\"" +
                Text(AsciiLowercase(searched)) + "\" data-kind=\"" + Text(entry.kind) + "\" data-size=\"" +
                Format("%.4f", largest) + "\" data-triangles=\"" + std::to_string(entry.triangles) +
                "\" data-bones=\"" + std::to_string(entry.bones) + "\" data-model=\"" + Text(entry.name) +
                "\"";
        std::string views;
        // The page splits this at '|' and takes the position as the LOD number, so the views must
        // begin with LOD 0 and leave no gaps.
        for (const std::string& script : entry.views)
            views += (views.empty() ? "" : "|") + Link(script);
        if (!views.empty()) page += " data-views=\"" + views + "\"";
        page += ">";
        // Without a picture a box of the same size keeps the grid even, and shows the problem when
        // there is one. Lazy loading spares the browser from reading a large folder's pictures all
        // at once.
        const std::string picture =
            entry.picture.empty() ? "<div class=\"none\">" +
                                        Text(entry.problem.empty() ? "no picture" : entry.problem) + "</div>"
                                  : "<img src=\"" + Link(entry.picture) + "\" alt=\"" + Text(entry.name) +
                                        "\" loading=\"lazy\">";
        // The link goes round whatever is shown, so the tag report can be reached even when the
        // picture failed.
        page += entry.tagReport.empty() ? picture
                                        : "<a href=\"" + Link(entry.tagReport) + "\">" + picture + "</a>";
        page += "\n<div class=\"name\">" + Text(entry.name) + "</div>";
        if (!entry.kind.empty()) page += "<div class=\"kind\">" + Text(entry.kind) + "</div>";
        // An entry without LODs, such as one whose model couldn't be read, gets no line of facts,
        // where zeros would look like real counts.
        if (entry.lods > 0) {
            page += "<div class=\"facts\">";
            // ReadCatalogFacts sets the three sizes together, so the first one tells for all of
            // them whether the model was measured.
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
        // The label names the model, because "3D" alone would sound the same on every card in a
        // screen reader.
        if (!entry.views.empty())
            page += "<button class=\"view3d\" aria-label=\"" + Text(entry.name) + " in 3D\">3D</button>";
        page += "</div>\n";
    }
    // Added after the placeholders are filled in, so nothing in the script is ever taken for one.
    page += kPageEnd;
    out.Write(page);
    return FinishOutput(out, options.writer);
}

} // namespace corvane
