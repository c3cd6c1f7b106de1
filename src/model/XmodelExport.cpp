/*
 * Turns model text into an XmodelExportFile in one forward pass. Lines hands out one meaningful
 * line at a time as words, and ReadXmodelExport checks the keyword and word count before
 * converting anything. The sections have a fixed order: bone list, bone blocks, vertices, faces,
 * objects, materials. The first line that does not fit ends the read with an error, so a partly
 * filled result never reaches the caller.
 */
#include "XmodelExport.h"

#include <charconv>
#include <cstdlib>

namespace corvane {

namespace {

// The file's lines, comments and blank lines left out, each split into words; a quoted word
// keeps its blanks and loses its quotes.
class Lines {
  public:
    explicit Lines(std::string_view text) : text_(text) {}

    // Moves to the next line that holds something; false at the end.
    bool Next() {
        while (at_ < text_.size()) {
            size_t end = text_.find('\n', at_);
            if (end == std::string_view::npos) end = text_.size();
            std::string_view line = text_.substr(at_, end - at_);
            at_ = end + 1;
            // Counted before the skip test, so comments and blank lines keep the numbers in step
            // with the text.
            ++number_;
            Split(line);
            // Only a line whose first word starts with // is dropped; a // further along stays as
            // a word.
            if (!words_.empty() && words_[0].rfind("//", 0) != 0) return true;
        }
        // With no words left, Is() fails for every count above zero, and number() stays at the
        // last line.
        words_.clear();
        return false;
    }
    const std::vector<std::string>& words() const { return words_; }
    bool Is(std::string_view keyword, size_t count) const {
        return words_.size() >= count && words_[0] == keyword;
    }
    int number() const { return number_; }

  private:
    void Split(std::string_view line) {
        words_.clear();
        size_t i = 0;
        while (i < line.size()) {
            char c = line[i];
            // Commas separate like blanks, and dropping \r lets CRLF text read the same. Runs of
            // separators make no empty words: 1.0, 2.0 gives two.
            if (c == ' ' || c == '\t' || c == '\r' || c == ',') {
                ++i;
                continue;
            }
            if (c == '"') {
                size_t close = line.find('"', i + 1);
                // An unclosed quote takes the rest of the line.
                if (close == std::string_view::npos) close = line.size();
                words_.emplace_back(line.substr(i + 1, close - i - 1));
                i = close + 1;
                continue;
            }
            // A quote inside a word does not open one: ab"c d splits into ab"c and d.
            size_t start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != ',')
                ++i;
            words_.emplace_back(line.substr(start, i - start));
        }
    }

    std::string_view text_;
    size_t at_ = 0;
    int number_ = 0;
    std::vector<std::string> words_;
};

// The whole word must be one decimal int: 12 passes, while 12a, +12, an empty word and a value out
// of range fail.
bool ToInt(const std::string& word, int& value) {
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    return error == std::errc() && end == word.data() + word.size();
}

bool ToDouble(const std::string& word, double& value) {
    char* end = nullptr;
    value = std::strtod(word.c_str(), &end);
    return !word.empty() && end == word.c_str() + word.size();
}

// Words first, first + 1, ... as numbers.
template <size_t N>
bool Numbers(const std::vector<std::string>& words, size_t first, std::array<double, N>& out) {
    if (words.size() < first + N) return false;
    for (size_t i = 0; i < N; ++i)
        if (!ToDouble(words[first + i], out[i])) return false;
    return true;
}

} // namespace

