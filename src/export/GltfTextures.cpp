/*
 * Turns texture files into PNG bytes for a glTF export and keeps each result for reuse. A file's
 * bytes go to the TGA or the DDS decoder, IWI bytes being converted to DDS in memory first, and
 * come out in one RGBA layout. Normal maps then have their third component recomputed, and libpng
 * compresses the pixels. TextureCache runs this chain once per path and role; its mutex guards the
 * map of entries, while a flag in each entry guards the decoding. Failures travel as a short text
 * and are cached like successes.
 */
#include "GltfTextures.h"

#include "model/FileIo.h"
#include "model/Text.h"
#include "texture/TextureFiles.h"
#include "tintora/Conversion.h"

#include <png.h>
#include <squish.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

namespace corvane {

namespace {

using tintora::FourCC;

// Larger than any game texture: a header claiming more is damaged.
constexpr uint32_t kMaxSide = 8192;

} // namespace

// On false, image may already carry a width and height but its pixels are as they were, so use it
// only after true.
bool DecodeDds(const std::vector<uint8_t>& dds, RgbaImage& image, std::string& problem) {
    DdsFile file;
    if (ParseDds(dds, file) != DdsProblem::None) {
        problem = "not a DDS file";
        return false;
    }
    const uint32_t width = file.width(), height = file.height();
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) {
        problem =
            "a size of " + std::to_string(width) + " x " + std::to_string(height) + " that no texture has";
        return false;
    }
    const uint8_t* data = file.data.data();
    const size_t available = file.data.size();
    const uint32_t code = file.fourCC(), flags = file.pixelFlags();
    // The pixels are made only once the file is known to hold the image its header claims.
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.alphaHoldsX = false;

    int squishFlags = 0;
    if (code == FourCC("DXT1")) squishFlags = squish::kDxt1;
    if (code == FourCC("DXT3")) squishFlags = squish::kDxt3;
    if (code == FourCC("DXT5")) squishFlags = squish::kDxt5;
    if (squishFlags) {
        // Counted in whole 4 x 4 blocks, not pixels, because squish reads whole blocks and is
        // never told how many bytes data holds.
        const uint64_t needed = BlockLevelSize(width, height, DxtBlockBytes(code));
        if (available < needed) {
            problem = "fewer bytes than its size needs";
            return false;
        }
        image.pixels.assign(size_t(width) * height * 4, 255);
        squish::DecompressImage(image.pixels.data(), image.width, image.height, data, squishFlags);
        // Set for every DXT5 image, colour maps too; it matters once RebuildNormalMap picks the
        // channel to take X from.
        image.alphaHoldsX = squishFlags == squish::kDxt5;
        return true;
    }
    // The uncompressed layouts the converter writes: 32-bit BGRA, 24-bit BGR, 8-bit alpha or
    // luminance.
    const uint32_t bits = file.bitCount();
    const size_t pixelBytes = bits / 8;
    // A FourCC of zero marks an uncompressed file. Everything else is refused here, so the loop
    // below meets only one, three or four bytes a pixel.
    const bool known = code == 0 && ((flags & tintora::DDPF_RGB && (bits == 32 || bits == 24)) ||
                                     (flags & (tintora::DDPF_ALPHA | tintora::DDPF_LUMINANCE) && bits == 8));
    if (!known) {
        problem = "a pixel format the export does not decode";
        return false;
    }
    if (available < size_t(width) * height * pixelBytes) {
        problem = "fewer bytes than its size needs";
        return false;
    }
    // Starting from 255 leaves an alpha-only image white and a luminance image opaque, since the
    // loop then writes just one of the two.
    image.pixels.assign(size_t(width) * height * 4, 255);
    for (size_t i = 0; i < size_t(width) * height; ++i) {
        const uint8_t* in = data + i * pixelBytes;
        uint8_t* out = image.pixels.data() + i * 4;
        if (pixelBytes == 1) {
            if (flags & tintora::DDPF_LUMINANCE)
                out[0] = out[1] = out[2] = in[0];
            else
                out[3] = in[0];
        } else {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            // Without DDPF_ALPHAPIXELS the fourth byte of a 32-bit pixel carries no alpha, so the
            // pixel is made opaque.
            out[3] = pixelBytes == 4 && (flags & tintora::DDPF_ALPHAPIXELS) ? in[3] : 255;
        }
    }
    return true;
}

// Layout and length are left to ParseTga; the loops test no bounds themselves.
bool DecodeTga(const std::vector<uint8_t>& tga, RgbaImage& image, std::string& problem) {
    TgaFile file;
    switch (ParseTga(tga, file)) {
    case TgaProblem::Layout:
        problem = "a TGA layout the export does not decode";
        return false;
    case TgaProblem::Short:
        problem = "fewer bytes than its size needs";
        return false;
    case TgaProblem::None:
        break;
    }
    const int width = file.width, height = file.height;
    const size_t pixelBytes = file.bitsPerPixel / 8;
    image.width = width;
    image.height = height;
    image.alphaHoldsX = false;
    image.pixels.assign(size_t(width) * height * 4, 255);
    for (int y = 0; y < height; ++y) {
        // Bottom-up files are flipped here: with height 4, output row 0 reads file row 3.
        const uint8_t* row =
            file.pixels.data() + size_t(file.topFirst ? y : height - 1 - y) * width * pixelBytes;
        for (int x = 0; x < width; ++x) {
            const uint8_t* in = row + size_t(x) * pixelBytes;
            uint8_t* out = image.pixels.data() + (size_t(y) * width + x) * 4;
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            if (pixelBytes == 4) out[3] = in[3];
        }
    }
    return true;
}