Result<XmodelExportFile> ReadXmodelExport(std::string_view text) {
    XmodelExportFile file;
    Lines lines(text);
    // Every item takes some lines of the text (a bone at least 10 bytes, a vertex 24, a face 90),
    // so no count is believed that the text could not hold: nothing is sized from a count alone.
    auto counted = [&](const char* keyword, int& value, size_t smallestItem = 1) {
        // Next() runs first and uses up a line even if the rest fails. The sign test comes before
        // the cast, which would turn -1 into a huge size. A text of 1000 bytes may claim at most
        // 100 bones, 41 vertices or 11 faces.
        return lines.Next() && lines.Is(keyword, 2) && ToInt(lines.words()[1], value) && value >= 0 &&
               static_cast<size_t>(value) <= text.size() / smallestItem;
    };
    auto bad = [&](const char* what) {
        return Fail("Not an XMODEL_EXPORT file: " + std::string(what) + " at line " +
                    std::to_string(lines.number()) + ".");
    };
    if (!lines.Next() || !lines.Is("MODEL", 1)) return bad("no MODEL");
    if (!lines.Next() || !lines.Is("VERSION", 2) || !ToInt(lines.words()[1], file.version))
        return bad("no VERSION");

    int count = 0;
    if (!counted("NUMBONES", count, 10)) return bad("no NUMBONES");
    file.bones.resize(count);
    // Bones are kept in listing order; the index in words()[1] is not read here.
    for (auto& bone : file.bones) {
        if (!lines.Next() || !lines.Is("BONE", 4) || !ToInt(lines.words()[2], bone.parent))
            return bad("a bad BONE");
        bone.name = lines.words()[3];
    }
    for (int b = 0; b < count; ++b) {
        int index = -1;
        if (!lines.Next() || !lines.Is("BONE", 2) || !ToInt(lines.words()[1], index) || index < 0 ||
            index >= count)
            return bad("a bad BONE block");
        // The block's own index picks the bone, so blocks need not follow the list's order.
        auto& bone = file.bones[index];
        if (!lines.Next() || !lines.Is("OFFSET", 4) || !Numbers(lines.words(), 1, bone.offset))
            return bad("no OFFSET");
        if (!lines.Next() || !lines.Is("SCALE", 4)) return bad("no SCALE");
        // Axis lines are told apart by order alone: their first word is passed over unchecked.
        for (auto& axis : bone.axes)
            if (!lines.Next() || lines.words().size() < 4 || !Numbers(lines.words(), 1, axis))
                return bad("no axis");
    }

    if (!counted("NUMVERTS", count, 24)) return bad("no NUMVERTS");
    file.vertices.resize(count);
    for (int v = 0; v < count; ++v) {
        int index = -1, weights = 0;
        if (!lines.Next() || !lines.Is("VERT", 2) || !ToInt(lines.words()[1], index) || index < 0 ||
            index >= count)
            return bad("a bad VERT");
        auto& vertex = file.vertices[index];
        if (!lines.Next() || !lines.Is("OFFSET", 4) || !Numbers(lines.words(), 1, vertex.offset))
            return bad("no OFFSET");
        if (!lines.Next() || !lines.Is("BONES", 2) || !ToInt(lines.words()[1], weights) || weights < 0)
            return bad("no BONES");
        // The weight count needs no upper limit: nothing is sized from it, and each pass must find
        // its own BONE line.
        for (int w = 0; w < weights; ++w) {
            int bone = 0;
            double weight = 0;
            if (!lines.Next() || !lines.Is("BONE", 3) || !ToInt(lines.words()[1], bone) ||
                !ToDouble(lines.words()[2], weight))
                return bad("a bad weight");
            vertex.weights.emplace_back(bone, weight);
        }
    }

    if (!counted("NUMFACES", count, 90)) return bad("no NUMFACES");
    file.faces.resize(count);
    for (auto& face : file.faces) {
        if (!lines.Next() || !lines.Is("TRI", 3) || !ToInt(lines.words()[1], face.object) ||
            !ToInt(lines.words()[2], face.material))
            return bad("a bad TRI");
        for (auto& corner : face.corners) {
            if (!lines.Next() || !lines.Is("VERT", 2) || !ToInt(lines.words()[1], corner.vertex) ||
                corner.vertex < 0 || corner.vertex >= static_cast<int>(file.vertices.size()))
                return bad("a bad corner");
            if (!lines.Next() || !lines.Is("NORMAL", 4) || !Numbers(lines.words(), 1, corner.normal))
                return bad("no NORMAL");
            if (!lines.Next() || !lines.Is("COLOR", 5) || !Numbers(lines.words(), 1, corner.colour))
                return bad("no COLOR");
            // Word 1 is skipped: UV 1 0.25 0.5 gives 0.25 and 0.5.
            if (!lines.Next() || !lines.Is("UV", 4) || !Numbers(lines.words(), 2, corner.uv))
                return bad("no UV");
        }
    }

    if (!counted("NUMOBJECTS", count)) return bad("no NUMOBJECTS");
    for (int o = 0; o < count; ++o) {
        if (!lines.Next() || !lines.Is("OBJECT", 3)) return bad("a bad OBJECT");
        file.objects.push_back(lines.words()[2]);
    }
    if (!counted("NUMMATERIALS", count)) return bad("no NUMMATERIALS");
    // Reads to the end of the text, passing over lines that are not a MATERIAL of at least five
    // words. Word 2 is the name and word 4 the image.
    while (lines.Next()) {
        if (lines.Is("MATERIAL", 5)) file.materials.push_back({lines.words()[2], lines.words()[4]});
    }
    // Has to match exactly, so surplus materials fail too.
    if (static_cast<int>(file.materials.size()) != count) return bad("fewer MATERIALs than NUMMATERIALS");
    return file;
}

} // namespace corvane