// Run it once per image: alpha ends as 255 while alphaHoldsX stays set, so a second pass would
// take X from the filled alpha.
void RebuildNormalMap(RgbaImage& image) {
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
        uint8_t* p = image.pixels.data() + i;
        const double x = (image.alphaHoldsX ? p[3] : p[0]) / 127.5 - 1.0;
        const double y = p[1] / 127.5 - 1.0;
        // A unit normal has z * z = 1 - x * x - y * y. Stored x and y can lie outside the unit
        // circle, so the difference is held at zero before the root: bytes 255 and 255 give x = y
        // = 1, z = 0 and a stored 128.
        const double z = std::sqrt(std::max(0.0, 1.0 - x * x - y * y));
        auto channel = [](double v) {
            return static_cast<uint8_t>(std::lround(std::clamp((v + 1.0) * 127.5, 0.0, 255.0)));
        };
        p[0] = channel(x);
        p[1] = channel(y);
        p[2] = channel(z);
        p[3] = 255;
    }
}

std::vector<uint8_t> EncodePng(const RgbaImage& image) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return out;
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this setjmp, so a failure further down lands in
    // this branch. The partly filled vector is cleared because empty is the sign of failure.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        out.clear();
        return out;
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep bytes, png_size_t length) {
            auto* sink = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            sink->insert(sink->end(), bytes, bytes + length);
        },
        nullptr);
    // Textures are large and many: the fastest compression keeps the export quick.
    png_set_compression_level(png, 1);
    png_set_filter(png, 0, PNG_FILTER_SUB);
    bool opaque = true;
    for (size_t i = 3; i < image.pixels.size() && opaque; i += 4)
        opaque = image.pixels[i] == 255;
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The rows hold four bytes a pixel either way; this makes libpng drop the fourth when it
    // writes RGB.
    if (opaque) png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (int y = 0; y < image.height; ++y)
        png_write_row(png, const_cast<png_bytep>(image.pixels.data() + size_t(y) * image.width * 4));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

bool DecodeTextureFile(const std::string& path, RgbaImage& image, std::string& problem) {
    Result<std::vector<uint8_t>> file = ReadFileBytes(path, kMaxMeshFileSize);
    if (!file) {
        problem = "cannot be read";
        return false;
    }
    // A path under four characters gets an empty extension and, like an unknown one, is tried as
    // DDS.
    const std::string extension = path.size() >= 4 ? AsciiLowercase(path.substr(path.size() - 4)) : "";
    if (extension == ".tga") return DecodeTga(*file, image, problem);
    if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".iwi") == 0) {
        tintora::MemoryConversion converted = tintora::ConvertIwiBytes(*file);
        if (!converted.message.empty()) {
            problem = converted.message;
            return false;
        }
        return DecodeDds(converted.dds, image, problem);
    }
    return DecodeDds(*file, image, problem);
}

std::shared_ptr<const PngTexture> TextureCache::Get(const std::string& path, TextureRole role) {
    std::shared_ptr<Entry> entry;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::shared_ptr<Entry>& slot = entries_[{path, role}];
        if (!slot) slot = std::make_shared<Entry>();
        entry = slot;
    }
    // Other threads asking for the same image wait here until it is done.
    std::call_once(entry->decoded, [&] {
        auto texture = std::make_shared<PngTexture>();
        RgbaImage image;
        if (DecodeTextureFile(path, image, texture->problem)) {
            if (role == TextureRole::Normal) RebuildNormalMap(image);
            texture->png = EncodePng(image);
            if (texture->png.empty()) texture->problem = "cannot be encoded as PNG";
        }
        entry->texture = std::move(texture);
    });
    // call_once has returned, so the texture is complete and can be read without the mutex.
    return entry->texture;
}

void TextureCache::DecodeAll(std::vector<std::pair<std::string, TextureRole>> wanted, int threads) {
    // Each image once, so that no worker waits for another's.
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < wanted.size(); i = next++)
            (void)Get(wanted[i].first, wanted[i].second);
    };
    // hardware_concurrency may answer 0, hence the floor of one.
    const size_t budget = threads > 0 ? size_t(threads) : std::max(1u, std::thread::hardware_concurrency());
    const size_t count = std::min(budget, wanted.size());
    std::vector<std::thread> workers;
    // Starts at 1 because the calling thread works too: three images and a budget of eight give
    // two new threads and this one.
    for (size_t i = 1; i < count; ++i)
        workers.emplace_back(work);
    work();
    // The workers use wanted and next by reference, so they must end before this function returns.
    for (std::thread& worker : workers)
        worker.join();
}

} // namespace corvane
